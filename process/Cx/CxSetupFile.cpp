/*
 * Describes the setup file to the shared engine: the row keys, the static keys with their
 * defaults, and the order in which the static values load. For version 1.6 files it also supplies
 * an import object that recognises them, translates their parameter numbering and corrects
 * frequencies and captions. The translation rests on three tables that together hold the types 1
 * to 57 once each: 24 the old version knew, 6 added static ones and 27 added measured ones. A
 * change to one table therefore shifts the counts and positions computed from them.
 */
#include "process/Cx/CxSetupFile.h"

#include <array>

#include "interfaces/Velface.h"
#include "platform/runtime/Runtime.h"
#include "process/Cx/CxSetupModel.h"
#include "process/core/SetupFileStore.h"

namespace vel::process::cx {

namespace {

// Legacy index L (1 to 24) -> type; the other types did not exist in version 1.6.
constexpr std::array<int32_t, 24> kLegacyTypes{10, 3,  1,  12, 9,  8,  13, 14, 15, 16, 22, 23,
                                               21, 20, 34, 33, 50, 52, 19, 35, 36, 37, 17, 18};
// The static types version 1.6 did not have, at display positions 8 to 13.
constexpr std::array<int32_t, 6> kAddedStatic{2, 4, 5, 6, 7, 11};
// The measured types version 1.6 did not have, shown after the file's own.
constexpr std::array<int32_t, 27> kAddedMeasured{24, 25, 26, 27, 28, 29, 30, 31, 32,
                                                 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                                 47, 48, 49, 51, 53, 54, 55, 56, 57};

// Holds no state, so one constant instance serves every load; what depends on the file comes in as
// arguments.
class Version16Import : public process::LegacyImport {
 public:
  double Version() const override { return 1.6; }

  bool Recognise(process::SetupFileStore& file, SetupModel& target, std::string& strModel,
                 int32_t& udtMode) const override {
    // Version 1.6 wrote the 8VSB files only; its other files lack the equaliser.
    file.SectionName("Static Settings");
    // An absent key and an empty one both read as "" and reject the file; strModel and udtMode are
    // then left as they were.
    if (file.GetString("Equalizer State", "").empty()) {
      target.SetProductName("");
      return false;
    }
    strModel = "Cx";
    udtMode = vmATSC;
    return true;
  }

  // 33 is the 6 added static types plus the 27 added measured ones: a file with 24 types yields
  // 57.
  int32_t TypeCount(int32_t fileCount) const override { return fileCount + 33; }

  int32_t ParameterKeyIndex(int32_t type, int32_t fileCount) const override {
    return LegacyParameterIndex(type, fileCount);
  }

  // Merges the file's own display order with the added types. With b = 24, positions 1 to 7 come
  // from the file, 8 to 13 are the added static types, 14 to 30 are the file's 8 to 24, and 31 to
  // 57 are the added measured types. What the file holds at a position is an old index, so it is
  // translated as well.
  int32_t TypeAtPosition(int32_t p, int32_t b,
                         const std::function<int32_t(int32_t, int32_t)>& readPosition) const override {
    if (p >= 1 && p <= 7) return LegacyParameterType(readPosition(p, p));
    if (p >= 8 && p <= 13) return kAddedStatic[static_cast<size_t>(p - 8)];
    if (p >= 14 && p <= b + 6) return LegacyParameterType(readPosition(p - 6, p - 6));
    if (p >= b + 7 && p <= b + 33) return kAddedMeasured[static_cast<size_t>(p - b - 7)];
    return 0;
  }

  // Version 1.6 kept the channel's centre frequency; the pilot lies a quarter of the
  // symbol rate below it.
  void AdjustRow(SetupModel& m, int32_t row) const override {
    // Needs the row's symbol rate to be loaded already. A centre of 213 MHz at 10.7622378 MSymb/s
    // gives a pilot of 210.30944055 MHz.
    m.setFrequency(row, m.Frequency(row) - m.Row(row).SymbolRate / 4);
  }

