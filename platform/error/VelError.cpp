/*
 * Builds the numbered errors that the rest of the system throws, and supplies their wording.
 * RaiseRuntime throws at once, whereas FileError and WithSource only return an error, which the
 * caller has to throw. RuntimeErrorText is the one table of default descriptions behind both
 * RaiseRuntime and FileError.
 */
#include "platform/error/VelError.h"

#include <cerrno>
#include <cstring>

namespace vel {

// The base class is initialised first and copies the description before it is moved into the
// member, so what() and Description() give the same text.
VelError::VelError(int32_t number, std::string source, std::string description,
                   std::string helpFile, int32_t helpContext)
    : std::runtime_error(description),
      mNumber(number),
      mSource(std::move(source)),
      mDescription(std::move(description)),
      mHelpFile(std::move(helpFile)),
      mHelpContext(helpContext) {}

VelError VelError::WithSource(std::string source) const {
  return VelError(mNumber, std::move(source), mDescription, mHelpFile, mHelpContext);
}

// The new wording replaces what() as well; number and help details carry over, and this object is
// unchanged.
VelError VelError::WithSource(std::string source, std::string description) const {
  return VelError(mNumber, std::move(source), std::move(description), mHelpFile, mHelpContext);
}

std::string RuntimeErrorText(int32_t number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 380: return "Invalid property value";
    case 429: return "Cannot create object";
    default: return "Application-defined or object-defined error";
  }
}

VelError FileError(int errnoValue, std::string source) {
  int32_t number;
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: number = 61; break;
    case ENXIO:
    case ENODEV: number = 68; break;
    case ETXTBSY:
    case EBUSY:
    // Busy or locked files get 70, "Permission denied"; a refusal by access rights (EACCES, EPERM)
    // gets 75 below.
    case EAGAIN: number = 70; break;
    case ENOMEDIUM: number = 71; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: number = 75; break;
    // A missing file also ends up as 76, since ENOENT does not tell whether the file or a folder
    // on its path is absent; 53 is never chosen here.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: number = 76; break;
    default: number = 57; break;
  }
  // Number 57 gathers many unrelated causes, so the system's text is kept to tell them apart: EIO
  // gives 57 with strerror's words, ENOSPC gives 61 with "Disk full".
  std::string description = number == 57 ? std::strerror(errnoValue) : RuntimeErrorText(number);
  return VelError(number, std::move(source), std::move(description));
}

void RaiseRuntime(int32_t number, const std::string& source) {
  throw VelError(number, source, RuntimeErrorText(number));
}

}  // namespace vel
