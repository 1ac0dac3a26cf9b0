#include "process/Bx/BxSetupFile.h"

#include "interfaces/Velface.h"
#include "platform/runtime/Runtime.h"
#include "process/Bx/BxSetupModel.h"
#include "process/core/StaticSettings.h"

namespace vel::process::bx {

namespace {

BxSetupModel& Bx(SetupModel& m) { return static_cast<BxSetupModel&>(m); }
const BxSetupModel& Bx(const SetupModel& m) { return static_cast<const BxSetupModel&>(m); }

process::SetupFileLayout MakeLayout() {
  process::SetupFileLayout l;
  l.FamilyTag = "Bx";
  l.ModeReadDefault = vmDVBT;
  l.RowKeys = {
      process::UserFieldRowKey(),
      process::FrequencyRowKey(),
      process::RowKey{"Priority    ", KeyForm::Integer, "", Variant(int16_t{1}),
                      [](const SetupModel& m, int32_t i) { return Variant(rt::CheckedInt16(Bx(m).Priority(i))); },
                      [](SetupModel& m, int32_t i, const Variant& v) { Bx(m).setPriority(i, v.ToLong()); }},
  };
  using M = BxSetupModel;
  // Every number of this family's section is a 16-bit integer, read as the profile
  // functions read one. The read defaults are those of the Windows program's reader, not a
  // new setup's: a file without the section reads "dBmV" and 100 samples.
  l.StaticKeys = {
      MemberKey<M>("Input Impedance (ohm)", KeyForm::Integer, Variant(int16_t{75}), &M::Zin, &M::setZin),
      SharedStaticKey(SharedSetting::HiACP, Variant(int16_t{0})),
      MemberKey<M>("SAW Filter Bandwidth (MHz)", KeyForm::Integer, Variant(int16_t{8}), &M::SawBw, &M::setSawBw),
      MemberKey<M>("Channel Bandwidth (MHz)", KeyForm::Integer, Variant(int16_t{8}), &M::ChanBw, &M::setChanBw),
      SharedStaticKey(SharedSetting::LevelUnit, Variant("dBmV")),
      SharedStaticKey(SharedSetting::ReferenceSource, Variant(int16_t{0})),
      MemberKey<M>("BER Integration (Samples)", KeyForm::Integer, Variant(int16_t{100}), &M::BerSamples,
                   &M::setBerSamples),
      MemberKey<M>("System Optimisation", KeyForm::Integer, Variant(int16_t{1}), &M::SystOpt, &M::setSystOpt),
      SharedStaticKey(SharedSetting::AutoShoulderSAW, Variant(int16_t{1})),
      StaticKey{"Default Priority", KeyForm::Integer, "", Variant(int16_t{1}),
                [](const SetupModel& m) { return Variant(rt::CInt(Bx(m).DefaultPriority())); },
                [](SetupModel& m, const Variant& v) { Bx(m).setDefaultPriority(v.ToDouble()); }},
      MemberKey<M>("Maximum Settling Time (sec)", KeyForm::Integer, Variant(int16_t{10}), &M::MaxSettlingTime,
                   &M::setMaxSettlingTime),
      SharedStaticKey(SharedSetting::CoupleDisplayAndSave, Variant(true)),
  };
  l.TypeCountDefault = MP_LAST;
  // A missing caption is read as an empty one.
  l.CaptionReadDefault = "";
  l.KeepCaptionOnDefault = false;
  return l;
}

}  // namespace

const process::SetupFileLayout& BxFileLayout() {
  static const process::SetupFileLayout layout = MakeLayout();
  return layout;
}

}  // namespace vel::process::bx
