// The receiver configuration of the Cx setup: SetConfiguration writes the setup's static
// settings to the receiver, GetConfiguration reads the receiver's into the setup.
//
// The setup talks to its own clsKorCx over a fake port that answers from the simulator's
// receiver model; a test can replace single replies, make a command fail or request a
// stop when a command goes out. The exchange is the assertion: the commands and queries
// that went out after the driver came on-line and read its options (as the main
// program's hardware check does before it configures), the error-queue reads left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process/Cx/clsSetup.h"
#include "process/core/ReceiverConfiguration.h"
#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/SetupTestSupport.h"
#include "tests/process/ConfigTestSupport.h"
#include "tests/process/ScriptedReceiver.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

using trasso::PortKind;
using process::cx::clsSetup;
class ConfigSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kRb = 0x4, kS7 = 0x4000, kExtRef = 0x2000000;
constexpr uint32_t kAll = kP8 | kEamod | kRb | kS7 | kExtRef;

class CxConfig : public ConfigTest<ConfigSetup> {
 protected:
  // A Cx receiver with these options and SAW filters, in this standard, on-line with its
  // options read.
  void Connect(uint32_t mask = kAll, std::vector<int> saw = {6, 8}, const std::string& mode = "ATSC") {
    ConnectFamily("Cx", mask, std::move(saw), mode);
  }
};

// ---------------------------------------------------------------------------------------
// SetConfiguration

TEST_F(CxConfig, SetConfigurationOfANewSetupIsExactlyThisExchange) {
  Connect();
  const std::string before = setuptest::Describe(setup);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYST:RES",
                              "SYST:MODE?",
                              "ROUT:ISEL RF",
                              "INP:ATT:IMP O75",
                              // the attenuator checks the route it is on
                              "ROUTE:ISELECT?",
                              "INPUT:ATTENUATION:IMP?",
                              "INPUT:ATTENUATION:AUTO ON",
                              "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER OFF",
                              "UNIT:LEVEL:POWER DBM",
                              "SENSE:ATSC:FILTER:SAW MHZ8",
                              "SENSE:ATSC:FILTER:SAW?",
                              "SENSE:ATSC:FILTER:REJECTION OFF",
                              "SENS:ATSC:BER:INT 10",
                              "SENS:ATSC:EQU ON",
                              "SENS:REF INT"}));
  EXPECT_EQ(parent->calls.front(), "status Configuring Kor");
  EXPECT_EQ(parent->calls[1], "bar 1 of 14");
  EXPECT_EQ(parent->Bars(), Range(1, 14));
  EXPECT_EQ(parent->calls.size(), 15u);
  // The reset's 15 s and the route's 1 s to settle.
  EXPECT_DOUBLE_EQ(clock->Waited(), 16.0);
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  // The receiver has what the setup says; the setup is untouched.
  EXPECT_EQ(rx->Setting("UNIT:LEVEL:POWER").value_or(""), "DBM");
  EXPECT_EQ(rx->Setting("SENSE:ATSC:FILTER:SAW").value_or(""), "MHZ8");
  EXPECT_EQ(setuptest::Describe(setup), before);
  EXPECT_FALSE(setup.Dirty());
}

