#pragma once
// frmFreqList: the setup dialog of the J.83 QAM processes (families Ex and Dx). The shared
// frame, list pages, notes and X-axis pages are SetupDialog's; here are the receiver
// settings page with the order of QAM and the roll-off factor, the application page's
// automatic SAW filter and default symbol rate, and the symbol-rate column of the channel
// list. Family Ex's order of QAM brings its roll-off and default symbol rate with it.
#include <QComboBox>

#include "process/qam/QamSetupModel.h"
#include "process/core/qt/SetupDialog.h"

namespace vel::process::qam {

// Centre frequencies 42 to 1000.0000009 MHz, symbol rates 0.1 to 6.999 MSymb/s.
const process::FreqSymbolRateLimits& QamFreqLimits();

// The setup's family decides the QAM list.
class frmFreqList : public process::FamilySetupDialog<QamSetupModel> {
 public:
  explicit frmFreqList(QamSetupModel& setup, QWidget* parent = nullptr);

  // ---- settings page (the shared controls are SetupDialog's) ----
  QComboBox* cmbOrderofQam = nullptr;
  QComboBox* cmbRolloffFactor = nullptr;

  // An order chosen (also from code): family Ex's 64 and 256 set the roll-off factor and
  // the default symbol rate box; the channel rows keep theirs.
  void cmbOrderofQam_Click();

 protected:
  void BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) override;
  void FillSettings() override;
  void WriteSettings() override;
};

}  // namespace vel::process::qam
