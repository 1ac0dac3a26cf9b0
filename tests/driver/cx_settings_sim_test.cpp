// clsKorCx settings end to end: the driver over the real TCP/IP port against the
// receiver simulator, every member written and read back from the receiver. Commands
// get no reply, so the receiver's state is looked at only through later queries,
// which the link serves after them.
#include <gtest/gtest.h>

#include "driver/Cx/clsKorCx.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "support/FakePort.h"
#include "tests/driver/CxSimFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::cx;

using CxSettingsOnSimulator = CxOnSimulator;

TEST_F(CxSettingsOnSimulator, EveryMemberReadsBackWhatItWrote) {
  rx.Query("SIM:SAW 6");  // this receiver carries the 6 MHz SAW filter only
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());

  // Identity: one "*IDN?" for the four fields.
  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  EXPECT_EQ(driver.ModelNumber(), "KOR");
  EXPECT_EQ(driver.SerialNumber(), "100123/004");
  EXPECT_EQ(driver.FirmwareVersion(), "5.05");
  EXPECT_EQ(driver.Identity(), rx.Profile().IdentityReply());
  EXPECT_EQ(rx.Count("*IDN?"), 1);

  // Mode, and the SAW filter probe, which leaves the filter as it found it.
  clock->ResetWaited();
  driver.setMode(korATSC);
  EXPECT_EQ(clock->Waited(), 10);
  EXPECT_EQ(driver.Mode(), korATSC);
  driver.setStatusSawFilterBW(korSaw6MHz);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw6MHz);
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P33,KOR-S7,EXTMEM,EXTREF,KOR-P24");
  EXPECT_EQ(driver.InstalledHardware(), rx.Profile().OptionTokens());
  EXPECT_EQ(rx.Count("READ:INFO:DATA?"), 1);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSaw6MHz);
  EXPECT_TRUE(IChronelLog().CategoryEnabled(4));

  // Measurement mode: written, then asked of the receiver once the copy is gone.
  driver.setMeasureMode(korPJIT);
  driver.setMode(korATSC);
  EXPECT_EQ(driver.MeasureMode(), korPJIT);
  EXPECT_EQ(rx.Count("SENS:ATSC:MEAS?"), 1);
  driver.setMeasureMode(korCCDF);
  driver.setMode(korATSC);
  EXPECT_EQ(driver.MeasureMode(), korCCDF);

  // Tuning.
  driver.setRfCenterFrequency(474000000.04);
  EXPECT_EQ(driver.RfCenterFrequency(), 474000000);
  driver.setRfPilotFrequency(473309440.5);
  EXPECT_EQ(driver.RfPilotFrequency(), 473309440.5);
  driver.setStatusSymbolRate(10762237.84);
  EXPECT_EQ(driver.StatusSymbolRate(), 10762237.8);

  // Demodulator.
  driver.setSpecFuncLoopAgc(korLasFast);
  EXPECT_EQ(driver.SpecFuncLoopAgc(), korLasFast);
  driver.setSpecFuncLoopBandwidth(korLbsHi);
  EXPECT_EQ(driver.SpecFuncLoopBandwidth(), korLbsHi);
  driver.setSpecFuncLoopBaudBandwidth(korLbsLo);
  EXPECT_EQ(driver.SpecFuncLoopBaudBandwidth(), korLbsLo);
  driver.setSpecFuncMinBerIntegration(korBer1000);
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBer1000);
  driver.setSpecFuncEqualizer(korEqualizerFreeze);
  EXPECT_EQ(driver.SpecFuncEqualizer(), korEqualizerFreeze);
  driver.setSpecFuncEqualizer(korEqualizerOn);
  EXPECT_EQ(driver.SpecFuncEqualizer(), korEqualizerOn);
  driver.setSpecFuncEqualizerMode(korEquModeReal);
  EXPECT_EQ(driver.SpecFuncEqualizerMode(), korEquModeReal);
  driver.setSpecFuncEqualizerAdaptation(korEquAdapFast);
  EXPECT_EQ(driver.SpecFuncEqualizerAdaptation(), korEquAdapFast);
  driver.setSpecFuncFreqRfFixed(korRfFixedCenter);
  EXPECT_EQ(driver.SpecFuncFreqRfFixed(), korRfFixedCenter);
  driver.setSpecFuncFreqSidePos(korSidePosInv);
  EXPECT_EQ(driver.SpecFuncFreqSidePos(), korSidePosInv);

  // Filters.
  driver.setStatusSawFilterBW(korSawOFF);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSawOFF);
  driver.setStatusRejFilter(korOn);
  EXPECT_EQ(driver.StatusRejFilter(), korOn);
  driver.setStatusRejFilterNotchWidth(kor100kHz);
  EXPECT_EQ(driver.StatusRejFilterNotchWidth(), kor100kHz);
  driver.setStatusRejFilterNotchFreq(1700000.5);
  EXPECT_EQ(driver.StatusRejFilterNotchFreq(), 1700000.5);

  // A filter the receiver does not carry is refused there: the write still returns,
  // and the read-back shows the filter it kept.
  driver.setStatusSawFilterBW(korSaw8MHz);
  EXPECT_EQ(driver.StatusSawFilterBW(), korSawOFF);

  // Nothing was refused on the way (the refused filter's entry has been read since).
  EXPECT_TRUE(rx.Errors().empty());
}

