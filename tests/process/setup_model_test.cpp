// The Cx setup model: a new setup, the channel list and type table sizes, the RF-level
// caption, which setters mark the setup changed, and index errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "interfaces/ISetup.h"
#include "interfaces/ISupport.h"
#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "process/Cx/clsSetup.h"

using namespace vel;
using namespace vel::process::cx;

namespace {

// Runs the callable and passes only if it throws a VelError with the given number. No other
// exception type is caught here, so a different one leaves the helper and fails the calling test
// through googletest. On a wrong number the error's own description is printed, which tells two
// failing calls apart.
void ExpectError(int32_t number, const std::function<void()>& f) {
  try {
    f();
    // Reached only when the callable returned normally. ADD_FAILURE records the failure without
    // stopping the test, so the checks after this call still run.
    ADD_FAILURE() << "no error raised, expected " << number;
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), number) << e.Description();
  }
}

}  // namespace

// These expected values are also the baseline for SettersMarkTheSetupChangedOnlyOnChange, whose
// "same value" calls pass the defaults listed here. If a default changes, change both tests
// together, or the "same" call there becomes a real change and sets Dirty.
TEST(CxSetupModel, NewSetupHoldsTheDefaults) {
  clsSetup s;
  EXPECT_EQ(s.ListSize(), 1);
  EXPECT_EQ(s.Frequency(1), 213);
  EXPECT_EQ(s.UserField(1), "My Station");
  // EXPECT_EQ compares floating-point values exactly, so the default must be the very double this
  // literal gives, not one close to it.
  EXPECT_EQ(s.SymbolRate(1), 10.7622378);
  EXPECT_EQ(s.DefaultSymbolRate(), 10.7622378);
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(s.FullPath(), "");
  EXPECT_EQ(s.FileTitle(), "Untitled");
  EXPECT_EQ(s.FilePath(), ProgramFolder()) << "no file: the program folder, whatever folder the program runs in";
  EXPECT_FALSE(s.ShowNotesBefore());
  EXPECT_FALSE(s.ShowNotesAfter());
  EXPECT_EQ(s.Notes(), "");
  EXPECT_EQ(s.Count(), 57);
  for (int16_t t = 1; t <= 57; ++t) {
    EXPECT_TRUE(s.Parameter(MP_MEASURE, t)) << t;
    // Display starts off for types 1 to 13 and on from 14 to 57: t = 13 expects false, t = 14
    // expects true. The boundary is the same 13 that LastStatic returns below.
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), t > 13) << t;
    EXPECT_TRUE(s.Parameter(MP_SAVE, t)) << t;
    EXPECT_EQ(s.Order(t), t);
  }
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_SELECTABLE);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_SELECTABLE);
  // The static settings of a new setup.
  EXPECT_EQ(s.Zin(), 75);
  EXPECT_EQ(s.HiACP(), 0);
  EXPECT_EQ(s.SawBw(), 8);
  EXPECT_EQ(s.RejFilt(), 0);
  EXPECT_EQ(s.RejFiltNotchWidth(), 2);
  EXPECT_EQ(s.RejFiltNotchFreq(), 1.75e6);
  EXPECT_EQ(s.LevelUnit(), "dBm");
  EXPECT_EQ(s.BerSamples(), 10);
  EXPECT_EQ(s.MaxSettlingTime(), 10);
  EXPECT_EQ(s.ReferenceSource(), 0);
  EXPECT_EQ(s.EqualizerState(), 1);
  EXPECT_EQ(s.AutoShoulderSAW(), 1);
  EXPECT_TRUE(s.CoupleDisplayAndSave());
  EXPECT_EQ(s.LastStatic(), 13);
  EXPECT_EQ(s.LastFixed(), 16);
  EXPECT_EQ(s.Last(), 57);
  EXPECT_EQ(s.Caption(MP_ZIN), "Input Route");
  EXPECT_EQ(s.Caption(MP_SRO), "Symbol Rate Offset (Hz)");
  EXPECT_EQ(s.Caption(MP_GD), "Group Delay (µs)");
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBm)");
  // The stored text has no unit. The " (dBm)" seen through Caption is added when the caption is
  // read, from the current level unit.
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level");
  EXPECT_EQ(s.ModeValue(), 0);
  EXPECT_FALSE(s.IsBackup());
}

