/*
 * Writes measurement results as lines of quoted fields and turns file errors into message boxes.
 * SaveResults drives one save: it opens the file, has the line builders make the text, hands each
 * line to WriteLine and ends by reopening the file to append. The builders see columns only
 * through the callbacks of a ResultsLayout, which SetupResultsLayout ties to a setup and a results
 * table. Errors from Open and WriteLine travel as exceptions up to SaveResults. The descriptor,
 * the path and mLineOpen carry over from one call to the next.
 */
#include "process/core/ResultsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/Runtime.h"
#include "platform/error/VelError.h"
#include "platform/rtf/Rtf.h"
#include "platform/win/Locale.h"
#include "platform/win/MessageBox.h"
#include "process/core/ResultsTable.h"
#include "process/core/SetupModel.h"

namespace vel::process {

namespace {

constexpr int32_t kDiskFull = 61;
constexpr int32_t kDeviceUnavailable = 68;
constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kDiskNotReady = 71;
constexpr int32_t kPathFileAccess = 75;
constexpr int32_t kPathNotFound = 76;

}  // namespace

ResultsFile::~ResultsFile() { Close(); }

void ResultsFile::Close() {
  if (mFd >= 0) ::close(mFd);
  // With -1 a second Close does nothing. mPath and mLineOpen are kept, because a later append to
  // the same file still needs them.
  mFd = -1;
}

void ResultsFile::Open(const std::string& path, bool append) {
  Close();
  // The system call takes a C string, so an embedded NUL would cut the name short and open a
  // different file.
  if (path.empty() || path.find('\0') != std::string::npos) throw ResultsFileError(ENOENT);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw ResultsFileError(errno);
  mFd = fd;
  // A leftover partial line matters only when the same path is appended to again; emptying the
  // file removes it. The comparison needs the old mPath, so it comes before the assignment.
  if (!append || path != mPath) mLineOpen = false;
  mPath = path;
}

void ResultsFile::WriteLine(std::string_view text) {
  if (mFd < 0) throw ResultsFileError(EBADF);
  std::string line;
  // The missing line end travels in the same buffer as the text, so a failed write takes it back
  // too and mLineOpen stays true for the next attempt.
  if (mLineOpen) line = "\r\n";
  line += text;
  line += "\r\n";
  // Lines only ever go to the end of the file. Where the disk fills in the middle of a
  // line, the part already written is taken back, so that the file ends with a whole line
  // and the next line (of a later pass, once there is room) starts on its own.
  const off_t before = ::lseek(mFd, 0, SEEK_END);
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(mFd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno and counts as a full disk. The value is saved here
      // because the calls in TakeBack can overwrite errno.
      const int error = n < 0 ? errno : ENOSPC;
      // With 10 of 25 bytes written, left is 15 and 10 is passed on. If no byte went out, there is
      // nothing to cut.
      if (left < line.size()) TakeBack(before, line.size() - left);
      throw ResultsFileError(error);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  mLineOpen = false;
}

void ResultsFile::TakeBack(off_t before, size_t written) {
  // Only what this write added is cut: a file that has grown otherwise meanwhile (another
  // writer of a shared file) keeps what the others wrote.
  struct stat st {};
  bool cut = false;
  // If the file was 100 bytes long and 10 were written, only a size of 110 allows the cut; at 130
  // someone else has added 20. A failed lseek gives a negative before and also rules it out.
  if (before >= 0 && ::fstat(mFd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size == before + static_cast<off_t>(written)) {
    int result;
    while ((result = ::ftruncate(mFd, before)) != 0 && errno == EINTR) {
    }
    cut = result == 0;
    // ftruncate does not move the file offset, which would otherwise stay beyond the new end.
    if (cut) ::lseek(mFd, before, SEEK_SET);
  }
  if (!cut) mLineOpen = true;
}

VelError ResultsFileError(int errnoValue) { return FileError(errnoValue, "VelprocCore.ResultsFile"); }

void ReportResultsFileError(const VelError& error, const std::string& file, const std::string& title) {
  switch (error.Number()) {
    case kDiskFull: MsgBox("Destination disk drive is full.", vbExclamation, title); break;
    case kDeviceUnavailable:
    case kPathNotFound:
      MsgBox(file + "\nPath does not exist.\nPlease verify the correct path was given.", vbOKOnly, title);
      break;
    case kPermissionDenied:
      MsgBox("The document " + file + " is in use by another application and cannot be accessed.", vbOKOnly,
             title);
      break;
    case kDiskNotReady: break;
    case kPathFileAccess: MsgBox("Access to " + file + " was denied.", vbOKOnly, title); break;
    // Also takes number 0, which SaveResults gives to exceptions that are not a VelError.
    default:
      MsgBox("Error " + std::to_string(error.Number()) + "\n\n" + error.Description(), vbOKOnly, title);
      break;
  }
}

std::string QuoteField(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    // The text 5" pipe becomes "5"" pipe".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::vector<std::string> NotesLines(const std::string& notes) {
  const std::string text = IsRtf(notes) ? RtfToPlainText(notes, "\r\n") : notes;
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t crlf = text.find("\r\n", start);
    if (crlf == std::string::npos) break;
    lines.push_back(text.substr(start, crlf - start));
    start = crlf + 2;
  }
  // "a", CR LF, CR LF, "b" gives three lines, the middle one empty; "a", CR LF gives one. A lone
  // LF does not split.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

namespace {

// The separator follows every field, so a finished line also ends with one.
void AppendField(std::string& line, std::string_view text, const std::string& sep) {
  line += QuoteField(text);
  line += sep;
}

}  // namespace

// The callbacks hold references, so the layout must not outlive setup or results. The positions
// and type limits are copied now, while order, save switches, captions and cells are read at each
// call.
ResultsLayout SetupResultsLayout(const SetupModel& setup, const ResultsTable& results) {
  const SetupTraits& traits = setup.Traits();
  ResultsLayout layout;
  layout.FirstColumnPosition = static_cast<int16_t>(traits.LastStatic + 1);
  layout.LastFixedType = traits.LastFixed;
  layout.LastType = traits.Last;
  layout.Count = setup.Count();
  layout.Order = [&setup](int16_t pos) { return setup.Order(pos); };
  layout.Saved = [&setup](int16_t type) { return setup.Parameter(MP_SAVE, type); };
  layout.Caption = [&setup](int16_t type) { return setup.Caption(type); };
  layout.Cell = [&results](ResultFields f, int16_t type, int32_t row) { return results.Text(f, type, row); };
  return layout;
}

std::string HeadingLine(const ResultsLayout& layout, const std::string& sep) {
  std::string line;
  // The 32-bit counter can pass a Count of 32767 and end the loop, which a 16-bit one could not.
  for (int32_t pos = layout.FirstColumnPosition; pos <= layout.Count; ++pos) {
    const int16_t type = layout.Order(static_cast<int16_t>(pos));
    if (!layout.Saved(type)) continue;
    if (type <= layout.LastFixedType) {
      AppendField(line, layout.Caption(type), sep);
    } else {
      // The caption stands over the value, between blanks for prefix and postfix. A fixed column A
      // and a measured column B with ";" give "A";"";"B";"";
      AppendField(line, "", sep);
      AppendField(line, layout.Caption(type), sep);
      AppendField(line, "", sep);
    }
  }
  return line;
}

// Must choose columns and field counts exactly as HeadingLine does, or values slide under the
// wrong captions.
std::string ResultLine(const ResultsLayout& layout, const std::string& sep, int32_t row) {
  std::string line;
  for (int32_t pos = layout.FirstColumnPosition; pos <= layout.Count; ++pos) {
    const int16_t type = layout.Order(static_cast<int16_t>(pos));
    if (!layout.Saved(type)) continue;
    if (type <= layout.LastFixedType) {
      AppendField(line, layout.Cell(rfValue, type, row), sep);
    } else if (type <= layout.LastType) {
      for (int f = rfPrefix; f <= rfPostfix; ++f)
        AppendField(line, layout.Cell(static_cast<ResultFields>(f), type, row), sep);
    } else {
      // The heading has three fields here too, so empty ones keep the later columns aligned.
      for (int f = rfPrefix; f <= rfPostfix; ++f) AppendField(line, "", sep);
    }
  }
  return line;
}

// The turned layout: one line per type, with three fields for each row, fixed types included. Two
// rows give 1 + 2 * 3 = 7 fields.
std::string ParameterLine(const ResultsLayout& layout, const std::string& sep, int16_t type, int32_t lngLastFreq) {
  std::string line;
  AppendField(line, layout.Caption(type), sep);
  for (int32_t row = 1; row <= lngLastFreq; ++row) {
    for (int f = rfPrefix; f <= rfPostfix; ++f)
      AppendField(line, type <= layout.LastType ? layout.Cell(static_cast<ResultFields>(f), type, row) : "", sep);
  }
  return line;
}

bool SaveResults(ResultsFile& file, const std::string& sMeasurementFile, ResultSaveModes udtMode,
                 bool blnFreqAxisIsX, int32_t lngLastFreq, const ResultsLayout& layout,
                 const std::function<std::vector<std::string>(const std::string& sep)>& staticLines,
                 const std::string& notes, const std::string& title) {
  const std::string sep = GetLocaleInfo(LOCALE_SLIST);
  if (udtMode == SM_CLOSE) {
    file.Close();
    return true;
  }
  try {
    const bool create = udtMode == SM_SETUP || udtMode == SM_ALL;
    file.Open(sMeasurementFile, !create);
    if (create) {
      for (const std::string& line : staticLines(sep)) file.WriteLine(line);
      // SM_ALL with frequency along X needs no heading, since each ParameterLine starts with its
      // own caption.
      if (udtMode == SM_SETUP || !blnFreqAxisIsX) file.WriteLine(HeadingLine(layout, sep));
    }
    if (udtMode == SM_MEASUREMENT || (udtMode == SM_ALL && !blnFreqAxisIsX)) {
      for (int32_t row = 1; row <= lngLastFreq; ++row) file.WriteLine(ResultLine(layout, sep, row));
    } else if (udtMode == SM_ALL) {
      for (int32_t pos = layout.FirstColumnPosition; pos <= layout.Count; ++pos) {
        const int16_t type = layout.Order(static_cast<int16_t>(pos));
        if (layout.Saved(type)) file.WriteLine(ParameterLine(layout, sep, type, lngLastFreq));
      }
    }
    // Blank notes are left out of a full save, but SM_NOTES passes them on as they are.
    if (udtMode == SM_NOTES || (udtMode == SM_ALL && !rt::Trim(notes).empty())) {
      for (const std::string& piece : NotesLines(notes)) file.WriteLine(QuoteField(piece));
    }
    file.Close();
    file.Open(sMeasurementFile, true);
    return true;
  } catch (const VelError& e) {
    ReportResultsFileError(e, sMeasurementFile, title);
  } catch (const std::exception& e) {
    ReportResultsFileError(VelError(0, "VelprocCore.ResultsFile", e.what()), sMeasurementFile, title);
  }
  // Lines written before the error stay in the file; only the descriptor is given up.
  file.Close();
  return false;
}

}  // namespace vel::process
