// clsKorAx end to end: the driver over the real TCP/IP port against the simulated Ax
// receiver, every member once; and over the GUI route's Unix socket, the session that
// has neither remote nor local control.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "driver/Ax/clsKorAx.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runtime/Clock.h"
#include "tests/common/TempFolder.h"
#include "tests/driver/CxSimFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::ax;

// Runs clsKorAx against the simulated receiver rx and checks each step from both ends: what a
// driver member returns, and what rx recorded through Count, Setting, Errors and History. The
// tests on this fixture go on-line first and share one receiver per test, so a refused command
// stays in its error queue until ClearErrors. Pauses run on the test's clock and are checked with
// Waited. The last test stands outside the fixture and builds its own server, socket and driver
// for the GUI route.
class AxOnSimulator : public OnSimulator<clsKorAx> {
 protected:
  // The receiver must take its time from the same clock as the driver. Otherwise clock->Sleep
  // would not move the monitoring seconds that the statistics test compares. The lambda looks the
  // clock up at each call.
  AxOnSimulator() : OnSimulator("Ax") { rx.setClock([] { return GetClock().Monotonic(); }); }
};

TEST_F(AxOnSimulator, ConnectionIdentityOptionsAndTheStandard) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  // A query's reply comes only after the receiver handled the commands before it.
  EXPECT_EQ(driver.Identity(), "QADMON,KOR,100052/011,4.48");
  EXPECT_TRUE(rx.Remote());
  EXPECT_EQ(rx.Count("SYST:REM"), 1);

  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  EXPECT_EQ(driver.ModelNumber(), "KOR");
  EXPECT_EQ(driver.SerialNumber(), "100052/011");
  EXPECT_EQ(driver.FirmwareVersion(), "4.48");
  // Five reads of the identity and its parts cost one query, because the driver keeps the first
  // reply.
  EXPECT_EQ(rx.Count("*IDN?"), 1);

  // The fitted 8 MHz filter is found by probing; the filter is left as it was.
  driver.setStatusSawFilterBW(korSaw8MHz);
  // The category is switched off first so that the check after the read can tell "put back as
  // found" from "always switched on".
  IChronelLog().setCategoryEnabled(4, false);
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P3,EXTREF,KOR-P27");
  // The same list is built from the simulated receiver's own profile, so the literal above and the
  // simulated options cannot drift apart. This second read is answered from the driver's copy,
  // hence the single READ:INFO:DATA? below.
  EXPECT_EQ(driver.InstalledHardware(), rx.Profile().OptionTokens());
  EXPECT_EQ(rx.Count("READ:INFO:DATA?"), 1);
  EXPECT_FALSE(IChronelLog().CategoryEnabled(4));
  IChronelLog().setCategoryEnabled(4, true);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw8MHz);
  rx.ClearErrors();  // the probe's refused filters

  // The pair's token, once, for a receiver with the 7 MHz filter.
  rx.Process("SIM:SAW 7,8");
  // Setting the standard makes the driver forget its option list. Without this line the next read
  // would return the old list, still without the 7 MHz filter's token.
  driver.setMode(korqam);
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P3,EXTREF,KOR-P24 (or KOR-P26),KOR-P27");
  EXPECT_EQ(driver.Mode(), korqam);
  EXPECT_THROW(driver.setMode(korJ83A), VelError);
  rx.ClearErrors();

  driver.setOnLine(false);
  // Nothing follows the last command to wait for: look until the receiver has it.
  for (int look = 0; look < 100 && rx.Count("SYST:LOC") == 0; ++look) usleep(10000);
  // The wait above lasts at most 100 looks of 10 ms, about one second of real time. If the command
  // never arrives, the count is still 0 and the test fails here.
  EXPECT_EQ(rx.Count("SYST:LOC"), 1);
  EXPECT_FALSE(rx.Remote());
}

