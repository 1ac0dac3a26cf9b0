#pragma once
// The driver of receiver family Bx (OFDM / DVB-T, models Bx0 and Bx3): one object stands
// for one receiver.
//
// The connection, the command layer, the reply parser, the property engine and the
// members every family shares (KorFamilyDriver) are driver/core's; this class adds the
// family's type library (the enumerations that differ), its state (the impulse
// response) and its own DVB-T members, most of them one row of data each.
#include <cstdint>
#include <string>

#include "driver/Bx/clsStatistics.h"
#include "driver/core/KorFamilyDriver.h"
#include "driver/core/KorPairTable.h"

namespace vel::driver::bx {

// The enumerations every family shares (KorModes, KorInputPorts, KorSwitchStates, ...).
using namespace driver::types;

// Error codes of the type library; each is raised as vbObjectError + code. The family
// has no equaliser, so no 2023; 2025 is its code-rate-mode gate.
enum ErrorConstants : int32_t {
  kordrvInvalidPropertyValue = 380,
  kordrvArgumentNotOptional = 449,
  kordrvQueryFailed = 2004,
  kordrvCommandFailed = 2005,
  kordrvBadMeasureMode = 2016,
  kordrvBadInputPort = 2018,
  kordrvFuntionNotAvailable = 2019,
  kordrvBadRemoteControlPort = 2024,
  kordrvBadCodeRateMode = 2025,
};

// The DVB-T measurement modes as this family numbers them; korUndefined stands for
// the receiver's reply "0".
enum KorMeasureModes : int32_t {
  korUndefined = -1,
  korNORM = 0,
  korCDI = 1,
  korMDB = 2,
  korMPCT = 3,
  korINT = 4,
  korIQ = 5,
  korAPH = 6,
  korAGD = 7,
  korPOL = 8,
  korSP_1 = 9,
  korSP_2 = 10,
  korSP_3 = 11,
  korADIS = 12,
  korCCDF = 13,
  korIR_1 = 14,
  korIR_2 = 15,
  korIR_3 = 16,
  korHIST = 17,
  korPAR = 18,
  korCENV = 19,
};

enum KorStatusOrderOfQams : int32_t { korQamUnknown = -1, korQam4 = 4, korQam16 = 16, korQam64 = 64 };

// The family has no 2 MHz filter.
enum KorStatusSawFilterBWs : int32_t { korSawOFF = 0, korSaw6MHz = 6, korSaw7MHz = 7, korSaw8MHz = 8 };
enum KorStatusChannelBWs : int32_t { korCh6MHz = 6, korCh7MHz = 7, korCh8MHz = 8 };

// Transmission parameters; -1 where the receiver's answer names none of them.
enum KorStatusFftModes : int32_t { korFftUnknown = -1, kor2k = 0, kor8k = 1 };
enum KorStatusOfdmCodeRateModes : int32_t { korAuto = 0, korMan = 1, korTps = 2 };
enum KorStatusHierarchicalModes : int32_t { korLow = 0, korHigh = 1 };
enum KorStatusGuardIntervals : int32_t { korGiUnknown = -1, kor1_4 = 4, kor1_8 = 8, kor1_16 = 16, kor1_32 = 32 };
enum KorStatusCodeRates : int32_t { korCrUnknown = -1, kor1_2 = 0, kor2_3 = 1, kor3_4 = 2, kor5_6 = 3, kor7_8 = 4 };
enum KorStatusAlphas : int32_t { korAlphaUnknown = -1, kor1NH = 0, kor1H = 1, kor2H = 2, kor4H = 3 };

enum KorSpecFuncSystOptims : int32_t { korMobile = 0, korFastSfn = 1, korSlowHighNoise = 2, korSlowLab = 3 };

class clsKorBx : public KorFamilyDriver {
 public:
  clsKorBx();
  ~clsKorBx() override;

  // ---- standard, measurement mode, tuning (clsKorBx.cpp) ----
  // Only korDVBT is taken: the switch drops the impulse response, the measurement mode
  // and the option list, and lets the receiver reload for 10 s.
  void setMode(KorModes value);
  // From the driver's copy while it is valid, else asked of the receiver once.
  KorMeasureModes MeasureMode();
  // Every mode settles for the same 3 s.
  void setMeasureMode(KorMeasureModes value);
  // The tuning frequency in Hz (3 MHz to 10 000 000 009 Hz).
  double RF();
  void setRF(double value);

