#pragma once
// The fault log: "<Title>.log" beside the program, a plain text file that is only ever
// appended to. Each entry is an empty line, the date and time, an empty line, the message,
// an empty line and forty "=", every line ending in CR LF.
#include <cstdint>
#include <string>

#include "platform/error/VelError.h"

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

// An entry that waits for nobody and ends nothing: one that cannot be written is said on
// stderr, with why, and is lost.
void LogFault(const std::string& message);

// A text as one line of stderr: its line breaks (a box's text has them) as blanks, and
// none at its end.
std::string OneLine(const std::string& text);

// A fault said without waiting for anyone: "velmar: " and the message on stderr (OneLine),
// and the message in the fault log.
void SayFault(const std::string& message);

// What a box or the fault log says when `file` could not be written: in the words of the
// results file's boxes for the file error (`number`, 0 for none, with its description
// `error`), else that the program cannot write it, with the error if there was one.
std::string NotWrittenText(const std::string& file, int32_t number, const std::string& error);

// A file of the program's own that cannot be written (FileError's error), said without
// waiting for anyone: a line on stderr and an entry in the fault log.
void LogNotWritten(const std::string& file, const VelError& error);

}  // namespace vel
