// clsKorDx as a whole against the scripted port: its creation and settings tree, going
// on-line and off-line, the option list, the failure wordings, and the exchange of a
// whole receiver configuration with its waits and time-outs.
#include <gtest/gtest.h>

#include <deque>
#include <tuple>

#include "driver/Dx/clsRegister.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/dx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::dx;

// ---------------------------------------------------------------- creation

TEST_F(DxTest, CreationBuildsTheSettingsTreeAndStaysOffLine) {
  // A driver of its own is used because nothing has been set on it, so the values checked at the
  // end (off-line, retry limit 0, empty prefix) are those that construction alone leaves.
  DxState fresh;
  auto s = fresh.Settings();
  EXPECT_EQ(s->Name(), "General");
  const std::pair<const char*, const char*> items[] = {
      {"General.Type", "Kor"},
      {"General.Manufacturer", "QADMON"},
      {"General.Model Number", "Kor"},
      {"General.Remote Control", "Trasso.clsGPIB"},
      {"General.Log Messages", "-1"},
      {"General.RS232.Baud Rate", "19200"},
      {"General.GPIB.Primary Address", "6"},
  };
  // Values are compared as text, so the address 6 and the -1 of the log setting must print exactly
  // so. The key is streamed to name the setting that differs.
  for (const auto& [key, value] : items) EXPECT_EQ(s->Item(key)->Value().ToString(), value) << key;
  EXPECT_EQ(s->Item("General.Remote Control")->List(),
            "GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm, TCP/IP=Trasso.clsEthernet, GUI=Trasso.clsGUI");
  EXPECT_FALSE(fresh.OnLine());
  // The retry limit follows the line state: 0 off-line, as here, and 10 once setOnLine(true) has
  // succeeded.
  EXPECT_EQ(fresh.mintRetryLimit, 0);
  EXPECT_EQ(fresh.Prefix().ToString(), "");
}

