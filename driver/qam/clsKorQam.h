#pragma once
// The one body of the two J.83 QAM drivers: family Dx (J.83/A and J.83/C, clsKorDx) and
// family Ex (J.83/B, clsKorEx) speak one command set, so everything but a few members is
// written here once; one object stands for one receiver.
//
// The connection, the command layer, the reply parser, the property engine and the
// members every family shares are driver/core's; this class adds the QAM type library
// (the enumerations that differ from the shared ones), its state (echo pattern and
// jitter tables) and its QAM members, most of them one row of data each.
//
// A family class derives from it, hands the protected constructor its FamilyWords (its
// class name, so that every error source reads "clsKorDx." or "clsKorEx.") and gives
// what it answers its own way: the standards it drives (setMode), its order-of-QAM read
// (OrderOfQamRead) and the transport stream's error reads under its own names, through
// PacketErrorRatio/PacketErrorsPerSecond with its rows. Both families' libraries take
// these classes in whole from the static library KordrvQam.
#include <cstdint>
#include <memory>
#include <string>

#include "driver/core/KorDemodulatorRows.h"
#include "driver/core/KorEchoPatternRows.h"
#include "driver/core/KorFamilyDriver.h"
#include "driver/core/KorJitterDriver.h"
#include "driver/core/KorPairTable.h"
#include "driver/core/KorResponseRows.h"
#include "driver/core/KorStatistics.h"

namespace vel::driver::qam {

// The enumerations every family shares (KorModes, KorInputPorts, KorSwitchStates,
// KorSpecFuncLoopBandwidths, KorSpecFuncEqualizers, KorFdSpectrumDetectors,
// KorSpecFuncMinBerIntegrations, ...), and those of the measurements the QAM receivers
// share with family Cx (KorSpecFuncLoopAgcs, KorFdDetectors, KorEchoPatternScales,
// KorEmIntervals, KorFdJitterApplications). The QAM receivers have no external BER gate:
// korBerEXT is never sent by the process and the let sends any count as it is.
using namespace driver::types;

// Error codes of the type library; each is raised as vbObjectError + code. The QAM
// drivers have neither an equaliser-mode (2023) nor a code-rate-mode (2025) error.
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

// The measurement modes as the QAM receivers number them.
enum KorMeasureModes : int32_t {
  korUndefined = -1,
  korNORM = 0,
  korCDI = 1,
  korSP_1 = 2,
  korSP_2 = 3,
  korSP_3 = 4,
  korAPH = 5,
  korAGD = 6,
  korPOL = 7,
  korADIS = 8,
  korCCDF = 9,
  korEPAT = 10,
  korEYEM = 11,
  korHIST = 12,
  korHII = 13,
  korHIQ = 14,
  korPAR = 15,
  korPV = 16,
  korAJIT = 17,
  korPJIT = 18,
  korCENV = 19,
};

// SAW filter bandwidth in MHz (0: off).
enum KorStatusSawFilterBWs : int32_t { korSawOFF = 0, korSaw2MHz = 2, korSaw6MHz = 6, korSaw7MHz = 7, korSaw8MHz = 8 };
enum KorStatusOrderOfQam : int32_t {
  korQam4 = 4,
  korQam16 = 16,
  korQam32 = 32,
  korQam64 = 64,
  korQam128 = 128,
  korQam256 = 256,
};
// The roll-off factor in hundredths.
enum KorStatusRolloffFactors : int32_t { korRof0_12 = 12, korRof0_13 = 13, korRof0_15 = 15, korRof0_18 = 18 };
enum KorSpecFuncMpegDataOutputIqPositions : int32_t { korAuto = 0, korNormal = 1, korInverted = 2 };
// The QAM receivers have no zoom ranges.
enum KorEchoPatternRanges : int32_t { korFULL = 0, korRG1 = 1, korRG2 = 2, korRG3 = 3 };

class clsKorQam : public KorJitterDriver {
 public:
  ~clsKorQam() override;