TEST_F(CxConfig, SetConfigurationAttenuatesAndFiltersByTheInputRoute) {
  struct Row {
    int32_t zin, hiacp;
    Commands between;  // after the route has been chosen, before the level unit
  } rows[] = {
      {75, 1, {"INP:ATT:IMP O75", "ROUTE:ISELECT?", "INPUT:ATTENUATION:IMP?", "INPUT:ATTENUATION:AUTO ON",
               "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER ON"}},
      {50, 0, {"INP:ATT:IMP O50", "ROUTE:ISELECT?", "INPUT:ATTENUATION:IMP?", "INPUT:ATTENUATION:AUTO ON",
               "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER OFF"}},
      {2, 1, {"ROUTE:ISELECT?", "INPUT:ATTENUATION:IMP?", "INPUT:ATTENUATION:AUTO ON",
              "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER ON"}},
      {4, 1, {"ROUTE:ISELECT?", "INPUT:ATTENUATION:DEM AUTO"}},
      {128, 1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("Zin " + std::to_string(r.zin));
    Connect();
    setup.setZin(r.zin);
    setup.setHiACP(r.hiacp);
    EXPECT_TRUE(setup.SetConfiguration());
    const std::string route = r.zin == 4 ? "ROUT:ISEL DEM" : r.zin == 128 ? "ROUT:ISEL IF" : "ROUT:ISEL RF";
    EXPECT_EQ(Between(route, "UNIT:LEVEL:POWER DBM"), r.between);
    setup.setOnline(false);
  }
}

TEST_F(CxConfig, SetConfigurationSendsTheLevelUnitOnlyForOneOfTheSixTexts) {
  struct Row {
    const char* unit;
    const char* command;  // "" for none
  } rows[] = {
      {"dBmV", "UNIT:LEVEL:POWER DBMV"}, {"dBpW", "UNIT:LEVEL:POWER DBPW"}, {"dBµW", "UNIT:LEVEL:POWER DBUW"},
      {"dBm", "UNIT:LEVEL:POWER DBM"},   {"dBµV", "UNIT:LEVEL:POWER DBUV"}, {"mV", "UNIT:LEVEL:POWER MV"},
      {"dbm", ""},  // case counts
      {"dBuV", ""},  // so does the micro sign
      {"dBμV", ""},  // the Greek letter is not the micro sign
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.unit);
    Connect();
    setup.setLevelUnit(r.unit);
    EXPECT_TRUE(setup.SetConfiguration());
    const Commands between = Between("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER OFF", "SENSE:ATSC:FILTER:SAW MHZ8");
    EXPECT_EQ(between, *r.command ? Commands{r.command} : Commands{});
    setup.setOnline(false);
  }
}

TEST_F(CxConfig, SetConfigurationSwitchesTheStandardOnlyWhenNeededAndForgivesARefusalOnce) {
  // Already in ATSC: no switch (see the exchange above). In DVB-T: switched, with the
  // receiver's 10 s to settle, whatever the setup's own standard.
  Connect(kAll, {6, 8}, "DVBT");
  setup.setMode(vmDVBT);
  EXPECT_TRUE(setup.SetConfiguration());
  // Another standard has other options: the route reads them afresh.
  EXPECT_EQ(Between("SYST:RES", "READ:INFO:DATA?"), (Commands{"SYST:MODE?", "SYST:MODE ATSC", "SYST:MODE?"}));
  EXPECT_EQ(rx->Setting("SYST:MODE").value_or(""), "ATSC");
  EXPECT_GE(clock->Waited(), 15.0 + 10.0);
  setup.setOnline(false);

  // The switch is refused ("Let Mode failed"), yet the receiver then reports ATSC: on.
  Connect(kAll, {6, 8}, "ATSC");
  Answer("SYST:MODE?", {"DVBT"});
  port->FailOn("SYST:MODE ATSC", FakePort::TimedOut());
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_TRUE(Has(Sent(), "SYST:MODE ATSC"));
  EXPECT_TRUE(Has(Sent(), "SENS:REF INT"));
  EXPECT_EQ(parent->Bars().back(), 14);
  setup.setOnline(false);

  // Refused, and the receiver stays where it was: False after the read-back, nothing
  // more is sent.
  Connect(kAll, {6, 8}, "DVBT");
  port->FailOn("SYST:MODE ATSC", FakePort::TimedOut());
  parent->calls.clear();
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SYST:MODE?");
  EXPECT_FALSE(Has(Sent(), "ROUT:ISEL RF"));
  EXPECT_EQ(parent->Bars(), (std::vector<int>{1, 2}));
  setup.setOnline(false);

  // A link that drops under the switch is no refusal: no read-back.
  Connect(kAll, {6, 8}, "ATSC");
  Answer("SYST:MODE?", {"DVBT"});
  port->FailOn("SYST:MODE ATSC", FakePort::Dropped());
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SYST:MODE ATSC");
  setup.setOnline(false);

  // Taken without complaint and not made: False all the same.
  Connect(kAll, {6, 8}, "DVBT");
  Answer("SYST:MODE?", {"DVBT", "DVBT"});
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Between("SYST:RES", "ROUT:ISEL RF"), (Commands{"SYST:MODE?", "SYST:MODE ATSC", "SYST:MODE?"}));
  EXPECT_FALSE(Has(Sent(), "ROUT:ISEL RF"));
  setup.setOnline(false);

  // A first read that fails is no refused switch.
  Connect();
  port->FailOn("SYST:MODE?", FakePort::Dropped(), 1);
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_FALSE(Has(Sent(), "SYST:MODE ATSC"));
  EXPECT_FALSE(Has(Sent(), "ROUT:ISEL RF"));
}

