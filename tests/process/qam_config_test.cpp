// The receiver configuration of the QAM setups of both families (Ex: J.83/B on clsKorEx,
// Dx: J.83/A and /C on clsKorDx), one code base: SetConfiguration writes the setup's
// static settings to the receiver, GetConfiguration reads the receiver's into the setup.
// The exchange on the fake port is the assertion (ConfigTestSupport.h); the families'
// rows hold what differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/Dx/DxFamily.h"
#include "process/Dx/clsSetup.h"
#include "process/Ex/ExFamily.h"
#include "process/Ex/clsSetup.h"
#include "process/qam/QamSetupFile.h"
#include "tests/process/ConfigTestSupport.h"
#include "tests/process/SetupTestSupport.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kP33 = 0x1000, kS6 = 0x2000, kS9 = 0x8000, kExtRef = 0x2000000;

template <class Setup>
class Exposed : public Setup {
 public:
  using Setup::mdblLastFrequency;
};

// What the families' configurations differ in.
struct DxRow {
  using Setup = Exposed<process::dx::clsSetup>;
  static constexpr const char* kFamily = "Dx";
  static constexpr uint32_t kOptions = kP8 | kP33 | kS6;
  static constexpr VmModes kSetupMode = vmJ83A;
  static constexpr const char* kModeWord = "J83A";      // the receiver's, for the setup's mode
  static constexpr const char* kForeignWord = "J83B";   // a standard it does not
  static constexpr const char* kRollOff = "SENSE:QAM:ROLLOFF R015";
  static const process::SetupFileLayout& Layout() { return process::dx::DxFileLayout(); }
};

struct ExRow {
  using Setup = Exposed<process::ex::clsSetup>;
  static constexpr const char* kFamily = "Ex";
  static constexpr uint32_t kOptions = kP8 | kP33 | kS9;
  static constexpr VmModes kSetupMode = vmJ83B;
  static constexpr const char* kModeWord = "J83B";
  static constexpr const char* kForeignWord = "J83A";
  static constexpr const char* kRollOff = "SENSE:QAM:ROLLOFF R018";
  static const process::SetupFileLayout& Layout() { return process::ex::ExFileLayout(); }
};

template <class Row>
class QamConfig : public ConfigTest<typename Row::Setup> {
 protected:
  using Base = ConfigTest<typename Row::Setup>;
  QamConfig() {
    this->setup.setMode(Row::kSetupMode);
    // The attenuator's own look at the route it is on is the driver's affair.
    this->ignored = {"ROUTE:ISELECT?", "INPUT:ATTENUATION:IMP?"};
  }
  // A receiver of the family with these options and SAW filters, in this standard.
  void Connect(uint32_t mask = Row::kOptions, std::vector<int> saw = {8}, const std::string& mode = Row::kModeWord) {
    this->ConnectFamily(Row::kFamily, mask, std::move(saw), mode);
  }
  std::string Describe() { return setuptest::Describe(this->setup, Row::Layout()); }
};

using Families = ::testing::Types<ExRow, DxRow>;
TYPED_TEST_SUITE(QamConfig, Families);

// ---------------------------------------------------------------------------------------
// ICheckHardware over the family's own driver

TYPED_TEST(QamConfig, TheHardwareCheckWantsTheFamilysOptionAndSwitchesToTheSetupsStandard) {
  // The other QAM family's option alone does not carry this family's standard.
  this->Connect(kP8 | kP33 | (TypeParam::kOptions & kS9 ? kS6 : kS9), {8}, TypeParam::kForeignWord);
  EXPECT_EQ(this->setup.ICheckHardware::Mode(), CR_NotSupported);
  EXPECT_THROW(this->setup.ActivateMode(), VelError);
  this->setup.setOnline(false);

  this->Connect(TypeParam::kOptions, {8}, TypeParam::kForeignWord);
  EXPECT_EQ(this->setup.ICheckHardware::Mode(), CR_Supported);
  EXPECT_TRUE(this->setup.ActivateMode());
  EXPECT_TRUE(Has(this->Sent(), std::string("SYST:MODE ") + TypeParam::kModeWord));
  EXPECT_EQ(this->setup.ICheckHardware::Mode(), CR_Match);
  this->setup.setOnline(false);
}