TEST(CxSetupModel, CreatedByIdentifierAsISetup) {
  // Goes through the identifier string and the ISetup interface instead of the class, so it also
  // fails if the identifier is not registered or the object does not offer that interface.
  auto setup = CreateObjectAs<ISetup>("VelprocCx.clsSetup");
  EXPECT_EQ(setup->ListSize(), 1);
  EXPECT_EQ(setup->Last(), 57);
  EXPECT_EQ(setup->Caption(MP_RFLEV), "RF Level (dBm)");
  setup->setMode(vmATSC);
  EXPECT_EQ(setup->Mode(), vmATSC);
  EXPECT_FALSE(setup->Dirty());
}

TEST(CxSetupModel, SupportHolderCreatedByIdentifier) {
  auto support = CreateObjectAs<ISupport>("VelprocCx.clsSupport");
  EXPECT_EQ(support->Address(), "");
}

// Setting the size the list already has leaves its rows alone, while another size blanks them,
// even when the list grows. Going from 1 to 3 does not carry row 1 over: its 213 and "My Station"
// become 0 and an empty string.
TEST(CxSetupModel, ListSizeKeepsRowsOnlyWhenUnchanged) {
  clsSetup s;
  s.setListSize(1);
  EXPECT_EQ(s.UserField(1), "My Station");
  EXPECT_FALSE(s.Dirty());

  s.setListSize(3);
  EXPECT_TRUE(s.Dirty());
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.Frequency(i), 0);
    EXPECT_EQ(s.UserField(i), "");
    EXPECT_EQ(s.SymbolRate(i), 0);
  }
  // Zero and negative sizes are accepted and reported back as given, so ListSize can return -3.
  // Such a list has no valid row: index 1 raises, and so does index 0, because rows count from 1.
  // Code that loops from 1 to ListSize simply does nothing.
  for (int32_t n : {0, -3}) {
    s.setListSize(n);
    EXPECT_EQ(s.ListSize(), n);
    ExpectError(rt::SubscriptOutOfRange, [&] { s.Frequency(1); });
    ExpectError(rt::SubscriptOutOfRange, [&] { s.setUserField(0, "x"); });
  }
}

// A count below 57 is raised to 57 without an error, so 10 and 56 both end as 57, while 60 is
// kept. The built-in types therefore can't be cut off by a small count.
TEST(CxSetupModel, CountNeverBelowTheTypeTable) {
  clsSetup s;
  s.setCount(10);
  EXPECT_EQ(s.Count(), 57);
  s.setCount(56);
  EXPECT_EQ(s.Count(), 57);
  s.setCount(60);
  EXPECT_EQ(s.Count(), 60);
  EXPECT_FALSE(s.Dirty());
  // Slots past the built-in types exist but are blank: all three flags off, order 0 and an empty
  // caption. Last stays at 57, so it does not follow Count.
  for (int16_t t = 58; t <= 60; ++t) {
    for (auto a : {MP_MEASURE, MP_DISPLAY, MP_SAVE}) EXPECT_FALSE(s.Parameter(a, t));
    EXPECT_EQ(s.Order(t), 0);
    EXPECT_EQ(s.Caption(t), "");
  }
  EXPECT_EQ(s.Caption(57), "Data Errors (%)");
  EXPECT_EQ(s.Last(), 57);
  // Shrinking takes the added slots away again. Caption(58) returned an empty string while the
  // count was 60 and must now raise an error.
  s.setCount(57);
  ExpectError(rt::SubscriptOutOfRange, [&] { s.Caption(58); });
}

