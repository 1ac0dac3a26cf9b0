// The static settings that the families take from the core: the results-file value of
// each setting (the equaliser in both forms), the [Static Settings] keys and their forms,
// and the dialog values written back in a family's order.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/Locale.h"
#include "process/Cx/clsSetup.h"
#include "process/core/StaticSettings.h"
#include "process/core/StaticSettingsDialog.h"

namespace vel::test {
namespace {

using process::EqualizerLine;
using process::KeyForm;
using process::SharedSetting;

// Sets one value at a time and reads its results-file field twice, once for each equaliser form.
// Words come back inside quotes and plain numbers without them, and a value that has no word gives
// an empty field, as input 3 does.
TEST(SharedStaticSettings, ResultsValueOfEachSetting) {
  process::cx::clsSetup s;
  // The two expected texts differ only for the equaliser. State 2 is "Freeze" in quotes by word
  // and 2 by number, and the unlisted state 5 is empty by word but still 5 by number. LevelUnit
  // and DefaultSymbolRate give an empty field even for ordinary values.
  struct Case {
    SharedSetting setting;
    std::function<void()> set;
    std::string words, number;  // the field with the equaliser by word and by number
  } cases[] = {
      {SharedSetting::Zin, [&] { s.setZin(2); }, "\"Receiver\"", "\"Receiver\""},
      {SharedSetting::Zin, [&] { s.setZin(4); }, "\"Demod (50 ohm)\"", "\"Demod (50 ohm)\""},
      {SharedSetting::Zin, [&] { s.setZin(128); }, "\"IF\"", "\"IF\""},
      {SharedSetting::Zin, [&] { s.setZin(3); }, "", ""},
      {SharedSetting::HiACP, [&] { s.setHiACP(1); }, "\"On\"", "\"On\""},
      {SharedSetting::HiACP, [&] { s.setHiACP(2); }, "", ""},
      {SharedSetting::SawBw, [&] { s.setSawBw(0); }, "\"Off\"", "\"Off\""},
      {SharedSetting::SawBw, [&] { s.setSawBw(7); }, "7", "7"},
      {SharedSetting::ReferenceSource, [&] { s.setReferenceSource(0); }, "\"Internal\"", "\"Internal\""},
      {SharedSetting::ReferenceSource, [&] { s.setReferenceSource(2); }, "", ""},
      {SharedSetting::EqualizerState, [&] { s.setEqualizerState(0); }, "\"Off\"", "0"},
      {SharedSetting::EqualizerState, [&] { s.setEqualizerState(2); }, "\"Freeze\"", "2"},
      {SharedSetting::EqualizerState, [&] { s.setEqualizerState(5); }, "", "5"},
      {SharedSetting::BerSamples, [&] { s.setBerSamples(1000); }, "1000", "1000"},
      {SharedSetting::AutoShoulderSAW, [&] { s.setAutoShoulderSAW(0); }, "\"Off\"", "\"Off\""},
      {SharedSetting::MaxSettlingTime, [&] { s.setMaxSettlingTime(300); }, "300", "300"},
      {SharedSetting::LevelUnit, [&] { s.setLevelUnit("dBmV"); }, "", ""},
      {SharedSetting::DefaultSymbolRate, [&] { s.setDefaultSymbolRate(6.9); }, "", ""},
  };
  // All cases work on the same setup, so each one must set its own field just before reading it.
  // Values left by earlier cases stay in place.
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(process::SharedResultsValue(c.setting, s, false, EqualizerLine::Words), c.words);
    EXPECT_EQ(process::SharedResultsValue(c.setting, s, false, EqualizerLine::Number), c.number);
  }
  // For XAxis the field comes from the flag passed in, not from the setup: the same unchanged
  // setup gives "True" and then "False".
  EXPECT_EQ(process::SharedResultsValue(SharedSetting::XAxis, s, true), "\"True\"");
  EXPECT_EQ(process::SharedResultsValue(SharedSetting::XAxis, s, false), "\"False\"");
}

// Pins the key text and value form of each shared setting. A changed key text would no longer
// match the entries in files already written, so treat these strings as part of the file format.
TEST(SharedStaticSettings, KeysTheFamiliesShare) {
  struct Case {
    SharedSetting setting;
    const char* key;
    KeyForm form;
  } cases[] = {
      {SharedSetting::Zin, "Input Impedance (ohm)", KeyForm::WholeNumber},
      {SharedSetting::HiACP, "High ACP Filter", KeyForm::Integer},
      {SharedSetting::SawBw, "SAW Filter Bandwidth (MHz)", KeyForm::WholeNumber},
      {SharedSetting::LevelUnit, "Level Unit", KeyForm::Text},
      {SharedSetting::ReferenceSource, "10MHz Reference Source", KeyForm::Integer},
      {SharedSetting::EqualizerState, "Equalizer State", KeyForm::Integer},
      {SharedSetting::BerSamples, "BER Integration (Samples)", KeyForm::WholeNumber},
      {SharedSetting::AutoShoulderSAW, "Auto Shoulder SAW", KeyForm::Integer},
      {SharedSetting::DefaultSymbolRate, "Default Symbol Rate (MSymb/s)", KeyForm::Number},
      {SharedSetting::MaxSettlingTime, "Maximum Settling Time (sec)", KeyForm::WholeNumber},
      {SharedSetting::CoupleDisplayAndSave, "Couple Display and Save", KeyForm::TrueFalse},
  };
  process::cx::clsSetup s;
  // One setup serves all keys. Dirty is never cleared in the loop, so the first key that fails the
  // round trip makes the later ones fail too; look at the first name reported.
  for (const Case& c : cases) {
    const process::StaticKey k = process::SharedStaticKey(c.setting, Variant("1"));
    EXPECT_EQ(k.Key, c.key);
    EXPECT_EQ(k.Form, c.form) << c.key;
    // What the key writes is what it read.
    k.Set(s, k.Get(s));
    EXPECT_FALSE(s.Dirty()) << c.key;
  }
  // The default symbol rate's pattern is the family's.
  EXPECT_EQ(process::SharedStaticKey(SharedSetting::DefaultSymbolRate, Variant("6.900")).Pattern, "#0.0000000");
  // A pattern passed as the third argument replaces the default one. The default has seven
  // decimals, enough to hold 10.7622378 in full, while "#0.000" keeps three.
  EXPECT_EQ(process::SharedStaticKey(SharedSetting::DefaultSymbolRate, Variant("6.900"), "#0.000").Pattern, "#0.000");
}

TEST(SharedStaticSettings, DialogValuesWriteOnlyTheSettingsNamed) {
  // Must come before the dialog values are read, because their numbers are turned into text with
  // the decimal sign in force at that moment. That is why 10.7622378 is expected with a comma.
  ScopedLocaleDecimal comma(",");
  process::cx::clsSetup s;
  process::SharedDialogValues v = process::ReadSharedDialogValues(s);
  EXPECT_EQ(v.DefaultSymbolRate, "10,7622378");
  EXPECT_EQ(v.LevelUnit, "dBm");
  v.LevelUnit = "dBmV";
  // Changed on purpose but left out of the list given to the write call, so the setup must keep
  // its 75.
  v.ZinData = 50;
  v.MaxSettlingTime = "30";
  // Only the settings in this list are written, here the level unit and then the settling time,
  // whose text "30" becomes the number 30. A family that leaves a setting out of its list loses
  // the user's edit to it without an error.
  process::WriteSharedDialogValues(s, v, {SharedSetting::LevelUnit, SharedSetting::MaxSettlingTime});
  EXPECT_EQ(s.LevelUnit(), "dBmV");
  EXPECT_EQ(s.MaxSettlingTime(), 30);
  EXPECT_EQ(s.Zin(), 75) << "a setting not named keeps its value";
}

}  // namespace
}  // namespace vel::test
