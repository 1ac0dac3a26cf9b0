#pragma once
// The QAM drivers (clsKorDx and clsKorEx, one body: clsKorQam) against the simulated
// receiver of their family over the real TCP/IP port: every member written and read back
// end to end. A family's test file names what sets it apart (a struct like DxOnSim) and
// instantiates the suite with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "driver/qam/clsKorQam.h"
#include "platform/runtime/Clock.h"
#include "tests/driver/CxSimFixture.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {

// A family: `Driver`, `kFamily` (the simulator's profile), its identity and options,
// the standard it starts in and the one it is switched to, a fitted SAW filter and one
// that is not, its 256-QAM member, and its two error reads with the simulator's values.
template <class F>
class QamOnSimulator : public OnSimulator<typename F::Driver> {
 protected:
  QamOnSimulator() : OnSimulator<typename F::Driver>(F::kFamily) {}
};

TYPED_TEST_SUITE_P(QamOnSimulator);

TYPED_TEST_P(QamOnSimulator, ConfiguresTheReceiverAndReadsEverySettingBack) {
  using namespace vel::driver::qam;
  using F = TypeParam;
  auto& driver = this->driver;
  auto& rx = this->rx;
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  EXPECT_EQ(driver.SerialNumber(), F::kSerial);
  EXPECT_EQ(driver.InstalledHardware(), F::kOptions);
  EXPECT_EQ(driver.Mode(), F::kStartStandard);

  driver.Reset();
  driver.setMode(F::kStandard);
  EXPECT_EQ(driver.Mode(), F::kStandard);
  driver.setInputPort(korReceiver75ohm);
  EXPECT_EQ(driver.InputPort(), korReceiver75ohm);
  driver.setInputAttenuation_Receiver(korAttenAuto);
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAttenAuto);
  driver.setSetupLevelUnit(korDBMV);
  EXPECT_EQ(driver.SetupLevelUnit(), korDBMV);
  driver.setStatusSawFilterBW(F::kFittedSaw);
  EXPECT_EQ(driver.StatusSawFilterBW(), F::kFittedSaw);
  driver.setStatusSawFilterBW(F::kOtherSaw);  // not fitted: kept as it was
  EXPECT_EQ(driver.StatusSawFilterBW(), F::kFittedSaw);
  driver.setStatusOrderOfQam(F::kQam256);
  EXPECT_EQ(driver.StatusOrderOfQam(), F::kQam256);
  driver.setStatusRolloffFactor(korRof0_13);
  EXPECT_EQ(driver.StatusRolloffFactor(), korRof0_13);
  driver.setStatusSymbolRate(6875000);
  EXPECT_EQ(driver.StatusSymbolRate(), 6875000);
  driver.setSpecFuncMpegDataOutputIqPosition(korInverted);
  EXPECT_EQ(driver.SpecFuncMpegDataOutputIqPosition(), korInverted);
  driver.setSpecFuncMinBerIntegration(korBer1000);
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBer1000);
  driver.setSpecFuncLoopAgc(korLasFast);
  EXPECT_EQ(driver.SpecFuncLoopAgc(), korLasFast);
  driver.setSpecFuncLoopBandwidth(korLbsHi);
  EXPECT_EQ(driver.SpecFuncLoopBandwidth(), korLbsHi);
  driver.setSpecFuncLoopBaudBandwidth(korLbsLo);
  EXPECT_EQ(driver.SpecFuncLoopBaudBandwidth(), korLbsLo);
  driver.setSpecFuncEqualizer(korEqualizerFreeze);
  EXPECT_EQ(driver.SpecFuncEqualizer(), korEqualizerFreeze);
  driver.setSetup10MhzRef(korExternal);
  EXPECT_EQ(driver.Setup10MhzRef(), korExternal);
  driver.setRF(474000000.5);
  EXPECT_EQ(driver.RF(), 474000000.5);
  driver.setMeasureMode(korPAR);
  EXPECT_EQ(driver.MeasureMode(), korPAR);

  driver.setMeasureCdAddNoise(korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  driver.setMeasureCdAddNoiseCn(25.5);
  EXPECT_EQ(driver.MeasureCdAddNoiseCn(), 25.5);
  driver.setMeasureNoiseGenerator(31);
  EXPECT_EQ(driver.MeasureNoiseGenerator(), 31);
  driver.setMeasureCdSymbolCount(99999);
  EXPECT_EQ(driver.MeasureCdSymbolCount(), 99999);

  // The channel's states.
  EXPECT_TRUE(driver.StateSignal());
  EXPECT_FALSE(driver.MeasureCarrierLoopOutOfLock());
  EXPECT_FALSE(driver.MeasureMpegTsUnSync());
  EXPECT_TRUE(driver.ReferenceLocked());
  EXPECT_EQ(driver.MeasureRfLevel(), 2.4);  // in the dBmV set above
  driver.setMeasureMode(korNORM);
  EXPECT_EQ(driver.MeasureFrequencyOffset(), -1250.5);
  EXPECT_TRUE(rx.Errors().empty()) << rx.Errors().front();

  driver.setOnLine(false);
  EXPECT_FALSE(driver.OnLine());
}