// ---------------------------------------------------------------------------------------
// SetConfiguration

TYPED_TEST(QamConfig, SetConfigurationOfANewSetupIsExactlyThisExchange) {
  this->Connect(TypeParam::kOptions | kExtRef);
  const std::string before = this->Describe();
  EXPECT_TRUE(this->setup.SetConfiguration());
  EXPECT_EQ(this->Sent(), (Commands{"SYSTEM:RESET",
                                    "SYST:LOC",
                                    "SYST:REM",
                                    "SYST:MODE?",
                                    "ROUT:ISEL RF",
                                    "INP:ATT:IMP O75",
                                    "INPUT:ATTENUATION:AUTO ON",
                                    "UNIT:LEVEL:POWER DBM",
                                    "SENSE:QAM:FILTER:SAW MHZ8",
                                    "SENSE:QAM:FILTER:SAW?",
                                    "SENSE:QAM:ORDER 64",
                                    TypeParam::kRollOff,
                                    "SENSE:QAM:BER:INTEGRATION 10",
                                    "SENSE:QAM:CFLB MED",
                                    "SENS:QAM:EQU ON",
                                    "SENS:REF INT"}));
  EXPECT_EQ(this->parent->calls.front(), "status Configuring Kor");
  EXPECT_EQ(this->parent->calls[1], "bar 1 of 13");
  EXPECT_EQ(this->parent->Bars(), Range(1, 13));
  EXPECT_EQ(this->setup.mdblLastFrequency, -1);
  EXPECT_EQ(this->Describe(), before);
  EXPECT_FALSE(this->setup.Dirty());
  EXPECT_EQ(this->rx->Setting("SENSE:QAM:ORDER").value_or(""), "64");
}

TYPED_TEST(QamConfig, SetConfigurationAttenuatesByTheInputRoute) {
  struct Row {
    int32_t zin;
    Commands between;  // after the route, before the level unit
  } rows[] = {
      {75, {"INP:ATT:IMP O75", "INPUT:ATTENUATION:AUTO ON"}},
      {50, {"INP:ATT:IMP O50", "INPUT:ATTENUATION:AUTO ON"}},
      {2, {"INPUT:ATTENUATION:AUTO ON"}},
      {4, {"INPUT:ATTENUATION:DEM AUTO"}},
      {128, {}},  // the IF input has no attenuator
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("Zin " + std::to_string(r.zin));
    this->Connect();
    this->setup.setZin(r.zin);
    EXPECT_TRUE(this->setup.SetConfiguration());
    const std::string route = r.zin == 4 ? "ROUT:ISEL DEM" : r.zin == 128 ? "ROUT:ISEL IF" : "ROUT:ISEL RF";
    EXPECT_EQ(this->Between(route, "UNIT:LEVEL:POWER DBM"), r.between);
    this->setup.setOnline(false);
  }
}