  // ---- input filters and reference (clsKorBx_Filters.cpp) ----
  KorStatusSawFilterBWs StatusSawFilterBW();
  void setStatusSawFilterBW(KorStatusSawFilterBWs value);
  KorStatusChannelBWs StatusChannelBW();
  void setStatusChannelBW(KorStatusChannelBWs value);
  // The shared let, then the kept impulse response is dropped.
  void setSetup10MhzRef(KorReferenceSources value);
  KorSwitchStates InputAttenHighAdjChanPower();
  void setInputAttenHighAdjChanPower(KorSwitchStates value);

  // ---- OFDM demodulator (clsKorBx_Demod.cpp) ----
  KorSpecFuncLoopBandwidths SpecFuncLoopBandwidth();
  void setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value);
  KorSpecFuncSystOptims SpecFuncSystOptims();
  void setSpecFuncSystOptims(KorSpecFuncSystOptims value);
  // Which stream of a hierarchical signal goes out as the MPEG transport stream.
  KorStatusHierarchicalModes StatusMpegDataOutput();
  void setStatusMpegDataOutput(KorStatusHierarchicalModes value);

  // ---- code-rate mode and the transmission parameters set by hand (clsKorBx_CodeRate.cpp) ----
  // The five parameters below run only while the receiver's code-rate mode is korMan;
  // each asks the receiver for the mode first.
  KorStatusOfdmCodeRateModes StatusOfdmCodeRateMode();
  void setStatusOfdmCodeRateMode(KorStatusOfdmCodeRateModes value);
  KorStatusAlphas StatusOfdmAlpha();
  void setStatusOfdmAlpha(KorStatusAlphas value);
  KorStatusCodeRates StatusOfdmCodeRate(KorStatusHierarchicalModes udtPriority);
  void setStatusOfdmCodeRate(KorStatusHierarchicalModes udtPriority, KorStatusCodeRates value);
  KorStatusFftModes StatusOfdmFftMode();
  void setStatusOfdmFftMode(KorStatusFftModes value);
  KorStatusGuardIntervals StatusOfdmGuardInterval();
  void setStatusOfdmGuardInterval(KorStatusGuardIntervals value);
  KorStatusOrderOfQams StatusOfdmOrderOfQam();
  void setStatusOfdmOrderOfQam(KorStatusOrderOfQams value);
  // The FFT mode as measured (korFftUnknown when the receiver names none, or on a stop).
  KorStatusFftModes MeasureFftMode();

  // ---- transmission parameters as received, and their texts (clsKorBx_Tps.cpp) ----
  // Each returns its enumeration's unknown member (-1) for a reply it cannot name and on
  // a stop request.
  KorStatusFftModes MeasureFftModeTps();
  KorStatusGuardIntervals MeasureGuardIntervalTps();
  KorStatusOrderOfQams MeasureOrderOfQamTps();
  KorStatusAlphas MeasureAlphaTps();
  KorStatusCodeRates MeasureCodeRateTps();
  KorStatusCodeRates MeasureCodeRate();
  KorStatusOrderOfQams MeasureOrderOfQam();
  // Display texts; a code without one gives "" and sets Prefix to "---".
  std::string FormatFftMode(KorStatusFftModes udtValue);
  std::string FormatGuardInterval(KorStatusGuardIntervals udtValue);
  std::string FormatOrderOfQam(KorStatusOrderOfQams udtValue);
  std::string FormatAlpha(KorStatusAlphas udtValue);
  std::string FormatCodeRate(KorStatusCodeRates udtValue);
  // The code rate as a number (0 for no code rate).
  double ValueCodeRate(KorStatusCodeRates udtValue);