TEST_F(CxConfig, SetConfigurationSwitchesAFilterTheReceiverDoesNotKeepOffAndFailsOnARefusedOne) {
  // Fitted: set and read back, nothing more.
  Connect(kAll, {6});
  setup.setSawBw(6);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("UNIT:LEVEL:POWER DBM", "SENSE:ATSC:FILTER:REJECTION OFF"),
            (Commands{"SENSE:ATSC:FILTER:SAW MHZ6", "SENSE:ATSC:FILTER:SAW?"}));
  setup.setOnline(false);

  // Not fitted: the receiver keeps its filter out of the way; the filter is switched off,
  // the setup keeps its 8 MHz and the configuration goes on.
  Connect(kAll, {6});
  setup.setSawBw(8);
  setup.SetDirty(false);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("UNIT:LEVEL:POWER DBM", "SENSE:ATSC:FILTER:REJECTION OFF"),
            (Commands{"SENSE:ATSC:FILTER:SAW MHZ8", "SENSE:ATSC:FILTER:SAW?", "SENSE:ATSC:FILTER:SAW OFF"}));
  EXPECT_EQ(rx->Setting("SENSE:ATSC:FILTER:SAW").value_or(""), "OFF");
  EXPECT_EQ(setup.SawBw(), 8);
  EXPECT_FALSE(setup.Dirty());
  EXPECT_EQ(parent->Bars().back(), 14);
  setup.setOnline(false);

  // A receiver that reports another fitted filter gets none either.
  Connect(kAll, {6, 8});
  Answer("SENSE:ATSC:FILTER:SAW?", {"MHZ6"});
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_TRUE(Has(Sent(), "SENSE:ATSC:FILTER:SAW OFF"));
  setup.setOnline(false);

  // The command itself fails: False, and nothing after it is sent.
  Connect(kAll, {6, 8});
  port->FailOn("SENSE:ATSC:FILTER:SAW MHZ8", FakePort::Dropped());
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_FALSE(Has(Sent(), "SENSE:ATSC:FILTER:SAW OFF"));
  EXPECT_FALSE(Has(Sent(), "SENSE:ATSC:FILTER:REJECTION OFF"));
  EXPECT_EQ(parent->Bars().back(), 7);
}

TEST_F(CxConfig, SetConfigurationSetsTheNotchOnlyWithTheRejectionFilterIn) {
  Connect();
  setup.setRejFilt(1);
  setup.setRejFiltNotchWidth(1);
  setup.setRejFiltNotchFreq(1700000);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("SENSE:ATSC:FILTER:SAW?", "SENS:ATSC:BER:INT 10"),
            (Commands{"SENSE:ATSC:FILTER:REJECTION ON", "SENSE:ATSC:FILTER:REJECTION:BW K1",
                      "SENSE:ATSC:FILTER:REJECTION:VC 1700000"}));
  EXPECT_EQ(rx->Setting("SENSE:ATSC:FILTER:REJECTION:VC").value_or(""), "1700000");
  // A notch frequency the receiver cannot take fails the configuration before the BER.
  setup.setRejFiltNotchFreq(2e6);
  mark = port->calls().size();
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_TRUE(Has(Sent(), "SENSE:ATSC:FILTER:REJECTION:BW K1"));
  EXPECT_FALSE(Has(Sent(), "SENS:ATSC:BER:INT 10"));
}

