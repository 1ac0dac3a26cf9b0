#pragma once
// Names around the results file: the generated name, the run backup beside the program and
// the results file a resumed run writes to, and the countdown text of the run's waits.
#include <string>

namespace vel {

// The prefix as generated names use it: each "/", "\\", "." and control character becomes
// "_", so that every generated name, and its backup's, lies in the program folder and holds
// its one "." before the extension. Any other prefix is kept as it is.
std::string SafeResultsPrefix(const std::string& prefix);

// prefix + "_" + yymmdd + "_" + HhNn + ".CSV" for the date `now` (day-counting date); from
// `number` 2 on the same with "_" + number before ".CSV".
std::string AutoResultFileTitle(const std::string& prefix, double now, int number = 1);

// The first automatic name for `now` (number 1, 2, ...) that no entry of `folder` holds, whatever
// the case of its letters: an earlier snapshot or run of the same minute keeps its file.
std::string FreeAutoResultFileTitle(const std::string& folder, const std::string& prefix, double now);

// folder + "/BACKUP_" + the results file's name up to its first "." + ".vms".
std::string BackupFilePathFor(const std::string& folder, const std::string& resultFileName);

// The results file of a resumed run: the backup path with its last part changed, the part
// before its first "." without "BACKUP_" and the extension "csv". A backup under another
// name keeps the part before its first ".".
std::string ResultFileFromBackup(const std::string& backupFilePath);

// The file a resumed run continues: the file in the folder of `rebuilt` whose name is
// `rebuilt`'s whatever the case of its letters (the automatic name ends in ".CSV", the
// rebuilt one in ".csv"), as it is written there; `rebuilt` when there is none. Of several,
// the one ending in ".CSV" comes first, then the others in the order of their names.
std::string ExistingResultFile(const std::string& rebuilt);

// "1 day, 0 hours, 5 minutes, 1 second" for a remaining time given in days; the leading
// parts are left out while they are zero.
std::string CountdownText(double remainingDays);

}  // namespace vel