  // ---- standard, measurement mode, tuning (clsKorQam.cpp) ----
  // One of the family's standards; the switch drops the echo pattern, the measurement
  // mode and the option list, and lets the receiver reload for 10 s.
  virtual void setMode(KorModes value) = 0;
  // From the driver's copy while it is valid, else asked of the receiver.
  KorMeasureModes MeasureMode();
  // Each mode has its own settling wait (0, 3 or 6 s).
  void setMeasureMode(KorMeasureModes value);
  // The tuning frequency in Hz (42 MHz to 1000000000.9 Hz).
  double RF();
  void setRF(double value);

  // ---- QAM demodulator (clsKorQam_Demod.cpp) ----
  KorStatusRolloffFactors StatusRolloffFactor();
  void setStatusRolloffFactor(KorStatusRolloffFactors value);
  KorStatusOrderOfQam StatusOrderOfQam() { return static_cast<KorStatusOrderOfQam>(OrderOfQamRead()); }
  void setStatusOrderOfQam(KorStatusOrderOfQam value);
  // In symbols per second (100000 to 6999000).
  double StatusSymbolRate();
  void setStatusSymbolRate(double value);
  // A filter the receiver does not have is no error: read it back to know.
  KorStatusSawFilterBWs StatusSawFilterBW();
  void setStatusSawFilterBW(KorStatusSawFilterBWs value);
  KorSpecFuncMpegDataOutputIqPositions SpecFuncMpegDataOutputIqPosition();
  void setSpecFuncMpegDataOutputIqPosition(KorSpecFuncMpegDataOutputIqPositions value);
  // The family's wordings of the shared level unit.
  KorSetupLevelUnits SetupLevelUnit();
  void setSetupLevelUnit(KorSetupLevelUnits value);

