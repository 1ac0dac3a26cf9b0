// clsKorBx end to end: the driver over the real TCP/IP port against the simulated Bx
// receiver, every member written and read back, every measurement read in its mode.
#include <gtest/gtest.h>

#include "driver/Bx/clsKorBx.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runtime/Clock.h"
#include "tests/driver/CxSimFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::bx;

// Each TEST_F below runs on a fresh instance of this fixture, so no setting carries over from one
// test to the next. The tests use three objects from the base: driver is the code under test, rx
// shows what reached the simulated receiver, and clock records how long the driver waited.
class BxOnSimulator : public OnSimulator<clsKorBx> {
 protected:
  BxOnSimulator() : OnSimulator("Bx") {}
};

TEST_F(BxOnSimulator, EverySettingReadsBackWhatItWrote) {
  driver.setOnLine(true);
  // ASSERT rather than EXPECT, because everything after it needs the connection; a failure here
  // ends the test at once.
  ASSERT_TRUE(driver.OnLine());

  // Zeroed so that the 10 expected below is the wait of setMode alone, without whatever going on
  // line has added.
  clock->ResetWaited();
  driver.setMode(korDVBT);
  EXPECT_EQ(clock->Waited(), 10);

  // Setting the mode that is already active must leave the measure mode alone: korPAR survives the
  // second setMode. The query count covers the whole test so far, so the mode calls and the
  // read-back may cost one query between them.
  driver.setMeasureMode(korPAR);
  driver.setMode(korDVBT);
  EXPECT_EQ(driver.MeasureMode(), korPAR);
  EXPECT_EQ(rx.Count("SENS:DVBT:MEAS?"), 1);

  // The fraction is dropped on the way: 474000000.04 reads back as 474000000. The second value,
  // 10000000009, is above the 32-bit limit of 4294967295 and ends in a 9, so a narrower integer or
  // a shortened number format would show up in the read-back.
  driver.setRF(474000000.04);
  EXPECT_EQ(driver.RF(), 474000000);
  driver.setRF(10000000009.0);
  EXPECT_EQ(driver.RF(), 10000000009.0);

  driver.setStatusSawFilterBW(korSaw7MHz);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw7MHz);
  // A filter that is not fitted is refused by the receiver; the read-back tells.
  driver.setStatusSawFilterBW(korSaw6MHz);
  // The setter itself doesn't throw on the refusal. The receiver keeps 7 MHz and notes an error,
  // which has to be cleared before the final check for an empty error list.
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw7MHz);
  driver.setStatusChannelBW(korCh7MHz);
  EXPECT_EQ(driver.StatusChannelBW(), korCh7MHz);
  driver.setInputAttenHighAdjChanPower(korOn);
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOn);
  driver.setInputAttenuation_Receiver(korAtten25);
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAtten25);
  driver.setInputAttenuation_Receiver(korAttenAuto);
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAttenAuto);
  rx.ClearErrors();  // the 6 MHz filter the receiver has not got

  driver.setSpecFuncLoopBandwidth(korLbsHi);
  EXPECT_EQ(driver.SpecFuncLoopBandwidth(), korLbsHi);
  driver.setSpecFuncSystOptims(korSlowLab);
  EXPECT_EQ(driver.SpecFuncSystOptims(), korSlowLab);
  driver.setStatusMpegDataOutput(korLow);
  EXPECT_EQ(driver.StatusMpegDataOutput(), korLow);

  // The hand-set parameters only in manual code-rate mode.
  driver.setStatusOfdmCodeRateMode(korTps);
  EXPECT_EQ(driver.StatusOfdmCodeRateMode(), korTps);
  // In korTps mode the setter throws instead of writing. The same call succeeds once korMan is
  // set, and the other hand-set parameters below rely on that mode staying on.
  EXPECT_THROW(driver.setStatusOfdmAlpha(kor2H), VelError);
  driver.setStatusOfdmCodeRateMode(korMan);
  driver.setStatusOfdmAlpha(kor2H);
  EXPECT_EQ(driver.StatusOfdmAlpha(), kor2H);
  // Both priorities are written before either is read, with different rates, so a driver that
  // mixed them up or kept a single value would fail.
  driver.setStatusOfdmCodeRate(korHigh, kor5_6);
  driver.setStatusOfdmCodeRate(korLow, kor1_2);
  EXPECT_EQ(driver.StatusOfdmCodeRate(korHigh), kor5_6);
  EXPECT_EQ(driver.StatusOfdmCodeRate(korLow), kor1_2);
  driver.setStatusOfdmFftMode(kor2k);
  EXPECT_EQ(driver.StatusOfdmFftMode(), kor2k);
  driver.setStatusOfdmGuardInterval(kor1_16);
  EXPECT_EQ(driver.StatusOfdmGuardInterval(), kor1_16);
  driver.setStatusOfdmOrderOfQam(korQam16);
  EXPECT_EQ(driver.StatusOfdmOrderOfQam(), korQam16);
  // The measured FFT mode comes from the signal, not from the setting: it stays 8k although 2k was
  // just set by hand.
  EXPECT_EQ(driver.MeasureFftMode(), kor8k);

  // What the signal's TPS says, and its texts.
  EXPECT_EQ(driver.FormatFftMode(driver.MeasureFftModeTps()), "8K");
  // The single quotes are part of the returned text, here and for the code rate; the FFT, QAM and
  // alpha texts have none.
  EXPECT_EQ(driver.FormatGuardInterval(driver.MeasureGuardIntervalTps()), "'1/4'");
  EXPECT_EQ(driver.FormatOrderOfQam(driver.MeasureOrderOfQamTps()), "64QAM");
  EXPECT_EQ(driver.FormatOrderOfQam(driver.MeasureOrderOfQam()), "64QAM");
  EXPECT_EQ(driver.FormatAlpha(driver.MeasureAlphaTps()), "non-hierarchical");
  EXPECT_EQ(driver.FormatCodeRate(driver.MeasureCodeRateTps()), "'2/3'");
  // Compared exactly, so the driver has to return the full double quotient; a rounded 0.6667 would
  // fail.
  EXPECT_EQ(driver.ValueCodeRate(driver.MeasureCodeRate()), 2.0 / 3.0);

  // Noise generator and BER integration.
  driver.setMeasureCdAddNoise(korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  driver.setMeasureCdAddNoiseCn(20.5);
  EXPECT_EQ(driver.MeasureCdAddNoiseCn(), 20.5);
  driver.setMeasureCdSymbolCount(1000);
  EXPECT_EQ(driver.MeasureCdSymbolCount(), 1000);
  driver.setSpecFuncMinBerIntegration(korBer1000);
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBer1000);

  EXPECT_EQ(rx.Errors().size(), 0u);
}

