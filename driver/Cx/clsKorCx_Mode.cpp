// The receiver's mode and measurement mode, and the driver's copy of the latter.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Word;

// The let alone: the family drives ATSC only.
const PropertySpec kModeLet{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{korATSC, "ATSC"}},
    .timeout = 10,
    // The receiver reloads its demodulator for a new standard.
    .wait = 10,
};

// Each measurement's settling time after the switch (0: the wait is called with 0).
const std::vector<Word> kMeasureModeWords = {
    {korNORM, "NORM", 5},  {korPAR, "PAR", 9},    {korCCDF, "CCDF", 0}, {korSP_2, "SP_2", 10},
    {korCDI, "CDI", 3},    {korSP_1, "SP_1", 10}, {korSP_3, "SP_3", 10}, {korAPH, "APH", 0},
    {korAGD, "AGD", 0},    {korPOL, "POL", 3},    {korADIS, "ADIS", 3}, {korEPAT, "EPAT", 0},
    {korEYEM, "EYEM", 3},  {korHIST, "HIST", 3},  {korHII, "HII", 3},   {korHIQ, "HIQ", 3},
    {korPV, "PV", 3},      {korAJIT, "AJIT", 3},  {korPJIT, "PJIT", 3}, {korCENV, "CENV", 3},
};

std::vector<Word> MeasureModeReplies() {
  // "0": the receiver has no measurement running. It contains none of the expected
  // words, so the command layer asks again up to its limit before it is taken.
  std::vector<Word> replies = {{korUndefined, "0"}};
  replies.insert(replies.end(), kMeasureModeWords.begin(), kMeasureModeWords.end());
  return replies;
}

const PropertySpec kMeasureMode{
    .name = "MeasureMode",
    .header = "SENS:ATSC:MEAS ",
    .words = kMeasureModeWords,
    .timeout = 100,
    .query = "SENS:ATSC:MEAS?",
    .expect = "NORM,CDI,SP_1,SP_2,SP_3,APH,AGD,PJIT,AJIT,POL,ADIS,CCDF,CENV,EPAT,EYEM,HIST,HII,HIQ,PAR,PV",
    .replies = MeasureModeReplies(),
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
};

}  // namespace

void clsKorCx::setMode(KorModes value) { LetMode(kModeLet, value); }

void clsKorCx::setMeasureMode(KorMeasureModes value) { LetMeasureMode(kMeasureMode, value); }

KorMeasureModes clsKorCx::MeasureMode() { return static_cast<KorMeasureModes>(GetMeasureMode(kMeasureMode)); }

int32_t clsKorCx::MeasureModeForGuard() { return MeasureMode(); }

}  // namespace vel::driver::cx