TYPED_TEST(QamConfig, SetConfigurationSwitchesAFilterReportedOtherwiseOffAndFailsOnAnExternalReferenceNotFitted) {
  // Not fitted, or fitted and reported as off: switched off, the setup keeps its 8 MHz.
  for (const bool fitted : {false, true}) {
    SCOPED_TRACE(fitted ? "fitted, reported off" : "not fitted");
    this->Connect(TypeParam::kOptions, fitted ? std::vector<int>{8} : std::vector<int>{});
    if (fitted) this->Answer("SENSE:QAM:FILTER:SAW?", {"OFF"});
    EXPECT_TRUE(this->setup.SetConfiguration());
    EXPECT_EQ(this->Between("UNIT:LEVEL:POWER DBM", "SENSE:QAM:ORDER 64"),
              (Commands{"SENSE:QAM:FILTER:SAW MHZ8", "SENSE:QAM:FILTER:SAW?", "SENSE:QAM:FILTER:SAW OFF"}));
    EXPECT_EQ(this->setup.SawBw(), 8);
    EXPECT_FALSE(this->setup.Dirty());
    EXPECT_EQ(this->parent->Bars().back(), 13);
    this->setup.setOnline(false);
  }

  // The reference: internal without EXTREF sends nothing; external with it is sent;
  // external without it fails after the equaliser, and progress 13 never comes.
  struct Row {
    uint32_t extref;
    int32_t source;
    bool result;
    std::string last;
  } rows[] = {
      {0, 0, true, "SENS:QAM:EQU ON"},
      {kExtRef, 1, true, "SENS:REF EXT"},
      {0, 1, false, "SENS:QAM:EQU ON"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.last + " " + std::to_string(r.source));
    this->Connect(TypeParam::kOptions | r.extref);
    this->parent->calls.clear();
    this->setup.setReferenceSource(r.source);
    EXPECT_EQ(this->setup.SetConfiguration(), r.result);
    EXPECT_EQ(this->Sent().back(), r.last);
    EXPECT_EQ(this->parent->Bars().back(), r.result ? 13 : 12);
    this->setup.setOnline(false);
  }
}

TYPED_TEST(QamConfig, SetConfigurationSwitchesTheStandardAndForgivesARefusedSwitchOnce) {
  const std::string command = std::string("SYST:MODE ") + TypeParam::kModeWord;
  // In another standard: switched and read back.
  this->Connect(TypeParam::kOptions, {8}, TypeParam::kForeignWord);
  EXPECT_TRUE(this->setup.SetConfiguration());
  // Another standard has other options: the route reads them afresh.
  EXPECT_EQ(this->Between("SYST:REM", "READ:INFO:DATA?"), (Commands{"SYST:MODE?", command, "SYST:MODE?"}));
  EXPECT_EQ(this->rx->Setting("SYST:MODE").value_or(""), TypeParam::kModeWord);
  this->setup.setOnline(false);

  // Refused ("Let Mode failed"), yet the receiver then reports the standard: on to the end.
  this->Connect(TypeParam::kOptions, {8}, TypeParam::kModeWord);
  this->Answer("SYST:MODE?", {TypeParam::kForeignWord});
  this->port->FailOn(command, FakePort::TimedOut());
  EXPECT_TRUE(this->setup.SetConfiguration());
  EXPECT_TRUE(Has(this->Sent(), "SENS:QAM:EQU ON"));
  EXPECT_EQ(this->parent->Bars().back(), 13);
  this->setup.setOnline(false);

  // Refused, and the receiver stays where it was: False, the route and everything after
  // it not sent.
  this->Connect(TypeParam::kOptions, {8}, TypeParam::kForeignWord);
  this->port->FailOn(command, FakePort::TimedOut());
  this->parent->calls.clear();
  EXPECT_FALSE(this->setup.SetConfiguration());
  EXPECT_EQ(this->Sent().back(), "SYST:MODE?");
  EXPECT_FALSE(Has(this->Sent(), "ROUT:ISEL RF"));
  EXPECT_EQ(this->parent->Bars(), (std::vector<int>{1, 2}));
  this->setup.setOnline(false);

  // A stop requested during the reset: True, and nothing more is sent.
  this->Connect();
  this->parent->calls.clear();
  this->When("SYSTEM:RESET", [&] { this->run.Stop(); });
  EXPECT_TRUE(this->setup.SetConfiguration());
  EXPECT_EQ(this->Sent().back(), "SYST:REM");
  EXPECT_FALSE(Has(this->Sent(), "SYST:MODE?"));
  EXPECT_EQ(this->parent->Bars(), (std::vector<int>{1}));
}

// ---------------------------------------------------------------------------------------
// GetConfiguration

