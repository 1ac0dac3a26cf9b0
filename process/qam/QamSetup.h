#pragma once
// The setup object of the two J.83 QAM processes: "VelprocEx.clsSetup" (family Ex, J.83/B,
// driver clsKorEx) and "VelprocDx.clsSetup" (family Dx, J.83/A and /C, driver clsKorDx).
// One class over the family row (QamFamily): the model, file layout, results and dialog
// are QamSetupModel's, QamSetupFile's, QamResults' and frmFreqList's; here are the
// receiver configuration both ways (QamSetup_Config.cpp) and the measuring side, whose
// channel measurement is QamMeasuringSide's (QamMeasure.h).
//
// Each family's clsSetup (process/Ex/clsSetup.h, process/Dx/clsSetup.h) derives from it
// through QamSetupOf its driver class and gives its row, its file layout and the driver
// getters that the two families name differently.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/qam/clsKorQam.h"
#include "process/qam/QamMeasure.h"
#include "process/qam/QamSetupModel.h"
#include "process/core/ProcessPlugin.h"

namespace vel::process::qam {

class QamSetup : public process::ProcessPlugin<QamSetup, QamSetupModel, driver::qam::clsKorQam, QamMeasuringSide> {
 public:
  // ---- IMeasure: the receiver configuration (QamSetup_Config.cpp) ----
  // Reads the receiver's static settings into the setup (the receiver must be in one of
  // the family's standards); the channel list becomes the one channel it is tuned to.
  bool GetConfiguration() override;
  // Resets the receiver and writes the setup's static settings to it.
  bool SetConfiguration() override;

  // ---- IMeasure: the measuring side (the channel measurement is QamMeasuringSide's) ----
  void ResetMeasurement(int32_t lngItem = 0) override;

  // The standard that SetConfiguration puts the receiver in: the family's one, or the
  // setup's own.
  int32_t ConfiguredStandard() const;

 protected:
  QamSetup(const QamFamily& family, LayoutFunction layout);

  std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) override;
  // The family's driver class over the QAM body.
  std::shared_ptr<driver::qam::clsKorQam> MakeDriver() override = 0;

  // The measurement's driver; the family's clsSetup gives the getters of types 22 and 23
  // (segment or packet errors), MeasureErrorRatio and MeasureErrorsPerSecond.
  driver::qam::clsKorQam& QamKor() override { return Kor(); }
};

// A family's QAM setup over its own driver class `FamilyDriver` (a clsKorQam): the driver
// object is made of that class and reached as it for the getters the family words its way.
template <class FamilyDriver>
class QamSetupOf : public QamSetup {
 protected:
  using QamSetup::QamSetup;

  std::shared_ptr<driver::qam::clsKorQam> MakeDriver() override { return std::make_shared<FamilyDriver>(); }
  FamilyDriver& FamilyKor() { return static_cast<FamilyDriver&>(Kor()); }
};

}  // namespace vel::process::qam
