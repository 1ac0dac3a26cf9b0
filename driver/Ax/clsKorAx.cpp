// The object, its connection rule, the reset, the standard and the measurement mode.
#include "driver/Ax/clsKorAx.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver::ax {
namespace {

using driver::PropertySpec;
using driver::Word;

// The let alone: the family drives QAM only, and the value checks come first (setMode).
const PropertySpec kModeLet{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{korqam, "QAM"}},
    .timeout = 10,
};

// The words of all fifteen standards, for the refusal of the ones this family cannot drive.
constexpr std::string_view kModeWords[] = {"NYQI", "NYQM", "NYQN", "QAM",  "QAMA", "J83A", "J83B", "J83C",
                                           "MPEG", "M83A", "M83B", "M83C", "DVBT", "ATSC", "NTSC"};

// The echo pattern is selected with "EP" and reported as "EPAT".
const PropertySpec kMeasureMode{
    .name = "MeasureMode",
    .header = "SENSE:QAM:MEASURE ",
    .words = {{korNORM, "NORM"}, {korIMP, "IMP"}, {korCDI, "CDI"}, {korSPEC, "SPEC"}, {korEP, "EP"}},
    .timeout = 100,
    .wait = 3,
    .query = "SENSE:QAM:MEASURE?",
    .expect = "CDI,SPEC,EPAT,IMP,NORM",
    .replies = {{korCDI, "CDI"}, {korSPEC, "SPEC"}, {korEP, "EPAT"}, {korIMP, "IMP"}, {korNORM, "NORM"}},
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
};

constexpr float kResetTimeout = 100;
constexpr float kResetSettle = 10;

// A failed identity read the receiver signalled is a failed command. The 6 and 7 MHz
// filters are one option; the filter is probed under event-log category 4 switched off
// and put back as it was.
driver::FamilyWords AxWords() {
  return {
      .className = "clsKorAx",
      .sawProbes = {{korSaw6MHz, "KOR-P24 (or KOR-P26)", korSaw7MHz},
                    {korSaw8MHz, "KOR-P27"},
                    {korSaw2MHz, "KOR-P29"}},
      .stateSignalQuery = "READ:SIGNAL:RF?",
  };
}

}  // namespace

clsKorAx::clsKorAx() : KorFamilyDriver(AxWords()) {}

clsKorAx::~clsKorAx() = default;

bool clsKorAx::UsesRemoteLocal(const std::string& portClass) const {
  return portClass == "clsComm" || portClass == "clsEthernet";
}

void clsKorAx::ResetSteps() {
  {
    ScopedTimeout timeout(*this, kResetTimeout);
    SendCommand("SYSTEM:RESET");
  }
  mobjPacelet.Wait(kResetSettle);
}

void clsKorAx::setMode(KorModes value) {
  if (value < korNYQI || value > korNTSC)
    Raise("Mode", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (Mode = " + driver::GeneralNumberText(value) + ")");
  if (value != korqam)
    Raise("Mode", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (Mode = " + std::string(kModeWords[value - 1]) + ")");
  mblnMeasureModeValid = false;
  mblnInstalledHardwareValid = false;
  Let(kModeLet, value);
}

void clsKorAx::setMeasureMode(KorMeasureModes value) {
  Let(kMeasureMode, value,
      {.after =
           [&] {
             mlngMeasureMode = value;
             mblnMeasureModeValid = true;
           },
       .cleanup = [&] { mblnMeasureModeValid = false; }});
}

KorMeasureModes clsKorAx::MeasureMode() {
  mstrPrefix = "---";
  if (mblnMeasureModeValid) return static_cast<KorMeasureModes>(mlngMeasureMode);
  return static_cast<KorMeasureModes>(GetWord(kMeasureMode, {.onValue = [&](double v) {
                                                mlngMeasureMode = static_cast<int32_t>(v);
                                                mblnMeasureModeValid = true;
                                              }}));
}

bool clsKorAx::HasExtMem() { return rt::InStr(InstalledHardware(), "EXTMEM") > 0; }

}  // namespace vel::driver::ax
