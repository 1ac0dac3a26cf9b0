#pragma once
// The driver of receiver family Ax (QAM / DVB-C, models Ax0 and Ax3): one object stands
// for one receiver.
//
// The connection, the command layer, the reply parser, the property engine and the
// members every family shares (KorFamilyDriver) are driver/core's; this class adds the
// family's type library, its connection rule (remote and local only over RS-232 and
// TCP/IP), its reset, and its QAM members, most of them one row of data each.
#include <cstdint>
#include <memory>
#include <string>

#include "driver/Ax/clsStatistics.h"
#include "driver/core/KorFamilyDriver.h"

namespace vel::driver::ax {

using namespace driver::types;

// The family's name of its one standard, QAM (4).
constexpr KorModes korqam = korQAM;

// Error codes of the type library; each is raised as vbObjectError + code.
enum ErrorConstants : int32_t {
  kordrvInvalidPropertyValue = 380,
  kordrvArgumentNotOptional = 449,
  kordrvQueryFailed = 2004,
  kordrvCommandFailed = 2005,
  kordrvBadMeasureMode = 2016,
  kordrvBadInputPort = 2018,
  kordrvFuntionNotAvailable = 2019,
  kordrvBadRemoteControlPort = 2024,
};

enum KorMeasureModes : int32_t { korUndefined = -1, korNORM = 0, korIMP = 1, korCDI = 2, korSPEC = 3, korEP = 4 };
enum KorStatusSawFilterBWs : int32_t { korSawOFF = 0, korSaw2MHz = 2, korSaw6MHz = 6, korSaw7MHz = 7, korSaw8MHz = 8 };
enum KorStatusOrderOfQams : int32_t {
  korQamAuto = 0,
  korQam4 = 4,
  korQam16 = 16,
  korQam32 = 32,
  korQam64 = 64,
  korQam128 = 128,
  korQam256 = 256,
};
// Roll-off in hundredths.
enum KorSpecFuncRolloffFactors : int32_t {
  korRof0_12 = 12,
  korRof0_13 = 13,
  korRof0_15 = 15,
  korRof0_18 = 18,
  korRof0_20 = 20,
  korRof0_25 = 25,
  korRof0_30 = 30,
};

class clsKorAx : public KorFamilyDriver {
 public:
  clsKorAx();
  ~clsKorAx() override;

  // ---- standard and measurement mode (clsKorAx.cpp) ----
  // Only korqam is taken; the options and the measurement mode are asked anew afterwards.
  void setMode(KorModes value);
  // From the driver's copy while it is valid, else asked of the receiver once.
  KorMeasureModes MeasureMode();
  // Every mode settles for 3 s.
  void setMeasureMode(KorMeasureModes value);

  // ---- tuning, input and noise generator (clsKorAx_Input.cpp) ----
  // The centre frequency in Hz (3 MHz to 1000000000.9 Hz). Firmware 4.43 reports an
  // error for a frequency it took; the let reads it from the queue and drops it.
  double RF();
  void setRF(double value);
  KorSwitchStates MeasureCdAddNoise();
  void setMeasureCdAddNoise(KorSwitchStates value);
  // Carrier-to-noise of the added noise, in dB (12 to 62).
  double MeasureCdAddNoiseCn() override;
  void setMeasureCdAddNoiseCn(double value) override;
  int32_t MeasureCdGateCount();
  void setMeasureCdGateCount(int32_t value);

  // ---- QAM demodulator (clsKorAx_Demod.cpp) ----
  KorSpecFuncLoopBandwidths SpecFuncLoopBandwidth();
  void setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value);
  KorSpecFuncMinBerIntegrations SpecFuncMinBerIntegration();
  void setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value);
  KorSpecFuncRolloffFactors SpecFuncRolloffFactor();
  void setSpecFuncRolloffFactor(KorSpecFuncRolloffFactors value);
  KorStatusOrderOfQams StatusOrderOfQam();
  void setStatusOrderOfQam(KorStatusOrderOfQams value);
  // Symbols per second (100000 to 7000000).
  double StatusSymbolRate();
  void setStatusSymbolRate(double value);
  KorStatusSawFilterBWs StatusSawFilterBW();
  // A filter the receiver does not carry is refused by it quietly; read it back.
  void setStatusSawFilterBW(KorStatusSawFilterBWs value);
  void MeasureResetBer();

  // ---- measurements and lock states (clsKorAx_Measure.cpp) ----
  double MeasureFrequencyOffset();
  double MeasureQamCarrierInterference();
  double MeasureQamCarrierSuppression();
  // The three MER readings run only in korIMP.
  double MeasureQamMerRmsDb();
  double MeasureQamMerRmsPct();
  double MeasureQamMerPeakPct();
  double MeasureQamPhaseJitter();
  double MeasureQamIqPhaseError();
  double MeasureQamIqAmplImbalance();
  double MeasureQamSignalToNoiseRatio();
  // The integration's progress "(a/b)" ends up in Postfix.
  double MeasureBER();
  // True when the lock is missing.
  bool MeasureEqualizedUnLocked();
  bool MeasureFrameUnSync();
  bool MeasureCarrierUnSync();
  bool MeasureSymbolRateUnSync();
  bool StateSync();

  // ---- alarm statistics (clsKorAx_Alarm.cpp) ----
  // A new decoded report on every call; the driver keeps none.
  std::shared_ptr<clsStatistics> AlarmStatistics();
  // With EXTMEM the shared reset; without it the labelled register's sequence.
  void AlarmRegisterClear() override;

 protected:
  // "SYST:REM" and "SYST:LOC" only over RS-232 and TCP/IP.
  bool UsesRemoteLocal(const std::string& portClass) const override;
  int32_t MeasureModeForGuard() override { return MeasureMode(); }
  // "SYSTEM:RESET" under a 100 s time-out, then 10 s.
  void ResetSteps() override;
  int32_t ProbedSawFilter() override { return StatusSawFilterBW(); }
  void setProbedSawFilter(int32_t value) override { setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(value)); }

 private:
  bool HasExtMem();
};

}  // namespace vel::driver::ax
