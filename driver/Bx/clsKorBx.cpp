// The object, the standard, the measurement mode and the tuning frequency.
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;
using driver::Word;

// The family drives DVB-T only.
const PropertySpec kModeLet{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{korDVBT, "DVBT"}},
    .timeout = 10,
    // The receiver reloads its demodulator for a new standard.
    .wait = 10,
};

const std::vector<Word> kMeasureModeWords = {
    {korNORM, "NORM"}, {korCDI, "CDI"},   {korMDB, "MDB"},   {korMPCT, "MPCT"}, {korINT, "INT"},
    {korIQ, "IQ"},     {korAPH, "APH"},   {korAGD, "AGD"},   {korPOL, "POL"},   {korSP_1, "SP_1"},
    {korSP_2, "SP_2"}, {korSP_3, "SP_3"}, {korADIS, "ADIS"}, {korCCDF, "CCDF"}, {korIR_1, "IR_1"},
    {korIR_2, "IR_2"}, {korIR_3, "IR_3"}, {korHIST, "HIST"}, {korPAR, "PAR"},   {korCENV, "CENV"},
};

std::vector<Word> MeasureModeReplies() {
  // "0": no measurement running. It is among the expected words, so the command layer
  // takes it at once.
  std::vector<Word> replies = {{korUndefined, "0"}};
  replies.insert(replies.end(), kMeasureModeWords.begin(), kMeasureModeWords.end());
  return replies;
}

const PropertySpec kMeasureMode{
    .name = "MeasureMode",
    .header = "SENS:DVBT:MEAS ",
    .words = kMeasureModeWords,
    .timeout = 100,
    // The same settling time after every mode.
    .wait = 3,
    .query = "SENS:DVBT:MEAS?",
    .expect = "0,NORM,CDI,MDB,MPCT,INT,IQ,APH,AGD,POL,SP_1,SP_2,SP_3,ADIS,CCDF,CENV,IR_1,IR_2,IR_3,HIST,PAR",
    .replies = MeasureModeReplies(),
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
};

// Rounded to 0.1 Hz, written with "." and a leading blank after the header's own blank.
const PropertySpec kRF{
    .name = "RF",
    .header = "SENS:FREQ:CENT ",
    .form = NumberForm::Rounded,
    .pattern = "0.0",
    .min = 3000000.0,
    // 10 000 000 009 Hz exactly, as the receiver's firmware takes it.
    .max = 10000000009.0,
    .invalid = "Invalid property value (RF = %v Hz)",
    .query = "SENS:FREQ:CENT?",
};

// A failed identity read is a failed query whatever its cause. The SAW filter options
// show only by probing: written in this order, read back. The receiver's attenuator is
// set on any route.
driver::FamilyWords BxWords() {
  return {
      .className = "clsKorBx",
      .identitySignalledNumber = kordrv::Raised(kordrvQueryFailed),
      .sawProbes = {{korSaw6MHz, "KOR-P24"}, {korSaw7MHz, "KOR-P26"}, {korSaw8MHz, "KOR-P27"}},
      .alarmResetCommand = "CONF:DVBT:ALAR:RES",
      .attenuatorChecksRoute = false,
  };
}

}  // namespace

clsKorBx::clsKorBx() : KorFamilyDriver(BxWords()) {}

clsKorBx::~clsKorBx() = default;

// Only korDVBT is driven; the refusals and the caches dropped are the core's.
void clsKorBx::setMode(KorModes value) { LetMode(kModeLet, value); }

void clsKorBx::setMeasureMode(KorMeasureModes value) { LetMeasureMode(kMeasureMode, value); }
KorMeasureModes clsKorBx::MeasureMode() { return static_cast<KorMeasureModes>(GetMeasureMode(kMeasureMode)); }

int32_t clsKorBx::MeasureModeForGuard() { return MeasureMode(); }

double clsKorBx::RF() { return GetNumber(kRF); }
// A new channel brings a new impulse response; the measurement mode stays.
void clsKorBx::setRF(double value) { Let(kRF, value, {.after = [&] { SignalPathChanged(); }}); }

}  // namespace vel::driver::bx
