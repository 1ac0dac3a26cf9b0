#include "process/qam/QamSetupFile.h"

#include "process/qam/QamSetupModel.h"
#include "process/core/StaticSettings.h"

namespace vel::process::qam {

process::SetupFileLayout MakeQamFileLayout(const QamFamily& family) {
  using M = QamSetupModel;
  process::SetupFileLayout l;
  l.FamilyTag = family.Tag;
  l.ModeReadDefault = family.ModeReadDefault;
  l.RowKeys = {process::FrequencyRowKey(), process::UserFieldRowKey(),
               process::SymbolRateRowKey("#0.0000000", Variant("6.900"))};
  // The read defaults are the reader's, not a new setup's: a file without the section
  // reads "dBmV", 100 samples and 6.9 MSymb/s.
  l.StaticKeys = {
      SharedStaticKey(SharedSetting::Zin, Variant("75")),
      SharedStaticKey(SharedSetting::SawBw, Variant("8")),
      MemberKey<M>("Order Of QAM", KeyForm::WholeNumber, Variant("64"), &M::OrderOfQam, &M::setOrderOfQam),
      // Written "Rolloff Factor"; keys match without regard to case, so "RollOff Factor"
      // of older readers names the same entry.
      MemberKey<M>("Rolloff Factor", KeyForm::Integer, Variant(int16_t{15}), &M::RollOffFactor,
                   &M::setRollOffFactor),
      SharedStaticKey(SharedSetting::LevelUnit, Variant("dBmV")),
      SharedStaticKey(SharedSetting::ReferenceSource, Variant(int16_t{0})),
      SharedStaticKey(SharedSetting::EqualizerState, Variant(int16_t{1})),
      SharedStaticKey(SharedSetting::BerSamples, Variant("100")),
      SharedStaticKey(SharedSetting::AutoShoulderSAW, Variant(int16_t{1})),
      SharedStaticKey(SharedSetting::DefaultSymbolRate, Variant("6.900")),
      SharedStaticKey(SharedSetting::MaxSettlingTime, Variant("10")),
      SharedStaticKey(SharedSetting::CoupleDisplayAndSave, Variant(true)),
  };
  l.StaticLoadOrder = {"Level Unit",
                       "10MHz Reference Source",
                       "Equalizer State",
                       "Order Of QAM",
                       "Rolloff Factor",
                       "BER Integration (Samples)",
                       "SAW Filter Bandwidth (MHz)",
                       "Input Impedance (ohm)",
                       "Auto Shoulder SAW",
                       "Default Symbol Rate (MSymb/s)",
                       "Maximum Settling Time (sec)",
                       "Couple Display and Save"};
  l.TypeCountDefault = MP_LAST;
  // A missing caption is read as an empty one.
  l.CaptionReadDefault = "";
  l.KeepCaptionOnDefault = false;
  return l;
}

}  // namespace vel::process::qam
