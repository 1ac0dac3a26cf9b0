#pragma once
// The driver of receiver family Cx (8VSB / ATSC): one object stands for one receiver.
//
// The connection, the command layer, the reply parser and the property engine are the
// shared machinery of driver/core (KorDriver); this class adds the family's type
// library, its state and its members. Members that follow the property pattern are one
// row of data each (clsKorCx.cpp) and one line that hands the row to the engine.
#include <cstdint>
#include <string>

#include "driver/core/KorDriver.h"
#include "driver/Cx/clsStatistics.h"
#include "driver/core/KorPairTable.h"

namespace vel::driver::cx {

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

enum KorSwitchStates : int32_t { korOff = 0, korOn = 1 };

enum KorModes : int32_t {
  korNYQI = 1,
  korNYQM = 2,
  korNYQN = 3,
  korQAM = 4,
  korQAMA = 5,
  korJ83A = 6,
  korJ83B = 7,
  korJ83C = 8,
  korMPEG = 9,
  korM83A = 10,
  korM83B = 11,
  korM83C = 12,
  korDVBT = 13,
  korATSC = 14,
  korNTSC = 15,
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
enum KorSpecFuncLoopAgcs : int32_t { korLasSlow = 0, korLasFast = 1 };
enum KorSpecFuncLoopBandwidths : int32_t { korLbsLo = 0, korLbsMed = 1, korLbsHi = 2 };
// The values are the sample counts themselves.
enum KorSpecFuncMinBerIntegrations : int32_t {
  korBerEXT = 0,
  korBer1 = 1,
  korBer10 = 10,
  korBer100 = 100,
  korBer1000 = 1000,
};
enum KorSpecFuncEqualizers : int32_t { korEqualizerOff = 0, korEqualizerOn = 1, korEqualizerFreeze = 2 };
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

// Steps of ScreenShot, any sum of them; other bits are ignored.
enum KorScreenShotModes : int32_t {
  korCapture = 1,        // the receiver copies its screen into its screen buffer
  korTransfer = 2,       // the buffer is read into the caller's byte array
  korIncludeHeader = 4,  // with korTransfer: the bytes begin with the block header
};

// Input routes. The three RF routes carry the bit of value 2, the demodulator route the
// bit of value 4; routes are tested by these bits.
enum KorInputPorts : int32_t {
  korReceiver = 2,
  korDemod = 4,
  korIF = 128,
  korReceiver50ohm = 50,
  korReceiver75ohm = 75,
};

// The receiver's input attenuator in dB, or automatic.
enum KorInputAttenuations : int32_t {
  korAtten00 = 0,
  korAtten05 = 5,
  korAtten10 = 10,
  korAtten15 = 15,
  korAtten20 = 20,
  korAtten25 = 25,
  korAtten30 = 30,
  korAtten35 = 35,
  korAtten40 = 40,
  korAtten45 = 45,
  korAtten50 = 50,
  korAtten55 = 55,
  korAttenAuto = 255,
};
// From low noise to lowest distortion.
enum KorRxAttenModes : int32_t {
  korRxAttenLoNoise = 0,
  korRxAttenNormal = 1,
  korRxAttenLoDistn = 2,
  korRxAttenLowestDistn = 3,
};
enum KorDemodAttenuations : int32_t {
  korDemodAttenAuto = 1,
  korDemodManualLowAtten = 2,
  korDemodManualLowPreamp = 3,
  korDemodManualHigh = 4,
};
// The demodulator's attenuation state as it reports it.
enum KorDemodAttenVals : int32_t {
  korDAVManualLowPreamp = 0,
  korDAVManualLowAtten = 1,
  korDAVManualHigh = 2,
  korDAVAutoLowPreamp = 10,
  korDAVAutoLowAtten = 11,
  korDAVAutoHigh = 12,
};

enum KorReferenceSources : int32_t { korInternal = 0, korExternal = 1 };
enum KorSetupLevelUnits : int32_t { korDBMV = 0, korDBPW = 1, korDBUW = 2, korDBM = 3, korDBUV = 4, korMV = 5 };

// Measurement settings: spectrum and response detectors, echo pattern, eye-monitor
// interval, jitter application.
enum KorFdSpectrumDetectors : int32_t { korMIN = 0, korRMS = 1, korMAX = 2 };
enum KorFdDetectors : int32_t { korFdRMS = 0, korFdPEAK = 1 };
enum KorEchoPatternRanges : int32_t { korFULL = 0, korRG1 = 1, korRG2 = 2, korRG3 = 3, korZOOM1 = 4, korZOOM2 = 5 };
enum KorEchoPatternScales : int32_t { korMicroSec = 0, korKilometres = 1, korMiles = 2 };
enum KorEmIntervals : int32_t {
  kor20sec = 0,
  kor40sec = 1,
  kor1min = 2,
  kor2min = 3,
  kor4min = 4,
  kor10min = 5,
  kor20min = 6,
  kor40min = 7,
  kor1hrs = 8,
  kor2hrs = 9,
  kor4hrs = 10,
  kor12hrs = 11,
  kor1days = 12,
  kor2days = 13,
  kor4days = 14,
  kor10days = 15,
  kor20days = 16,
  kor50days = 17,
  kor100days = 18,
  kor200days = 19,
  kor500days = 20,
  kor1000days = 21,
};
enum KorFdJitterApplications : int32_t { korFdJitterCW = 0, korFdJitterNoise = 1 };

class clsKorCx : public KorDriver, public IDriverIdentify {
 public:
  clsKorCx();
  ~clsKorCx() override;