TYPED_TEST(QamConfig, GetConfigurationReadsTheReceiverIntoTheSetup) {
  this->Connect(TypeParam::kOptions | kExtRef);
  this->rx->setSetting("ROUTE:ISELECT", "RF");
  this->Answer("INPUT:ATTENUATION:IMP?", {"O50", "O50"});
  this->Answer("UNIT:LEVEL:POWER?", {"DBUV"});
  this->Answer("SENSE:QAM:FILTER:SAW?", {"MHZ8"});
  this->Answer("SENSE:QAM:ORDER?", {"256"});
  this->Answer("SENSE:QAM:ROLLOFF?", {"R013"});
  this->Answer("SENSE:QAM:BER:INTEGRATION?", {"1000"});
  this->Answer("SENSE:QAM:EQU?", {"FRE"});
  this->Answer("SENSE:FREQUENCY:CENTER?", {"474000000"});
  this->Answer("SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE?", {"6875000"});
  this->Answer("SENS:REF?", {"EXT"});
  this->setup.setListSize(5);
  this->setup.SetDirty(false);
  EXPECT_TRUE(this->setup.GetConfiguration());
  EXPECT_EQ(this->Sent().front(), "SYST:MODE?");
  EXPECT_EQ(this->parent->calls.front(), "status Reading Kor Configuration");
  EXPECT_EQ(this->parent->calls[1], "bar 0 of 11");
  EXPECT_EQ(this->parent->Bars(), Range(0, 11));
  EXPECT_EQ(this->setup.Zin(), 50);
  EXPECT_EQ(this->setup.LevelUnit(), "dBµV");
  EXPECT_EQ(this->setup.SawBw(), 8);
  EXPECT_EQ(this->setup.OrderOfQam(), 256);
  EXPECT_EQ(this->setup.RollOffFactor(), 13);
  EXPECT_EQ(this->setup.BerSamples(), 1000);
  EXPECT_EQ(this->setup.EqualizerState(), 2);
  ASSERT_EQ(this->setup.ListSize(), 1);
  EXPECT_EQ(this->setup.Frequency(1), 474);
  EXPECT_EQ(this->setup.UserField(1), "");
  EXPECT_EQ(this->setup.DefaultSymbolRate(), 6.875);
  EXPECT_EQ(this->setup.SymbolRate(1), 6.875);
  EXPECT_EQ(this->setup.ReferenceSource(), 1);
  EXPECT_EQ(this->setup.ModeValue(), TypeParam::kSetupMode);
  EXPECT_TRUE(this->setup.Dirty());
  this->setup.setOnline(false);

  // One row keeps its user field; without EXTREF the reference is the internal one, not
  // asked for; a difference in the level unit alone leaves the setup unmarked.
  this->Connect();
  this->setup.setUserField(1, "kept");
  this->setup.setReferenceSource(1);
  EXPECT_TRUE(this->setup.GetConfiguration());
  EXPECT_EQ(this->setup.UserField(1), "kept");
  EXPECT_EQ(this->setup.ReferenceSource(), 0);
  EXPECT_FALSE(Has(this->Sent(), "SENS:REF?"));
  this->setup.setOnline(false);
  this->Connect();
  EXPECT_TRUE(this->setup.GetConfiguration());
  this->setup.SetDirty(false);
  this->setup.setOnline(false);
  this->Connect();
  this->Answer("UNIT:LEVEL:POWER?", {"MV"});
  EXPECT_TRUE(this->setup.GetConfiguration());
  EXPECT_EQ(this->setup.LevelUnit(), "mV");
  EXPECT_FALSE(this->setup.Dirty());
}

TYPED_TEST(QamConfig, GetConfigurationInAStandardOfAnotherFamilyReadsNothing) {
  this->Connect(TypeParam::kOptions, {8}, TypeParam::kForeignWord);
  this->setup.setListSize(5);
  this->setup.SetDirty(false);
  const std::string before = this->Describe();
  // The refusal is error 1002 with the family's text, handled inside: the result is False.
  EXPECT_FALSE(this->setup.GetConfiguration());
  EXPECT_EQ(this->Sent(), (Commands{"SYST:MODE?"}));
  EXPECT_EQ(this->Describe(), before);
  EXPECT_FALSE(this->setup.Dirty());
  EXPECT_EQ(this->parent->calls, (std::vector<std::string>{"status Reading Kor Configuration", "bar 0 of 11"}));
}

