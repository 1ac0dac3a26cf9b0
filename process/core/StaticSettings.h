#pragma once
// The static settings that most families' setups share, once: their stored values, their
// [Static Settings] keys, their results-file lines and (StaticSettingsDialog.h) their
// dialog values. A family derives its model from SharedSettingsModel, picks the settings
// it has by listing them in its file layout and its static-type table, and adds only its
// own (family Cx: the rejection filter; family Bx: the channel bandwidth, ...).
//
//   l.StaticKeys = {SharedStaticKey(SharedSetting::LevelUnit, Variant("dBmV")), ...};
//   const StaticTypeRow rows[] = {{MP_ZIN, SharedSetting::Zin}, {MP_SAWBW, SharedSetting::SawBw}, ...};
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process/core/SetupFileLayout.h"
#include "process/core/SetupModel.h"

namespace vel::process {

// The shared static settings. XAxis is a static type without a stored value (the
// results file writes the call's orientation); CoupleDisplayAndSave is a file key only.
enum class SharedSetting {
  Zin,                // input route and impedance (KorInputPorts: 2, 4, 50, 75, 128)
  HiACP,              // high adjacent-channel-power filter (KorSwitchStates)
  SawBw,              // SAW filter bandwidth, MHz, 0 off
  LevelUnit,          // text
  ReferenceSource,    // 10 MHz reference (0 internal, 1 external)
  EqualizerState,     // 0 off, 1 on, 2 freeze
  BerSamples,         // BER integration, samples
  AutoShoulderSAW,    // KorSwitchStates
  DefaultSymbolRate,  // MSymb/s, the symbol rate of a new channel row
  MaxSettlingTime,    // seconds
  CoupleDisplayAndSave,
  XAxis,
};

class SharedSettingsModel : public SetupModel {
 public:
  using SetupModel::SetupModel;

  // The symbol rate of a channel row, MSymb/s (the families with a symbol-rate column).
  double SymbolRate(int32_t lIndex) const { return Row(lIndex).SymbolRate; }
  void setSymbolRate(int32_t lIndex, double v) { SetStored(MutableRow(lIndex).SymbolRate, v); }

  // Stored without a range test; a let marks the setup changed when the value differs.
  int32_t Zin() const { return mZin; }
  void setZin(int32_t v) { SetStored(mZin, v); }
  int32_t HiACP() const { return mHiACP; }
  void setHiACP(int32_t v) { SetStored(mHiACP, v); }
  int32_t SawBw() const { return mSawBw; }
  void setSawBw(int32_t v) { SetStored(mSawBw, v); }
  int32_t ReferenceSource() const { return mReferenceSource; }
  void setReferenceSource(int32_t v) { SetStored(mReferenceSource, v); }
  int32_t EqualizerState() const { return mEqualizerState; }
  void setEqualizerState(int32_t v) { SetStored(mEqualizerState, v); }
  int32_t BerSamples() const { return mBerSamples; }
  void setBerSamples(int32_t v) { SetStored(mBerSamples, v); }
  int32_t AutoShoulderSAW() const { return mAutoShoulderSAW; }
  void setAutoShoulderSAW(int32_t v) { SetStored(mAutoShoulderSAW, v); }
  double DefaultSymbolRate() const { return mDefaultSymbolRate; }
  void setDefaultSymbolRate(double v) { SetStored(mDefaultSymbolRate, v); }
  int32_t MaxSettlingTime() const { return mMaxSettlingTime; }
  void setMaxSettlingTime(int32_t v) { SetStored(mMaxSettlingTime, v); }

 private:
  int32_t mZin = 0;
  int32_t mHiACP = 0;
  int32_t mSawBw = 0;
  int32_t mReferenceSource = 0;
  int32_t mEqualizerState = 0;
  int32_t mBerSamples = 0;
  int32_t mAutoShoulderSAW = 0;
  double mDefaultSymbolRate = 0;
  int32_t mMaxSettlingTime = 0;
};

// The shared settings with a QAM demodulator's two: the order of QAM and the roll-off
// factor in hundredths. Stored without a range test (each family's receiver has its own
// orders and factors); a let marks the setup changed when the value differs.
class QamSettingsModel : public SharedSettingsModel {
 public:
  using SharedSettingsModel::SharedSettingsModel;