  // The receiver's standard (reads any of the fifteen; the family drives ATSC only).
  KorModes Mode();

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

  // ---- identity and installed options (clsKorCx_Identity.cpp) ----
  // The "*IDN?" reply, read once per connection.
  std::string Identity();
  // IDriverIdentify, also the default interface's members of the same names.
  std::string FirmwareVersion() override;
  std::string SerialNumber() override;
  std::string ModelNumber() override;
  std::string Manufacturer() override;
  // The option tokens joined by ",", computed once per connection and mode.
  std::string InstalledHardware() override;

  // ---- reset and screen shot (clsKorCx_Reset.cpp) ----
  // "SYST:RES", then 15 s for the receiver to come back; clears the measurement-mode and
  // ghost-pattern caches.
  void Reset();
  // Capture and/or transfer of the receiver's screen (a PCX image). False when the
  // receiver did not confirm the capture; bytBuffer is replaced only by a transfer.
  bool ScreenShot(KorScreenShotModes udtMode, ByteArray& bytBuffer);

  // ---- input route and adjacent-channel filter (clsKorCx_Input.cpp) ----
  KorInputPorts InputPort();
  void setInputPort(KorInputPorts value);
  KorSwitchStates InputAttenHighAdjChanPower();
  void setInputAttenHighAdjChanPower(KorSwitchStates value);

  // ---- attenuation (clsKorCx_Attenuation.cpp); each reads the route first ----
  KorInputAttenuations InputAttenuation_Receiver();
  void setInputAttenuation_Receiver(KorInputAttenuations value);
  KorInputAttenuations InputAttenuationValue_Receiver();
  KorRxAttenModes InputAttenuationMode_Receiver();
  void setInputAttenuationMode_Receiver(KorRxAttenModes value);
  KorDemodAttenuations InputAttenuation_Demod();
  void setInputAttenuation_Demod(KorDemodAttenuations value);
  KorDemodAttenVals InputAttenuationValue_Demod();
  // The receiver members under their older names.
  KorInputAttenuations InputAttenuation();
  void setInputAttenuation(KorInputAttenuations value);
  KorInputAttenuations InputAttenuationValue();

  // ---- reference, level unit, clock (clsKorCx_Reference.cpp) ----
  KorReferenceSources Setup10MhzRef();
  void setSetup10MhzRef(KorReferenceSources value);
  KorSetupLevelUnits SetupLevelUnit();
  void setSetupLevelUnit(KorSetupLevelUnits value);
  // Date-time values (days since 1899-12-30): the time of day alone, the date alone.
  double SetupTime();
  void setSetupTime(double value);
  double SetupDate();
  void setSetupDate(double value);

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