TEST(CxSetupModel, RfLevelCaptionCarriesTheLevelUnit) {
  clsSetup s;
  s.setLevelUnit("dBµV");
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBµV)");
  // Changing the level unit has already marked the setup as changed. The flag is cleared here so
  // that the next Dirty check sees only the effect of setCaption.
  s.SetDirty(false);
  // An ending that matches the current unit is stripped before the caption is compared and stored.
  // "RF Level (dBµV)" becomes "RF Level", which equals the stored text, so nothing changes.
  // Without this, writing back a caption that was just read would store the unit and show it
  // twice.
  s.setCaption(MP_RFLEV, "RF Level (dBµV)");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level");
  EXPECT_FALSE(s.Dirty());
  s.setCaption(MP_RFLEV, "RF Level (dBm)");  // not the current unit: kept whole
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level (dBm)");
  EXPECT_TRUE(s.Dirty());
  // Other types keep a unit-like ending.
  s.setCaption(MP_STATUS, "Status (dBµV)");
  EXPECT_EQ(s.Caption(MP_STATUS), "Status (dBµV)");
}

// Each setter: the same value leaves Dirty alone, another value sets it.
TEST(CxSetupModel, SettersMarkTheSetupChangedOnlyOnChange) {
  // One setter under two calls: "same" passes the default of a new setup, "changed" passes a
  // different value.
  struct Case {
    const char* name;
    std::function<void(clsSetup&)> same, changed;
  };
  // Several values probe how strictly the setters compare. Adding 1e-6 to the notch frequency must
  // count as a change, so there is no tolerance, and "DBM" against "dBm" shows that text is
  // compared case by case. setOrder(20, 21) repeats the position type 21 already holds and is
  // still accepted.
  const std::vector<Case> cases = {
      {"Zin", [](clsSetup& s) { s.setZin(75); }, [](clsSetup& s) { s.setZin(50); }},
      {"HiACP", [](clsSetup& s) { s.setHiACP(0); }, [](clsSetup& s) { s.setHiACP(1); }},
      {"SawBw", [](clsSetup& s) { s.setSawBw(8); }, [](clsSetup& s) { s.setSawBw(0); }},
      {"RejFilt", [](clsSetup& s) { s.setRejFilt(0); }, [](clsSetup& s) { s.setRejFilt(1); }},
      {"RejFiltNotchWidth", [](clsSetup& s) { s.setRejFiltNotchWidth(2); },
       [](clsSetup& s) { s.setRejFiltNotchWidth(3); }},
      {"RejFiltNotchFreq", [](clsSetup& s) { s.setRejFiltNotchFreq(1.75e6); },
       [](clsSetup& s) { s.setRejFiltNotchFreq(1.75e6 + 1e-6); }},
      {"LevelUnit", [](clsSetup& s) { s.setLevelUnit("dBm"); }, [](clsSetup& s) { s.setLevelUnit("DBM"); }},
      {"ReferenceSource", [](clsSetup& s) { s.setReferenceSource(0); },
       [](clsSetup& s) { s.setReferenceSource(1); }},
      {"EqualizerState", [](clsSetup& s) { s.setEqualizerState(1); },
       [](clsSetup& s) { s.setEqualizerState(2); }},
      {"BerSamples", [](clsSetup& s) { s.setBerSamples(10); }, [](clsSetup& s) { s.setBerSamples(100); }},
      {"AutoShoulderSAW", [](clsSetup& s) { s.setAutoShoulderSAW(1); },
       [](clsSetup& s) { s.setAutoShoulderSAW(0); }},
      {"MaxSettlingTime", [](clsSetup& s) { s.setMaxSettlingTime(10); },
       [](clsSetup& s) { s.setMaxSettlingTime(11); }},
      {"DefaultSymbolRate", [](clsSetup& s) { s.setDefaultSymbolRate(10.7622378); },
       [](clsSetup& s) { s.setDefaultSymbolRate(5.38); }},
      {"Frequency", [](clsSetup& s) { s.setFrequency(1, 213); }, [](clsSetup& s) { s.setFrequency(1, 213.5); }},
      {"UserField", [](clsSetup& s) { s.setUserField(1, "My Station"); },
       [](clsSetup& s) { s.setUserField(1, "my station"); }},
      {"SymbolRate", [](clsSetup& s) { s.setSymbolRate(1, 10.7622378); },
       [](clsSetup& s) { s.setSymbolRate(1, 10.76); }},
      {"Caption", [](clsSetup& s) { s.setCaption(MP_STATUS, "Status"); },
       [](clsSetup& s) { s.setCaption(MP_STATUS, "status"); }},
      {"Order", [](clsSetup& s) { s.setOrder(20, 20); }, [](clsSetup& s) { s.setOrder(20, 21); }},
      {"Parameter", [](clsSetup& s) { s.setParameter(MP_SAVE, 20, true); },
       [](clsSetup& s) { s.setParameter(MP_SAVE, 20, false); }},
      {"Notes", [](clsSetup& s) { s.setNotes(""); }, [](clsSetup& s) { s.setNotes("{\\rtf1 x}"); }},
      {"ShowNotesBefore", [](clsSetup& s) { s.setShowNotesBefore(false); },
       [](clsSetup& s) { s.setShowNotesBefore(true); }},
      {"ShowNotesAfter", [](clsSetup& s) { s.setShowNotesAfter(false); },
       [](clsSetup& s) { s.setShowNotesAfter(true); }},
      {"XAxis", [](clsSetup& s) { s.setXAxis(XA_RESULT, XA_SELECTABLE); },
       [](clsSetup& s) { s.setXAxis(XA_RESULT, XA_FREQUENCY); }},
  };
  for (const Case& c : cases) {
    // Each case needs its own setup, since the previous case ends with Dirty set. Within a case
    // "same" must run first for the same reason.
    clsSetup s;
    c.same(s);
    EXPECT_FALSE(s.Dirty()) << c.name << " with the same value";
    c.changed(s);
    EXPECT_TRUE(s.Dirty()) << c.name << " with another value";
  }
}

