#pragma once
// The family Cx setup: the shared model and static settings plus the 8VSB receiver's
// rejection filter. Plain data; clsSetup puts the plug-in interfaces on it.
#include <cstdint>
#include <memory>
#include <string>

#include "process/Cx/MpTypes.h"
#include "process/core/StaticSettings.h"

namespace vel::process::cx {

// The type table of family Cx (captions of a new setup, ranges, the RF-level type).
const process::SetupTraits& CxTraits();

class CxSetupModel : public process::FamilyModel<CxSetupModel, process::SharedSettingsModel> {
 public:
  // A new setup with the family's defaults and the changed flag cleared.
  CxSetupModel();

  // The rejection filter (KorSwitchStates, KorStatusRejFilterNotchWidths, Hz).
  int32_t RejFilt() const { return mRejFilt; }
  void setRejFilt(int32_t v) { SetStored(mRejFilt, v); }
  int32_t RejFiltNotchWidth() const { return mRejFiltNotchWidth; }
  void setRejFiltNotchWidth(int32_t v) { SetStored(mRejFiltNotchWidth, v); }
  double RejFiltNotchFreq() const { return mRejFiltNotchFreq; }  // Hz
  void setRejFiltNotchFreq(double v) { SetStored(mRejFiltNotchFreq, v); }

 private:
  int32_t mRejFilt = 0;
  int32_t mRejFiltNotchWidth = 0;
  double mRejFiltNotchFreq = 0;
};

}  // namespace vel::process::cx