TEST(DxRegister, NamesTheDriverClassAndBothAreCreatableByIdentifier) {
  clsRegister reg;
  IRegister& r = reg;
  EXPECT_EQ(r.GetClassDescription(), "KorDx");
  EXPECT_EQ(r.GetClassName(), "clsKorDx");
  // The injection is a named local, not a temporary, so that it still exists when the two objects
  // below are created. Its port has an empty script, as creation is expected to send nothing.
  FakePort::Inject comm{"Trasso.clsComm",
                        [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
  EXPECT_EQ(CreateObjectAs<IDriverSetup>("KordrvDx.clsKorDx")->Settings()->Name(), "General");
  EXPECT_EQ(CreateObjectAs<IRegister>("KordrvDx.clsRegister")->GetClassName(), "clsKorDx");
}

// ---------------------------------------------------------------- on-line and off-line

TEST_F(DxTest, GoesOnLineAndOffLineAndRefusesTheSameStateTwice) {
  DxState d;
  // The script holds one pass on-line and one off-line, in order. The two refused setOnLine calls
  // have no exchange of their own here, so they must fail before anything is sent.
  auto link = std::make_shared<FakePort>(
      FakePort::Script{kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}, kErrOk, {"SYST:REM", std::nullopt}, kErrOk,
                       {"SYST:LOC", std::nullopt}},
      trasso::PortKind::Ethernet);
  // The port has to be queued before the route is set: "TCP/IP" stands for Trasso.clsEthernet in
  // the list of the Remote Control setting, and the driver must receive this link for that class.
  farm.Next("Trasso.clsEthernet", link);
  d.setRoute("TCP/IP");
  // The flags are raised first so that finding them false after setOnLine(true) proves going
  // on-line drops the cached values. Left at false, the checks would pass without any work by the
  // driver.
  d.mblnEchoPatternValid = d.mblnMeasureModeValid = d.mblnIdentityValid = d.mblnInstalledHardwareValid = true;
  // The clock's count starts again here, so the 1 s checked below is the wait of going on-line and
  // nothing from the set-up.
  clock->ResetWaited();
  d.setOnLine(true);
  EXPECT_TRUE(d.OnLine());
  EXPECT_EQ(d.mintRetryLimit, 10);
  EXPECT_FLOAT_EQ(link->Timeout(), 5);
  EXPECT_EQ(Waited(), 1);
  EXPECT_FALSE(d.mblnEchoPatternValid);
  EXPECT_FALSE(d.mblnMeasureModeValid);
  EXPECT_FALSE(d.mblnIdentityValid);
  EXPECT_FALSE(d.mblnInstalledHardwareValid);

  // A refusal must also leave the state alone: the setOnLine(false) after it succeeds, which it
  // could not do if the failed call had taken the driver off-line.
  ExpectRaises([&] { d.setOnLine(true); }, 2002, "clsKorDx.OnLine", "Driver already on-line");
  d.setOnLine(false);
  EXPECT_FALSE(d.OnLine());
  EXPECT_EQ(d.mintRetryLimit, 0);
  ExpectRaises([&] { d.setOnLine(false); }, 2003, "clsKorDx.OnLine", "Driver already off-line");
  EXPECT_TRUE(link->done());
}

// ---------------------------------------------------------------- identity and options

// A receiver with only the 8 MHz filter: a filter it lacks is refused (device error)
// and the old one stays.
FakePort::Rule EightMegahertzReceiver(const std::string& mask, std::vector<std::string>& log) {
  // The present filter sits behind a shared pointer, so copies of the returned rule still act on
  // one receiver. The log is held by reference and must outlive the rule; the mask is copied.
  auto saw = std::make_shared<std::string>("MHZ8");
  return [saw, mask, &log](const std::string& cmd) -> std::optional<std::string> {
    // Error queue reads are answered before the log is written, so the expected list holds only
    // the option and filter traffic.
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    log.push_back(cmd);
    if (cmd == "READ:INFO:DATA?") return mask;
    if (cmd == "SENSE:QAM:FILTER:SAW?") return *saw;
    const std::string header = "SENSE:QAM:FILTER:SAW ";
    if (cmd.rfind(header, 0) == 0) {
      const std::string word = cmd.substr(header.size());
      // The throw comes before the assignment, so after a refused MHZ6 the next SAW? still answers
      // MHZ8. That reply is what shows a filter to be absent.
      if (word != "MHZ8" && word != "OFF") throw FakePort::Error(trasso::kErrDeviceError, "Device error");
      *saw = word;
      return std::nullopt;
    }
    return std::nullopt;
  };
}

TEST_F(DxTest, OptionMaskTokensComeBeforeTheProbedSawFilters) {
  std::vector<std::string> log;
  // 4097 is 4096 + 1, a mask with two bits set, and a single filter width answers the probe;
  // together they give the three tokens.
  UseRule(EightMegahertzReceiver("4097", log));
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P33,KOR-P27");
  // After the mask the present filter is read, then MHZ6, MHZ7, MHZ8 and MHZ2 are each set and
  // read back. The closing MHZ8 puts back the filter found at the start, so probing leaves the
  // receiver as it was.
  const std::vector<std::string> expected = {
      "READ:INFO:DATA?",          "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW MHZ6", "SENSE:QAM:FILTER:SAW?",
      "SENSE:QAM:FILTER:SAW MHZ7", "SENSE:QAM:FILTER:SAW?",    "SENSE:QAM:FILTER:SAW MHZ8", "SENSE:QAM:FILTER:SAW?",
      "SENSE:QAM:FILTER:SAW MHZ2", "SENSE:QAM:FILTER:SAW?",    "SENSE:QAM:FILTER:SAW MHZ8",
  };
  EXPECT_EQ(log, expected);
  // Cached until the standard changes.
  log.clear();
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P33,KOR-P27");
  EXPECT_TRUE(log.empty());
}

TEST_F(DxTest, IdentityFieldsAndTheSignalledIdentityFailure) {
  // One scripted reply serves four getters: the first asks, the others read the cached identity.
  // The reply is split at commas only, so the serial number keeps its slash.
  Use(Wire().ask("*IDN?", "QADMON,KOR,100345/002,5.05"));
  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  EXPECT_EQ(driver.ModelNumber(), "KOR");
  EXPECT_EQ(driver.SerialNumber(), "100345/002");
  EXPECT_EQ(driver.FirmwareVersion(), "5.05");
  EXPECT_TRUE(port->done());

  // Without clearing the flag Identity() would answer from the cache and never meet the refusal
  // scripted next.
  driver.mblnIdentityValid = false;
  Use(Wire().refused("*IDN?"));
  ExpectRaises([&] { driver.Identity(); }, kCommandFailed, "clsKorDx.Identity",
               "Get Identity failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- failures

TEST_F(DxTest, ReceiverSignalledFailuresCarryTheQueueTextOthersDoNot) {
  struct Case {
    int32_t error;
    bool readsQueue;
  };
  // The three trasso errors are signalled by the receiver, so its error queue has something to
  // tell. The two vbObjectError numbers are raised on the driver's side, and no queue read may
  // follow them.
  const Case cases[] = {{trasso::kErrIoError, true},
                        {trasso::kErrDeviceError, true},
                        {trasso::kErrReplyTooLong, true},
                        {vbObjectError + 2009, false},
                        {vbObjectError + 2014, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FakePort::Script s = {kErrOk, FakePort::Raise("SENSE:FREQUENCY:CENTER?", FakePort::Error(c.error, "failed"))};
    // The queue read is scripted just where it is due. With done() below this checks both
    // directions: a skipped read leaves the script unfinished, and an extra one finds no entry.
    if (c.readsQueue) s.emplace_back("SYST:ERR?", kReceiverError);
    Use(s);
    ExpectRaises([&] { driver.RF(); }, kQueryFailed, "clsKorDx.RF",
                 c.readsQueue ? "Get RF failed.  Error : " + kReceiverError : "Get RF failed");
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    EXPECT_TRUE(port->done());
  }
}

TEST_F(DxTest, LinkFaultPassesUnchangedAndAStopReturnsTheDefault) {
  // A closed port is neither reworded as "Get RF failed" nor followed by SYST:ERR?, since a link
  // that is not open could not carry the question.
  Use({kErrOk, FakePort::Raise("SENSE:FREQUENCY:CENTER?", FakePort::Error(trasso::kErrNotOpen, "Port not open"))});
  try {
    driver.RF();
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), trasso::kErrNotOpen);
    EXPECT_EQ(e.Description(), "Port not open");
  }
  Use(Wire().ask("SENSE:FREQUENCY:CENTER?", "474000000"));
  // The stop is requested before the read, yet the query still goes out, as done() confirms. The
  // reply 474000000 is dropped in favour of 0, and the prefix "---" marks that no value came.
  run.Stop();
  EXPECT_EQ(driver.RF(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  run.Reset();
  EXPECT_TRUE(port->done());

  // Off-line a member fails by its plain text; a guarded member in its mode read.
  DxState off;
  ExpectRaises([&] { off.RF(); }, kQueryFailed, "clsKorDx.RF", "Get RF failed");
  ExpectRaises([&] { off.MeasureFrequencyOffset(); }, kQueryFailed, "clsKorDx.MeasureFrequencyOffset",
               "Get MeasureFrequencyOffset failed");
}

// ---------------------------------------------------------------- the configuration

// The configuration the measurement process sends, and one channel: each exchange with
// the time-out it went out under and the time waited before it on the virtual clock.
TEST_F(DxTest, ConfigurationSequenceWithItsWaitsAndTimeouts) {
  struct Step {
    std::string sent;
    std::optional<std::string> reply;
    float timeout;
    double waitedBefore;
  };
  // waitedBefore is a running total, not the gap to the row above: SYST:LOC at 10 means 10 s after
  // the reset, and ROUT:ISEL at 22 means 10 s after the mode switch at 12. Only the reset (100)
  // and the mode switch (10) go out under a time-out other than 5.
  const std::vector<Step> steps = {
      {"SYSTEM:RESET", std::nullopt, 100, 0},
      {"SYST:LOC", std::nullopt, 5, 10},
      {"SYST:REM", std::nullopt, 5, 11},
      {"SYST:MODE J83C", std::nullopt, 10, 12},
      {"ROUT:ISEL RF", std::nullopt, 5, 22},
      {"ROUTE:ISELECT?", "RF", 5, 23},
      {"INPUT:ATTENUATION:AUTO ON", std::nullopt, 5, 23},
      {"UNIT:LEVEL:POWER DBUV", std::nullopt, 5, 23},
      {"SENSE:QAM:FILTER:SAW MHZ8", std::nullopt, 5, 23},
      {"SENSE:QAM:FILTER:SAW?", "MHZ8", 5, 23},
      {"SENSE:QAM:ORDER 256", std::nullopt, 5, 23},
      {"SENSE:QAM:ROLLOFF R015", std::nullopt, 5, 23},
      {"SENSE:QAM:BER:INTEGRATION 100", std::nullopt, 5, 23},
      {"SENSE:QAM:CFLB MED", std::nullopt, 5, 23},
      {"SENS:QAM:EQU ON", std::nullopt, 5, 23},
      {"SENS:REF INT", std::nullopt, 5, 23},
      {"SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE 6900000", std::nullopt, 5, 23},
      {"SENSE:FREQUENCY:CENTER 474000000", std::nullopt, 5, 24},
  };
  // The rule consumes this copy, while steps stays whole for the comparison at the end.
  std::deque<Step> pending(steps.begin(), steps.end());
  std::vector<std::tuple<std::string, double>> seen;
  UseRule([&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    seen.emplace_back(cmd, clock->Waited());
    // A command out of turn is not failed here. It gets no reply and leaves the queue as it is,
    // but it is already in seen, so the comparison below reports it.
    if (pending.empty() || pending.front().sent != cmd) return std::nullopt;
    auto reply = pending.front().reply;
    pending.pop_front();
    return reply;
  });
  // Off the KOR-P8 route: no impedance command.
  driver.mstrInstalledHardware = "KOR-P33,KOR-S6";
  driver.mblnInstalledHardwareValid = true;

  driver.Reset();
  driver.setMode(korJ83C);
  driver.mstrInstalledHardware = "KOR-P33,KOR-S6";  // the switch dropped the list
  driver.mblnInstalledHardwareValid = true;
  driver.setInputPort(korReceiver);
  driver.setInputAttenuation_Receiver(korAttenAuto);
  driver.setSetupLevelUnit(korDBUV);
  driver.setStatusSawFilterBW(korSaw8MHz);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw8MHz);
  driver.setStatusOrderOfQam(korQam256);
  driver.setStatusRolloffFactor(korRof0_15);
  driver.setSpecFuncMinBerIntegration(korBer100);
  driver.setSpecFuncLoopBandwidth(korLbsMed);
  driver.setSpecFuncEqualizer(korEqualizerOn);
  driver.setSetup10MhzRef(korInternal);
  driver.setStatusSymbolRate(6900000);
  driver.setRF(474000000);

  // The sizes are asserted, not just expected, because the loop below indexes seen and calls by
  // the position in steps.
  ASSERT_EQ(seen.size(), steps.size());
  std::vector<FakePort::Call> calls;
  // The port also records calls without a command. These and the error queue reads are dropped so
  // that calls[i] lines up with steps[i].
  for (const auto& c : port->calls())
    if (c.command && *c.command != "SYST:ERR?") calls.push_back(c);
  ASSERT_EQ(calls.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].sent);
    EXPECT_EQ(std::get<0>(seen[i]), steps[i].sent);
    EXPECT_DOUBLE_EQ(std::get<1>(seen[i]), steps[i].waitedBefore);
    EXPECT_FLOAT_EQ(calls[i].timeout, steps[i].timeout);
  }
  // The input route waits 1 s before the attenuator; the symbol rate 1 s after.
  EXPECT_DOUBLE_EQ(Waited(), 24);
  // The longer time-outs of the reset and the mode switch must not stay on the port for later
  // commands.
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
}

}  // namespace
}  // namespace vel::test