TEST_F(CxConfig, SetConfigurationSetsTheReferenceOnlyWhereTheReceiverHasTheInput) {
  struct Row {
    const char* what;
    uint32_t mask;
    int32_t ref;
    bool ok;
    const char* command;  // "" for none
  } rows[] = {
      {"external, fitted", kAll, 1, true, "SENS:REF EXT"},
      {"internal, fitted", kAll, 0, true, "SENS:REF INT"},
      {"internal, not fitted", kAll & ~kExtRef, 0, true, ""},
      {"external, not fitted", kAll & ~kExtRef, 1, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Connect(r.mask);
    parent->calls.clear();
    setup.setReferenceSource(r.ref);
    EXPECT_EQ(setup.SetConfiguration(), r.ok);
    const Commands sent = Sent();
    // Every other setting went out, the equaliser last.
    ASSERT_FALSE(sent.empty());
    if (*r.command) {
      EXPECT_EQ(sent.back(), r.command);
      EXPECT_EQ(sent[sent.size() - 2], "SENS:ATSC:EQU ON");
    } else {
      EXPECT_EQ(sent.back(), "SENS:ATSC:EQU ON");
    }
    EXPECT_EQ(parent->Bars().back(), r.ok ? 14 : 13);
    setup.setOnline(false);
  }
}

TEST_F(CxConfig, AStopEndsEitherDirectionAtTheNextStepWithTrue) {
  // During the reset: nothing after it.
  Connect();
  When("SYST:RES", [&] { run.Stop(); });
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Sent(), Commands{"SYST:RES"});
  EXPECT_EQ(parent->Bars(), std::vector<int>{1});
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  run.Reset();
  setup.setOnline(false);

  // During the choice of route: the route's own member ends, no later step runs.
  Connect();
  parent->calls.clear();
  When("ROUT:ISEL RF", [&] { run.Stop(); });
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_FALSE(Has(Sent(), "INPUT:ATTENUATION:AUTO ON"));
  EXPECT_FALSE(Has(Sent(), "UNIT:LEVEL:POWER DBM"));
  EXPECT_EQ(parent->Bars(), (std::vector<int>{1, 2, 3}));
  run.Reset();
  setup.setOnline(false);

  // A failure that arrives with the stop is the stop's: True.
  Connect();
  When("UNIT:LEVEL:POWER DBM", [&] {
    run.Stop();
    throw FakePort::Dropped();
  });
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_FALSE(Has(Sent(), "SENSE:ATSC:FILTER:SAW MHZ8"));
  run.Reset();
  setup.setOnline(false);

  // Reading: a read cut short by the stop stores nothing, and nothing more is read.
  Connect();
  setup.setSawBw(7);
  setup.SetDirty(false);
  parent->calls.clear();
  When("SENSE:ATSC:FILTER:SAW?", [&] { run.Stop(); });
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(Sent().back(), "SENSE:ATSC:FILTER:SAW?");
  EXPECT_EQ(setup.SawBw(), 7);
  EXPECT_EQ(parent->Bars(), (std::vector<int>{0, 1, 2, 3, 4}));
  run.Reset();
  setup.setOnline(false);

  // A stop already requested: True, and the setup stays as it was.
  Connect();
  const std::string before = setuptest::Describe(setup);
  run.Stop();
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(setuptest::Describe(setup), before);
  EXPECT_FALSE(Has(Sent(), "ROUTE:ISELECT?"));
  EXPECT_FALSE(Has(Sent(), "ROUT:ISEL RF"));
}