TEST_F(AxOnSimulator, EverySettingReadsBackWhatItWrote) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());

  // Zeroed so that the 3 s below belong to the next let alone, not to going on-line.
  clock->ResetWaited();
  driver.setMeasureMode(korIMP);
  EXPECT_EQ(clock->Waited(), 3);
  EXPECT_EQ(driver.MeasureMode(), korIMP);
  // The mode just written is returned from the driver's copy, so no query has been sent yet.
  EXPECT_EQ(rx.Count("SENSE:QAM:MEASURE?"), 0);
  driver.setMeasureMode(korEP);
  // A new standard drops the kept measurement mode. The read below therefore has to ask the
  // receiver, which brings the query count from 0 to 1.
  driver.setMode(korqam);
  EXPECT_EQ(driver.MeasureMode(), korEP);
  EXPECT_EQ(rx.Count("SENSE:QAM:MEASURE?"), 1);

  driver.setRF(474000000.5);
  EXPECT_EQ(driver.RF(), 474000000.5);
  // Eleven significant digits have to survive both the command text and the reply. A
  // single-precision value holds about seven and would fail here.
  driver.setRF(1000000000.9);
  EXPECT_EQ(driver.RF(), 1000000000.9);

  driver.setSpecFuncLoopBandwidth(korLbsHi);
  EXPECT_EQ(driver.SpecFuncLoopBandwidth(), korLbsHi);
  driver.setSpecFuncMinBerIntegration(korBer1000);
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBer1000);
  driver.setSpecFuncMinBerIntegration(korBerEXT);
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBerEXT);
  driver.setSpecFuncRolloffFactor(korRof0_13);
  EXPECT_EQ(driver.SpecFuncRolloffFactor(), korRof0_13);
  driver.setStatusOrderOfQam(korQam256);
  EXPECT_EQ(driver.StatusOrderOfQam(), korQam256);
  driver.setStatusOrderOfQam(korQamAuto);
  EXPECT_EQ(driver.StatusOrderOfQam(), korQamAuto);
  clock->ResetWaited();
  driver.setStatusSymbolRate(6875500);
  EXPECT_EQ(clock->Waited(), 1);
  EXPECT_EQ(driver.StatusSymbolRate(), 6875500);
  driver.setStatusSawFilterBW(korSawOFF);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSawOFF);
  driver.setStatusSawFilterBW(korSaw8MHz);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw8MHz);
  // A filter that is not fitted is refused by the receiver; the read-back tells.
  driver.setStatusSawFilterBW(korSaw2MHz);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw8MHz);
  rx.ClearErrors();

  // Route, impedance and attenuators.
  driver.setInputPort(korReceiver75ohm);
  EXPECT_EQ(driver.InputPort(), korReceiver75ohm);
  driver.setInputAttenuation_Receiver(korAtten25);
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAtten25);
  EXPECT_EQ(driver.InputAttenuationValue_Receiver(), korAtten25);
  // Automatic is a setting, not a value: the setting reads back as automatic while the value in
  // use is still the 25 chosen before.
  driver.setInputAttenuation(korAttenAuto);
  EXPECT_EQ(driver.InputAttenuation(), korAttenAuto);
  EXPECT_EQ(driver.InputAttenuationValue(), korAtten25);
  driver.setInputAttenuationMode_Receiver(korRxAttenLoDistn);
  EXPECT_EQ(driver.InputAttenuationMode_Receiver(), korRxAttenLoDistn);
  driver.setInputPort(korDemod);
  EXPECT_EQ(driver.InputPort(), korDemod);
  driver.setInputAttenuation_Demod(korDemodManualHigh);
  EXPECT_EQ(driver.InputAttenuation_Demod(), korDemodManualHigh);
  // The demodulator's attenuation state needs firmware 5.05; this receiver has 4.48.
  try {
    driver.InputAttenuationValue_Demod();
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), vbObjectError + 2019);
  }
  // The same let worked above with the 75 ohm input routed. With the demodulator routed it throws,
  // so the route is put back afterwards.
  EXPECT_THROW(driver.setInputAttenuation_Receiver(korAtten10), VelError);
  driver.setInputPort(korReceiver);

  driver.setSetup10MhzRef(korExternal);
  EXPECT_EQ(driver.Setup10MhzRef(), korExternal);
  driver.setSetupLevelUnit(korDBM);
  EXPECT_EQ(driver.SetupLevelUnit(), korDBM);
  // Dates are counted in days: the whole part is the day and the fraction the time, here 50709 /
  // 86400 for 14:05:09. Both lets get the same sum, and each get must return only its own part.
  const double day = DateSerial(2004, 3, 5);
  const double time = TimeSerial(14, 5, 9);
  driver.setSetupTime(day + time);
  // Adding the day costs the fraction some low bits, so the time is compared with a tolerance
  // while the whole day below is compared exactly.
  EXPECT_DOUBLE_EQ(driver.SetupTime(), time);
  driver.setSetupDate(day + time);
  EXPECT_EQ(driver.SetupDate(), day);

  driver.setMeasureCdAddNoise(korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  driver.setMeasureCdAddNoiseCn(20.5);
  EXPECT_EQ(driver.MeasureCdAddNoiseCn(), 20.5);
  driver.setMeasureCdGateCount(500);
  EXPECT_EQ(driver.MeasureCdGateCount(), 500);

  // The queue was last emptied after the refused 2 MHz filter, so an entry here would come from a
  // later command.
  EXPECT_EQ(rx.Errors().size(), 0u);
}

