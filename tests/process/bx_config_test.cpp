// The receiver binding and configuration of the Bx setup: the option tokens of the
// hardware checks, the connection test, SetConfiguration writing the setup's static
// settings to the receiver and GetConfiguration reading the receiver's into the setup.
// The exchange is the assertion (ConfigTestSupport.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/Bx/BxSetupFile.h"
#include "process/Bx/clsSetup.h"
#include "tests/process/ConfigTestSupport.h"
#include "tests/process/SetupTestSupport.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

using process::bx::clsSetup;

class BxConfigSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kRb = 0x4, kP21 = 0x400, kExtRef = 0x2000000;

std::string Describe(const clsSetup& s) { return setuptest::Describe(s, process::bx::BxFileLayout()); }

class BxConfig : public ConfigTest<BxConfigSetup> {
 protected:
  BxConfig() { setup.setMode(vmDVBT); }
  // A DVB-T receiver with these options and SAW filters, in this standard.
  void Connect(uint32_t mask = kP8 | kP21, std::vector<int> saw = {6, 7, 8}, const std::string& mode = "DVBT") {
    ConnectFamily("Bx", mask, std::move(saw), mode);
  }
};

// ---------------------------------------------------------------------------------------
// ICheckHardware and IDriver.Test

TEST_F(BxConfig, HardwareChecksLookForTheFamilysTokens) {
  Connect(kP8 | kP21, {7});
  EXPECT_EQ(setup.InstalledHardware(), "KOR-P8,KOR-P21,KOR-P26");
  EXPECT_EQ(setup.ICheckHardware::Mode(), CR_Match);
  EXPECT_TRUE(setup.ActivateMode());
  struct SawRow {
    int32_t saw;
    bool passes;
  };
  for (const SawRow r : {SawRow{0, true}, SawRow{6, false}, SawRow{7, true}, SawRow{8, false}, SawRow{5, true}}) {
    setup.setSawBw(r.saw);
    EXPECT_EQ(setup.SawFilterBw(), r.passes) << r.saw;
  }
  struct ZinRow {
    int32_t zin;
    bool passes;
  };
  for (const ZinRow r : {ZinRow{2, false}, ZinRow{4, false}, ZinRow{50, true}, ZinRow{75, true}, ZinRow{128, true},
                         ZinRow{3, false}}) {
    setup.setZin(r.zin);
    EXPECT_EQ(setup.InputPort(), r.passes) << r.zin;
  }
  setup.setReferenceSource(1);
  EXPECT_FALSE(setup.ExtRef());
  setup.setReferenceSource(0);
  EXPECT_TRUE(setup.ExtRef());
  setup.setOnline(false);

  // Without KOR-P21 the standard is not supported (the receiver's verdict) and not switched to.
  Connect(kEamod | kRb | kExtRef, {8}, "ATSC");
  EXPECT_EQ(setup.ICheckHardware::Mode(), CR_NotSupported);
  EXPECT_THROW(setup.ActivateMode(), VelError);
  EXPECT_FALSE(Has(Sent(), "SYST:MODE DVBT"));
  setup.setZin(2);
  EXPECT_TRUE(setup.InputPort());
  setup.setZin(4);
  EXPECT_TRUE(setup.InputPort());
  setup.setReferenceSource(1);
  EXPECT_TRUE(setup.ExtRef());
  setup.setSawBw(8);
  EXPECT_TRUE(setup.SawFilterBw());
  setup.setOnline(false);

  // With it, another standard is supported and switched to DVB-T.
  Connect(kP21, {8}, "ATSC");
  EXPECT_EQ(setup.ICheckHardware::Mode(), CR_Supported);
  EXPECT_TRUE(setup.ActivateMode());
  EXPECT_TRUE(Has(Sent(), "SYST:MODE DVBT"));
  EXPECT_EQ(setup.ICheckHardware::Mode(), CR_Match);
}

TEST_F(BxConfig, TheConnectionTestNamesTheReceiverAndLeavesItOffLine) {
  Connect();
  setup.setOnline(false);
  port = std::make_shared<FakePort>(script.Rule(), trasso::PortKind::Gpib);
  farm.Next("Trasso.clsGPIB", port);
  std::string identity, hardware = "before";
  VmModes mode = vmQAM;
  EXPECT_TRUE(setup.Test(identity, hardware, mode));
  EXPECT_EQ(identity, "QADMON,KOR,100211/007,5.05");
  EXPECT_EQ(hardware, "KOR-P8,KOR-P21,KOR-P24,KOR-P26,KOR-P27");
  EXPECT_EQ(mode, vmDVBT);
  EXPECT_FALSE(setup.Online());
}

