// The object, its reset, the measurement mode and the tuning frequency.
#include "driver/qam/clsKorQam.h"

namespace vel::driver::qam {
namespace {

using driver::NumberForm;
using driver::PropertySpec;
using driver::Word;

// The settling wait of each mode after its command: the modes that average over many
// symbols need a few seconds before their first reading, the others none.
const std::vector<Word> kMeasureModeWords = {
    {korNORM, "NORM", 3}, {korCDI, "CDI", 3},   {korSP_1, "SP_1", 0}, {korSP_2, "SP_2", 0}, {korSP_3, "SP_3", 0},
    {korAPH, "APH", 0},   {korAGD, "AGD", 0},   {korPOL, "POL", 0},   {korADIS, "ADIS", 3}, {korCCDF, "CCDF", 0},
    {korEPAT, "EPAT", 0}, {korEYEM, "EYEM", 0}, {korHIST, "HIST", 0}, {korHII, "HII", 0},   {korHIQ, "HIQ", 0},
    {korPAR, "PAR", 6},   {korPV, "PV", 0},     {korAJIT, "AJIT", 0}, {korPJIT, "PJIT", 0}, {korCENV, "CENV", 0},
};

const PropertySpec kMeasureMode{
    .name = "MeasureMode",
    .header = "SENS:QAM:MEASURE:MODE ",
    .words = kMeasureModeWords,
    .timeout = 100,
    .query = "SENSE:QAM:MEASURE:MODE?",
    .expect = "NORM,CDI,SP_1,SP_2,SP_3,APH,AGD,PJIT,AJIT,POL,ADIS,CCDF,CENV,EPAT,EYEM,HIST,HII,HIQ,PAR,PV",
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
};

// Written with "." whatever the user's locale: the receiver reads no comma.
const PropertySpec kRF{
    .name = "RF",
    .header = "SENSE:FREQUENCY:CENTER ",
    .form = NumberForm::Decimal,
    .min = 42000000.0,
    .max = 1000000000.9,
    .invalid = "Invalid property value (RF = %v Hz)",
    .query = "SENSE:FREQUENCY:CENTER?",
};

// The receiver acknowledges its reset slowly, then needs 10 s before it takes the
// remote commands that bring it back under the driver's control.
constexpr float kResetTimeout = 100;

}  // namespace

// The SAW filter options show only by probing: written in this order, read back.
driver::FamilyWords clsKorQam::QamWords(std::string className) {
  return {
      .className = std::move(className),
      .sawProbes = {{korSaw6MHz, "KOR-P24"}, {korSaw7MHz, "KOR-P26"}, {korSaw8MHz, "KOR-P27"}, {korSaw2MHz, "KOR-P29"}},
      .stateSignalQuery = "READ:SIGNAL:RF?",
  };
}

// The receiver's one jitter reply carries both tables; an empty cell fails its read.
clsKorQam::clsKorQam(driver::FamilyWords words)
    : KorJitterDriver(std::move(words), {.query = "READ:QAM:JITT?", .amplitudeMode = korAJIT, .refuseEmptyCell = true}) {}

clsKorQam::~clsKorQam() = default;

void clsKorQam::ResetSteps() {
  {
    ScopedTimeout timeout(*this, kResetTimeout);
    SendCommand("SYSTEM:RESET");
  }
  mobjPacelet.Wait(10);
  // The receiver is local from its SYST:LOC to its SYST:REM: a link lost between the two
  // leaves it local, and going off-line says nothing of remote.
  WriteRemote(false);
  mobjPacelet.Wait(1);
  WriteRemote(true);
  mobjPacelet.Wait(1);
}

// The command goes out even when the copy already holds the mode: the receiver may have
// been switched at its front panel.
void clsKorQam::setMeasureMode(KorMeasureModes value) { LetMeasureMode(kMeasureMode, value); }
// The guards read this, often several times per reading.
KorMeasureModes clsKorQam::MeasureMode() { return static_cast<KorMeasureModes>(GetMeasureMode(kMeasureMode)); }

double clsKorQam::RF() { return GetNumber(kRF); }
// A new channel brings a new echo pattern; the measurement mode stays.
void clsKorQam::setRF(double value) { Let(kRF, value, {.after = [&] { SignalPathChanged(); }}); }

}  // namespace vel::driver::qam