TYPED_TEST_P(QamOnSimulator, ReadsTheMeasurementsInTheirModes) {
  using namespace vel::driver::qam;
  using F = TypeParam;
  auto& driver = this->driver;
  auto& rx = this->rx;
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  driver.setMeasureMode(korPAR);
  EXPECT_EQ(driver.MeasureQamCarrierSuppression(), 45.2);
  EXPECT_EQ(driver.MeasureQamMerRmsDb(), 36.4);
  EXPECT_EQ(driver.MeasureQamMerRmsPct(), 1.52);
  EXPECT_EQ(driver.MeasureQamEvmRms(), 1.48);
  EXPECT_EQ(driver.MeasureQamPhaseJitter(), 0.35);
  EXPECT_EQ(driver.MeasureQamIqQuadError(), 0.12);
  EXPECT_EQ(driver.MeasureQamIqAmplImbalance(), 0.8);
  EXPECT_EQ(driver.MeasureQamSignalToNoiseRatio(), 35.9);
  EXPECT_EQ(driver.MeasureQamMerPeakPct(), 5.1);
  EXPECT_EQ(driver.MeasureQamEvmPeak(), 5.3);

  driver.setMeasureMode(korNORM);
  driver.setSpecFuncMinBerIntegration(korBer10);
  driver.MeasureResetBer();
  EXPECT_EQ(driver.MeasureSymbolRateOffset(), 3.2);
  EXPECT_DOUBLE_EQ(driver.MeasureBERBeforeRS(), 1.2e-5);
  EXPECT_EQ(driver.Postfix().ToString(), "(5/10)");
  EXPECT_DOUBLE_EQ(driver.MeasureBERAfterRS(), 1e-9);
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  EXPECT_EQ(driver.Postfix().ToString(), "(10/10)");
  EXPECT_EQ(driver.MeasureTsBitrate(), 38.1);
  EXPECT_EQ(F::ErrorRatio(driver), F::kErrorRatio);
  EXPECT_EQ(F::ErrorsPerSecond(driver), F::kErrorsPerSecond);
  // The report grows on the receiver's clock: 60 s more monitoring time, no alarm time.
  rx.setClock([] { return GetClock().Monotonic(); });
  driver.AlarmRegisterClear();
  auto first = driver.AlarmStatistics();
  this->clock->Sleep(60);
  auto report = driver.AlarmStatistics();
  ASSERT_TRUE(first && report);
  EXPECT_EQ(std::lround((report->MonitoringTime() - first->MonitoringTime()) * 86400), 60);
  EXPECT_EQ(report->MpegTsSync(), 0);
  EXPECT_EQ(report->MpegDataError(), 0);
  EXPECT_EQ(report->CorrCntBeforeRs(), 3 * std::lround(report->MonitoringTime() * 86400));

  driver.setMeasureMode(korCCDF);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMax(), 0);  // not acquired yet
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  int16_t progress = 0;
  for (int look = 0; look < 5 && progress < 100; ++look) progress = driver.MeasureTdCrestFactorAqu();
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMargin(), 2.15);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMax(), 9.84);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorCurrent(), 7.62);
  EXPECT_EQ(driver.MeasureTdCcdfPapr(), 6.25);
  EXPECT_EQ(driver.MeasureTdCcdfPaprDelta(), 0.31);

  driver.setMeasureMode(korSP_2);
  driver.setMeasureFdSpectrumDetector(korMAX);
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMAX);
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), -4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderLower(), -52.3);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderUpper(), -51.8);
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 0);
  driver.setMeasureFdSpectrumStopFreq(2000000);
  driver.setMeasureFdSpectrumStartFreq(-2500000);
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), -2500000);
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 2000000);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  driver.setMeasureFdSpectrumAverageCount(50);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 50);
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 10);  // ten sweeps a look, up to the count
  int16_t taken = 0;
  for (int look = 0; look < 10 && taken < 50; ++look) taken = driver.MeasureFdSpectrumAverage();
  EXPECT_EQ(taken, 50);
  driver.setMeasureFdSpectrumAverageCount(0);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  driver.setMeasureMode(korAPH);
  driver.setMeasureFdDetector(korFdPEAK);
  EXPECT_EQ(driver.MeasureFdDetector(), korFdPEAK);
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), -0.4);
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 2.1);
  driver.setMeasureMode(korAGD);
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), -0.4);
  EXPECT_EQ(driver.MeasureFdGroupDelayResponse(), 0.05);
  driver.setMeasureMode(korAJIT);
  driver.MeasureFdJitterAmplitude();
  EXPECT_EQ(driver.AmplitudeJitterValue(1), 0.12);
  EXPECT_EQ(driver.AmplitudeJitterFreq(6), 1000000);
  EXPECT_EQ(driver.AmplitudeJitterFreq(7), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  driver.MeasureFdJitterPhase();
  EXPECT_EQ(driver.PhaseJitterValue(3), 0.25);
  EXPECT_EQ(driver.PhaseJitterFreq(3), 1000);
  driver.setMeasureMode(korEPAT);
  driver.setSpecFuncEqualizer(korEqualizerOn);
  driver.MeasureTdEchoPattern();
  EXPECT_EQ(driver.EchoPatternAtten(1), -12.5);
  EXPECT_EQ(driver.EchoPatternDelay(7), 9.1);
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_EQ(driver.EchoPatternDelay(8), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  driver.setMeasureTdEchoPatRange(korRG1);
  EXPECT_EQ(driver.MeasureTdEchoPatRange(), korRG1);
  driver.setMeasureTdEchoPatNumValues(korOff);
  EXPECT_EQ(driver.MeasureTdEchoPatNumValues(), korOff);
  driver.setMeasureTdEchoPatScale(korKilometres);
  EXPECT_EQ(driver.MeasureTdEchoPatScale(), korKilometres);
  driver.setMeasureTdEmInterval(kor4hrs);
  EXPECT_EQ(driver.MeasureTdEmInterval(), kor4hrs);
  driver.setMeasureFdJitterApplication(korFdJitterNoise);
  EXPECT_EQ(driver.MeasureFdJitterApplication(), korFdJitterNoise);
  EXPECT_TRUE(rx.Errors().empty()) << rx.Errors().front();
}

// The receiver takes a line in its own time: waits until it has taken more than `before`
// lines of `header`.
inline void WaitUntilTaken(sim::Receiver& rx, const char* header, int before) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rx.Count(header) == before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The driver's waits, seen as they come on a virtual clock of its own (for the object's life):
// the second after the reset's SYST:LOC is the moment to arm a fault of the next line, the
// error-queue read before its SYST:REM.
class AfterTheResetsLocal {
 public:
  explicit AfterTheResetsLocal(sim::Receiver& rx) : mRx(rx), mClock(std::make_shared<Watch>()) { SetClock(mClock); }
  ~AfterTheResetsLocal() { mClock->onWait = nullptr; }
  AfterTheResetsLocal(const AfterTheResetsLocal&) = delete;
  AfterTheResetsLocal& operator=(const AfterTheResetsLocal&) = delete;

