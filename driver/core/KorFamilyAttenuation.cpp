// Attenuation at the input: the receiver's attenuator and its mode on the RF routes, the
// demodulator's attenuation on the demodulator route. Each member first reads the route
// back from the receiver (nothing is cached) and refuses to act on the wrong one.
#include "driver/core/KorFamilyDriver.h"

namespace vel::driver {
namespace {

// The routes by their bits: every RF route carries 2, the demodulator route 4.
constexpr int32_t kReceiverRoutes = 2;
constexpr int32_t kDemodRoute = 4;

// The automatic state of the attenuator; the fixed value is read separately.
const PropertySpec kInputAttenuation_Receiver{
    .name = "InputAttenuation_Receiver",
    .query = "INPUT:ATTENUATION:AUTO?",
    .expect = "0,OFF,1,ON",
    .replies = {{korAttenAuto, "1"}, {korAttenAuto, "ON"}, {korAtten00, "0"}, {korAtten00, "OFF"}},
    .unknownText = "Device reported an unrecognised attenuator setting (%r)",
};

// The fixed attenuator value, a whole number of dB in steps of 5 (other numbers are
// reported as unrecognised after the read).
PropertySpec AttenuatorValue(std::string_view name) {
  return {
      .name = name,
      .query = "INPUT:ATTENUATION?",
      .expect = "55,50,45,40,35,30,25,20,15,10,5,0",
      .conversion = Conversion::Int16,
  };
}
const PropertySpec kAttenuatorOfReceiver = AttenuatorValue("InputAttenuation_Receiver");
const PropertySpec kInputAttenuationValue_Receiver = AttenuatorValue("InputAttenuationValue_Receiver");

// The attenuation mode has two command sets: receivers without the switchable input
// impedance (route korReceiver) take the first, those with it (the 50 and 75 ohm routes)
// the second, which has no lowest-distortion mode. Both read back any of the words.
// The get sets the prefix itself, before its route guard.
const std::vector<Word> kRxAttenModeReplies = {{korRxAttenLoNoise, "LNO"},
                                               {korRxAttenLoDistn, "LDIS"},
                                               {korRxAttenLowestDistn, "LSD"},
                                               {korRxAttenNormal, "IGN"},
                                               {korRxAttenNormal, "NORM"}};
constexpr std::string_view kDemodAttenuatorUnknown = "Device reported an unrecognised demod attenuator setting (%r)";

const PropertySpec kRxAttenModeOfReceiver{
    .name = "InputAttenuationMode_Receiver",
    .header = "INPUT:ATTENUATION:MODE ",
    .words = {{korRxAttenLoNoise, "LNO"},
              {korRxAttenNormal, "IGN"},
              {korRxAttenLoDistn, "LDIS"},
              {korRxAttenLowestDistn, "LSD"}},
    .invalid = "Invalid Property Value (%v)",
    .query = "INP:ATT:MODE?",
    .replies = kRxAttenModeReplies,
    .unknownText = kDemodAttenuatorUnknown,
    .presetPrefix = false,
};

const PropertySpec kRxAttenModeOfImpedance{
    .name = "InputAttenuationMode_Receiver",
    .header = "INP:ATT:REC ",
    .words = {{korRxAttenLoNoise, "LNO"}, {korRxAttenNormal, "NORM"}, {korRxAttenLoDistn, "LDIS"}},
    .invalid = "Invalid Property Value (%v)",
    .query = "INP:ATT:REC?",
    .replies = kRxAttenModeReplies,
    .unknownText = kDemodAttenuatorUnknown,
    .presetPrefix = false,
};

// The route guard comes before the value check.
const PropertySpec kInputAttenuation_Demod{
    .name = "InputAttenuation_Demod",
    .header = "INPUT:ATTENUATION:DEM ",
    .words = {{korDemodAttenAuto, "AUTO"},
              {korDemodManualLowAtten, "MNLW"},
              {korDemodManualLowPreamp, "MNLE"},
              {korDemodManualHigh, "MNHI"}},
    .invalid = "Invalid Property Value (InputAttenuation_Demod = %v)",
    .query = "INPUT:ATTENUATION:DEM?",
    .expect = "AUTO,MNLW,MNLE,MNHI",
    .unknownText = kDemodAttenuatorUnknown,
    .guardFirst = true,
};

const PropertySpec kInputAttenuationValue_Demod{
    .name = "InputAttenuationValue_Demod",
    .query = "INPUT:ATTENUATION:DEM:VAL?",
    .replies = {{korDAVManualLowPreamp, "0"},
                {korDAVManualLowAtten, "1"},
                {korDAVManualHigh, "2"},
                {korDAVAutoLowPreamp, "10"},
                {korDAVAutoLowAtten, "11"},
                {korDAVAutoHigh, "12"}},
    .unknownText = kDemodAttenuatorUnknown,
};

// Firmware from which the receiver reports the demodulator's attenuation state.
constexpr double kDemodAttenValueFirmware = 5.05;

bool IsAttenuatorStep(double value) { return value >= 0 && value <= 55 && static_cast<int>(value) % 5 == 0; }

}  // namespace

// ---- the receiver's attenuator ----

void KorFamilyDriver::setInputAttenuation_Receiver(KorInputAttenuations value) {
  if (mWords.attenuatorChecksRoute) GuardInputPort("InputAttenuation_Receiver", kReceiverRoutes, true);
  // Any number goes to the receiver, which judges it.
  Armed(kInputAttenuation_Receiver, Direction::Let, [&] {
    if (value == korAttenAuto) {
      SendCommand("INPUT:ATTENUATION:AUTO ON");
    } else {
      SendCommand("INPUT:ATTENUATION:AUTO OFF");
      SendCommand("INPUT:ATTENUATION " + GeneralNumberText(value));
    }
    SignalPathChanged();
  });
}

KorInputAttenuations KorFamilyDriver::ReadAttenuator(const PropertySpec& p, const Hooks& hooks) {
  Hooks read = hooks;
  // A number between the steps is asked for again; the last reply's is refused by its text.
  read.check = [&](double value, const std::string&) {
    if (!IsAttenuatorStep(value))
      RaiseDirect(std::string(p.name), kordrv::Raised(kordrv::kInvalidPropertyValue),
                  "Device reported an unrecognised attenuator setting (" + mstrResponseString + ")");
  };
  return static_cast<KorInputAttenuations>(GetNumber(p, read));
}

// korAttenAuto while automatic, else the fixed value; 0 on a stop.
KorInputAttenuations KorFamilyDriver::InputAttenuation_Receiver() {
  const int32_t automatic = GetWord(kInputAttenuation_Receiver, {.guard = [&] {
                                      if (mWords.attenuatorChecksRoute)
                                        GuardInputPort("InputAttenuation_Receiver", kReceiverRoutes, true);
                                    }});
  if (automatic == korAttenAuto) return korAttenAuto;
  if (mobjPacelet.StopRequested()) return korAtten00;
  return ReadAttenuator(kAttenuatorOfReceiver);
}

// The value the attenuator is at, automatic or not; never korAttenAuto.
KorInputAttenuations KorFamilyDriver::InputAttenuationValue_Receiver() {
  return ReadAttenuator(kInputAttenuationValue_Receiver, {.guard = [&] {
                          GuardInputPort("InputAttenuationValue_Receiver", kReceiverRoutes, true);
                        }});
}

void KorFamilyDriver::setInputAttenuationMode_Receiver(KorRxAttenModes value) {
  const int32_t route = GuardInputPort("InputAttenuationMode_Receiver", kReceiverRoutes, false);
  Let(route == korReceiver ? kRxAttenModeOfReceiver : kRxAttenModeOfImpedance, value);
}

KorRxAttenModes KorFamilyDriver::InputAttenuationMode_Receiver() {
  mstrPrefix = "---";
  const int32_t route = GuardInputPort("InputAttenuationMode_Receiver", kReceiverRoutes, false);
  return static_cast<KorRxAttenModes>(GetWord(route == korReceiver ? kRxAttenModeOfReceiver : kRxAttenModeOfImpedance));
}

// The attenuator under its older names: the same members, errors and sources.
KorInputAttenuations KorFamilyDriver::InputAttenuation() { return InputAttenuation_Receiver(); }
void KorFamilyDriver::setInputAttenuation(KorInputAttenuations value) { setInputAttenuation_Receiver(value); }
KorInputAttenuations KorFamilyDriver::InputAttenuationValue() { return InputAttenuationValue_Receiver(); }

// ---- the demodulator's attenuation ----

void KorFamilyDriver::setInputAttenuation_Demod(KorDemodAttenuations value) {
  Let(kInputAttenuation_Demod, value,
      {.guard = [&] { GuardInputPort("InputAttenuation_Demod", kDemodRoute, true); }});
}

// 0 (no setting) on a stop.
KorDemodAttenuations KorFamilyDriver::InputAttenuation_Demod() {
  return static_cast<KorDemodAttenuations>(GetWord(
      kInputAttenuation_Demod, {.guard = [&] { GuardInputPort("InputAttenuation_Demod", kDemodRoute, true); }}));
}

KorDemodAttenVals KorFamilyDriver::InputAttenuationValue_Demod() {
  return static_cast<KorDemodAttenVals>(GetWord(kInputAttenuationValue_Demod, {.guard = [&] {
    if (ReadNumber(FirmwareVersion()) < kDemodAttenValueFirmware)
      Raise("InputAttenuationValue_Demod", kordrv::Raised(kordrv::kFunctionNotAvailable),
            "InputAttenuationValue_Demod is not supported by current firmware.");
    GuardInputPort("InputAttenuationValue_Demod", kDemodRoute, false);
  }}));
}

}  // namespace vel::driver