// ---------------------------------------------------------------------------------------
// Family Dx: two standards, the setup's own written.

using DxConfig = QamConfig<DxRow>;

TEST_F(DxConfig, TheSetupsOwnStandardIsWrittenAndEitherIsReadFrom) {
  // A J.83/C setup on a receiver in J.83/A: switched to J.83/C.
  Connect(DxRow::kOptions, {8}, "J83A");
  setup.setMode(vmJ83C);
  EXPECT_TRUE(setup.SetConfiguration());
  EXPECT_EQ(Between("SYST:REM", "READ:INFO:DATA?"), (Commands{"SYST:MODE?", "SYST:MODE J83C", "SYST:MODE?"}));
  setup.setOnline(false);

  // A setup without a standard of the family: the driver refuses it, nothing more is sent.
  Connect();
  setup.setMode(static_cast<VmModes>(0));
  EXPECT_FALSE(setup.SetConfiguration());
  EXPECT_EQ(Sent().back(), "SYST:MODE?");
  setup.setOnline(false);

  // Reading from a receiver in J.83/C leaves the setup's J.83/A as it is.
  Connect(DxRow::kOptions, {8}, "J83C");
  setup.setMode(vmJ83A);
  EXPECT_TRUE(setup.GetConfiguration());
  EXPECT_EQ(setup.ModeValue(), vmJ83A);
}

// ---------------------------------------------------------------------------------------
// End to end: the receiver simulator of the family over TCP/IP.

template <class Row>
void WrittenIsReadBack() {
  SimOverTcp sim(Row::kFamily);
  auto parent = std::make_shared<ConfigRecorder>();
  auto connect = [&](typename Row::Setup& s) {
    s.setMode(Row::kSetupMode);
    sim.Route(*s.Settings());
    s.setParent(parent);
    s.setOnline(true);
    ASSERT_TRUE(s.Online());
  };
  typename Row::Setup written;
  written.setZin(50);
  written.setLevelUnit("dBµV");
  written.setSawBw(0);
  written.setOrderOfQam(256);
  written.setRollOffFactor(13);
  written.setBerSamples(1000);
  written.setEqualizerState(2);
  written.setReferenceSource(1);
  connect(written);
  EXPECT_TRUE(written.SetConfiguration());
  written.setOnline(false);
  EXPECT_EQ(parent->Bars(), Range(1, 13));
  EXPECT_EQ(sim.rx.Setting("SENS:REF").value_or(""), "EXT");

  typename Row::Setup fresh;
  connect(fresh);
  EXPECT_TRUE(fresh.GetConfiguration());
  fresh.setOnline(false);
  EXPECT_EQ(fresh.Zin(), 50);
  EXPECT_EQ(fresh.LevelUnit(), "dBµV");
  EXPECT_EQ(fresh.SawBw(), 0);
  EXPECT_EQ(fresh.OrderOfQam(), 256);
  EXPECT_EQ(fresh.RollOffFactor(), 13);
  EXPECT_EQ(fresh.BerSamples(), 1000);
  EXPECT_EQ(fresh.EqualizerState(), 2);
  EXPECT_EQ(fresh.ReferenceSource(), 1);
  ASSERT_EQ(fresh.ListSize(), 1);
  EXPECT_EQ(fresh.UserField(1), "My Channel");
  EXPECT_GT(fresh.Frequency(1), 0);
  EXPECT_GT(fresh.SymbolRate(1), 0);
}

TEST(QamConfigEndToEnd, WhatSetConfigurationWritesGetConfigurationReadsBack) {
  {
    SCOPED_TRACE("Ex");
    WrittenIsReadBack<ExRow>();
  }
  SCOPED_TRACE("Dx");
  WrittenIsReadBack<DxRow>();
}

}  // namespace
}  // namespace vel::test