// ---------------------------------------------------------------------------------------
// SetConfiguration

TEST_F(BxConfig, SetConfigurationOfANewSetupIsExactlyThisExchange) {
  Connect();
  const std::string before = Describe(setup);
  EXPECT_TRUE(setup.SetConfiguration());
  // The attenuator's own look at the route it is on is the driver's affair.
  Commands sent = Sent();
  std::erase_if(sent, [](const std::string& c) { return c == "ROUTE:ISELECT?" || c == "INPUT:ATTENUATION:IMP?"; });
  EXPECT_EQ(sent, (Commands{"SYST:RES",
                            "SYST:MODE?",
                            "SENSE:DVBT:CODE:RATE:MODE TPS",
                            "ROUT:ISEL RF",
                            "INP:ATT:IMP O75",
                            "INPUT:ATTENUATION:AUTO ON",
                            "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER OFF",
                            "UNIT:LEVEL:POWER DBM",
                            "SENS:DVBT:CHANNEL:BWIDTH MHZ8",
                            "SENSE:DVBT:FILTER:SAW MHZ8",
                            "SENSE:DVBT:FILTER:SAW?",
                            "SENS:DVBT:BERATE:INTEGRATION 10",
                            "SENSE:DVBT:OPT FAST"}));
  // Every command and query goes out after the receiver's error queue was read empty.
  const auto& calls = port->calls();
  for (size_t i = mark; i < calls.size(); ++i) {
    if (calls[i].command && *calls[i].command != "SYST:ERR?") {
      EXPECT_TRUE(i > 0 && calls[i - 1].command && *calls[i - 1].command == "SYST:ERR?") << *calls[i].command;
    }
  }
  EXPECT_EQ(parent->calls.front(), "status Configuring Kor");
  EXPECT_EQ(parent->calls[1], "bar 1 of 13");
  EXPECT_EQ(parent->Bars(), Range(1, 13));
  // The reset's 15 s and the route's 1 s to settle, on the virtual clock.
  EXPECT_DOUBLE_EQ(clock->Waited(), 16.0);
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  EXPECT_EQ(Describe(setup), before);
  EXPECT_FALSE(setup.Dirty());
  // The receiver has what the setup says.
  EXPECT_EQ(rx->Setting("UNIT:LEVEL:POWER").value_or(""), "DBM");
  EXPECT_EQ(rx->Setting("SENSE:DVBT:FILTER:SAW").value_or(""), "MHZ8");
}