TEST_F(AxOnSimulator, EveryReadingLockFlagAndTheStatistics) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());

  driver.setMeasureMode(korNORM);
  // The modulation error ratio needs another measurement mode. The same member gives 36.4 further
  // down, once korIMP is set.
  EXPECT_THROW(driver.MeasureQamMerRmsDb(), VelError);
  EXPECT_EQ(driver.MeasureFrequencyOffset(), -1250.5);
  EXPECT_EQ(driver.MeasureRfLevel(), 62.4);
  // Prefix and Postfix belong to the latest reading and must be checked before the next one
  // replaces them.
  EXPECT_EQ(driver.Postfix().ToString(), "(dBuV)");
  EXPECT_EQ(driver.MeasureQamCarrierInterference(), 50);
  EXPECT_EQ(driver.Prefix().ToString(), ">");
  EXPECT_EQ(driver.MeasureQamCarrierSuppression(), 45.2);
  EXPECT_EQ(driver.MeasureQamPhaseJitter(), 0.35);
  EXPECT_EQ(driver.MeasureQamIqPhaseError(), 0.12);
  EXPECT_EQ(driver.MeasureQamIqAmplImbalance(), 0.8);
  EXPECT_EQ(driver.MeasureQamSignalToNoiseRatio(), 35.9);
  driver.setSpecFuncMinBerIntegration(korBer100);
  driver.MeasureResetBer();
  // The ratio stays the same while the count behind it grows from 50 to 100 of the 100 asked for.
  // Only the postfix shows that the integration is complete.
  EXPECT_EQ(driver.MeasureBER(), 1.2e-6);
  EXPECT_EQ(driver.Postfix().ToString(), "(50/100)");
  EXPECT_EQ(driver.MeasureBER(), 1.2e-6);
  EXPECT_EQ(driver.Postfix().ToString(), "(100/100)");
  EXPECT_EQ(driver.ResponseString().ToString(), "1.2E-6 (100/100)");
  EXPECT_FALSE(driver.MeasureEqualizedUnLocked());
  EXPECT_FALSE(driver.MeasureFrameUnSync());
  EXPECT_FALSE(driver.MeasureCarrierUnSync());
  EXPECT_FALSE(driver.MeasureSymbolRateUnSync());
  EXPECT_TRUE(driver.StateSync());
  EXPECT_TRUE(driver.StateSignal());
  EXPECT_TRUE(driver.ReferenceLocked());

  driver.setMeasureMode(korIMP);
  EXPECT_EQ(driver.MeasureQamMerRmsDb(), 36.4);
  EXPECT_EQ(driver.MeasureQamMerRmsPct(), 1.52);
  EXPECT_EQ(driver.MeasureQamMerPeakPct(), 5.1);

  // The labelled register, then the plain list of a receiver with the extended memory.
  // The receiver counts from when it handles the reset, which may come before or after
  // the driver's 3 s pause on the test's clock.
  auto expectCounted = [](const clsStatistics& s, long from, long to) {
    // MonitoringTime is in days, so it is multiplied by 86400 and rounded to whole seconds. The
    // simulated receiver corrects three packets a second: 597 s must give 1791, 600 s must give
    // 1800.
    const long seconds = std::lround(s.MonitoringTime() * 86400);
    EXPECT_GE(seconds, from);
    EXPECT_LE(seconds, to);
    EXPECT_EQ(s.MpegDataCorrCnt(), 3 * seconds);
    EXPECT_EQ(s.Synchronisation(), 0);
    EXPECT_EQ(s.MpegDataErrorTime(), 0);
    EXPECT_EQ(s.MpegDataErrorCnt(), 0);
    return seconds;
  };
  driver.AlarmRegisterClear();
  // Without the extended memory, clearing reads the alarm lines and resets twice, and leaves the
  // alarm states switched on.
  EXPECT_EQ(rx.Count("READ:ALAR:LINE?"), 2);
  EXPECT_EQ(rx.Count("CONF:ALAR:RES"), 2);
  EXPECT_EQ(rx.Setting("CONF:ALAR:QAM:RF:LEV:STAT"), "ON");
  clock->Sleep(597);
  auto labelled = driver.AlarmStatistics();
  ASSERT_TRUE(labelled);
  const long seconds = expectCounted(*labelled, 597, 600);
  // The parts carry no leading zeros: 597 s reads 0:9:57 and 600 s reads 0:10:0.
  const std::string monitored = "0:" + std::to_string(seconds / 60) + ":" + std::to_string(seconds % 60);
  EXPECT_EQ(labelled->Statistics(),
            monitored + ",0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0," + std::to_string(3 * seconds));

  rx.Process("SIM:OPTIONS 65569");
  // Needed after the options change, because setting the standard makes the driver ask for them
  // again. With the old copy it would go on clearing the register the long way.
  driver.setMode(korqam);
  EXPECT_TRUE(driver.StateSync());
  // Emptied after the standard was set, so the single options query counted below was sent later,
  // not by setMode itself.
  rx.ClearHistory();
  driver.AlarmRegisterClear();
  EXPECT_TRUE(driver.StateSync());
  clock->Sleep(60);
  auto plain = driver.AlarmStatistics();
  ASSERT_TRUE(plain);
  expectCounted(*plain, 60, 63);
  // With the extended memory only the reset; the options were asked anew after the standard.
  EXPECT_EQ(rx.Count("CONF:ALAR:RES"), 1);
  EXPECT_EQ(rx.Count("READ:ALAR:LINE?"), 0);
  EXPECT_EQ(rx.Count("READ:INFO:DATA?"), 1);
  rx.ClearErrors();

  ByteArray shot;
  EXPECT_TRUE(driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer), shot));
  EXPECT_FALSE(shot.empty());

  clock->ResetWaited();
  driver.Reset();
  EXPECT_EQ(clock->Waited(), 10);
  // The mode was korIMP before the reset, so a kept copy that survived it would show up here.
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_EQ(rx.Count("SYSTEM:RESET"), 1);
  EXPECT_EQ(rx.Errors().size(), 0u);
}

