#pragma once
// The driver of receiver family Cx (8VSB / ATSC): one object stands for one receiver.
//
// The connection, the command layer, the reply parser and the property engine are the
// shared machinery of driver/core (KorDriver), and so are the members every family
// shares (KorFamilyDriver) and the jitter tables (KorJitterDriver); this class adds the
// family's type library, its state and its members. Members that follow the property
// pattern are one row of data each, beside their members in the clsKorCx_*.cpp file of
// their area, and one line that hands the row to the engine; the rows the QAM driver
// words alike under its own header are driver/core's row sets.
#include <cstdint>
#include <string>

#include "driver/Cx/clsStatistics.h"
#include "driver/core/KorDemodulatorRows.h"
#include "driver/core/KorEchoPatternRows.h"
#include "driver/core/KorFamilyDriver.h"
#include "driver/core/KorJitterDriver.h"
#include "driver/core/KorPairTable.h"
#include "driver/core/KorResponseRows.h"

namespace vel::driver::cx {

// The enumerations every family shares (KorModes, KorInputPorts, KorSwitchStates, ...),
// and those of the measurements this family shares with the QAM families
// (KorSpecFuncLoopAgcs, KorFdDetectors, KorEchoPatternScales, KorEmIntervals,
// KorFdJitterApplications).
using namespace driver::types;

// Error codes of the type library; each is raised as vbObjectError + code.
enum ErrorConstants : int32_t {
  kordrvInvalidPropertyValue = 380,
  kordrvArgumentNotOptional = 449,
  kordrvQueryFailed = 2004,
  kordrvCommandFailed = 2005,
  kordrvBadMeasureMode = 2016,
  kordrvBadInputPort = 2018,
  kordrvFuntionNotAvailable = 2019,
  kordrvBadEqualiserMode = 2023,
  kordrvBadRemoteControlPort = 2024,
};

// Measurement modes; korUndefined stands for the receiver's reply "0".
enum KorMeasureModes : int32_t {
  korUndefined = -1,
  korNORM = 0,
  korPAR = 1,
  korCCDF = 2,
  korSP_2 = 3,
  korCDI = 4,
  korSP_1 = 5,
  korSP_3 = 6,
  korAPH = 7,
  korAGD = 8,
  korPOL = 9,
  korADIS = 10,
  korEPAT = 11,
  korEYEM = 12,
  korHIST = 13,
  korHII = 14,
  korHIQ = 15,
  korPV = 16,
  korAJIT = 17,
  korPJIT = 18,
  korCENV = 19,
};

// Demodulator settings.
enum KorSpecFuncEqualizerModes : int32_t { korEquModeComp = 0, korEquModeReal = 1 };
enum KorSpecFuncEqualizerAdaptations : int32_t { korEquAdapSlow = 0, korEquAdapMed = 1, korEquAdapFast = 2 };
enum KorSpecFuncFreqRfFixed : int32_t { korRfFixedCenter = 0, korRfFixedPilot = 1 };
enum KorSpecFuncFreqSidePos : int32_t { korSidePosNorm = 0, korSidePosInv = 1 };

// SAW filter bandwidth in MHz (0: off).
enum KorStatusSawFilterBWs : int32_t {
  korSawOFF = 0,
  korSaw2MHz = 2,
  korSaw6MHz = 6,
  korSaw7MHz = 7,
  korSaw8MHz = 8,
};
// Notch width of the rejection filter.
enum KorStatusRejFilterNotchWidths : int32_t { kor100Hz = 0, kor1kHz = 1, kor10kHz = 2, kor100kHz = 3 };

// The echo pattern's ranges.
enum KorEchoPatternRanges : int32_t { korFULL = 0, korRG1 = 1, korRG2 = 2, korRG3 = 3, korZOOM1 = 4, korZOOM2 = 5 };

class clsKorCx : public KorJitterDriver {
 public:
  clsKorCx();
  ~clsKorCx() override;

  // ---- mode and measurement mode (clsKorCx_Mode.cpp) ----
  // Only korATSC is taken; switching clears the option, measurement-mode and
  // ghost-pattern caches and lets the receiver settle for 10 s.
  void setMode(KorModes value);
  // From the driver's copy while it is valid, else asked of the receiver.
  KorMeasureModes MeasureMode();
  void setMeasureMode(KorMeasureModes value);

