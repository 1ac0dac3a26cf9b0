#pragma once
// What a run says of a backup or a resume entry that cannot be written: the box's text as the
// program hands it over, whole (a long program folder, a long TMPDIR, included), and the
// notice as the user sees it, shortened by the box's own rule.
#include <string>

#include <QString>

#include "app/QtMessageBox.h"
#include "platform/win/MessageBox.h"

namespace vel::test {

// The box of a run backup that cannot be written; `reason` "" when none is given.
inline std::string BackupNotWrittenBox(const std::string& backup, const std::string& reason) {
  return "The run backup " + backup + " cannot be written" + (reason.empty() ? "" : " (" + reason + ")") +
         ".\r\n\r\nWithout it an interrupted run could not be resumed: the run ends.";
}

// The notice of a resume entry that cannot be written, `failure` the line that names the
// entry and the reason, as the fault log has it.
inline std::string EntryNotWrittenNotice(const std::string& failure, const std::string& backup) {
  return QtBoxText(failure + ".\r\n\r\nThe run goes on, but if it is interrupted it does not resume at the next login: "
                             "open its backup " + backup + " to resume it.")
      .toStdString();
}

}  // namespace vel::test
