#pragma once
// The family Cx setup: the shared model plus the 8VSB receiver's static settings and the
// symbol rate of each channel row. Plain data; clsSetup puts the plug-in interfaces on it.
#include <cstdint>
#include <memory>
#include <string>

#include "process/Cx/MpTypes.h"
#include "process/core/SetupModel.h"

namespace vel::process::cx {

// The type table of family Cx (captions of a new setup, ranges, the RF-level type).
const process::SetupTraits& CxTraits();

class CxSetupModel : public process::SetupModel {
 public:
  // A new setup with the family's defaults and the changed flag cleared.
  CxSetupModel();

  std::unique_ptr<process::SetupModel> CloneModel() const override;
  void AssignModel(const process::SetupModel& other) override;

  double SymbolRate(int32_t lIndex) const { return Row(lIndex).SymbolRate; }
  void setSymbolRate(int32_t lIndex, double v) { SetStored(MutableRow(lIndex).SymbolRate, v); }

  // Static settings; the values are the receiver's (KorInputPorts, KorSwitchStates, ...).
  int32_t AutoShoulderSAW() const { return mAutoShoulderSAW; }
  void setAutoShoulderSAW(int32_t v) { SetStored(mAutoShoulderSAW, v); }
  int32_t BerSamples() const { return mBerSamples; }
  void setBerSamples(int32_t v) { SetStored(mBerSamples, v); }
  double DefaultSymbolRate() const { return mDefaultSymbolRate; }
  void setDefaultSymbolRate(double v) { SetStored(mDefaultSymbolRate, v); }
  int32_t EqualizerState() const { return mEqualizerState; }
  void setEqualizerState(int32_t v) { SetStored(mEqualizerState, v); }
  int32_t MaxSettlingTime() const { return mMaxSettlingTime; }
  void setMaxSettlingTime(int32_t v) { SetStored(mMaxSettlingTime, v); }
  int32_t ReferenceSource() const { return mReferenceSource; }
  void setReferenceSource(int32_t v) { SetStored(mReferenceSource, v); }
  int32_t SawBw() const { return mSawBw; }
  void setSawBw(int32_t v) { SetStored(mSawBw, v); }
  int32_t Zin() const { return mZin; }
  void setZin(int32_t v) { SetStored(mZin, v); }
  int32_t HiACP() const { return mHiACP; }
  void setHiACP(int32_t v) { SetStored(mHiACP, v); }
  int32_t RejFilt() const { return mRejFilt; }
  void setRejFilt(int32_t v) { SetStored(mRejFilt, v); }
  int32_t RejFiltNotchWidth() const { return mRejFiltNotchWidth; }
  void setRejFiltNotchWidth(int32_t v) { SetStored(mRejFiltNotchWidth, v); }
  double RejFiltNotchFreq() const { return mRejFiltNotchFreq; }  // Hz
  void setRejFiltNotchFreq(double v) { SetStored(mRejFiltNotchFreq, v); }

 private:
  int32_t mEqualizerState = 0;
  int32_t mReferenceSource = 0;
  int32_t mBerSamples = 0;
  int32_t mSawBw = 0;
  int32_t mRejFilt = 0;
  int32_t mRejFiltNotchWidth = 0;
  double mRejFiltNotchFreq = 0;
  int32_t mZin = 0;
  int32_t mHiACP = 0;
  int32_t mMaxSettlingTime = 0;
  int32_t mAutoShoulderSAW = 0;
  double mDefaultSymbolRate = 0;
};

}  // namespace vel::process::cx