  // ---- tuning, in Hz and symbols per second (clsKorCx_Tuning.cpp) ----
  double RfCenterFrequency();
  void setRfCenterFrequency(double value);
  double RfPilotFrequency();
  void setRfPilotFrequency(double value);
  double StatusSymbolRate();
  void setStatusSymbolRate(double value);

  // ---- demodulator loops, equaliser, BER integration (clsKorCx_Demod.cpp) ----
  KorSpecFuncMinBerIntegrations SpecFuncMinBerIntegration();
  void setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value);
  KorSpecFuncEqualizers SpecFuncEqualizer();
  void setSpecFuncEqualizer(KorSpecFuncEqualizers value);
  KorSpecFuncLoopAgcs SpecFuncLoopAgc();
  void setSpecFuncLoopAgc(KorSpecFuncLoopAgcs value);
  KorSpecFuncLoopBandwidths SpecFuncLoopBandwidth();
  void setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value);
  KorSpecFuncLoopBandwidths SpecFuncLoopBaudBandwidth();
  void setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths value);
  KorSpecFuncEqualizerModes SpecFuncEqualizerMode();
  void setSpecFuncEqualizerMode(KorSpecFuncEqualizerModes value);
  KorSpecFuncEqualizerAdaptations SpecFuncEqualizerAdaptation();
  void setSpecFuncEqualizerAdaptation(KorSpecFuncEqualizerAdaptations value);
  KorSpecFuncFreqRfFixed SpecFuncFreqRfFixed();
  void setSpecFuncFreqRfFixed(KorSpecFuncFreqRfFixed value);
  KorSpecFuncFreqSidePos SpecFuncFreqSidePos();
  void setSpecFuncFreqSidePos(KorSpecFuncFreqSidePos value);

  // ---- SAW and rejection filters (clsKorCx_Filters.cpp) ----
  KorStatusSawFilterBWs StatusSawFilterBW();
  void setStatusSawFilterBW(KorStatusSawFilterBWs value);
  KorSwitchStates StatusRejFilter();
  void setStatusRejFilter(KorSwitchStates value);
  KorStatusRejFilterNotchWidths StatusRejFilterNotchWidth();
  void setStatusRejFilterNotchWidth(KorStatusRejFilterNotchWidths value);
  double StatusRejFilterNotchFreq();
  void setStatusRejFilterNotchFreq(double value);

  // The shared members (identity, options, reset, screen shot, input route,
  // attenuation, reference, level unit, clock, RF level, signal state, alarm register,
  // noise generator's second name) are KorFamilyDriver's.

  // ---- adjacent-channel filter (clsKorCx_Input.cpp) ----
  KorSwitchStates InputAttenHighAdjChanPower();
  void setInputAttenHighAdjChanPower(KorSwitchStates value);

 // ---- spectrum (clsKorCx_Spectrum.cpp); the span in Hz ----
  int16_t MeasureFdSpectrumAverage();
  int16_t MeasureFdSpectrumAverageCount();
  // 0 switches averaging off; 1 to 999 switch it on with that count.
  void setMeasureFdSpectrumAverageCount(int16_t value);
  KorFdSpectrumDetectors MeasureFdSpectrumDetector();
  void setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value);
  double MeasureFdSpectrumShoulderLower();
  double MeasureFdSpectrumShoulderUpper();
  double MeasureFdSpectrumStartFreq();
  void setMeasureFdSpectrumStartFreq(double value);
  double MeasureFdSpectrumStopFreq();
  void setMeasureFdSpectrumStopFreq(double value);

  // ---- segment errors and pilot value (clsKorCx_Segment.cpp) ----
  double MeasureSegErrRatio();
  int32_t MeasureSegErrPerSec();
  double MeasureVsbPvPilotValue();
  double MeasureVsbPvAmplErr();
  double MeasureVsbPvSigPilotRatio();

  // ---- frequency-domain responses (clsKorCx_Response.cpp) ----
  double MeasureFdPhaseResponse();
  double MeasureFdGroupDelayResponse();
  double MeasureFdAmplitudeResponse();
  KorFdDetectors MeasureFdDetector();
  void setMeasureFdDetector(KorFdDetectors value);

  // ---- ghost pattern and echo-pattern settings (clsKorCx_Ghost.cpp) ----
  // Fetches the echo peaks into the driver; the indexed reads (1 to 10) serve from
  // there and fetch only when no pattern is kept.
  void MeasureTdGhostPattern();
  double GhostPatternAtten(int16_t intNumber);
  double GhostPatternDelay(int16_t intNumber);
  KorEchoPatternRanges MeasureTdEchoPatRange();
  void setMeasureTdEchoPatRange(KorEchoPatternRanges value);
  KorSwitchStates MeasureTdEchoPatNumValues();
  void setMeasureTdEchoPatNumValues(KorSwitchStates value);
  KorEchoPatternScales MeasureTdEchoPatScale();
  void setMeasureTdEchoPatScale(KorEchoPatternScales value);
  KorEmIntervals MeasureTdEmInterval();
  void setMeasureTdEmInterval(KorEmIntervals value);

  // ---- jitter application (clsKorCx_Jitter.cpp); the jitter tables are KorJitterDriver's ----
  KorFdJitterApplications MeasureFdJitterApplication();
  void setMeasureFdJitterApplication(KorFdJitterApplications value);

  // ---- level and signal quality (clsKorCx_MeasureLevel.cpp) ----
  // In Hz, whatever unit the firmware reports it in.
  double MeasurePilotFreqOffset();
  double MeasureVsbMerRmsDb();
  double MeasureVsbMerRmsPct();
  double MeasureVsbMerPeakPct();
  double MeasureVsbEvmPeak();
  double MeasureVsbEvmRms();
  double MeasureSymbolRateOffset();
  double MeasureVsbPhaseJitter();
  double MeasureVsbSignalToNoiseRatio();

  // ---- BER and lock states (clsKorCx_MeasureBer.cpp); ReferenceLocked is shared ----
  void MeasureResetBer();
  // The ratio; Postfix holds the integration progress, ResponseString the whole reply.
  double MeasureBerBeforeRS();
  double MeasureBerAfterRS();
  // True on a loss of lock, which also drops the kept ghost pattern.
  bool MeasureCarrierLoopOutOfLock();
  bool MeasureMpegTsUnSync();

  // ---- transport-stream bit rate and noise generator (clsKorCx_MeasureNoise.cpp) ----
  double MeasureTsBitrate();
  KorSwitchStates MeasureCdAddNoise();
  void setMeasureCdAddNoise(KorSwitchStates value);
  // Carrier-to-noise of the added noise, in dB (5 to 56).
  double MeasureCdAddNoiseCn() override;
  void setMeasureCdAddNoiseCn(double value) override;
  int32_t MeasureCdSymbolCount();
  void setMeasureCdSymbolCount(int32_t value);

  // ---- CCDF, crest factor and PAPR (clsKorCx_MeasureCrest.cpp) ----
  double MeasureTdCcdfCrestFactorMargin();
  double MeasureTdCcdfCrestFactorMax();
  double MeasureTdCcdfCrestFactorCurrent();
  // The acquisition's progress in percent; 100 when the crest factors are ready.
  int16_t MeasureTdCrestFactorAqu();
  double MeasureTdCcdfPapr();
  double MeasureTdCcdfPaprDelta();

  // ---- alarm statistics (clsKorCx_MeasureAlarm.cpp) ----
  // A new decoded report on every call; the driver keeps none.
  std::shared_ptr<clsStatistics> AlarmStatistics();

 protected:
  // A new signal path (and going on-line) drops the ghost pattern.
  void SignalPathChanged() override { mblnGhostPatternValid = false; }
  // The option probe switches the SAW filter.
  int32_t ProbedSawFilter() override { return StatusSawFilterBW(); }
  void setProbedSawFilter(int32_t value) override { setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(value)); }
  // The guards of the measurement members read the MeasureMode get (from its copy).
  int32_t MeasureModeForGuard() override;

  // The stored echo-pattern (ghost-pattern) table is valid.
  bool mblnGhostPatternValid = false;
  // The echo peaks (attenuation, delay) as the receiver sent them.
  driver::PairTable mobjGhostPattern{10};

 private:
  // Drops the signal's tables when a lock read reports a loss of lock.
  driver::Hooks LossOfLockDrops();
  // A pilot-value read of `row`, behind the equaliser check.
  double PilotValueRead(const driver::PropertySpec& row);
};

}  // namespace vel::driver::cx