// The GUI route: no error queue, no remote and no local control, nothing sent going off-line.
TEST(AxOnSimulatorGui, SessionWithoutRemoteOrLocal) {
  ScopedVirtualClock clock;
  IPaceletState run;
  // A stop left over from another test would cut this session short, so the state is cleared
  // before and after.
  run.Reset();
  // Declared outside the inner block so that the folder outlives the server and the driver using
  // the socket. A Unix socket path may be only about a hundred bytes long.
  const test::TempFolder sockets = test::TempFolder::ForSockets();
  const std::string dir = sockets.Path();
  const std::string path = dir + "/rx.sock";
  {
    sim::Receiver rx("Ax");
    sim::Server server(rx);
    server.ListenUnix(path);
    server.Start();
    // A serial port created during the session becomes a fake one with an empty script, so real
    // hardware is not touched.
    FakePort::Inject comm{"Trasso.clsComm",
                          [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
    clsKorAx driver;
    // Route and socket path must be set before going on-line, which is when the connection is
    // opened.
    driver.Settings()->Item("Remote Control")->setValue(Variant("GUI"));
    driver.Settings()->Item("GUI.Socket Path")->setValue(Variant(path));
    driver.setOnLine(true);
    ASSERT_TRUE(driver.OnLine());
    EXPECT_EQ(driver.FirmwareVersion(), "4.48");
    driver.setRF(474000000);
    EXPECT_EQ(driver.RF(), 474000000);
    driver.setOnLine(false);
    EXPECT_FALSE(driver.OnLine());
    // The whole history is compared, so an extra SYST:REM, SYST:LOC or SYST:ERR? would fail. No
    // wait is needed: the last entry is a query whose reply has already been read.
    EXPECT_EQ(rx.History(), (std::vector<std::string>{"*CLS;*SRE 0;*ESE 0", "*IDN?", "SENSE:FREQUENCY:CENTER  474000000",
                                                      "SENSE:FREQUENCY:CENTER?"}));
    EXPECT_FALSE(rx.Remote());
    server.Stop();
  }
  run.Reset();
}

}  // namespace
}  // namespace vel::test
