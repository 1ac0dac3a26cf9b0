// The receiver binding and configuration of the Ax setup: the SAW filter check over the
// driver's combined 6/7 MHz entry, SetConfiguration writing the setup's static settings
// (the exchange is the assertion, ConfigTestSupport.h) and GetConfiguration reading the
// receiver's into the setup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/Ax/AxSetupFile.h"
#include "process/Ax/clsSetup.h"
#include "tests/process/ConfigTestSupport.h"
#include "tests/process/SetupTestSupport.h"

namespace vel::test {
namespace {

using process::ax::clsSetup;

class AxConfigSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kExtRef = 0x2000000;

std::string Describe(const clsSetup& s) { return setuptest::Describe(s, process::ax::AxFileLayout()); }

class AxConfig : public ConfigTest<AxConfigSetup> {
 protected:
  AxConfig() { setup.setMode(vmQAM); }
  void Connect(uint32_t mask = kP8, std::vector<int> saw = {8}, const std::string& mode = "QAM") {
    ConnectFamily("Ax", mask, std::move(saw), mode);
  }
};

TEST_F(AxConfig, SawFilterCheckTakesEitherOfThePairForSixAndSeven) {
  struct Row {
    std::vector<int> fitted;
    int32_t saw;
    bool passes;
  };
  const Row rows[] = {{{6}, 7, true}, {{7}, 6, true}, {{8}, 6, false}, {{8}, 8, true},
                      {{6, 7}, 8, false}, {{}, 0, true}, {{}, 3, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.saw));
    Connect(kP8, r.fitted);
    setup.setSawBw(r.saw);
    EXPECT_EQ(setup.SawFilterBw(), r.passes) << setup.InstalledHardware();
    setup.setOnline(false);
  }
  // Without an option to look for, no driver is made.
  clsSetup fresh;
  fresh.setSawBw(0);
  EXPECT_TRUE(fresh.SawFilterBw());
}

TEST_F(AxConfig, SetConfigurationOfANewSetupIsExactlyThisExchange) {
  Connect();
  setup.mdblLastFrequency = 474;
  const std::string before = Describe(setup);
  EXPECT_TRUE(setup.SetConfiguration());
  Commands sent = Sent();
  // The attenuator's own look at the route it is on is the driver's affair.
  std::erase_if(sent, [](const std::string& c) { return c == "ROUTE:ISELECT?" || c == "INPUT:ATTENUATION:IMP?"; });
  EXPECT_EQ(sent, (Commands{"SYSTEM:RESET",
                            "SYST:MODE?",
                            "ROUT:ISEL RF",
                            "INP:ATT:IMP O75",
                            "INPUT:ATTENUATION:AUTO ON",
                            "UNIT:LEVEL:POWER DBMV",
                            "SENSE:QAM:FILTER:SAW MHZ8",
                            "SENSE:QAM:FILTER:SAW?",
                            "SENSE:QAM:ORDER:MODE MANUAL",
                            "SENSE:QAM:ORDER 64",
                            "SENSE:QAM:ROLLOFF R015",
                            "SENSE:QAM:BERATE INT",
                            "SENSE:QAM:BERATE:INTEGRATION 10",
                            "SENSE:QAM:LOOP:BWIDTH MED"}));
  EXPECT_EQ(parent->calls.front(), "status Configuring Kor");
  EXPECT_EQ(parent->calls[1], "bar 1 of 12");
  EXPECT_EQ(parent->Bars(), Range(1, 12));
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  EXPECT_EQ(Describe(setup), before);
  EXPECT_FALSE(setup.Dirty());
}

TEST_F(AxConfig, SetConfigurationFollowsTheRouteTheFilterAndTheReference) {
  struct Row {
    int32_t zin;
    std::vector<std::string> present, absent;
  } rows[] = {
      {4, {"ROUT:ISEL DEM", "INPUT:ATTENUATION:DEM AUTO"}, {"INPUT:ATTENUATION:AUTO ON"}},
      {128, {"ROUT:ISEL IF"}, {"INPUT:ATTENUATION:AUTO ON", "INPUT:ATTENUATION:DEM AUTO"}},
      {50, {"INP:ATT:IMP O50", "INPUT:ATTENUATION:AUTO ON"}, {"INPUT:ATTENUATION:DEM AUTO"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("Zin " + std::to_string(r.zin));
    Connect();
    setup.setZin(r.zin);
    EXPECT_TRUE(setup.SetConfiguration());
    for (const auto& c : r.present) EXPECT_TRUE(Has(Sent(), c)) << c;
    for (const auto& c : r.absent) EXPECT_FALSE(Has(Sent(), c)) << c;
    setup.setOnline(false);
  }

  // SAW: 8 MHz on a receiver that keeps 6 is switched off; 7 on one that keeps 6 stays.
  Connect(kP8, {6});
  Answer("SENSE:QAM:FILTER:SAW?", {"MHZ6"});
  setup.SetDirty(false);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("UNIT:LEVEL:POWER DBMV", "SENSE:QAM:ORDER:MODE MANUAL"),
            (Commands{"SENSE:QAM:FILTER:SAW MHZ8", "SENSE:QAM:FILTER:SAW?", "SENSE:QAM:FILTER:SAW OFF"}));
  EXPECT_EQ(setup.SawBw(), 8);
  EXPECT_FALSE(setup.Dirty());
  setup.setOnline(false);
  Connect(kP8, {6});
  Answer("SENSE:QAM:FILTER:SAW?", {"MHZ6"});
  setup.setSawBw(7);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("UNIT:LEVEL:POWER DBMV", "SENSE:QAM:ORDER:MODE MANUAL"),
            (Commands{"SENSE:QAM:FILTER:SAW MHZ7", "SENSE:QAM:FILTER:SAW?"}));
  setup.setOnline(false);

  // The reference: sent where EXTREF is fitted; an external one without it is False once
  // the loop bandwidth has gone out, and nothing of the reference is sent.
  Connect(kP8 | kExtRef);
  setup.setReferenceSource(1);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SENS:REF EXT");
  setup.setOnline(false);
  Connect();
  setup.setReferenceSource(1);
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SENSE:QAM:LOOP:BWIDTH MED");
  EXPECT_EQ(parent->Bars().back(), 11);
}

TEST_F(AxConfig, SetConfigurationSwitchesTheStandardAndEndsOnAStop) {
  Connect(kP8, {8}, "DVBT");
  EXPECT_TRUE(setup.SetConfiguration());
  // The driver asks for the options anew after the switch.
  const Commands switched = Between("SYSTEM:RESET", "READ:INFO:DATA?");
  EXPECT_EQ(switched, (Commands{"SYST:MODE?", "SYST:MODE QAM", "SYST:MODE?"}));
  setup.setOnline(false);

  // A stop requested during the reset: True, nothing more is sent, and the next channel
  // is tuned afresh.
  Connect();
  parent->calls.clear();
  When("SYSTEM:RESET", [&] { run.Stop(); });
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYSTEM:RESET"}));
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  run.Reset();
}

TEST_F(AxConfig, GetConfigurationReadsTheReceiverIntoTheSetup) {
  Connect(kP8 | kExtRef, {6});
  Answer("UNIT:LEVEL:POWER?", {"DBUV"});
  Answer("SENSE:QAM:FILTER:SAW?", {"MHZ6"});
  Answer("SENSE:QAM:ORDER:MODE?", {"AUTO"});
  Answer("SENSE:QAM:ROLLOFF?", {"R013"});
  Answer("SENSE:QAM:BERATE?", {"INT"});
  Answer("SENSE:QAM:BERATE:INTEGRATION?", {"1000"});
  Answer("SENSE:FREQUENCY:CENTER?", {"306000000"});
  Answer("SENSE:QAM:SYMBOLRATE:VALUE?", {"6875"});  // ksymb/s on the wire
  Answer("SENS:REF?", {"EXT"});
  setup.setUserField(1, "kept");
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(parent->calls.front(), "status Reading Kor Configuration");
  EXPECT_EQ(parent->calls[1], "bar 0 of 10");
  EXPECT_EQ(parent->Bars(), Range(0, 10));
  EXPECT_EQ(setup.LevelUnit(), "dB\u00B5V");
  EXPECT_EQ(setup.SawBw(), 6);
  // The receiver chooses the order itself.
  EXPECT_EQ(setup.OrderOfQam(), 0);
  EXPECT_EQ(setup.RollOffFactor(), 13);
  EXPECT_EQ(setup.BerSamples(), 1000);
  ASSERT_EQ(setup.ListSize(), 1);
  EXPECT_EQ(setup.Frequency(1), 306);
  EXPECT_EQ(setup.UserField(1), "kept");
  EXPECT_EQ(setup.DefaultSymbolRate(), 6.875);
  EXPECT_EQ(setup.SymbolRate(1), 6.875);
  EXPECT_EQ(setup.ReferenceSource(), 1);
  EXPECT_TRUE(setup.Dirty());
  setup.setOnline(false);

  // A longer list becomes one row with an empty user field; the level unit alone
  // leaves the setup unchanged.
  Connect();
  Answer("UNIT:LEVEL:POWER?", {"DBM"});
  Answer("SENSE:QAM:ROLLOFF?", {"R015"});
  Answer("SENSE:QAM:BERATE?", {"INT"});
  Answer("SENSE:QAM:BERATE:INTEGRATION?", {"10"});
  Answer("SENSE:QAM:ORDER:MODE?", {"MAN"});
  Answer("SENSE:QAM:ORDER?", {"64"});
  Answer("SENSE:FREQUENCY:CENTER?", {"213000000"});
  Answer("SENSE:QAM:SYMBOLRATE:VALUE?", {"6900"});
  setup.setListSize(5);
  EXPECT_TRUE(setup.GetConfiguration());
  ASSERT_EQ(setup.ListSize(), 1);
  EXPECT_EQ(setup.UserField(1), "");
  EXPECT_EQ(setup.ReferenceSource(), 0);
  EXPECT_FALSE(Has(Sent(), "SENS:REF?"));
}

TEST_F(AxConfig, GetConfigurationInAnotherModeOrWithAStopReadsNothing) {
  Connect(kP8, {8}, "DVBT");
  const std::string before = Describe(setup);
  EXPECT_FALSE(setup.GetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYST:MODE?"}));
  EXPECT_EQ(Describe(setup), before);
  setup.setOnline(false);

  Connect();
  run.Stop();
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(Describe(setup), before);
  run.Reset();
}

}  // namespace
}  // namespace vel::test
