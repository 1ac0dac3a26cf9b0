// The Bx setup model: a new setup, the priority and default priority, the RF-level
// caption, the sizes of the channel list and of the type table, and the changed flag.
#include <gtest/gtest.h>

#include <functional>

#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "interfaces/ISupport.h"
#include "interfaces/Velface.h"
#include "platform/com/ComObject.h"
#include "platform/error/VelError.h"
#include "process/Bx/BxSetupModel.h"

using namespace vel;
using namespace vel::process::bx;

// Values are compared through the getters right after construction, so a default changed in the
// model has to be changed here too.
TEST(BxSetupModel, NewSetupHoldsTheDefaults) {
  BxSetupModel s;
  EXPECT_EQ(s.ListSize(), 1);
  EXPECT_EQ(s.Frequency(1), 474.0);
  EXPECT_EQ(s.UserField(1), "My Channel");
  EXPECT_EQ(s.Priority(1), 1);
  EXPECT_EQ(s.Count(), 59);
  // Type numbers run from 1 to 59 and each type starts at its own position, so Order(7) is 7.
  for (int16_t t = 1; t <= 59; ++t) {
    EXPECT_TRUE(s.Parameter(MP_MEASURE, t)) << t;
    // The display flag splits the table at LastStatic: type 11 starts hidden and type 12 shown,
    // while the measure and save flags start set for both.
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), t > 11) << t;
    EXPECT_TRUE(s.Parameter(MP_SAVE, t)) << t;
    EXPECT_EQ(s.Order(t), t);
  }
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_SELECTABLE);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_SELECTABLE);
  EXPECT_EQ(s.Zin(), 75);
  EXPECT_EQ(s.HiACP(), 0);
  EXPECT_EQ(s.SawBw(), 8);
  EXPECT_EQ(s.ChanBw(), 8);
  EXPECT_EQ(s.DefaultPriority(), 1.0);
  EXPECT_EQ(s.LevelUnit(), "dBm");
  EXPECT_EQ(s.ReferenceSource(), 0);
  EXPECT_EQ(s.BerSamples(), 10);
  EXPECT_EQ(s.SystOpt(), 1);
  EXPECT_EQ(s.AutoShoulderSAW(), 1);
  EXPECT_EQ(s.MaxSettlingTime(), 10);
  EXPECT_TRUE(s.CoupleDisplayAndSave());
  // Filling in the defaults must not leave the flag set, or an untouched setup would count as
  // changed.
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(s.FilePathName(), "");
  EXPECT_EQ(s.ModeValue(), 0);
  const auto& traits = BxTraits();
  EXPECT_EQ(traits.LastStatic, 11);
  EXPECT_EQ(traits.LastFixed, 14);
  EXPECT_EQ(traits.Last, 59);
  EXPECT_EQ(s.Caption(MP_ZIN), "Input Route");
  EXPECT_EQ(s.Caption(MP_CHANBW), "Channel Bandwidth (MHz)");
  EXPECT_EQ(s.Caption(MP_PRIORITY), "Priority");
  EXPECT_EQ(s.Caption(MP_SYNC), "OFDM Sync");
  EXPECT_EQ(s.Caption(MP_PR), "Phase Response (°)");
  EXPECT_EQ(s.Caption(MP_IRD5), "Impulse Resp. Delay 5 (µs)");
  EXPECT_EQ(s.Caption(MP_DE), "Data Errors (%)");
}