  // `arm` runs once the receiver has taken the next reset's SYST:LOC, before its SYST:REM.
  void Arm(std::function<void()> arm) {
    const int locals = mRx.Count("SYST:LOC");
    armed = false;
    bool settled = false;
    mClock->onWait = [this, locals, settled, arm = std::move(arm)](double seconds) mutable {
      if (seconds == 10) settled = true;  // the reset's settling, before its SYST:LOC
      if (armed || !settled || seconds != 1) return;
      WaitUntilTaken(mRx, "SYST:LOC", locals);
      armed = true;
      arm();
    };
  }
  void Disarm() { mClock->onWait = nullptr; }
  bool armed = false;

 private:
  class Watch : public VirtualClock {
   public:
    void Sleep(double seconds) override {
      if (onWait) onWait(seconds);
      VirtualClock::Sleep(seconds);
    }
    std::function<void(double)> onWait;
  };
  sim::Receiver& mRx;
  std::shared_ptr<Watch> mClock;
};

// The reset puts the receiver to local and back to remote. A link lost after its SYST:LOC,
// or after the error-queue read that follows it, leaves the receiver local: going off-line
// says nothing of remote. Lost after its SYST:REM, the receiver is in remote, and it is said.
TYPED_TEST_P(QamOnSimulator, ALinkLostInTheResetSaysRemoteOnlyWhenTheReceiverIsInRemote) {
  auto& driver = this->driver;
  auto& rx = this->rx;
  AfterTheResetsLocal watch(rx);
  struct Case {
    const char* header;  // the line after which the receiver closes the link
    bool afterLocal;     // armed once the reset's SYST:LOC has been taken
    bool remote;
  } cases[] = {{"SYST:LOC", false, false}, {"SYST:ERR?", true, false}, {"SYST:REM", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + (c.afterLocal ? " after SYST:LOC" : ""));
    rx.Query("SIM:FAULT NONE");
    const int remotes = rx.Count("SYST:REM");
    driver.setOnLine(true);
    ASSERT_TRUE(driver.OnLine());
    // Going on-line's SYST:REM must be taken before a drop is armed, and the reset's SYST:LOC
    // before the drop after it.
    WaitUntilTaken(rx, "SYST:REM", remotes);
    const int locals = rx.Count("SYST:LOC");
    const std::string drop = std::string("SIM:FAULT DROP ") + c.header + ",1";
    if (c.afterLocal) {
      watch.Arm([&] { rx.Query(drop); });
    } else {
      rx.Query(drop);
      watch.armed = true;
    }
    try {
      driver.Reset();  // fails on the closed link, unless the link closed after its last command
    } catch (const VelError&) {
    }
    watch.Disarm();
    EXPECT_TRUE(watch.armed);
    EXPECT_EQ(rx.Count("SYST:LOC"), locals + 1) << ::testing::PrintToString(rx.History());
    EXPECT_TRUE(this->server.AllDisconnected(std::chrono::seconds(20))) << "the receiver's end did not close the link";
    EXPECT_EQ(rx.Query("SIM:REMOTE?"), c.remote ? "1" : "0");
    EXPECT_FALSE(driver.OnLine());
    if (c.remote) {
      ExpectRaises([&] { driver.setOnLine(false); }, driver::kordrv::Raised(driver::kordrv::kCommandFailed),
                   driver.ClassName() + ".OnLine",
                   "Receiver may be left in remote: SYST:LOC not sent (the link to the receiver was lost)");
    } else {
      EXPECT_NO_THROW(driver.setOnLine(false));
    }
    EXPECT_FALSE(driver.HoldsLink());
  }
  rx.Query("SIM:FAULT NONE");
}