TEST(CxSetupModel, SettersThatNeverMarkTheSetupChanged) {
  clsSetup s;
  s.setCoupleDisplayAndSave(false);
  s.setCount(70);
  // Two different modes are set in turn, so at least one call is a real change whatever mode the
  // setup starts in.
  s.setMode(vmATSC);
  s.setMode(vmQAM);
  EXPECT_FALSE(s.Dirty());
  EXPECT_FALSE(s.CoupleDisplayAndSave());
}

TEST(CxSetupModel, IndexOutsideItsArrayRaisesNine) {
  clsSetup s;
  // The indexes sit just outside their bounds: -1 and 2 for the axis, 3 for the action, 0 and 58
  // for the type, 0 and 2 for the one-row list. The casts are needed to pass values the enums do
  // not name.
  const std::vector<std::function<void()>> calls = {
      [&] { s.XAxis(static_cast<XA_DESTINATIONS>(2)); },
      [&] { s.setXAxis(static_cast<XA_DESTINATIONS>(-1), XA_FREQUENCY); },
      [&] { s.Parameter(static_cast<MP_ACTIONS>(3), 1); },
      [&] { s.setParameter(MP_SAVE, 0, true); },
      [&] { s.Order(58); },
      [&] { s.setOrder(0, 1); },
      [&] { s.setCaption(58, "x"); },
      [&] { s.Frequency(2); },
      [&] { s.setSymbolRate(0, 1); },
  };
  for (const auto& call : calls) ExpectError(rt::SubscriptOutOfRange, call);
  // The failed setters must leave the flag clear, so an index has to be checked before Dirty is
  // touched.
  EXPECT_FALSE(s.Dirty());
}
