#pragma once
// The fault log: "<Title>.log" beside the program, a plain text file that is only ever
// appended to. Each entry is an empty line, the date and time, an empty line, the message,
// an empty line and forty "=", every line ending in CR LF.
#include <string>

namespace vel {

// The program folder, "/", the program title and ".log".
std::string FaultLogPath();

// One entry, as WriteFaultLog appends it, dated `date` (the day-counting date).
std::string FaultLogEntry(const std::string& message, double date);

// Appends one entry dated now (the platform clock), creating the file when it does not
// exist; the file is opened for the entry and closed after it. An entry that cannot be
// written raises the file's error to the caller (FileError: 61 for a full disk, 76 for a
// missing folder, ...), its description the log's path and the reason; the entry is lost
// then, the entries already in the file are not touched.
void WriteFaultLog(const std::string& message);

}  // namespace vel