TEST_F(BxOnSimulator, IdentityOptionsInputReferenceClockScreenAndReset) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());

  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  EXPECT_EQ(driver.ModelNumber(), "KOR");
  EXPECT_EQ(driver.SerialNumber(), "100211/007");
  EXPECT_EQ(driver.FirmwareVersion(), "5.05");
  // All four identity values above come from one reply; asking again for each of them would raise
  // this count.
  EXPECT_EQ(rx.Count("*IDN?"), 1);
  // The fitted 7 and 8 MHz filters are found by probing; the filter is left as it was.
  driver.setStatusSawFilterBW(korSaw8MHz);
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,EAMOD,KOR-P21,EXTMEM,EXTREF,KOR-P26,KOR-P27");
  // This second call has to be answered from what the first one found, as the count on the next
  // line allows only one information query.
  EXPECT_EQ(driver.InstalledHardware(), rx.Profile().OptionTokens());
  EXPECT_EQ(rx.Count("READ:INFO:DATA?"), 1);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw8MHz);
  EXPECT_TRUE(IChronelLog().CategoryEnabled(4));
  rx.ClearErrors();  // the probe's refused 6 MHz filter

  // The route with the switchable impedance, and the attenuators.
  driver.setInputPort(korReceiver75ohm);
  EXPECT_EQ(driver.InputPort(), korReceiver75ohm);
  driver.setInputAttenuationMode_Receiver(korRxAttenLoDistn);
  EXPECT_EQ(driver.InputAttenuationMode_Receiver(), korRxAttenLoDistn);
  driver.setInputAttenuation(korAtten30);
  EXPECT_EQ(driver.InputAttenuation(), korAtten30);
  EXPECT_EQ(driver.InputAttenuationValue(), korAtten30);
  driver.setInputPort(korDemod);
  EXPECT_EQ(driver.InputPort(), korDemod);
  driver.setInputAttenuation_Demod(korDemodManualHigh);
  EXPECT_EQ(driver.InputAttenuation_Demod(), korDemodManualHigh);
  // The same attenuator is read in two ways: as the setting that was written, and as a value with
  // an enumeration of its own.
  EXPECT_EQ(driver.InputAttenuationValue_Demod(), korDAVManualHigh);
  // On the demodulator route too, the receiver's attenuator is set.
  driver.setInputAttenuation_Receiver(korAtten15);
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAtten15);

  driver.setSetup10MhzRef(korExternal);
  EXPECT_EQ(driver.Setup10MhzRef(), korExternal);
  driver.setSetupLevelUnit(korDBM);
  EXPECT_EQ(driver.SetupLevelUnit(), korDBM);
  const double day = DateSerial(2004, 3, 5);
  const double time = TimeSerial(14, 5, 9);
  // Both setters get the full date and time and must each take their own part: the time setter the
  // fraction of the day, the date setter the whole days. On the wire the year has two digits,
  // while month, day, minute and second go without leading zeros: "14,5,9" and "04,3,5".
  driver.setSetupTime(day + time);
  EXPECT_DOUBLE_EQ(driver.SetupTime(), time);
  driver.setSetupDate(day + time);
  EXPECT_EQ(driver.SetupDate(), day);
  EXPECT_EQ(rx.Setting("SYST:TIME"), "14,5,9");
  EXPECT_EQ(rx.Setting("SYST:DATE"), "04,3,5");

  EXPECT_DOUBLE_EQ(driver.MeasureRfLevel(), -44.6);  // in the dBm set above
  EXPECT_TRUE(driver.StateSignal());
  EXPECT_TRUE(driver.ReferenceLocked());
  driver.setMeasureNoiseGenerator(12.5);
  EXPECT_EQ(driver.MeasureNoiseGenerator(), 12.5);

  ByteArray shot;
  // Or-ing two enumerators gives an integer, hence the cast back to the enumeration.
  EXPECT_TRUE(driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer), shot));
  EXPECT_FALSE(shot.empty());

  // A mode other than korNORM is set first, so that the korNORM read after Reset proves a change.
  // The clock is zeroed after this call to keep its wait out of the 15.
  driver.setMeasureMode(korPAR);
  clock->ResetWaited();
  driver.Reset();
  EXPECT_EQ(clock->Waited(), 15);
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_EQ(rx.Count("SYST:RES"), 1);
  EXPECT_EQ(driver.Mode(), korDVBT);
  EXPECT_EQ(rx.Errors().size(), 0u);
}