TEST_F(CxConfig, AFailedStepEndsTheConfigurationWithFalseAndKeepsWhatWentBefore) {
  // A driver failure part-way: the receiver keeps what was sent, nothing later goes out.
  Connect();
  port->FailOn("UNIT:LEVEL:POWER DBM", FakePort::Dropped());
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(rx->Setting("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER").value_or(""), "OFF");
  EXPECT_FALSE(Has(Sent(), "SENSE:ATSC:FILTER:SAW MHZ8"));
  EXPECT_EQ(parent->Bars().back(), 6);
  setup.setOnline(false);

  // A route the driver does not know (a hand-edited file) is refused before it is sent.
  Connect();
  setup.setZin(3);
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYST:RES", "SYST:MODE?"}));
  setup.setOnline(false);

  // Without the main window's call-back nothing is sent; a call-back that fails at the
  // status text fails the configuration also when a stop is requested.
  Connect();
  setup.setParent(nullptr);
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_FALSE(setup.GetConfiguration());
  EXPECT_TRUE(Sent().empty());
  setup.setParent(parent);
  parent->failStatus = true;
  run.Stop();
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_TRUE(Sent().empty());
  run.Reset();
  setup.setOnline(false);

  // Off-line: the driver refuses the first command.
  parent->failStatus = false;
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_FALSE(setup.GetConfiguration());
}

// ---------------------------------------------------------------------------------------
// GetConfiguration

TEST_F(CxConfig, GetConfigurationIsExactlyThisExchangeAndTakesTheReceiversChannel) {
  Connect();
  for (const auto& [header, value] : std::vector<std::pair<std::string, std::string>>{
           {"ROUTE:ISELECT", "RF"},
           {"INPUT:ATTENUATION:IMP", "O50"},
           {"INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER", "ON"},
           {"UNIT:LEVEL:POWER", "DBUV"},
           {"SENSE:ATSC:FILTER:SAW", "MHZ6"},
           {"SENSE:ATSC:FILTER:REJECTION", "ON"},
           {"SENSE:ATSC:FILTER:REJECTION:BW", "K100"},
           {"SENSE:ATSC:FILTER:REJECTION:VC", "1800000"},
           {"SENSE:ATSC:BER:INTEGRATION", "1000"},
           {"SENS:ATSC:FREQUENCY:PILOT", "473309440"},
           {"SENSE:ATSC:SYMBOLRATE:VALUE", "5381000"},
           {"SENS:ATSC:EQU", "FREEZE"},
           {"SENS:REF", "EXT"},
       })
    rx->setSetting(header, value);
  setup.setListSize(5);
  for (int i = 1; i <= 5; ++i) setup.setUserField(i, "Station " + std::to_string(i));
  setup.SetDirty(false);

  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYST:MODE?",
                              "ROUTE:ISELECT?",
                              "INPUT:ATTENUATION:IMP?",
                              "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?",
                              "UNIT:LEVEL:POWER?",
                              "SENSE:ATSC:FILTER:SAW?",
                              "SENSE:ATSC:FILTER:REJECTION?",
                              "SENSE:ATSC:FILTER:REJECTION:BW?",
                              "SENSE:ATSC:FILTER:REJECTION:VC?",
                              "SENSE:ATSC:BER:INTEGRATION?",
                              "SENS:ATSC:FREQUENCY:PILOT?",
                              "SENSE:ATSC:SYMBOLRATE:VALUE?",
                              "SENSE:ATSC:EQU?",
                              "SENS:REF?"}));
  EXPECT_EQ(parent->calls.front(), "status Reading Kor Configuration");
  EXPECT_EQ(parent->calls[1], "bar 0 of 13");
  EXPECT_EQ(parent->Bars(), Range(0, 13));

  EXPECT_EQ(setup.Zin(), 50);
  EXPECT_EQ(setup.HiACP(), 1);
  EXPECT_EQ(setup.LevelUnit(), "dBµV");
  EXPECT_EQ(setup.Caption(process::cx::MP_RFLEV), "RF Level (dBµV)");
  EXPECT_EQ(setup.SawBw(), 6);
  EXPECT_EQ(setup.RejFilt(), 1);
  EXPECT_EQ(setup.RejFiltNotchWidth(), 3);
  EXPECT_EQ(setup.RejFiltNotchFreq(), 1800000);
  EXPECT_EQ(setup.BerSamples(), 1000);
  EXPECT_EQ(setup.EqualizerState(), 2);
  EXPECT_EQ(setup.ReferenceSource(), 1);
  // Five channels become the receiver's one, with an empty user field.
  ASSERT_EQ(setup.ListSize(), 1);
  EXPECT_DOUBLE_EQ(setup.Frequency(1), 473.30944);
  EXPECT_EQ(setup.UserField(1), "");
  EXPECT_DOUBLE_EQ(setup.DefaultSymbolRate(), 5.381);
  EXPECT_EQ(setup.SymbolRate(1), setup.DefaultSymbolRate());
  EXPECT_TRUE(setup.Dirty());
  // Reading changes nothing in the receiver.
  EXPECT_EQ(rx->Count("ROUTE:ISELECT"), 0);
}