TEST_F(BxConfig, SetConfigurationFollowsTheRouteTheUnitTheFilterAndTheReference) {
  struct Row {
    int32_t zin;
    std::string route;
    std::vector<std::string> present, absent;
  } rows[] = {
      {75, "ROUT:ISEL RF", {"INP:ATT:IMP O75", "INPUT:ATTENUATION:AUTO ON", "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ON"}, {}},
      {50, "ROUT:ISEL RF", {"INP:ATT:IMP O50", "INPUT:ATTENUATION:AUTO ON", "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ON"}, {}},
      {2, "ROUT:ISEL RF", {"INPUT:ATTENUATION:AUTO ON", "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ON"}, {"INP:ATT:IMP O75"}},
      {4, "ROUT:ISEL DEM", {"INPUT:ATTENUATION:DEM AUTO"},
       {"INPUT:ATTENUATION:AUTO ON", "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ON"}},
      {128, "ROUT:ISEL IF", {},
       {"INPUT:ATTENUATION:AUTO ON", "INPUT:ATTENUATION:DEM AUTO", "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ON"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("Zin " + std::to_string(r.zin));
    Connect();
    setup.setZin(r.zin);
    setup.setHiACP(1);
    EXPECT_TRUE(setup.SetConfiguration());
    EXPECT_TRUE(Has(Sent(), r.route));
    for (const auto& c : r.present) EXPECT_TRUE(Has(Sent(), c)) << c;
    for (const auto& c : r.absent) EXPECT_FALSE(Has(Sent(), c)) << c;
    setup.setOnline(false);
  }

  // A level unit in another case is none of the six: nothing is sent for it.
  Connect();
  setup.setLevelUnit("dbm");
  EXPECT_TRUE(setup.SetConfiguration());
  for (const auto& c : Sent()) EXPECT_NE(c.rfind("UNIT:LEVEL:POWER", 0), 0u) << c;
  setup.setOnline(false);

  // A filter the receiver does not keep is switched off; the setup keeps its own.
  Connect(kP8 | kP21, {7});
  setup.SetDirty(false);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("SENS:DVBT:CHANNEL:BWIDTH MHZ8", "SENS:DVBT:BERATE:INTEGRATION 10"),
            (Commands{"SENSE:DVBT:FILTER:SAW MHZ8", "SENSE:DVBT:FILTER:SAW?", "SENSE:DVBT:FILTER:SAW OFF"}));
  EXPECT_EQ(setup.SawBw(), 8);
  EXPECT_FALSE(setup.Dirty());
  setup.setOnline(false);

  // The reference: sent where EXTREF is fitted; an external one without it fails once the
  // system optimisation (progress 11) has been sent, and progress 13 never comes.
  Connect(kP8 | kP21 | kExtRef);
  setup.setReferenceSource(1);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SENS:REF EXT");
  setup.setOnline(false);
  Connect();
  setup.setReferenceSource(1);
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SENSE:DVBT:OPT FAST");
  EXPECT_EQ(parent->Bars().back(), 12);
}

TEST_F(BxConfig, SetConfigurationSwitchesTheStandardAndEndsOnAStop) {
  // Not in DVB-T: switched, with the receiver's 10 s to settle.
  Connect(kP8 | kP21, {8}, "ATSC");
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("SYST:RES", "SENSE:DVBT:CODE:RATE:MODE TPS"),
            (Commands{"SYST:MODE?", "SYST:MODE DVBT", "SYST:MODE?"}));
  EXPECT_DOUBLE_EQ(clock->Waited(), 15.0 + 10.0 + 1.0);
  setup.setOnline(false);

  // A stop requested during the reset: True, and nothing more is sent.
  Connect();
  parent->calls.clear();
  When("SYST:RES", [&] { run.Stop(); });
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYST:RES"}));
  EXPECT_EQ(parent->Bars(), (std::vector<int>{1}));
}

// ---------------------------------------------------------------------------------------
// GetConfiguration

TEST_F(BxConfig, GetConfigurationReadsTheReceiverIntoTheSetup) {
  Connect(kP8 | kP21 | kExtRef);
  rx->setSetting("ROUTE:ISELECT", "RF");
  Answer("INPUT:ATTENUATION:IMP?", {"O50", "O50", "O50"});
  Answer("INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER?", {"ON"});
  Answer("UNIT:LEVEL:POWER?", {"DBUV"});
  Answer("SENSE:DVBT:FILTER:SAW?", {"MHZ7"});
  Answer("SENSE:DVBT:CHANNEL:BWIDTH?", {"MHZ6"});
  Answer("SENSE:DVBT:BERATE:INTEGRATION?", {"1000"});
  Answer("SENSE:DVBT:OPT?", {"SLOW"});
  Answer("SENS:FREQ:CENT?", {"506000000"});
  Answer("SENSE:DVBT:MPEG:DATA:OUTPUT?", {"LO"});
  Answer("SENS:REF?", {"EXT"});
  setup.setUserField(1, "kept");
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(Sent().front(), "SYST:MODE?");
  EXPECT_EQ(Sent()[1], "SENSE:DVBT:CODE:RATE:MODE TPS") << "the code-rate mode is written first";
  EXPECT_EQ(parent->calls.front(), "status Reading Kor Configuration");
  EXPECT_EQ(parent->calls[1], "bar 0 of 12");
  EXPECT_EQ(parent->Bars(), Range(0, 12));
  EXPECT_EQ(setup.Zin(), 50);
  EXPECT_EQ(setup.HiACP(), 1);
  EXPECT_EQ(setup.LevelUnit(), "dBµV");
  EXPECT_EQ(setup.SawBw(), 7);
  EXPECT_EQ(setup.ChanBw(), 6);
  EXPECT_EQ(setup.BerSamples(), 1000);
  EXPECT_EQ(setup.SystOpt(), 3);
  ASSERT_EQ(setup.ListSize(), 1);
  EXPECT_EQ(setup.Frequency(1), 506);
  EXPECT_EQ(setup.UserField(1), "kept");
  EXPECT_EQ(setup.DefaultPriority(), 0);
  EXPECT_EQ(setup.Priority(1), 0);
  EXPECT_EQ(setup.ReferenceSource(), 1);
  EXPECT_TRUE(setup.Dirty());
  setup.setOnline(false);

  // A longer list becomes one row with an empty user field; without EXTREF the reference
  // is the internal one, not asked for.
  Connect();
  setup.setListSize(3);
  setup.setReferenceSource(1);
  EXPECT_TRUE(setup.GetConfiguration());
  ASSERT_EQ(setup.ListSize(), 1);
  EXPECT_EQ(setup.UserField(1), "");
  EXPECT_EQ(setup.ReferenceSource(), 0);
  EXPECT_FALSE(Has(Sent(), "SENS:REF?"));
}