  // ---- amplitude and phase jitter (clsKorCx_Jitter.cpp) ----
  // Each fills its own table of seven readings; the indexed reads (1 to 7) measure
  // only when their table was never filled or its last measurement failed.
  void MeasureFdJitterAmplitude();
  void MeasureFdJitterPhase();
  double AmplitudeJitterValue(int16_t intNumber);
  double AmplitudeJitterFreq(int16_t intNumber);
  double PhaseJitterValue(int16_t intNumber);
  double PhaseJitterFreq(int16_t intNumber);
  KorFdJitterApplications MeasureFdJitterApplication();
  void setMeasureFdJitterApplication(KorFdJitterApplications value);

  // ---- level and signal quality (clsKorCx_MeasureLevel.cpp) ----
  // In Hz, whatever unit the firmware reports it in.
  double MeasurePilotFreqOffset();
  // In the receiver's level unit (SetupLevelUnit).
  double MeasureRfLevel();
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
  // True while the RF signal is "OK"; otherwise Prefix says why ("UNDER", "OVER", "NORF").
  bool StateSignal();

  // ---- transport-stream bit rate and noise generator (clsKorCx_MeasureNoise.cpp) ----
  double MeasureTsBitrate();
  KorSwitchStates MeasureCdAddNoise();
  void setMeasureCdAddNoise(KorSwitchStates value);
  // Carrier-to-noise of the added noise, in dB (5 to 56).
  double MeasureCdAddNoiseCn();
  void setMeasureCdAddNoiseCn(double value);
  // A second name of MeasureCdAddNoiseCn.
  double MeasureNoiseGenerator();
  void setMeasureNoiseGenerator(double value);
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
  // Resets the receiver's alarm register and lets it start counting (3 s).
  void AlarmRegisterClear();

 protected:
  void InvalidateCachesGoingOnline() override;
  // The guards of the measurement members read the MeasureMode get (from its copy).
  int32_t MeasureModeForGuard() override;

  // The stored echo-pattern (ghost-pattern) table is valid.
  bool mblnGhostPatternValid = false;
  // The echo peaks (attenuation, delay) and the jitter readings (value, frequency) as
  // the receiver sent them; going on-line leaves the jitter tables as they are.
  driver::PairTable mobjGhostPattern{10};
  driver::PairTable mobjAmplitudeJitter{7};
  bool mblnAmplitudeJitterValid = false;
  driver::PairTable mobjPhaseJitter{7};
  bool mblnPhaseJitterValid = false;

 private:
  // Field `index` of the identity for the IDriverIdentify member `member`.
  std::string IdentityFieldOf(const char* member, int index);
  // The receiver lists option KOR-P8 (50/75 ohm input).
  bool HasSwitchableImpedance();
  // Reads the route; raises the wrong-input error for `member` unless it carries one of
  // `routeBits`. With passOnStop a stop request skips the check (0 is returned).
  int32_t GuardInputPort(const std::string& member, int32_t routeBits, bool passOnStop);
  // An attenuator value read by `p`, refused when it is no 5 dB step from 0 to 55.
  KorInputAttenuations ReadAttenuator(const driver::PropertySpec& p, const driver::Hooks& hooks = {});
  // The screen buffer's block, inside the ScreenShot handler.
  ByteArray ReadScreenBuffer(bool withHeader);
  // A pilot-value read of `row`, behind the equaliser check.
  double PilotValueRead(const driver::PropertySpec& row);
  // A response read of `row`: the second value of the pair, or the first.
  double ResponseRead(const driver::PropertySpec& row, bool blnSecond);
  // Fetches `table` with `row`'s query, sent once; valid only after a complete fill.
  void FetchTable(const driver::PropertySpec& row, driver::PairTable& table, bool& blnValid);
  // One cell of a table for the indexed read `member`, fetched by `measure` first when
  // the table is not valid; "---" reads 0 with the prefix "---".
  double TableCell(const std::string& member, driver::PairTable& table, bool& blnValid,
                   const std::function<void()>& measure, int16_t intNumber, int column, bool blnRefuseEmpty);
};

}  // namespace vel::driver::cx