TEST_F(CxConfig, GetConfigurationOfAReceiverInAnotherStandardReadsNothing) {
  Connect(kAll, {6, 8}, "DVBT");
  const std::string before = setuptest::Describe(setup);
  EXPECT_FALSE(setup.GetConfiguration());
  EXPECT_EQ(Sent(), Commands{"SYST:MODE?"});
  EXPECT_EQ(setuptest::Describe(setup), before);
  EXPECT_EQ(parent->Bars(), std::vector<int>{0});
}

TEST_F(CxConfig, GetConfigurationReadsTheFilterAndTheReferenceOnlyWhereTheReceiverHasThem) {
  struct Row {
    const char* what;
    uint32_t mask;
    const char* route;
    int32_t zin;
    bool readsHiAcp, readsRef;
  } rows[] = {
      {"demodulator input", kAll, "DEM", 4, false, true},
      {"IF input", kAll, "IF", 128, false, true},
      {"RF input without KOR-P8", kAll & ~kP8, "RF", 2, true, true},
      {"no EXTREF", kAll & ~kExtRef, "RF", 50, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Connect(r.mask);
    rx->setSetting("ROUTE:ISELECT", r.route);
    rx->setSetting("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER", "OFF");
    rx->setSetting("SENS:REF", "EXT");
    setup.setHiACP(1);
    setup.setReferenceSource(1);
    EXPECT_TRUE(setup.GetConfiguration());
    EXPECT_EQ(setup.Zin(), r.zin);
    EXPECT_EQ(Has(Sent(), "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?"), r.readsHiAcp);
    EXPECT_EQ(setup.HiACP(), r.readsHiAcp ? 0 : 1);
    EXPECT_EQ(Has(Sent(), "SENS:REF?"), r.readsRef);
    EXPECT_EQ(setup.ReferenceSource(), r.readsRef ? 1 : 0);
    setup.setOnline(false);
  }
}

TEST_F(CxConfig, GetConfigurationKeepsTheOneChannelsUserFieldAndTakesTheLevelUnitWithoutAChange) {
  Connect();
  ASSERT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(setup.UserField(1), "My Station");
  // The receiver now differs from the setup only in its unit.
  rx->setSetting("UNIT:LEVEL:POWER", "MV");
  setup.SetDirty(false);
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(setup.LevelUnit(), "mV");
  EXPECT_EQ(setup.UserField(1), "My Station");
  EXPECT_FALSE(setup.Dirty());

  // A unit the six do not cover leaves the text as it was.
  EXPECT_EQ(process::config::LevelUnitText(6), std::nullopt);
  process::config::StoreLevelUnit(setup, -1);
  EXPECT_EQ(setup.LevelUnit(), "mV");
  for (int code = 0; code <= 5; ++code)
    EXPECT_EQ(process::config::LevelUnitCode(*process::config::LevelUnitText(code)), code);
}

TEST_F(CxConfig, AFailedReadEndsGetConfigurationWithFalseAndKeepsTheChannelList) {
  Connect();
  rx->setSetting("SENSE:ATSC:FILTER:SAW", "MHZ6");
  setup.setListSize(3);
  for (int i = 1; i <= 3; ++i) setup.setFrequency(i, 100.0 + i);
  port->FailOn("SENS:ATSC:FREQUENCY:PILOT?", FakePort::Dropped());
  EXPECT_FALSE(setup.GetConfiguration());
  // What was read before stays; the channel list is not cut down without a channel.
  EXPECT_EQ(setup.SawBw(), 6);
  ASSERT_EQ(setup.ListSize(), 3);
  EXPECT_EQ(setup.Frequency(3), 103.0);
  EXPECT_FALSE(Has(Sent(), "SENSE:ATSC:SYMBOLRATE:VALUE?"));
  EXPECT_EQ(parent->Bars().back(), 9);

  // An answer the driver does not know is a failure too.
  setup.setOnline(false);
  Connect();
  Answer("SENSE:ATSC:FILTER:SAW?", std::deque<std::string>(40, "MHZ5"));
  EXPECT_FALSE(setup.GetConfiguration());
  EXPECT_EQ(setup.SawBw(), 6);
}

// ---------------------------------------------------------------------------------------
// End to end: the receiver simulator over TCP/IP.

TEST(CxConfigEndToEnd, WhatSetConfigurationWritesGetConfigurationReadsBackIntoAFreshSetup) {
  SimOverTcp sim;
  sim::Receiver& rx = sim.rx;
  auto parent = std::make_shared<ConfigRecorder>();
  auto connect = [&](clsSetup& s) {
    s.setMode(vmATSC);
    sim.Route(*s.Settings());
    s.setParent(parent);
    s.setOnline(true);
    ASSERT_TRUE(s.Online());
  };

  // The main program finds IMeasure on the object it creates by identifier.
  EXPECT_TRUE(QueryInterface<IMeasure>(CreateObject("VelprocCx.clsSetup")));

  clsSetup written;
  written.setZin(50);
  written.setHiACP(1);
  written.setLevelUnit("dBµV");
  written.setSawBw(6);
  written.setRejFilt(1);
  written.setRejFiltNotchWidth(0);
  written.setRejFiltNotchFreq(1666000);
  written.setBerSamples(1000);
  written.setEqualizerState(2);
  written.setReferenceSource(1);
  connect(written);
  IMeasure& out = written;
  EXPECT_TRUE(out.SetConfiguration());
  written.setOnline(false);
  EXPECT_EQ(rx.Count("SYST:RES"), 1);
  EXPECT_EQ(rx.Setting("SENS:REF").value_or(""), "EXT");
  EXPECT_EQ(parent->Bars(), Range(1, 14));
  parent->calls.clear();

  clsSetup fresh;
  connect(fresh);
  IMeasure& in = fresh;
  EXPECT_TRUE(in.GetConfiguration());
  EXPECT_EQ(parent->Bars(), Range(0, 13));
  fresh.setOnline(false);

  EXPECT_EQ(fresh.Zin(), 50);
  EXPECT_EQ(fresh.HiACP(), 1);
  EXPECT_EQ(fresh.LevelUnit(), "dBµV");
  EXPECT_EQ(fresh.SawBw(), 6);
  EXPECT_EQ(fresh.RejFilt(), 1);
  EXPECT_EQ(fresh.RejFiltNotchWidth(), 0);
  EXPECT_EQ(fresh.RejFiltNotchFreq(), 1666000);
  EXPECT_EQ(fresh.BerSamples(), 1000);
  EXPECT_EQ(fresh.EqualizerState(), 2);
  EXPECT_EQ(fresh.ReferenceSource(), 1);
  // The channel is the one the receiver is tuned to; the one row keeps its user field.
  ASSERT_EQ(fresh.ListSize(), 1);
  EXPECT_DOUBLE_EQ(fresh.Frequency(1), 470.30944);
  EXPECT_DOUBLE_EQ(fresh.SymbolRate(1), 10.7622378);
  EXPECT_EQ(fresh.UserField(1), "My Station");
}

}  // namespace
}  // namespace vel::test