TEST_F(BxConfig, GetConfigurationOnAReceiverNotInDvbTReadsNothing) {
  Connect(kP8 | kP21, {8}, "ATSC");
  const std::string before = Describe(setup);
  EXPECT_FALSE(setup.GetConfiguration());
  EXPECT_EQ(Sent(), (Commands{"SYST:MODE?"}));
  EXPECT_EQ(Describe(setup), before);
  EXPECT_FALSE(setup.Dirty());
  EXPECT_EQ(parent->calls, (std::vector<std::string>{"status Reading Kor Configuration", "bar 0 of 12"}));
}

TEST_F(BxConfig, AStopOrAFailureEndsTheConfigurationWhereItIs) {
  // A stop seen before GetConfiguration reads the channel bandwidth: True, with route,
  // filter, level unit and SAW filter read and nothing else.
  Connect();
  setup.setChanBw(6);
  setup.SetDirty(false);
  When("SENSE:DVBT:FILTER:SAW?", [&] { run.Stop(); });
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(Sent().back(), "SENSE:DVBT:FILTER:SAW?");
  EXPECT_EQ(setup.ChanBw(), 6);
  EXPECT_EQ(parent->Bars().back(), 5);
  run.Reset();
  setup.setOnline(false);

  // A SAW filter command that fails ends SetConfiguration with False; nothing after it
  // is sent.
  Connect();
  parent->calls.clear();
  port->FailOn("SENSE:DVBT:FILTER:SAW MHZ8", FakePort::Dropped());
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_FALSE(Has(Sent(), "SENS:DVBT:BERATE:INTEGRATION 10"));
  EXPECT_EQ(parent->Bars().back(), 9);
}

// ---------------------------------------------------------------------------------------
// End to end: the receiver simulator of family Bx over TCP/IP.

TEST(BxConfigEndToEnd, WhatSetConfigurationWritesGetConfigurationReadsBackIntoAFreshSetup) {
  SimOverTcp sim("Bx");
  sim::Receiver& rx = sim.rx;
  auto parent = std::make_shared<ConfigRecorder>();
  auto connect = [&](clsSetup& s) {
    s.setMode(vmDVBT);
    sim.Route(*s.Settings());
    s.setParent(parent);
    s.setOnline(true);
    ASSERT_TRUE(s.Online());
  };

  clsSetup written;
  written.setZin(50);
  written.setHiACP(1);
  written.setLevelUnit("dBµV");
  written.setSawBw(7);
  written.setChanBw(7);
  written.setBerSamples(1000);
  written.setSystOpt(0);
  written.setReferenceSource(1);
  connect(written);
  IMeasure& out = written;
  EXPECT_TRUE(out.SetConfiguration());
  written.setOnline(false);
  EXPECT_EQ(rx.Count("SYST:RES"), 1);
  EXPECT_EQ(rx.Setting("SENS:REF").value_or(""), "EXT");
  EXPECT_EQ(parent->Bars(), Range(1, 13));
  parent->calls.clear();

  clsSetup fresh;
  connect(fresh);
  IMeasure& in = fresh;
  EXPECT_TRUE(in.GetConfiguration());
  EXPECT_EQ(parent->Bars(), Range(0, 12));
  fresh.setOnline(false);

  EXPECT_EQ(fresh.Zin(), 50);
  EXPECT_EQ(fresh.HiACP(), 1);
  EXPECT_EQ(fresh.LevelUnit(), "dBµV");
  EXPECT_EQ(fresh.SawBw(), 7);
  EXPECT_EQ(fresh.ChanBw(), 7);
  EXPECT_EQ(fresh.BerSamples(), 1000);
  EXPECT_EQ(fresh.SystOpt(), 0);
  EXPECT_EQ(fresh.ReferenceSource(), 1);
  ASSERT_EQ(fresh.ListSize(), 1);
  EXPECT_EQ(fresh.UserField(1), "My Channel");
  EXPECT_GT(fresh.Frequency(1), 0);
}

}  // namespace
}  // namespace vel::test