// The reset has the receiver local from its SYST:LOC to its SYST:REM. The error-queue read
// before its SYST:REM answered past the time-out fails the reset with the receiver local; a
// link connected anew after it (TCP/IP, the receiver taking it for a new controller's:
// korsim's SIM:REMOTE LINK) gets no SYST:REM, for the driver holds the receiver local.
TYPED_TEST_P(QamOnSimulator, ALinkConnectedAnewAfterTheResetsLocalLeavesTheReceiverLocal) {
  auto& driver = this->driver;
  auto& rx = this->rx;
  AfterTheResetsLocal watch(rx);
  rx.Query("SIM:REMOTE LINK");
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  WaitUntilTaken(rx, "SYST:REM", 0);
  watch.Arm([&] { rx.Query("SIM:DELAY 6000,SYST:ERR?,0,1"); });
  EXPECT_THROW(driver.Reset(), VelError);
  watch.Disarm();
  ASSERT_TRUE(watch.armed);
  driver.Mode();  // connects anew
  EXPECT_EQ(rx.Count("SYST:REM"), 1) << ::testing::PrintToString(rx.History());
  EXPECT_FALSE(rx.Remote());
  driver.setOnLine(false);
}

REGISTER_TYPED_TEST_SUITE_P(QamOnSimulator, ConfiguresTheReceiverAndReadsEverySettingBack,
                            ReadsTheMeasurementsInTheirModes,
                            ALinkLostInTheResetSaysRemoteOnlyWhenTheReceiverIsInRemote,
                            ALinkConnectedAnewAfterTheResetsLocalLeavesTheReceiverLocal);

}  // namespace vel::test
