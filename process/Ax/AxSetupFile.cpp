#include "process/Ax/AxSetupFile.h"

#include <array>

#include "interfaces/Velface.h"
#include "platform/runtime/Runtime.h"
#include "process/Ax/AxSetupModel.h"
#include "process/core/StaticSettings.h"

namespace vel::process::ax {

namespace {

// Type -> its version-1.4 key number, types 1 to 30; 0 marks a type version 1.4 did not
// have (its key lies beyond the file's count, see kAddedOffset).
constexpr std::array<int32_t, 30> kLegacyIndex{4,  3,  1,  0,  0,  0,  2,  0,  5,  6,  7,  8,  19, 20, 17,
                                               9,  12, 0,  0,  0,  13, 14, 11, 16, 10, 18, 15, 0,  0,  0};
// The types version 1.4 did not have, in the order of their keys m + 1 to m + 10.
constexpr std::array<int32_t, 10> kAdded{4, 5, 6, 8, 18, 19, 20, 28, 29, 30};

class Version14Import : public process::LegacyImport {
 public:
  double Version() const override { return 1.4; }

  // Every version-1.4 file is a family Ax file, whatever else it holds.
  bool Recognise(process::SetupFileStore&, SetupModel&, std::string& strModel, int32_t& udtMode) const override {
    strModel = "Ax";
    udtMode = vmQAM;
    return true;
  }

  int32_t TypeCount(int32_t m) const override { return m + 10; }

  int32_t ParameterKeyIndex(int32_t type, int32_t m) const override { return LegacyParameterIndex(type, m); }

  int32_t TypeAtPosition(int32_t p, int32_t m,
                         const std::function<int32_t(int32_t, int32_t)>& readPosition) const override {
    const int32_t u = LegacyPosition(p, m);
    if (u != 0) return LegacyParameterType(readPosition(u, u));
    return AddedParameterAtPosition(p, m);
  }

  // The RF level's caption kept its unit; the degree sign was the masculine ordinal.
  std::string AdjustCaption(int32_t type, const std::string& caption) const override {
    if (type == MP_RFLEV) return rt::Replace(caption, " (dBmV)", "");
    if (type == MP_IQPHASE) return rt::Replace(caption, "\u00BA", "\u00B0");
    if (type == MP_PHASJIT) return rt::Replace(caption, "\u00BA", "\u00B0 ");
    return caption;
  }
};

const Version14Import kVersion14;

process::SetupFileLayout MakeLayout() {
  using M = AxSetupModel;
  process::SetupFileLayout l;
  l.FamilyTag = "Ax";
  l.ModeReadDefault = vmQAM;
  process::RowKey userField = process::UserFieldRowKey();
  // A shorter list leaves the user fields of the rows beyond it in the file.
  userField.DeleteStale = false;
  l.RowKeys = {process::FrequencyRowKey(), userField, process::SymbolRateRowKey("#0.000", Variant("6.900"))};
  // The read defaults are the reader's, not a new setup's: a file without the section
  // reads 100 samples.
  l.StaticKeys = {
      SharedStaticKey(SharedSetting::LevelUnit, Variant("dBmV")),
      SharedStaticKey(SharedSetting::ReferenceSource, Variant(int16_t{0})),
      MemberKey<M>("Order Of QAM", KeyForm::WholeNumber, Variant("64"), &M::OrderOfQam, &M::setOrderOfQam),
      // Written "Rolloff Factor"; keys match without regard to case, so the reader's
      // "RollOff Factor" names the same entry.
      MemberKey<M>("Rolloff Factor", KeyForm::Integer, Variant(int16_t{15}), &M::RollOffFactor, &M::setRollOffFactor),
      SharedStaticKey(SharedSetting::BerSamples, Variant("100")),
      SharedStaticKey(SharedSetting::SawBw, Variant("8")),
      SharedStaticKey(SharedSetting::Zin, Variant("75")),
      SharedStaticKey(SharedSetting::DefaultSymbolRate, Variant("6.900"), "#0.000"),
      SharedStaticKey(SharedSetting::MaxSettlingTime, Variant("10")),
      SharedStaticKey(SharedSetting::CoupleDisplayAndSave, Variant(true)),
  };
  l.StaticLoadOrder = {"Level Unit",
                       "10MHz Reference Source",
                       "BER Integration (Samples)",
                       "SAW Filter Bandwidth (MHz)",
                       "Order Of QAM",
                       "Rolloff Factor",
                       "Input Impedance (ohm)",
                       "Default Symbol Rate (MSymb/s)",
                       "Maximum Settling Time (sec)",
                       "Couple Display and Save"};
  l.TypeCountDefault = MP_LAST;
  // A caption key reading "MISSING" (or missing) keeps the caption the setup holds.
  l.CaptionReadDefault = "MISSING";
  l.KeepCaptionOnDefault = true;
  l.Legacy = &kVersion14;
  return l;
}

}  // namespace

const process::SetupFileLayout& AxFileLayout() {
  static const process::SetupFileLayout layout = MakeLayout();
  return layout;
}

int32_t LegacyParameterIndex(int32_t type, int32_t m) {
  if (type < 1 || type > MP_LAST) return type - 10;
  const int32_t index = kLegacyIndex[static_cast<size_t>(type - 1)];
  if (index != 0) return index;
  for (size_t k = 0; k < kAdded.size(); ++k)
    if (kAdded[k] == type) return m + static_cast<int32_t>(k) + 1;
  return 0;
}

int32_t LegacyParameterType(int32_t number) {
  if (number >= 1 && number <= 20)
    for (size_t t = 0; t < kLegacyIndex.size(); ++t)
      if (kLegacyIndex[t] == number) return static_cast<int32_t>(t) + 1;
  return number + 10;
}

int32_t LegacyPosition(int32_t p, int32_t m) {
  if (p >= 1 && p <= 5) return p;
  if (p >= 10 && p <= m + 4) return p - 4;
  return 0;
}

int32_t AddedParameterAtPosition(int32_t p, int32_t m) {
  switch (p) {
    case 6: return 4;
    case 7: return 5;
    case 8: return 6;
    case 9: return 8;
    default: break;
  }
  for (int32_t k = 5; k <= 10; ++k)
    if (p == m + k) return kAdded[static_cast<size_t>(k - 1)];
  return 0;
}

}  // namespace vel::process::ax
