#include "process/Bx/BxSetupFile.h"

#include "interfaces/Velface.h"
#include "platform/runtime/Runtime.h"
#include "process/Bx/BxSetupModel.h"

namespace vel::process::bx {

namespace {

using process::KeyForm;
using process::RowKey;
using process::SetupModel;
using process::StaticKey;

BxSetupModel& Bx(SetupModel& m) { return static_cast<BxSetupModel&>(m); }
const BxSetupModel& Bx(const SetupModel& m) { return static_cast<const BxSetupModel&>(m); }

// A static setting kept in the file as a 16-bit integer.
StaticKey IntKey(std::string key, int16_t def, int32_t (BxSetupModel::*get)() const,
                 void (BxSetupModel::*set)(int32_t)) {
  return StaticKey{std::move(key), KeyForm::Integer, "", Variant(def),
                   [get](const SetupModel& m) { return Variant(rt::CheckedInt16((Bx(m).*get)())); },
                   [set](SetupModel& m, const Variant& v) { (Bx(m).*set)(v.ToLong()); }};
}

process::SetupFileLayout MakeLayout() {
  process::SetupFileLayout l;
  l.FamilyTag = "Bx";
  l.ModeReadDefault = vmDVBT;
  l.RowKeys = {
      RowKey{"User Field  ", KeyForm::Text, "", Variant(""),
             [](const SetupModel& m, int32_t i) { return Variant(m.UserField(i)); },
             [](SetupModel& m, int32_t i, const Variant& v) { m.setUserField(i, v.ToString()); }},
      RowKey{"Frequency   ", KeyForm::Number, "###0.0000000", Variant("213"),
             [](const SetupModel& m, int32_t i) { return Variant(m.Frequency(i)); },
             [](SetupModel& m, int32_t i, const Variant& v) { m.setFrequency(i, v.ToDouble()); }},
      RowKey{"Priority    ", KeyForm::Integer, "", Variant(int16_t{1}),
             [](const SetupModel& m, int32_t i) { return Variant(rt::CheckedInt16(Bx(m).Priority(i))); },
             [](SetupModel& m, int32_t i, const Variant& v) { Bx(m).setPriority(i, v.ToLong()); }},
  };
  using M = BxSetupModel;
  // The read defaults are those of the Windows program's reader, not a new setup's: a
  // file without the section reads "dBmV" and 100 samples.
  l.StaticKeys = {
      IntKey("Input Impedance (ohm)", 75, &M::Zin, &M::setZin),
      IntKey("High ACP Filter", 0, &M::HiACP, &M::setHiACP),
      IntKey("SAW Filter Bandwidth (MHz)", 8, &M::SawBw, &M::setSawBw),
      IntKey("Channel Bandwidth (MHz)", 8, &M::ChanBw, &M::setChanBw),
      StaticKey{"Level Unit", KeyForm::Text, "", Variant("dBmV"),
                [](const SetupModel& m) { return Variant(m.LevelUnit()); },
                [](SetupModel& m, const Variant& v) { m.setLevelUnit(v.ToString()); }},
      IntKey("10MHz Reference Source", 0, &M::ReferenceSource, &M::setReferenceSource),
      IntKey("BER Integration (Samples)", 100, &M::BerSamples, &M::setBerSamples),
      IntKey("System Optimisation", 1, &M::SystOpt, &M::setSystOpt),
      IntKey("Auto Shoulder SAW", 1, &M::AutoShoulderSAW, &M::setAutoShoulderSAW),
      StaticKey{"Default Priority", KeyForm::Integer, "", Variant(int16_t{1}),
                [](const SetupModel& m) { return Variant(rt::CInt(Bx(m).DefaultPriority())); },
                [](SetupModel& m, const Variant& v) { Bx(m).setDefaultPriority(v.ToDouble()); }},
      IntKey("Maximum Settling Time (sec)", 10, &M::MaxSettlingTime, &M::setMaxSettlingTime),
      StaticKey{"Couple Display and Save", KeyForm::TrueFalse, "", Variant(true),
                [](const SetupModel& m) { return Variant(m.CoupleDisplayAndSave()); },
                [](SetupModel& m, const Variant& v) { m.setCoupleDisplayAndSave(v.ToBool()); }},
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