  // ---- bit error ratios and lock states (clsKorBx_Measure.cpp); every mode ----
  void MeasureResetBer();
  double MeasureBerBeforeVit();
  double MeasureBerBeforeRS();
  double MeasureBerAfterRS();
  // True on a loss of lock, which also drops the kept impulse response.
  bool MeasureCarrierLoopOutOfLock();
  bool MeasureMpegTsUnSync();
  KorSpecFuncMinBerIntegrations SpecFuncMinBerIntegration();
  void setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value);

  // ---- OFDM quality (clsKorBx_Measure.cpp) ----
  double MeasureTsBitrate();
  double MeasureBitrateOffset();
  // In Hz (the receiver reports kHz).
  double MeasureFrequencyOffset();
  double MeasureOfdmCarrierSuppression();
  double MeasureOfdmCarrierSuppressionPhase();
  double MeasureOfdmMerRmsDb();
  double MeasureOfdmMerRmsPct();
  double MeasureOfdmMerPeakPct();
  double MeasureOfdmPhaseJitter();
  double MeasureOfdmIqPhaseError();
  double MeasureOfdmIqAmplImbalance();
  double MeasureOfdmSignalToNoiseRatio();
  // The averaging's progress in percent; 100 when the values are ready.
  int16_t MeasureOfdmAverage();

  // ---- carrier window (clsKorBx_Carrier.cpp) ----
  int16_t MeasureOfdmStartCarrier();
  void setMeasureOfdmStartCarrier(int16_t value);
  int16_t MeasureOfdmStopCarrier();
  void setMeasureOfdmStopCarrier(int16_t value);
  void MeasureOfdmCarrierRange(int16_t intStart, int16_t intStop);

  // ---- spectrum (clsKorBx_Spectrum.cpp); the span in Hz, in the spectrum modes only ----
  double MeasureFdSpectrumStartFreq();
  void setMeasureFdSpectrumStartFreq(double value);
  double MeasureFdSpectrumStopFreq();
  void setMeasureFdSpectrumStopFreq(double value);
  KorFdSpectrumDetectors MeasureFdSpectrumDetector();
  void setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value);
  // 0 switches averaging off; 1 to 999 switch it on with that count.
  int16_t MeasureFdSpectrumAverageCount();
  void setMeasureFdSpectrumAverageCount(int16_t value);
  // The averages taken so far.
  int16_t MeasureFdSpectrumAverage();
  double MeasureFdSpectrumShoulderLower();
  double MeasureFdSpectrumShoulderUpper();

  // ---- frequency and impulse responses (clsKorBx_Response.cpp) ----
  double MeasureFdAmplitudeResponse();
  double MeasureFdPhaseResponse();
  double MeasureFdGroupDelayResponse();
  // Fetches the 25 echoes into the driver; the indexed reads (1 to 25) serve from there
  // and measure only when no response is kept.
  void MeasureTdImpulseResponse();
  double ImpulseResponseAtten(int16_t intNumber);
  double ImpulseResponseDelay(int16_t intNumber);

  // ---- crest factor (clsKorBx_Measure.cpp) ----
  double MeasureTdCcdfCrestFactorMargin();
  double MeasureTdCcdfCrestFactorMax();
  double MeasureTdCcdfCrestFactorCurrent();
  // The acquisition's progress in percent; 100 when the crest factors are ready.
  int16_t MeasureTdCrestFactorAqu();

  // ---- alarm statistics (clsKorBx_Alarm.cpp) ----
  // A new decoded report on every call; the driver keeps none.
  std::shared_ptr<clsStatistics> AlarmStatistics();

  // ---- noise generator (clsKorBx_Measure.cpp); every mode ----
  KorSwitchStates MeasureCdAddNoise();
  void setMeasureCdAddNoise(KorSwitchStates value);
  // Carrier-to-noise of the added noise, in dB (2 to 56).
  double MeasureCdAddNoiseCn() override;
  void setMeasureCdAddNoiseCn(double value) override;
  int32_t MeasureCdSymbolCount();
  void setMeasureCdSymbolCount(int32_t value);

 protected:
  int32_t MeasureModeForGuard() override;
  // Route, attenuator, reset, going on-line: the kept impulse response is stale.
  void SignalPathChanged() override { mblnImpulseResponseValid = false; }
  // The option probe switches the SAW filter.
  int32_t ProbedSawFilter() override { return StatusSawFilterBW(); }
  void setProbedSawFilter(int32_t value) override { setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(value)); }

  // The kept impulse response (attenuation, delay of each echo, as the receiver wrote
  // them) is the last one measured.
  driver::PairTable mobjImpulseResponse{25};
  bool mblnImpulseResponseValid = false;

 private:
  // The code-rate-mode gate of the five hand-set parameters: asks the receiver for the
  // mode (also on a stop request) and refuses `member` unless it is korMan.
  void CodeRateGate(const std::string& member);
  // The carrier window's mode guard: False (the member returns quietly) when the mode is
  // not allowed and a stop is requested.
  bool CarrierWindowGuard(const std::string& member);
  // One end of the window as the receiver reports it, and the let of one end.
  int16_t CarrierWindowEnd(const driver::PropertySpec& p, bool blnStop);
  void setCarrierWindowEnd(const driver::PropertySpec& p, bool blnStop, int16_t value);
};

}  // namespace vel::driver::bx
