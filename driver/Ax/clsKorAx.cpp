// The object, its connection rule, the reset, the standard and the measurement mode.
#include "driver/Ax/clsKorAx.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver::ax {
namespace {

using driver::PropertySpec;

// The family drives QAM only; the receiver switches without a settling wait.
const PropertySpec kModeLet{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{korqam, "QAM"}},
    .timeout = 10,
};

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
// filters are one option of this family, probed as a pair.
driver::FamilyWords AxWords() {
  return {
      .className = "clsKorAx",
      .sawProbes = {{korSaw6MHz, "KOR-P24 (or KOR-P26)", korSaw7MHz}, {korSaw8MHz, "KOR-P27"}, {korSaw2MHz, "KOR-P29"}},
      .stateSignalQuery = "READ:SIGNAL:RF?",
      .rfLevelQuery = "READ:QAM:RF:LEVEL?",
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

// Only korqam is driven; the refusals and the caches dropped are the core's.
void clsKorAx::setMode(KorModes value) { LetMode(kModeLet, value); }

void clsKorAx::setMeasureMode(KorMeasureModes value) { LetMeasureMode(kMeasureMode, value); }
KorMeasureModes clsKorAx::MeasureMode() { return static_cast<KorMeasureModes>(GetMeasureMode(kMeasureMode)); }

bool clsKorAx::HasExtMem() { return rt::InStr(InstalledHardware(), "EXTMEM") > 0; }

}  // namespace vel::driver::ax
