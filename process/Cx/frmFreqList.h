#pragma once
// frmFreqList: the setup dialog of the 8VSB / ATSC process. The shared frame, list pages,
// notes and X-axis pages are SetupDialog's; here are the receiver settings page, the
// application page's automatic SAW filter and default symbol rate, the symbol-rate column
// of the channel list and the family's checks. ISetup.Edit shows it (registered with
// clsSetup's dialog hook when this part is linked in).
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "process/Cx/clsSetup.h"
#include "process/core/qt/SetupDialog.h"

namespace vel::process::cx {

class frmFreqList : public process::FamilySetupDialog<clsSetup> {
 public:
  explicit frmFreqList(clsSetup& setup, QWidget* parent = nullptr);

  // Shows a fresh dialog modally over `setup` and returns its tag; an error raised while
  // it filled or wrote back passes on from here.
  static std::string EditSetup(clsSetup& setup);

  // ---- settings page: the shared controls (SetupDialog's) and the rejection filter ----
  // The rejection filter's group; its title box is the filter's switch (chkRejFilt).
  QGroupBox* fraRejFilt = nullptr;
  QComboBox* cmbRegFiltNotchWidth = nullptr;
  QLineEdit* txtRegFiltNotchFreq = nullptr;

 protected:
  void BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) override;
  void FillSettings() override;
  bool CheckSettings() override;
  void WriteSettings() override;
};

}  // namespace vel::process::cx
