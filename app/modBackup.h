#pragma once
// The resume entry of an interrupted run: an XDG autostart entry "velmar-resume.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset or empty) whose
// command line starts the program with the run's backup setup. The session starts it at the
// next login. Failures are not reported: a failed write or delete has no effect, a failed
// read gives "".
#include <string>

namespace vel {

// The full path of the entry.
std::string ResumeEntryPath();

// The Exec value that starts the program on the backup with the program folder the run
// had: env "VELMAR_HOME=<folder>" "<program>" "<backup>", each argument quoted as the
// desktop-entry format requires, so that no path can add arguments or field codes. Empty
// when a path holds a control character (a line break would end the entry's line).
std::string ResumeExecLine(const std::string& programFolder, const std::string& programPath,
                           const std::string& backupPath);

// Writes the entry (creating the autostart folder); false when it could not be written.
bool WriteResumeEntry(const std::string& programFolder, const std::string& programPath,
                      const std::string& backupPath);

// The backup path from the entry's command line: its last argument, after the program
// folder and the program, or after the program alone in the entries earlier versions
// wrote; "" when the entry is missing or its command line is neither.
std::string ReadResumeBackupPath();

// True when the entry's backup is the file `backupPath`, however either path spells it (a
// relative form, "." and ".." parts, a link to the file).
bool ResumeEntryNames(const std::string& backupPath);

// Removes the entry; a missing entry is no error.
void DeleteResumeEntry();

}  // namespace vel
