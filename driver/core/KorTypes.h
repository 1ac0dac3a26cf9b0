#pragma once
// The enumerations every receiver family's type library shares, with the same members
// and values in each. They live in their own namespace so that a family's header takes
// them in with one line (`using namespace driver::types;`) and its callers name them as
// the family's own (cx::korReceiver, cx::KorInputPorts). The enumerations that differ
// from family to family (measurement modes, SAW filter widths, ErrorConstants) stay in
// the family's header.
#include <cstdint>

namespace vel::driver {
namespace types {

enum KorSwitchStates : int32_t { korOff = 0, korOn = 1 };

// The receiver's standards, the words of "SYST:MODE" in this order.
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

// Demodulator loops and BER integration; the integration's values are the sample counts
// themselves.
enum KorSpecFuncLoopBandwidths : int32_t { korLbsLo = 0, korLbsMed = 1, korLbsHi = 2 };
enum KorSpecFuncMinBerIntegrations : int32_t {
  korBerEXT = 0,
  korBer1 = 1,
  korBer10 = 10,
  korBer100 = 100,
  korBer1000 = 1000,
};
enum KorSpecFuncEqualizers : int32_t { korEqualizerOff = 0, korEqualizerOn = 1, korEqualizerFreeze = 2 };

// The spectrum's detector.
enum KorFdSpectrumDetectors : int32_t { korMIN = 0, korRMS = 1, korMAX = 2 };

}  // namespace types

using namespace types;

}  // namespace vel::driver

