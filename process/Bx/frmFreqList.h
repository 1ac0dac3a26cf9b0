#pragma once
// frmFreqList: the setup dialog of the OFDM / DVB-T process. The shared frame, list pages,
// notes and X-axis pages are SetupDialog's; here are the receiver settings page with the
// channel bandwidth and system optimisation, the application page's default priority, and
// the channel list's priority column (a choice of "High" and "Low").
#include <QComboBox>

#include "process/Bx/BxSetupModel.h"
#include "process/core/qt/SetupDialog.h"

namespace vel::process::bx {

// Centre frequencies 3 to 1000.0000009 MHz; no symbol rate.
const process::FreqSymbolRateLimits& BxFreqLimits();

class frmFreqList : public process::FamilySetupDialog<BxSetupModel> {
 public:
  explicit frmFreqList(BxSetupModel& setup, QWidget* parent = nullptr);

  // ---- settings page (the shared controls are SetupDialog's) ----
  QComboBox* cmbChanBw = nullptr;
  QComboBox* cmbSystOpt = nullptr;
  // ---- application page ----
  QComboBox* cmbDefaultPriority = nullptr;

 protected:
  void BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) override;
  void BuildApplicationPage(QFormLayout* form) override;
  void FillSettings() override;
  void WriteSettings() override;
  // The third column is the channel's priority.
  std::string ChannelThirdText(int32_t channel) override;
  void WriteChannelThird(int32_t channel, const std::string& text) override;
  QString NewChannelThirdText() override;
};

}  // namespace vel::process::bx
