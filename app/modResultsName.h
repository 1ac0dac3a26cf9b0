#pragma once
// Names around the results file: the generated name, the run backup beside the program and
// the results file a resumed run writes to, and the countdown text of the run's waits.
#include <cstddef>
#include <string>

namespace vel {

// The most bytes a file name may hold on the file systems the program folder lies on.
constexpr size_t kMaxFileNameBytes = 255;

// True when `prefix` holds no "/", "\\", "." and no control character (U+0000 to U+001F,
// U+007F to U+009F): a generated name then lies in the program folder and holds its one "."
// before the extension.
bool IsPlainResultsPrefix(const std::string& prefix);

// The bytes of the longest name that `prefix` gives: its run backup of a minute's second to
// ninth file, "BACKUP_" + prefix + "_yymmdd_HhNn" + "_n" + ".vms".
size_t LongestNameBytes(const std::string& prefix);

// prefix + "_" + yymmdd + "_" + HhNn + ".CSV" for the date `now` (day-counting date); from
// `number` 2 on the same with "_" + number before ".CSV". The prefix goes in as it is safe
// for the name: each "/", "\\", "." and control character becomes "_", and a prefix whose
// longest name would pass kMaxFileNameBytes is cut between two characters so that it fits
// (from `number` 10 on by a byte more for each further digit). Every name of a prefix, and
// its backup's, so fits and lies in the program folder; any other prefix is kept as it is.
std::string AutoResultFileTitle(const std::string& prefix, double now, int number = 1);

// The first automatic name for `now` (number 1, 2, ...) that no entry of `folder` holds, whatever
// the case of its letters: an earlier snapshot or run of the same minute keeps its file.
std::string FreeAutoResultFileTitle(const std::string& folder, const std::string& prefix, double now);

// folder + "/BACKUP_" + the results file's name up to its first "." + ".vms".
std::string BackupFilePathFor(const std::string& folder, const std::string& resultFileName);

// The results file of a resumed run: in `folder`, named like the backup without "BACKUP_"
// and with the extension "csv" (the part of its name before its first "."). A backup under
// another name keeps the part before its first ".". The backup's own folder plays no part:
// a copy of it opened from elsewhere names the run's file beside the program.
std::string ResultFileFromBackup(const std::string& folder, const std::string& backupFilePath);

// The file a resumed run continues: the file in the folder of `rebuilt` whose name is
// `rebuilt`'s whatever the case of its letters (the automatic name ends in ".CSV", the
// rebuilt one in ".csv"), as it is written there; `rebuilt` when there is none. Of several,
// the one ending in ".CSV" comes first, then the others in the order of their names.
std::string ExistingResultFile(const std::string& rebuilt);

// "1 day, 0 hours, 5 minutes, 1 second" for a remaining time given in days; the leading
// parts are left out while they are zero.
std::string CountdownText(double remainingDays);

}  // namespace vel