TEST_F(BxOnSimulator, EveryMeasurementInItsMode) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());

  driver.setMeasureMode(korNORM);
  EXPECT_EQ(driver.MeasureTsBitrate(), 24.128);
  EXPECT_EQ(driver.MeasureBitrateOffset(), 0.4);
  EXPECT_EQ(driver.MeasureFrequencyOffset(), -1250);
  driver.MeasureResetBer();
  EXPECT_EQ(driver.MeasureBerBeforeVit(), 3.2e-4);
  // Prefix and Postfix belong to the latest reading, so each is checked before the next
  // measurement is taken. With "<" the 1e-9 below is an upper bound, not a measured rate.
  EXPECT_EQ(driver.Postfix().ToString(), "(100/100)");
  EXPECT_EQ(driver.MeasureBerBeforeRS(), 1.1e-7);
  EXPECT_EQ(driver.MeasureBerAfterRS(), 1e-9);
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  EXPECT_FALSE(driver.MeasureCarrierLoopOutOfLock());
  EXPECT_FALSE(driver.MeasureMpegTsUnSync());

  // The quality values once the averaging has come to 100.
  driver.setMeasureMode(korPAR);
  // Until the averaging is complete the reading is 0 with the prefix "---", so the number alone
  // can't be told from a real zero. The same call gives 33.4 at the end of this block.
  EXPECT_EQ(driver.MeasureOfdmSignalToNoiseRatio(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  int16_t progress = 0;
  // The limit on looks keeps a stalled average from hanging the test; the check after the loop
  // then fails instead.
  for (int look = 0; look < 5 && progress < 100; ++look) progress = driver.MeasureOfdmAverage();
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(driver.MeasureOfdmCarrierSuppression(), 45.2);
  EXPECT_EQ(driver.MeasureOfdmCarrierSuppressionPhase(), 1.5);
  EXPECT_EQ(driver.MeasureOfdmMerRmsDb(), 33.1);
  EXPECT_EQ(driver.MeasureOfdmMerRmsPct(), 2.2);
  EXPECT_EQ(driver.MeasureOfdmMerPeakPct(), 8.0);
  EXPECT_EQ(driver.MeasureOfdmPhaseJitter(), 0.31);
  EXPECT_EQ(driver.MeasureOfdmIqPhaseError(), 0.12);
  EXPECT_EQ(driver.MeasureOfdmIqAmplImbalance(), 0.25);
  EXPECT_EQ(driver.MeasureOfdmSignalToNoiseRatio(), 33.4);

  // The carrier window.
  driver.MeasureOfdmCarrierRange(0, 6816);
  EXPECT_EQ(driver.MeasureOfdmStartCarrier(), 0);
  EXPECT_EQ(driver.MeasureOfdmStopCarrier(), 6816);
  // Starting from a window of one carrier, each end is moved by itself and must leave the other
  // alone: 3408 to 3408, then 3408 to 5000, then 100 to 5000. Start never passes stop on the way.
  driver.MeasureOfdmCarrierRange(3408, 3408);
  driver.setMeasureOfdmStopCarrier(5000);
  driver.setMeasureOfdmStartCarrier(100);
  EXPECT_EQ(driver.MeasureOfdmStartCarrier(), 100);
  EXPECT_EQ(driver.MeasureOfdmStopCarrier(), 5000);

  // The shoulders, as the measurement process reads them.
  driver.setMeasureMode(korSP_3);
  driver.setMeasureFdSpectrumStartFreq(-4000000);
  driver.setMeasureFdSpectrumStopFreq(4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), -4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 4000000);
  driver.setMeasureFdSpectrumDetector(korMAX);
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMAX);
  driver.setMeasureFdSpectrumAverageCount(0);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  driver.setMeasureFdSpectrumAverageCount(50);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 50);
  int16_t taken = 0;
  for (int look = 0; look < 10 && taken < 50; ++look) taken = driver.MeasureFdSpectrumAverage();
  EXPECT_EQ(taken, 50);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderLower(), -52.3);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderUpper(), -51.8);

  // Responses and the impulse response.
  driver.setMeasureMode(korAPH);
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), 0.42);
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 1.75);
  driver.setMeasureMode(korAGD);
  EXPECT_EQ(driver.MeasureFdGroupDelayResponse(), 0.031);
  driver.setMeasureMode(korIR_1);
  EXPECT_EQ(driver.ImpulseResponseAtten(1), 0);
  EXPECT_EQ(driver.ImpulseResponseAtten(5), 25);
  EXPECT_EQ(driver.ImpulseResponseDelay(5), 5.5);
  // The three peak readings above share one query, so attenuation and delay come from the same
  // list of peaks.
  EXPECT_EQ(rx.Count("READ:DVBT:IRESPONSE:PEAK?"), 1);

  // Crest factor after its acquisition.
  driver.setMeasureMode(korCCDF);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMax(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // Still 100 from the averaging above; without this reset the loop would not run and the
  // acquisition would never be polled.
  progress = 0;
  for (int look = 0; look < 5 && progress < 100; ++look) progress = driver.MeasureTdCrestFactorAqu();
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMargin(), 2.4);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMax(), 11.3);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorCurrent(), 9.7);

  // Alarm statistics: counts "---" until the receiver has counted for a second.
  driver.AlarmRegisterClear();
  auto stats = driver.AlarmStatistics();
  // The pointer is dereferenced next, so a null result must end the test here.
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->CorrCntBeforeVit(), 0);
  // Only a lower bound, since the time counted so far isn't fixed.
  EXPECT_GE(stats->MonitoringTime(), 0);

  // Nothing is cleared in this test, so no command in it may have been refused.
  EXPECT_EQ(rx.Errors().size(), 0u);
}

}  // namespace
}  // namespace vel::test
