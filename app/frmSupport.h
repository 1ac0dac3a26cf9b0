#pragma once
// The technical-support dialog: the support contacts of the bound plug-in, the details a
// support request needs (program version, the receiver's identity as last read, the
// operating system, the route to the receiver) and the buttons that open the event-log
// folder and the fault log.
#include <QDialog>

#include <array>
#include <memory>
#include <string>

#include "interfaces/ISupport.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vel {

class frmSupport : public QDialog {
  Q_OBJECT
 public:
  explicit frmSupport(QWidget* parent = nullptr);

  // Set before the dialog is shown.
  std::shared_ptr<ISupport> Support;
  // "See label on hardware" when the text is empty.
  void setSerialNumber(const std::string& text);
  void setFirmwareVersion(const std::string& text);
  // Every "KOR-" removed, then every " (or P26)" made "/P26".
  void setInstalledHardware(const std::string& text);
  // Every "Trasso.cls" removed.
  void setRCMethod(const std::string& text);
  const std::string& SerialNumber() const { return mSerialNumber; }
  const std::string& FirmwareVersion() const { return mFirmwareVersion; }
  const std::string& InstalledHardware() const { return mInstalledHardware; }
  const std::string& RCMethod() const { return mRCMethod; }

  // The information block: six lines at most, CR LF between them, none after the last.
  static std::string InformationBlock(const std::string& version, const std::string& serialNumber,
                                      const std::string& firmwareVersion, const std::string& installedHardware,
                                      const std::string& operatingSystem, const std::string& rcMethod);
  // The block of txtSupport(4) as the activation built it.
  const std::string& Information() const { return mInformation; }

  // Fills the four boxes; runs when the dialog is shown.
  void Form_Activate();
  void cmdEventLog_Click();
  void cmdFaultLog_Click();
  void cmdOK_Click();

  // txtSupport(1) to (3): phone, fax, e-mail; txtSupport4 the information block.
  std::array<QLineEdit*, 4> txtSupport{};  // element 0 unused
  QPlainTextEdit* txtSupport4 = nullptr;
  QPushButton* cmdFaultLog = nullptr;
  QPushButton* cmdEventLog = nullptr;
  QPushButton* cmdOK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenOrReport(const std::string& path, bool folder);

  std::string mSerialNumber;
  std::string mFirmwareVersion;
  std::string mInstalledHardware;
  std::string mRCMethod;
  std::string mInformation;
};

}  // namespace vel
