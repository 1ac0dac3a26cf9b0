#pragma once
// The resume entry of an interrupted run: an XDG autostart entry in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart when the variable is unset or empty), one for each program folder,
// whose command line starts the program with the run's backup setup. The session starts it at
// the next login. The entry is written whole or not at all; a failed delete has no effect, a
// failed read gives "".
#include <string>

namespace vel {

// The full path of the entry of the program folder `programFolder`:
// "velmar-resume-<32 hex digits>.desktop", the digits the start of the SHA-256 of the folder's
// path, made absolute with links, "." and ".." resolved (as far as the folder exists), so that
// each folder has an entry of its own however its path is spelt, and the name is a valid
// file name whatever the path holds.
std::string ResumeEntryPath(const std::string& programFolder);

// The Exec value that starts the program on the backup with the program folder the run
// had: env "VELMAR_HOME=<folder>" /bin/sh -c "exec \"\$0\" \"\$@\"" "<program>" "<backup>",
// the folder (and the backup's folder) made absolute with links, "." and ".." resolved as
// for the entry's name, so that a link gone by the login or a relative spelling still
// reaches them,
// each argument quoted as the desktop-entry format requires, so that no path can add
// arguments or field codes, and the program and the backup given to the shell as its
// arguments, so that whatever they hold ("=", blanks, quotes, "$", "%", backslashes) env
// takes no path for an assignment. Empty when no safe line can be written: a path is empty,
// holds a control character (a line break would end the entry's line) or is not valid
// UTF-8 (a launcher rejects such an entry).
std::string ResumeExecLine(const std::string& programFolder, const std::string& programPath,
                           const std::string& backupPath);

// Writes the entry of `programFolder` (creating the autostart folder) whole or not at all: a
// temporary file in the autostart folder, named after the entry (so that programs of two
// folders writing at once take two), flushed to disk and renamed over the entry, so that a
// full disk leaves the entry as it was. False when it could not be written, with `reason` (when
// given) saying why: the file system's error, or why no command line can hold a path.
bool WriteResumeEntry(const std::string& programFolder, const std::string& programPath,
                      const std::string& backupPath, std::string* reason = nullptr);

// The backup path from the command line of the entry of `programFolder`: its last argument,
// after the program folder, the shell and the program, or in the entries earlier versions
// wrote after the program folder and the program, or after the program alone; "" when the
// entry is missing or its command line is none of these.
std::string ReadResumeBackupPath(const std::string& programFolder);

// At the end of the run of `backupPath` in `programFolder`: removes the folder's entry when
// it names that backup, however either path spells it (a relative form, "." and ".." parts, a
// link to the file), or is a file that names none (an empty or torn one, say); and so the one
// entry "velmar-resume.desktop" of earlier versions, which a run of theirs resumed by this
// version left. An entry that names another backup stays.
void DeleteResumeEntryOfRun(const std::string& programFolder, const std::string& backupPath);

}  // namespace vel
