/*
 * Supplies the two outward forms of the shared static settings: descriptors that tie a setup-file
 * key to a getter and a setter of the model, and the text of the static-settings lines in a
 * results file. A family puts the descriptors in its file layout, and the code that uses the
 * layout then reads and writes a model through them without knowing its class. For results,
 * StaticResultsLines walks the display positions and takes each value from SharedResultsValue or
 * from the family's own function, such as the one QamResultsValues builds. An empty value means
 * "no line" throughout. Nothing here keeps state; all values live in the model passed in.
 */
#include "process/core/StaticSettings.h"

#include "common/modFormat.h"
#include "interfaces/Velface.h"
#include "process/core/ResultsFile.h"

namespace vel::process {

namespace {

// The cast is unchecked, so a descriptor that uses it may only be given a model derived from
// SharedSettingsModel.
SharedSettingsModel& Shared(SetupModel& m) { return static_cast<SharedSettingsModel&>(m); }
const SharedSettingsModel& Shared(const SetupModel& m) { return static_cast<const SharedSettingsModel&>(m); }


}  // namespace

// Only the default symbol rate uses the pattern; for the other settings it is ignored. Values read
// through these keys go through the model's ordinary setters, so a differing value marks the setup
// changed, except for the couple switch.
StaticKey SharedStaticKey(SharedSetting setting, Variant def, std::string pattern) {
  using M = SharedSettingsModel;
  switch (setting) {
    case SharedSetting::Zin:
      return MemberKey<M>("Input Impedance (ohm)", KeyForm::WholeNumber, std::move(def), &M::Zin, &M::setZin);
    case SharedSetting::HiACP:
      return MemberKey<M>("High ACP Filter", KeyForm::Integer, std::move(def), &M::HiACP, &M::setHiACP);
    case SharedSetting::SawBw:
      return MemberKey<M>("SAW Filter Bandwidth (MHz)", KeyForm::WholeNumber, std::move(def), &M::SawBw, &M::setSawBw);
    case SharedSetting::LevelUnit:
      // A text value fits neither MemberKey form, which take whole or decimal numbers, so the
      // accessors are written out here and for the couple switch below.
      return StaticKey{"Level Unit", KeyForm::Text, "", std::move(def),
                       [](const SetupModel& m) { return Variant(m.LevelUnit()); },
                       [](SetupModel& m, const Variant& v) { m.setLevelUnit(v.ToString()); }};
    case SharedSetting::ReferenceSource:
      return MemberKey<M>("10MHz Reference Source", KeyForm::Integer, std::move(def), &M::ReferenceSource,
                      &M::setReferenceSource);
    case SharedSetting::EqualizerState:
      return MemberKey<M>("Equalizer State", KeyForm::Integer, std::move(def), &M::EqualizerState, &M::setEqualizerState);
    case SharedSetting::BerSamples:
      return MemberKey<M>("BER Integration (Samples)", KeyForm::WholeNumber, std::move(def), &M::BerSamples,
                      &M::setBerSamples);
    case SharedSetting::AutoShoulderSAW:
      return MemberKey<M>("Auto Shoulder SAW", KeyForm::Integer, std::move(def), &M::AutoShoulderSAW,
                      &M::setAutoShoulderSAW);
    case SharedSetting::DefaultSymbolRate:
      return MemberKey<M>("Default Symbol Rate (MSymb/s)", std::move(pattern), std::move(def), &M::DefaultSymbolRate,
                          &M::setDefaultSymbolRate);
    case SharedSetting::MaxSettlingTime:
      return MemberKey<M>("Maximum Settling Time (sec)", KeyForm::WholeNumber, std::move(def), &M::MaxSettlingTime,
                      &M::setMaxSettlingTime);
    case SharedSetting::CoupleDisplayAndSave:
      return StaticKey{"Couple Display and Save", KeyForm::TrueFalse, "", std::move(def),
                       [](const SetupModel& m) { return Variant(m.CoupleDisplayAndSave()); },
                       [](SetupModel& m, const Variant& v) { m.setCoupleDisplayAndSave(v.ToBool()); }};
    case SharedSetting::XAxis: break;
  }
  // Reached for XAxis: the key has no text and no accessors, so it must not be listed in a file
  // layout.
  return StaticKey{};
}

// The returned function holds the setup by reference, so the setup must outlive it; values are
// read at each call, not when the function is built.
std::function<std::string(int16_t type)> QamResultsValues(const QamSettingsModel& setup, int16_t orderType,
                                                          int16_t rollOffType, bool quoteRollOff) {
  return [&setup, orderType, rollOffType, quoteRollOff](int16_t type) -> std::string {
    if (type == orderType) return std::to_string(setup.OrderOfQam());
    if (type != rollOffType) return "";
    // Dividing by 100.0 keeps the fraction; a whole-number division would turn 15 into 0.
    const std::string factor = FormatInvariant(setup.RollOffFactor() / 100.0, {}, true);
    return quoteRollOff ? QuoteField(factor) : factor;
  };
}

std::string SwitchField(int32_t value) { return value == 0 ? QuoteField("Off") : value == 1 ? QuoteField("On") : ""; }

RowKey FrequencyRowKey() {
  // The padding blanks are part of the key text: all three row keys are 12 characters long.
  return RowKey{"Frequency   ", KeyForm::Number, "###0.0000000", Variant("213"),
                [](const SetupModel& m, int32_t i) { return Variant(m.Frequency(i)); },
                [](SetupModel& m, int32_t i, const Variant& v) { m.setFrequency(i, v.ToDouble()); }};
}

RowKey UserFieldRowKey() {
  return RowKey{"User Field  ", KeyForm::Text, "", Variant(""),
                [](const SetupModel& m, int32_t i) { return Variant(m.UserField(i)); },
                [](SetupModel& m, int32_t i, const Variant& v) { m.setUserField(i, v.ToString()); }};
}

RowKey SymbolRateRowKey(std::string pattern, Variant readDefault) {
  // The symbol rate accessors belong to SharedSettingsModel, not SetupModel, hence the cast that
  // the other two row keys do without.
  return RowKey{"Symbol Rate ", KeyForm::Number, std::move(pattern), std::move(readDefault),
                [](const SetupModel& m, int32_t i) { return Variant(Shared(m).SymbolRate(i)); },
                [](SetupModel& m, int32_t i, const Variant& v) { Shared(m).setSymbolRate(i, v.ToDouble()); }};
}

std::string SharedResultsValue(SharedSetting setting, const SharedSettingsModel& s, bool blnFreqAxisIsX,
                               EqualizerLine equalizer) {
  switch (setting) {
    case SharedSetting::Zin:
      // A route outside these five gives an empty value, so its line is left out.
      switch (s.Zin()) {
        case 2: return QuoteField("Receiver");
        case 4: return QuoteField("Demod (50 ohm)");
        case 50: return QuoteField("Receiver (50 ohm)");
        case 75: return QuoteField("Receiver (75 ohm)");
        case 128: return QuoteField("IF");
        default: return "";
      }
    case SharedSetting::HiACP: return SwitchField(s.HiACP());
    // A bandwidth of 0 becomes the quoted word, while 8 is written as a bare 8.
    case SharedSetting::SawBw: return s.SawBw() == 0 ? QuoteField("Off") : std::to_string(s.SawBw());
    case SharedSetting::ReferenceSource:
      if (s.ReferenceSource() == 0) return QuoteField("Internal");
      if (s.ReferenceSource() == 1) return QuoteField("External");
      return "";
    case SharedSetting::EqualizerState:
      // As a number, any state is written, even one outside 0 to 2; by word, such a state has no
      // line.
      if (equalizer == EqualizerLine::Number) return std::to_string(s.EqualizerState());
      switch (s.EqualizerState()) {
        case 0: return QuoteField("Off");
        case 1: return QuoteField("On");
        case 2: return QuoteField("Freeze");
        default: return "";
      }
    case SharedSetting::BerSamples: return std::to_string(s.BerSamples());
    case SharedSetting::AutoShoulderSAW: return SwitchField(s.AutoShoulderSAW());
    case SharedSetting::MaxSettlingTime: return std::to_string(s.MaxSettlingTime());
    // The orientation comes from the caller, not from the axis choices stored in the setup.
    case SharedSetting::XAxis: return QuoteField(blnFreqAxisIsX ? "True" : "False");
    // The level unit is in the RF level's caption; the others have no line.
    case SharedSetting::LevelUnit:
    case SharedSetting::DefaultSymbolRate:
    case SharedSetting::CoupleDisplayAndSave: return "";
  }
  return "";
}

std::vector<std::string> StaticResultsLines(const SharedSettingsModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX, const std::vector<StaticTypeRow>& shared,
                                            const std::function<std::string(int16_t type)>& own,
                                            EqualizerLine equalizer) {
  std::vector<std::string> lines;
  // The loop counts display positions, not types, so the lines follow the user's order. A type
  // placed after the last fixed position gets no line, even if its save switch is on.
  for (int16_t pos = 1; pos <= setup.Traits().LastFixed; ++pos) {
    const int16_t type = setup.Order(pos);
    if (!setup.Parameter(MP_SAVE, type)) continue;
    std::string value;  // the field as written; empty: no line
    // Keeps a shared type with an empty value apart from a type that is not in the table: only the
    // latter is passed to the family's function.
    bool found = false;
    for (const StaticTypeRow& row : shared) {
      if (row.Type != type) continue;
      value = SharedResultsValue(row.Setting, setup, blnFreqAxisIsX, equalizer);
      found = true;
      // The first matching row decides, so a second row for the same type has no effect.
      break;
    }
    // The family's function may be empty, as it is by default, and calling an empty std::function
    // throws; the type then simply has no line.
    if (!found && own) value = own(type);
    // Only the caption is quoted here, because the value already carries its quotes where it needs
    // them.
    if (!value.empty()) lines.push_back(QuoteField(setup.Caption(type)) + sep + value);
  }
  return lines;
}

}  // namespace vel::process