  int32_t OrderOfQam() const { return mOrderOfQam; }
  void setOrderOfQam(int32_t v) { SetStored(mOrderOfQam, v); }
  int32_t RollOffFactor() const { return mRollOffFactor; }
  void setRollOffFactor(int32_t v) { SetStored(mRollOffFactor, v); }

 private:
  int32_t mOrderOfQam = 0;
  int32_t mRollOffFactor = 0;
};

// ---- setup file ----

// A [Static Settings] key over a member pair of the family model M: a whole number (a
// receiver enumeration or a count, `form` Integer or WholeNumber) or a decimal number.
template <class M>
StaticKey MemberKey(std::string key, KeyForm form, Variant readDefault, int32_t (M::*get)() const,
                    void (M::*set)(int32_t)) {
  return StaticKey{std::move(key), form, "", std::move(readDefault),
                   [get](const SetupModel& m) { return Variant((static_cast<const M&>(m).*get)()); },
                   [set](SetupModel& m, const Variant& v) { (static_cast<M&>(m).*set)(v.ToLong()); }};
}
template <class M>
StaticKey MemberKey(std::string key, std::string pattern, Variant readDefault, double (M::*get)() const,
                    void (M::*set)(double)) {
  return StaticKey{std::move(key), KeyForm::Number, std::move(pattern), std::move(readDefault),
                   [get](const SetupModel& m) { return Variant((static_cast<const M&>(m).*get)()); },
                   [set](SetupModel& m, const Variant& v) { (static_cast<M&>(m).*set)(v.ToDouble()); }};
}

// The [Static Settings] key of a shared setting, as every family names and writes it,
// with the family's read default. `pattern` replaces the default symbol rate's
// "#0.0000000" (family Ax writes "#0.000"). XAxis has no key.
StaticKey SharedStaticKey(SharedSetting setting, Variant readDefault, std::string pattern = "#0.0000000");
// The channel-row keys "Frequency   ", "User Field  " and "Symbol Rate " (pattern and read
// default of the symbol rate by family).
RowKey FrequencyRowKey();
RowKey UserFieldRowKey();
RowKey SymbolRateRowKey(std::string pattern, Variant readDefault);

// ---- results file ----

// How a family writes the equaliser's line: Cx by word ("Off", "On", "Freeze"), Ex and Dx
// as the number.
enum class EqualizerLine { Words, Number };

// The value field of a shared setting's static-settings line ("" for no line): route,
// switch and reference texts quoted, numbers bare; the level unit writes no line (it is in
// the RF level's caption); XAxis the call's orientation.
std::string SharedResultsValue(SharedSetting setting, const SharedSettingsModel& setup, bool blnFreqAxisIsX,
                               EqualizerLine equalizer = EqualizerLine::Words);

// A switch's field: "Off" for 0, "On" for 1 (quoted), "" (no line) for anything else.
std::string SwitchField(int32_t value);

// The own values of a QAM setup's static-settings lines, for StaticResultsLines: the order
// of QAM at `orderType` as a bare number (0 when the receiver chooses it), the roll-off
// factor at `rollOffType` in the user's number format (15 gives 0.15, or 0,15), quoted
// where the family quotes it; "" (no line) for any other type.
std::function<std::string(int16_t type)> QamResultsValues(const QamSettingsModel& setup, int16_t orderType,
                                                          int16_t rollOffType, bool quoteRollOff);

// One static type of a family's table and the shared setting it shows.
struct StaticTypeRow {
  int16_t Type;
  SharedSetting Setting;
};

// The static-settings lines of a results file: for display positions 1 to the family's
// last fixed type, each saved type's caption and value field. A type in `shared` writes
// its shared value; any other goes to `own` (the family's settings; "" for no line).
std::vector<std::string> StaticResultsLines(const SharedSettingsModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX, const std::vector<StaticTypeRow>& shared,
                                            const std::function<std::string(int16_t type)>& own = {},
                                            EqualizerLine equalizer = EqualizerLine::Words);

}  // namespace vel::process
