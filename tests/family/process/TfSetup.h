#pragma once
// Family "Tf", a test family of a few rows over the process core: its type table, model,
// setup-file keys and clsSetup. Nothing here is copied from a shipped family; what it has
// that is not a row is its Measure and its two configuration directions.
#include <cstdint>
#include <string>
#include <vector>

#include "process/core/ProcessPlugin.h"
#include "process/core/StaticSettings.h"
#include "tests/family/driver/clsKorZx.h"

namespace vel::test::tf {

// The receiver driver the family binds: the test family's own, over the driver core alone.
using TfDriver = zx::clsKorZx;

enum TfTypes : int16_t {
  TF_ZIN = 1,
  TF_LEVELUNIT = 2,
  TF_REFERENCE = 3,
  TF_MAXSETTLINGTIME = 4,
  TF_XAXIS = 5,
  TF_LASTSTATIC = 5,
  TF_USERFIELD = 6,  // the first fixed column
  TF_FREQUENCY = 7,
  TF_SYMBOLRATE = 8,
  TF_LASTFIXED = 8,
  TF_STATUS = 9,
  TF_TIMESTAMP = 10,
  TF_RFLEV = 11,
  TF_REF = 12,
  TF_SYNC = 13,
  TF_DATA = 14,
  TF_TSBR = 15,
  TF_LAST = 15,
};

class TfModel : public process::SharedSettingsModel {
 public:
  TfModel();
  std::unique_ptr<process::SetupModel> CloneModel() const override { return std::make_unique<TfModel>(*this); }
  void AssignModel(const process::SetupModel& other) override {
    TfModel::operator=(dynamic_cast<const TfModel&>(other));
  }
};

class clsSetup : public process::ProcessPlugin<clsSetup, TfModel, TfDriver> {
 public:
  clsSetup();
  bool GetConfiguration() override;
  bool SetConfiguration() override;
  bool Measure(int32_t lIndex, bool blnRunMode) override;
};

}  // namespace vel::test::tf