  std::string AdjustCaption(int32_t type, const std::string& caption) const override {
    // Replaces just the word, so the rest of a caption stays, and one without "Center" is
    // unchanged.
    if (type == MP_FREQUENCY) return rt::Replace(caption, "Center", "Pilot");
    if (type == MP_RFLEV) return rt::Replace(caption, " (dBm)", "");
    return caption;
  }
};

// The layout keeps only a pointer to this object, so it must live as long as the layout does.
const Version16Import kVersion16;

process::SetupFileLayout MakeLayout() {
  process::SetupFileLayout l;
  l.FamilyTag = "Cx";
  l.ModeReadDefault = vmATSC;
  l.RowKeys = {process::FrequencyRowKey(), process::UserFieldRowKey(),
               process::SymbolRateRowKey("#0.0000000", Variant("10.7622378"))};
  using M = CxSetupModel;
  l.StaticKeys = {
      SharedStaticKey(SharedSetting::LevelUnit, Variant("dBm")),
      SharedStaticKey(SharedSetting::Zin, Variant("75")),
      SharedStaticKey(SharedSetting::HiACP, Variant(int16_t{0})),
      SharedStaticKey(SharedSetting::SawBw, Variant("8")),
      process::MemberKey<M>("Rej. Filter State", KeyForm::Integer, Variant(int16_t{0}), &M::RejFilt, &M::setRejFilt),
      process::MemberKey<M>("Rej. Filter Notch Width", KeyForm::Integer, Variant(int16_t{2}), &M::RejFiltNotchWidth,
                            &M::setRejFiltNotchWidth),
      // Hz, although the key names MHz: 1.75 MHz is in the file as 1750000.
      process::MemberKey<M>("Rej. Filter Notch Freq (MHz)", "", Variant("1750000"), &M::RejFiltNotchFreq,
                            &M::setRejFiltNotchFreq),
      SharedStaticKey(SharedSetting::ReferenceSource, Variant(int16_t{0})),
      SharedStaticKey(SharedSetting::EqualizerState, Variant(int16_t{1})),
      SharedStaticKey(SharedSetting::BerSamples, Variant("10")),
      SharedStaticKey(SharedSetting::AutoShoulderSAW, Variant(int16_t{1})),
      SharedStaticKey(SharedSetting::DefaultSymbolRate, Variant("10.7622378")),
      SharedStaticKey(SharedSetting::MaxSettlingTime, Variant("10")),
      SharedStaticKey(SharedSetting::CoupleDisplayAndSave, Variant(true)),
  };
  // The same fourteen keys as in StaticKeys but in another sequence, named by their text: a key
  // renamed or added there has to follow here.
  l.StaticLoadOrder = {"Level Unit",
                       "10MHz Reference Source",
                       "Equalizer State",
                       "BER Integration (Samples)",
                       "SAW Filter Bandwidth (MHz)",
                       "Rej. Filter State",
                       "Rej. Filter Notch Width",
                       "Rej. Filter Notch Freq (MHz)",
                       "Input Impedance (ohm)",
                       "High ACP Filter",
                       "Auto Shoulder SAW",
                       "Default Symbol Rate (MSymb/s)",
                       "Maximum Settling Time (sec)",
                       "Couple Display and Save"};
  l.TypeCountDefault = MP_LAST;
  l.CaptionReadDefault = "MISSING";
  l.KeepCaptionOnDefault = true;
  l.Legacy = &kVersion16;
  return l;
}

}  // namespace

const process::SetupFileLayout& CxFileLayout() {
  static const process::SetupFileLayout layout = MakeLayout();
  return layout;
}

int32_t LegacyParameterType(int32_t index) {
  // The table counts from 0 and the old index from 1: index 1 gives type 10, index 24 gives type
  // 18.
  if (index >= 1 && index <= 24) return kLegacyTypes[static_cast<size_t>(index - 1)];
  // Indices past the table move up by the 33 added types, so 25 becomes 58; LegacyParameterIndex
  // takes the 33 off again.
  if (index > 24) return index + 33;
  return 0;  // no type had an index below 1
}

// The types the old version knew are searched first, as their index does not depend on fileCount.
int32_t LegacyParameterIndex(int32_t type, int32_t fileCount) {
  for (size_t l = 0; l < kLegacyTypes.size(); ++l)
    if (kLegacyTypes[l] == type) return static_cast<int32_t>(l + 1);
  if (type > MP_LAST) return type - 33;
  // The types version 1.6 did not have follow the file's own count, in type order.
  int32_t k = 0;
  // With a fileCount of 24, type 2 gets index 25 and type 11 gets 30.
  for (int32_t t : kAddedStatic) {
    ++k;
    if (t == type) return fileCount + k;
  }
  // k runs on from 6, so type 24 gets 31 and type 57 gets 57 for the same file.
  for (int32_t t : kAddedMeasured) {
    ++k;
    if (t == type) return fileCount + k;
  }
  // Reached only by a type in none of the tables and not above MP_LAST, such as 0.
  return 0;
}

}  // namespace vel::process::cx
