#pragma once
// The About box (title, version, copyright, the system-information tool) and the
// user's guide of the Help menu.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace vel {

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  void Form_Load();
  void cmdOK_Click();
  void cmdSysInfo_Click();

  QLabel* picIcon = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblLegalCopyright = nullptr;
  QLabel* lblDisclaimer = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdSysInfo = nullptr;
};

// The system-information tools looked for on PATH, in this order.
const std::vector<std::string>& SysInfoTools();

// Starts the first system-information tool found on PATH; none found, or starting it
// failed: "System Information Is Unavailable At This Time".
void StartSysInfo();

// The program that opens PDF files (xdg-open on PATH); "" when there is none.
std::string FindPdfViewer();

// The user's guide beside the program.
std::string UsersGuidePath();

// "&User's Guide": the guide opened with the PDF viewer; no viewer: "Acrobat Reader was
// not found."; no guide file: its path and that it was not found.
void ShowUsersGuide();

}  // namespace vel