TEST_F(CxSettingsOnSimulator, InputAttenuationReferenceClockScreenAndReset) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());

  // The receiver has option KOR-P8: the RF input reads back with its impedance, and the
  // attenuation mode takes the second command set.
  clock->ResetWaited();
  driver.setInputPort(korReceiver75ohm);
  EXPECT_EQ(clock->Waited(), 1);
  EXPECT_EQ(driver.InputPort(), korReceiver75ohm);
  driver.setInputAttenHighAdjChanPower(korOn);
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOn);
  driver.setInputAttenuation_Receiver(korAtten35);
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAtten35);
  EXPECT_EQ(driver.InputAttenuationValue(), korAtten35);
  driver.setInputAttenuation(korAttenAuto);
  EXPECT_EQ(driver.InputAttenuation(), korAttenAuto);
  driver.setInputAttenuationMode_Receiver(korRxAttenLoDistn);
  EXPECT_EQ(driver.InputAttenuationMode_Receiver(), korRxAttenLoDistn);
  EXPECT_EQ(rx.Setting("INP:ATT:REC"), "LDIS");
  driver.setInputPort(korReceiver50ohm);
  EXPECT_EQ(driver.InputPort(), korReceiver50ohm);

  driver.setInputPort(korDemod);
  EXPECT_EQ(driver.InputPort(), korDemod);
  driver.setInputAttenuation_Demod(korDemodManualLowAtten);
  EXPECT_EQ(driver.InputAttenuation_Demod(), korDemodManualLowAtten);
  EXPECT_EQ(driver.InputAttenuationValue_Demod(), korDAVManualLowAtten);
  driver.setInputAttenuation_Demod(korDemodAttenAuto);
  EXPECT_EQ(driver.InputAttenuation_Demod(), korDemodAttenAuto);
  EXPECT_EQ(driver.InputAttenuationValue_Demod(), korDAVAutoLowAtten);
  // The receiver's attenuator is not reachable from the demodulator input.
  try {
    driver.InputAttenuation_Receiver();
    ADD_FAILURE() << "no error on the demodulator route";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), vbObjectError + kordrvBadInputPort);
  }

  // Reference and level unit.
  driver.setSetup10MhzRef(korExternal);
  EXPECT_EQ(driver.Setup10MhzRef(), korExternal);
  driver.setSetup10MhzRef(korInternal);
  EXPECT_EQ(driver.Setup10MhzRef(), korInternal);
  driver.setSetupLevelUnit(korDBM);
  EXPECT_EQ(driver.SetupLevelUnit(), korDBM);
  driver.setSetupLevelUnit(korMV);
  EXPECT_EQ(driver.SetupLevelUnit(), korMV);

  // The clock: the date goes out with a two-digit year and reads back widened.
  const double day = DateSerial(2004, 5, 27);
  const double time = TimeSerial(9, 5, 3);
  driver.setSetupTime(day + time);
  EXPECT_DOUBLE_EQ(driver.SetupTime(), time);
  driver.setSetupDate(day + time);
  EXPECT_EQ(driver.SetupDate(), day);
  EXPECT_EQ(rx.Setting("SYST:DATE"), "04,5,27");

  // The screen: the whole block with its header, or the image alone; the link is clean
  // for the next command.
  const std::string block = rx.Query("READ:BUFFER:PCX?");
  const size_t headerLength = 2 + static_cast<size_t>(block.at(1) - '0');
  ByteArray shot;
  EXPECT_TRUE(driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer | korIncludeHeader), shot));
  EXPECT_EQ(shot, ByteArray(block.begin(), block.end()));
  EXPECT_TRUE(driver.ScreenShot(korTransfer, shot));
  EXPECT_EQ(shot, ByteArray(block.begin() + static_cast<std::ptrdiff_t>(headerLength), block.end()));
  EXPECT_EQ(driver.InputPort(), korDemod);

  // Reset: the receiver goes back to its reset settings, and the measurement mode is
  // asked again.
  driver.setMeasureMode(korPJIT);
  clock->ResetWaited();
  driver.Reset();
  EXPECT_EQ(clock->Waited(), 15);
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_EQ(rx.Count("SYST:RES"), 1);
  EXPECT_EQ(driver.InputPort(), korReceiver50ohm);
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOff);

  EXPECT_TRUE(rx.Errors().empty());
}

TEST_F(CxSettingsOnSimulator, ReceiverWithoutTheSwitchableInput) {
  // The Cx options without KOR-P8.
  rx.Query("SIM:OPTIONS " + std::to_string(rx.Profile().optionMask & ~1u));
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  driver.setInputPort(korReceiver75ohm);
  EXPECT_EQ(driver.InputPort(), korReceiver);
  EXPECT_EQ(rx.Count("INP:ATT:IMP"), 0);
  driver.setInputAttenuationMode_Receiver(korRxAttenLowestDistn);
  EXPECT_EQ(driver.InputAttenuationMode_Receiver(), korRxAttenLowestDistn);
  EXPECT_EQ(rx.Setting("INPUT:ATTENUATION:MODE"), "LSD");
  EXPECT_TRUE(rx.Errors().empty());
}

}  // namespace
}  // namespace vel::test