// The unit is not part of the stored caption. It is added when the caption is read and taken off
// when one is set.
TEST(BxSetupModel, RfLevelCaptionCarriesTheLevelUnit) {
  BxSetupModel s;
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBm)");
  // Only the unit changes here, yet the caption that is read follows it, while the stored text
  // stays "RF Level".
  s.setLevelUnit("dBµV");
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBµV)");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level");

  s.setLevelUnit("dBm");
  // The suffix matches the current unit, so "Level (dBm)" is stored as "Level". Were it kept, the
  // next read would give "Level (dBm) (dBm)".
  s.setCaption(MP_RFLEV, "Level (dBm)");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "Level");
  EXPECT_EQ(s.Caption(MP_RFLEV), "Level (dBm)");
  // Another unit's suffix is part of the caption; the current one is added after it.
  s.setCaption(MP_RFLEV, "Level (dBmV)");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "Level (dBmV)");
  EXPECT_EQ(s.Caption(MP_RFLEV), "Level (dBmV) (dBm)");
  // Other types keep a unit-like text as it is.
  s.setCaption(MP_FREQOFF, "Offset (dBm)");
  EXPECT_EQ(s.Caption(MP_FREQOFF), "Offset (dBm)");
}

TEST(BxSetupModel, TypeCountHasAFloorOf59) {
  BxSetupModel s;
  try {
    s.setCount(58);
    // Reached only if setCount returns normally; without it a missing error would let the test
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 1001);
    EXPECT_EQ(e.Source(), "clsSetup, RemoveParameter");
    EXPECT_EQ(e.Description(), "Invalid parameter count, minimum value is 59");
  }
  // A refused count must leave the table whole: the size is still 59 and the last type still has
  // its caption.
  EXPECT_EQ(s.Count(), 59);
  EXPECT_EQ(s.Caption(MP_DE), "Data Errors (%)");

  // Growing the table keeps the existing rows. The added row 60 is blank: no flag set, an empty
  // caption and order 0, unlike the defaults of types 1 to 59.
  s.setCount(60);
  EXPECT_EQ(s.Count(), 60);
  EXPECT_FALSE(s.Dirty());  // Count never marks the setup changed
  EXPECT_EQ(s.Caption(MP_DE), "Data Errors (%)");
  EXPECT_TRUE(s.Parameter(MP_SAVE, MP_DE));
  for (int a = 0; a < 3; ++a) EXPECT_FALSE(s.Parameter(a, 60));
  EXPECT_EQ(s.Caption(60), "");
  EXPECT_EQ(s.Order(60), 0);
  // The traits describe the built-in types, so Last stays 59 although the table now holds 60.
  EXPECT_EQ(BxTraits().Last, 59);
}

// Halves round to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. The value 0.6 is
// stored as 1, the number already held, but still sets the flag because 0.6 differs from 1.0 when
// compared.
TEST(BxSetupModel, DefaultPriorityIsKeptAsAWholeNumber) {
  struct Case {
    double value;
    double stored;
    bool dirty;
  };
  // The let compares before it rounds: 1.0 on a new setup changes nothing.
  for (const Case c : {Case{1.0, 1, false}, Case{0.5, 0, true}, Case{1.5, 2, true}, Case{0.6, 1, true},
                       Case{2.5, 2, true}, Case{0, 0, true}}) {
    // Each case needs a new setup, since the outcome depends on the starting value 1.0 and on a
    // clear flag.
    BxSetupModel s;
    s.setDefaultPriority(c.value);
    EXPECT_EQ(s.DefaultPriority(), c.stored) << c.value;
    EXPECT_EQ(s.Dirty(), c.dirty) << c.value;
  }
}

