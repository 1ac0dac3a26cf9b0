#pragma once
// The numbered error of the component model: number, source, description, help file
// and help context. Every raised error in the system is one of these.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vel {

// The component model's base for object-defined errors (0x80040000).
constexpr int32_t vbObjectError = static_cast<int32_t>(0x80040000u);

// Plain runtime error numbers that the code relies on.
namespace rt {
constexpr int32_t InvalidProcedureCall = 5;
constexpr int32_t Overflow = 6;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t InvalidPropertyValue = 380;
constexpr int32_t CannotCreateObject = 429;
}  // namespace rt

class VelError : public std::runtime_error {
 public:
  VelError(int32_t number, std::string source, std::string description,
           std::string helpFile = {}, int32_t helpContext = 0);

  int32_t Number() const noexcept { return mNumber; }
  const std::string& Source() const noexcept { return mSource; }
  const std::string& Description() const noexcept { return mDescription; }
  const std::string& HelpFile() const noexcept { return mHelpFile; }
  int32_t HelpContext() const noexcept { return mHelpContext; }

  // The same error passed on with the caller's own source (and, if given, wording).
  VelError WithSource(std::string source) const;
  VelError WithSource(std::string source, std::string description) const;

 private:
  int32_t mNumber;
  std::string mSource;
  std::string mDescription;
  std::string mHelpFile;
  int32_t mHelpContext;
};

// Default description of a plain runtime error number ("Overflow", "Type mismatch", ...).
std::string RuntimeErrorText(int32_t number);

// A file that cannot be opened or written, as the runtime numbers the system's reason
// (`errnoValue`): 61 disk full, 68 device unavailable, 70 permission denied (the file is
// locked or busy), 71 disk not ready, 75 path or file access error, 76 path not found, 57 any
// other input/output error, with the system's own wording for that one.
VelError FileError(int errnoValue, std::string source);

// Throws the runtime error `number` with its default description.
[[noreturn]] void RaiseRuntime(int32_t number, const std::string& source = {});

}  // namespace vel