  // ---- loops, equaliser, BER integration (clsKorQam_Loops.cpp) ----
  KorSpecFuncLoopAgcs SpecFuncLoopAgc();
  void setSpecFuncLoopAgc(KorSpecFuncLoopAgcs value);
  KorSpecFuncLoopBandwidths SpecFuncLoopBandwidth();
  void setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value);
  KorSpecFuncLoopBandwidths SpecFuncLoopBaudBandwidth();
  void setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths value);
  KorSpecFuncMinBerIntegrations SpecFuncMinBerIntegration();
  void setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value);
  KorSpecFuncEqualizers SpecFuncEqualizer();
  void setSpecFuncEqualizer(KorSpecFuncEqualizers value);

  // ---- lock states and frequency offset (clsKorQam_Locks.cpp); StateSignal is shared ----
  // True on a loss of lock, which also drops the kept echo pattern.
  bool MeasureCarrierLoopOutOfLock();
  bool MeasureMpegTsUnSync();
  // In Hz, in korNORM.
  double MeasureFrequencyOffset();

  // ---- noise generator (clsKorQam_Noise.cpp) ----
  KorSwitchStates MeasureCdAddNoise();
  void setMeasureCdAddNoise(KorSwitchStates value);
  // Carrier-to-noise of the added noise (up to 56; the lower bound follows the symbol rate).
  double MeasureCdAddNoiseCn() override;
  void setMeasureCdAddNoiseCn(double value) override;
  int32_t MeasureCdSymbolCount();
  void setMeasureCdSymbolCount(int32_t value);

  // ---- QAM quality, BER, transport stream, alarm report, crest factor (clsKorQam_Quality.cpp) ----
  // Each in its measurement modes only ("Wrong measurement mode selected" otherwise).
  double MeasureQamCarrierSuppression();
  double MeasureQamMerRmsDb();
  double MeasureQamMerRmsPct();
  double MeasureQamEvmRms();
  double MeasureSymbolRateOffset();
  double MeasureQamPhaseJitter();
  double MeasureQamIqQuadError();
  double MeasureQamIqAmplImbalance();
  double MeasureQamSignalToNoiseRatio();
  double MeasureQamMerPeakPct();
  double MeasureQamEvmPeak();
  void MeasureResetBer();
  // The ratio; Postfix holds the integration progress, ResponseString the whole reply.
  double MeasureBERBeforeRS();
  double MeasureBERAfterRS();
  double MeasureTsBitrate();
  // A new decoded report on every call; the driver keeps none.
  std::shared_ptr<clsStatistics> AlarmStatistics();
  double MeasureTdCcdfCrestFactorMargin();
  double MeasureTdCcdfCrestFactorMax();
  double MeasureTdCcdfCrestFactorCurrent();
  // The acquisition's progress in percent; 100 when the crest factors are ready.
  int16_t MeasureTdCrestFactorAqu();
  double MeasureTdCcdfPapr();
  double MeasureTdCcdfPaprDelta();

  // ---- measurement settings (clsKorQam_Setup.cpp) ----
  double MeasureFdSpectrumShoulderLower();
  double MeasureFdSpectrumShoulderUpper();
  // The span ends in Hz, offsets from the tuned frequency.
  double MeasureFdSpectrumStartFreq();
  double MeasureFdSpectrumStopFreq();
  KorFdSpectrumDetectors MeasureFdSpectrumDetector();
  void setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value);
  // Sweeps averaged so far.
  int16_t MeasureFdSpectrumAverage();
  KorEchoPatternRanges MeasureTdEchoPatRange();
  void setMeasureTdEchoPatRange(KorEchoPatternRanges value);
  KorSwitchStates MeasureTdEchoPatNumValues();
  void setMeasureTdEchoPatNumValues(KorSwitchStates value);
  KorEchoPatternScales MeasureTdEchoPatScale();
  void setMeasureTdEchoPatScale(KorEchoPatternScales value);
  KorEmIntervals MeasureTdEmInterval();
  void setMeasureTdEmInterval(KorEmIntervals value);
  KorFdJitterApplications MeasureFdJitterApplication();
  void setMeasureFdJitterApplication(KorFdJitterApplications value);
  // The span ends are each checked against the other end as the receiver holds it.
  void setMeasureFdSpectrumStartFreq(double value);
  void setMeasureFdSpectrumStopFreq(double value);
  // 0: averaging off; 1 to 999 sweeps.
  int16_t MeasureFdSpectrumAverageCount();
  void setMeasureFdSpectrumAverageCount(int16_t value);

  // ---- echo pattern, responses (clsKorQam_Tables.cpp); the jitter tables are KorJitterDriver's ----
  // Ten echoes, kept until the signal path changes; needs korEPAT and the equaliser on.
  void MeasureTdEchoPattern();
  // Echo 1 to 10 of the kept pattern (measured first when none is kept).
  double EchoPatternAtten(int16_t intNumber);
  double EchoPatternDelay(int16_t intNumber);
  // Amplitude in korAPH and korAGD, phase in korAPH, group delay in korAGD.
  double MeasureFdAmplitudeResponse();
  double MeasureFdPhaseResponse();
  double MeasureFdGroupDelayResponse();
  KorFdDetectors MeasureFdDetector();
  void setMeasureFdDetector(KorFdDetectors value);

 protected:
  // The family's words: its class name first.
  explicit clsKorQam(driver::FamilyWords words);
  // The header words of this family's receivers, under the class name `className`.
  static driver::FamilyWords QamWords(std::string className);

  // A new signal path (and going on-line) drops the echo pattern.
  void SignalPathChanged() override { mblnEchoPatternValid = false; }
  // "SYSTEM:RESET", then the receiver is taken back into remote control.
  void ResetSteps() override;
  // The option probe switches the SAW filter.
  int32_t ProbedSawFilter() override { return StatusSawFilterBW(); }
  void setProbedSawFilter(int32_t value) override { setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(value)); }
  // The guards of the measurement members read the MeasureMode get (from its copy).
  int32_t MeasureModeForGuard() override { return MeasureMode(); }

  // The order of QAM as the receiver reports it (any reply without "---" is taken).
  virtual int32_t OrderOfQamRead();

  // The transport stream's error reads with a family's row (family Dx names them packet
  // errors, family Ex segment errors).
  double PacketErrorRatio(const driver::PropertySpec& row);
  int32_t PacketErrorsPerSecond(const driver::PropertySpec& row);

  // The stored echo pattern is the last one measured on this signal path.
  bool mblnEchoPatternValid = false;
  driver::PairTable mobjEchoPattern{10};

 private:
  // Drops the echo pattern when a lock read reports a loss of lock.
  driver::Hooks LossOfLockDrops();
};

}  // namespace vel::driver::qam
