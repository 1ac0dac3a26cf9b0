#pragma once
// The results file of a measurement process: double-quoted fields separated by the user's
// list separator, every line ending in CR LF, written as UTF-8. The process holds the file
// open between IMeasure.Save calls; each call closes it, opens it again to write its lines,
// closes it and opens it once more to append, so that the file on disk is complete after
// every call. File errors are shown in the plug-in's own message boxes and end the call.
//
// The family supplies its static-setting lines and its column table (ResultsLayout); the
// heading, result, parameter and notes lines and the order of a save are the same for all.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/Velface.h"

namespace vel {
class VelError;
}

namespace vel::process {

class ResultsTable;
class SetupModel;

// An open file descriptor, closed with the object. Opening never runs a shell: the path
// is a file name only.
class ResultsFile {
 public:
  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  bool IsOpen() const { return mFd >= 0; }
  // Creates or empties the file (append false), or appends to it, creating it when
  // missing. Closes a held file first. Raises the file error (ResultsFileError).
  void Open(const std::string& path, bool append);
  // The line and CR LF at the end of the file; raises the file error. A line that cannot
  // be written whole (the disk full part-way) is cut off again: the file keeps the length
  // it had before the call. Where the file cannot be cut back (an append-only file, some
  // network file systems), or has grown by more than this call wrote, the part written
  // stays, and the next line written to the same file (also after a Close and an Open to
  // append) starts with a line end of its own.
  void WriteLine(std::string_view text);
  void Close();

 private:
  // After a write that stopped part-way, with `written` bytes of it after `before`.
  void TakeBack(off_t before, size_t written);

  int mFd = -1;
  std::string mPath;
  // The file ends in the part of a line that could not be taken back.
  bool mLineOpen = false;
};

// A results file's error as the runtime numbers it (FileError): 61 disk full, 68 device
// unavailable, 70 permission denied (the file is locked or busy), 71 disk not ready, 75 path
// or file access error, 76 path not found, 57 any other input/output error.
VelError ResultsFileError(int errnoValue);

// Shows the message box for a results-file error (none for "disk not ready").
void ReportResultsFileError(const VelError& error, const std::string& file, const std::string& title);

// A double quote, the text with each double quote in it doubled, a double quote: a field
// that any CSV reader takes back as the text.
std::string QuoteField(std::string_view text);

// The notes split at CR LF: each piece before a CR LF is a line (also an empty one), the
// rest after the last CR LF only when it is not empty. Rich-text notes are first turned
// into their plain text.
std::vector<std::string> NotesLines(const std::string& notes);

// The columns of a family's results file.
struct ResultsLayout {
  int16_t FirstColumnPosition = 0;  // the first display position with a column
  int16_t LastFixedType = 0;        // types up to this one are written as their value alone
  int16_t LastType = 0;             // types above it have no cells (three empty fields)
  int32_t Count = 0;                // the last display position
  std::function<int16_t(int16_t position)> Order;
  std::function<bool(int16_t type)> Saved;
  std::function<std::string(int16_t type)> Caption;
  std::function<std::string(ResultFields field, int16_t type, int32_t row)> Cell;
};

// The columns of a setup's results table: display positions from the first fixed column
// to Count, the setup's order, save switches and captions, the table's cells.
ResultsLayout SetupResultsLayout(const SetupModel& setup, const ResultsTable& results);

std::string HeadingLine(const ResultsLayout& layout, const std::string& sep);
std::string ResultLine(const ResultsLayout& layout, const std::string& sep, int32_t row);
std::string ParameterLine(const ResultsLayout& layout, const std::string& sep, int16_t type, int32_t lngLastFreq);

// One IMeasure.Save call: staticLines gives the family's static-setting lines (for the
// separator and the orientation of this call). True when the step was written or the
// file closed; False after a file error, which the user has been shown.
bool SaveResults(ResultsFile& file, const std::string& sMeasurementFile, ResultSaveModes udtMode,
                 bool blnFreqAxisIsX, int32_t lngLastFreq, const ResultsLayout& layout,
                 const std::function<std::vector<std::string>(const std::string& sep)>& staticLines,
                 const std::string& notes, const std::string& title);

}  // namespace vel::process
