#pragma once
// frmFreqList: the setup dialog of the QAM / DVB-C process. The shared frame, list pages,
// notes and X-axis pages are SetupDialog's; here are the receiver settings page with the
// order of QAM and the roll-off factor, the application page's default symbol rate, and
// the symbol-rate column of the channel list (three decimals).
#include <QComboBox>

#include "process/Ax/AxSetupModel.h"
#include "process/core/qt/SetupDialog.h"

namespace vel::process::ax {

// Centre frequencies 3 to 1000.0000009 MHz, symbol rates 0.1 to 7 MSymb/s in steps of
// 1000 symbols per second.
const process::FreqSymbolRateLimits& AxFreqLimits();

class frmFreqList : public process::FamilySetupDialog<AxSetupModel> {
 public:
  explicit frmFreqList(AxSetupModel& setup, QWidget* parent = nullptr);

  // ---- settings page (the shared controls are SetupDialog's) ----
  // The orders 4 to 256 and "Auto" (0: the receiver chooses the order), by item data.
  QComboBox* cmbOrderofQam = nullptr;
  QComboBox* cmbRolloffFactor = nullptr;

 protected:
  void BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) override;
  void FillSettings() override;
  void WriteSettings() override;
};

}  // namespace vel::process::ax