TEST(BxSetupModel, ChangedFlagFollowsTheValues) {
  using Let = std::function<void(BxSetupModel&)>;
  struct Case {
    const char* what;
    Let same;   // the value it holds: the flag stays clear
    Let other;  // another value: the flag is set
  };
  // The caption row passes "RF Level (dBm)" as the same value: without its unit suffix it equals
  // the stored text.
  const Case cases[] = {
      {"Priority", [](BxSetupModel& s) { s.setPriority(1, 1); }, [](BxSetupModel& s) { s.setPriority(1, 0); }},
      {"ChanBw", [](BxSetupModel& s) { s.setChanBw(8); }, [](BxSetupModel& s) { s.setChanBw(7); }},
      {"SystOpt", [](BxSetupModel& s) { s.setSystOpt(1); }, [](BxSetupModel& s) { s.setSystOpt(3); }},
      {"Zin", [](BxSetupModel& s) { s.setZin(75); }, [](BxSetupModel& s) { s.setZin(2); }},
      {"SawBw", [](BxSetupModel& s) { s.setSawBw(8); }, [](BxSetupModel& s) { s.setSawBw(0); }},
      {"Frequency", [](BxSetupModel& s) { s.setFrequency(1, 474.0); }, [](BxSetupModel& s) { s.setFrequency(1, 482); }},
      {"Caption", [](BxSetupModel& s) { s.setCaption(MP_RFLEV, "RF Level (dBm)"); },
       [](BxSetupModel& s) { s.setCaption(MP_RFLEV, "Level"); }},
      {"ListSize", [](BxSetupModel& s) { s.setListSize(1); }, [](BxSetupModel& s) { s.setListSize(2); }},
  };
  for (const Case& c : cases) {
    BxSetupModel s;
    // The unchanged value has to go first, because nothing clears the flag between the two calls.
    c.same(s);
    EXPECT_FALSE(s.Dirty()) << c.what;
    c.other(s);
    EXPECT_TRUE(s.Dirty()) << c.what;
  }
  // These three setters get values other than the ones held, and the flag must still stay clear.
  BxSetupModel s;
  s.setCoupleDisplayAndSave(false);
  s.SetModeValue(vmDVBT);
  s.setCount(61);
  EXPECT_FALSE(s.Dirty());
}

// Setting the size already held keeps the rows. Any other size tested discards them, the first row
// included, and the new rows hold zeros and empty text, not the 474.0 and "My Channel" of a new
// setup.
TEST(BxSetupModel, ANewListSizeEmptiesTheChannelList) {
  BxSetupModel s;
  s.setListSize(1);
  EXPECT_EQ(s.UserField(1), "My Channel");
  s.setListSize(3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.Frequency(i), 0);
    EXPECT_EQ(s.UserField(i), "");
    EXPECT_EQ(s.Priority(i), 0);
  }
  s.setListSize(0);
  EXPECT_EQ(s.ListSize(), 0);
  // With an empty list even index 1 is out of range, and the read raises an error instead of
  // returning a default.
  try {
    (void)s.Priority(1);
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 9);
  }
}

// Repeats the main defaults through the interface pointer, so the forwarding from ISetup to the
// model is covered as well as the model itself.
TEST(BxSetupModel, CreatedByIdentifierAsISetup) {
  auto setup = CreateObjectAs<ISetup>("VelprocBx.clsSetup");
  EXPECT_EQ(setup->ListSize(), 1);
  EXPECT_EQ(setup->Count(), 59);
  EXPECT_EQ(setup->LastStatic(), 11);
  EXPECT_EQ(setup->LastFixed(), 14);
  EXPECT_EQ(setup->Last(), 59);
  EXPECT_EQ(setup->Caption(MP_RFLEV), "RF Level (dBm)");
  EXPECT_EQ(setup->FileTitle(), "Untitled");
  EXPECT_EQ(setup->FullPath(), "");
  // Choosing the mode is not a change to the setup, so the flag checked below stays clear.
  setup->setMode(vmDVBT);
  EXPECT_EQ(setup->Mode(), vmDVBT);
  EXPECT_FALSE(setup->Dirty());
  try {
    setup->setCount(58);
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 1001);
  }
  EXPECT_EQ(setup->Last(), 59);
  // The same object measures and binds the receiver.
  EXPECT_NE(std::dynamic_pointer_cast<IMeasure>(setup), nullptr);
  // The cast yields null if the created class does not implement the interface, so dropping a base
  // class fails here.
  EXPECT_NE(std::dynamic_pointer_cast<IDriver>(setup), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ICheckHardware>(setup), nullptr);
  auto support = CreateObjectAs<ISupport>("VelprocBx.clsSupport");
  EXPECT_EQ(support->Address(), "");
}
