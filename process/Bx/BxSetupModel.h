#pragma once
// The family Bx setup: the shared model and static settings plus the DVB-T receiver's
// channel bandwidth and system optimisation, the default priority, and the priority (the
// hierarchical stream, High or Low) of each channel row. Plain data; clsSetup puts the
// plug-in interfaces on it.
#include <cstdint>
#include <memory>
#include <string>

#include "process/Bx/MpTypes.h"
#include "process/core/StaticSettings.h"

namespace vel::process::bx {

// The type table of family Bx (captions of a new setup, ranges, the RF-level type); a
// type count below 59 is refused with error 1001.
const process::SetupTraits& BxTraits();

class BxSetupModel : public process::FamilyModel<BxSetupModel, process::SharedSettingsModel> {
 public:
  // A new setup with the family's defaults and the changed flag cleared.
  BxSetupModel();

  // The priority of a channel row (KorStatusHierarchicalModes: 1 High, 0 Low), stored
  // without a range test.
  int32_t Priority(int32_t lIndex) const { return Row(lIndex).Priority; }
  void setPriority(int32_t lIndex, int32_t v) { SetStored(MutableRow(lIndex).Priority, v); }

  // The priority the dialog gives a new channel row: a whole number, kept rounded half to
  // even (0.5 is 0, 1.5 is 2); the let compares before it rounds.
  double DefaultPriority() const { return mDefaultPriority; }
  void setDefaultPriority(double v);

  // KorStatusChannelBWs: 6, 7 or 8 MHz.
  int32_t ChanBw() const { return mChanBw; }
  void setChanBw(int32_t v) { SetStored(mChanBw, v); }
  // KorSpecFuncSystOptims: 0 mobile, 1 fast / SFN, 2 slow / high noise, 3 slow / laboratory.
  int32_t SystOpt() const { return mSystOpt; }
  void setSystOpt(int32_t v) { SetStored(mSystOpt, v); }

 private:
  int32_t mChanBw = 0;
  double mDefaultPriority = 0;
  int32_t mSystOpt = 0;
};

}  // namespace vel::process::bx
