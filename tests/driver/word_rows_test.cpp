// Every word row of the five families, answered at every try outside its words and with one
// of its words and more: the member the row gives for such a reply (its unknown member, the
// read going on and saying what came) or the error the row raises for it, and nothing else.
// The RF signal state alone fails there, naming the query and what came, rather than claim no
// signal.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/trasso/Trasso.h"
#include "tests/driver/CxSettingsFixture.h"
#include "tests/driver/ax_fixture.h"
#include "tests/driver/bx_fixture.h"
#include "tests/driver/dx_fixture.h"
#include "tests/driver/ex_fixture.h"

namespace vel::test {
namespace {

namespace ax = driver::ax;
namespace bx = driver::bx;
namespace cx = driver::cx;
namespace dx = driver::dx;
namespace ex = driver::ex;

// What a row gives for a reply that is none of its words.
struct Gives {
  // When this is set the read must succeed with this value, and the two fields below are not
  // looked at. When it is empty the read must throw.
  std::optional<int32_t> member;  // its unknown member, without an error (the read past said)
  int32_t number = 0;             // else the error it raises ...
  std::string text;               // ... with this text, "%r" the reply as received; empty: the
                                  // read fails, naming the query and what came
};
// Use this for a row whose read goes on with a substitute value. The value may be an enum member
// or a plain number such as -1, since results are compared as int32_t.
Gives Member(int32_t value) { return {value, 0, ""}; }
// The text may hold one "%r", which is filled with the reply before the comparison, so one entry
// serves both replies the test sends.
Gives Raises(int32_t number, std::string text) { return {std::nullopt, number, std::move(text)}; }
// The empty text selects the third form: the test then compares the whole message built from
// member, query and reply, and leaves error number and source unchecked.
Gives FailsNamingTheReply() { return {std::nullopt, 0, ""}; }

// What a read came to: its result, the driver's Prefix after it and its read-past lines.
struct Got {
  // The value is kept as int32_t because each row returns a different enum type, and one struct
  // has to serve them all.
  int32_t value = 0;
  // It reflects the last reply parsed, which is the reply to the row's own query only if no other
  // query came after it.
  std::string prefix;
  std::vector<std::string> said;
};

// A row is pure data plus one closure, so a single test body can run all families without knowing
// their driver classes.
struct WordRow {
  std::string family;
  // This name goes into the expected error source and read-past line, so it must match the
  // driver's text and not the method called: the Bx row "ChannelFilterBW" calls StatusChannelBW().
  std::string member;  // the row's name in its words
  // The fake port compares this with the command as a whole, so long and short header forms such
  // as "SENSE:" and "SENS:" are not interchangeable, nor is upper and lower case.
  std::string query;
  // The test never sends this word as it stands. It appends an "X", so that "ATSC" becomes
  // "ATSCX".
  std::string word;    // one of its reply words
  Gives gives;
  // Reads the row from a driver of the family on `port`, with the caches its guards need.
  std::function<Got(const std::shared_ptr<FakePort>& port)> read;
  // The answers to the read's other queries (guards, a second query).
  std::map<std::string, std::string> others;
};

// The rows of one family's driver class `State`.
template <class State>
class Family {
 public:
  // The name is the suffix of the driver class: "Cx" gives the expected error source
  // "clsKorCx.Mode".
  explicit Family(std::string name) : mName(std::move(name)) {}

  // `mode`: the measurement mode the driver's copy holds (-1: none, the receiver is asked);
  // `options`: its copy of the installed options.
  WordRow Row(std::string member, std::string query, std::string word, Gives gives,
              std::function<int32_t(State&)> read, int32_t mode = -1,
              std::map<std::string, std::string> others = {}, std::string options = "") const {
    // The values follow the field order of WordRow, so a field added or moved there must be added
    // or moved here as well. The name is copied into the row, which outlives the Family object
    // made inside the row functions.
    return {mName,
            std::move(member),
            std::move(query),
            std::move(word),
            std::move(gives),
            [read, mode, options](const std::shared_ptr<FakePort>& port) {
              // A new driver is made for each read, so no cached value or prefix passes from one
              // reply to the next. The closure holds its own copies of read, mode and options and
              // stays usable after Row has returned.
              State d;
              port->setTimeout(5);
              d.Attach(port);
              // Options and identity are planted and marked valid so that the read need not ask
              // the receiver for them. The fake port reports each query the row does not list, so
              // a copy left invalid could fail the test with an unexpected command.
              d.mstrInstalledHardware = options;
              d.mblnInstalledHardwareValid = true;
              d.mstrIdentity = "KOR,EFA,100052/011,5.10";
              d.mblnIdentityValid = true;
              // Mode 0 counts as a real mode, and only a negative number leaves the copy invalid.
              // A read that depends on the mode would then ask the receiver, and the row would
              // have to list that query among its other answers.
              if (mode >= 0) {
                d.mlngMeasureMode = mode;
                d.mblnMeasureModeValid = true;
              }
              Got got;
              got.value = read(d);
              // Taken after the read, because the read is what sets the prefix.
              got.prefix = d.Prefix().ToString();
              got.said = ReadPastSaid(d);
              return got;
            },
            std::move(others)};
  }

  // The rows every family's class shares: the standard, the reference, the input route, the
  // attenuators, the RF signal state; `signal`: the family's signal query.
  std::vector<WordRow> Shared(const std::string& signal) const {
    // Three rows raise this same text, the receiver's attenuation mode among them although the
    // words speak of the demod attenuator.
    const std::string demodSetting = "Device reported an unrecognised demod attenuator setting (%r)";
    // A member with two queries has a row for each. InputPort is tested once on the route itself,
    // and once with the route answered "RF" and the option "KOR-P8," planted, so that the read
    // goes on to the impedance query. The attenuator rows likewise answer the route query with the
    // input they belong to, "RF" or "DEM", so that their own query is reached.
    return {
        Row("Mode", "SYST:MODE?", "ATSC", Raises(kInvalid, "Device reported an unrecognised mode (%r)"),
            [](State& d) { return int32_t(d.Mode()); }),
        Row("Setup10MhzRef", "SENS:REF?", "EXT",
            Raises(kInvalid, "Device reported an unrecognised equalizer setting (%r)"),
            [](State& d) { return int32_t(d.Setup10MhzRef()); }),
        Row("InputPort", "ROUTE:ISELECT?", "DEM", Raises(kInvalid, "Invalid Property Value  (InputPort = %r)"),
            [](State& d) { return int32_t(d.InputPort()); }),
        Row("InputPort", "INPUT:ATTENUATION:IMP?", "O75", Raises(kInvalid, "Invalid Property Value  (InputPort = %r)"),
            [](State& d) { return int32_t(d.InputPort()); }, -1, {{"ROUTE:ISELECT?", "RF"}}, "KOR-P8,"),
        Row("InputAttenuation_Receiver", "INPUT:ATTENUATION:AUTO?", "ON",
            Raises(kInvalid, "Device reported an unrecognised attenuator setting (%r)"),
            [](State& d) { return int32_t(d.InputAttenuation_Receiver()); }, -1, {{"ROUTE:ISELECT?", "RF"}}),
        Row("InputAttenuationMode_Receiver", "INP:ATT:MODE?", "LNO", Raises(kInvalid, demodSetting),
            [](State& d) { return int32_t(d.InputAttenuationMode_Receiver()); }, -1, {{"ROUTE:ISELECT?", "RF"}}),
        Row("InputAttenuationMode_Receiver", "INP:ATT:REC?", "NORM", Raises(kInvalid, demodSetting),
            [](State& d) { return int32_t(d.InputAttenuationMode_Receiver()); }, -1,
            {{"ROUTE:ISELECT?", "RF"}, {"INPUT:ATTENUATION:IMP?", "O50"}}, "KOR-P8,"),
        Row("InputAttenuation_Demod", "INPUT:ATTENUATION:DEM?", "MNLW", Raises(kInvalid, demodSetting),
            [](State& d) { return int32_t(d.InputAttenuation_Demod()); }, -1, {{"ROUTE:ISELECT?", "DEM"}}),
        Row("InputAttenuationValue_Demod", "INPUT:ATTENUATION:DEM:VAL?", "1", Raises(kInvalid, demodSetting),
            [](State& d) { return int32_t(d.InputAttenuationValue_Demod()); }, -1, {{"ROUTE:ISELECT?", "DEM"}}),
        Row("StateSignal", signal, "OK", FailsNamingTheReply(), [](State& d) { return int32_t(d.StateSignal()); }),
    };
  }

  // The rows that family Cx and the QAM families word alike under their standard's header
  // ("ATSC", "QAM"), read in the modes given; each gives its first member, 0, where it gives one.
  std::vector<WordRow> Standard(const std::string& standard, int32_t spectrum, int32_t response,
                                int32_t echo) const {
    // Both header forms are needed because the driver uses the long one for some queries and the
    // short one for others. With "QAM" these become "SENSE:QAM:" and "SENS:QAM:".
    const std::string sense = "SENSE:" + standard + ":";
    const std::string sens = "SENS:" + standard + ":";
    // The spectrum, response and echo rows plant the mode the caller passed for them, while the
    // loop, equalizer and noise rows run with no mode planted. A caller passes the mode numbers of
    // its own family.
    return {
        Row("SpecFuncLoopAgc", sense + "AGC?", "FAST", Member(0), [](State& d) { return int32_t(d.SpecFuncLoopAgc()); }),
        Row("SpecFuncLoopBaudBandwidth", sense + "BRLB?", "MED", Member(0),
            [](State& d) { return int32_t(d.SpecFuncLoopBaudBandwidth()); }),
        Row("SpecFuncEqualizer", sense + "EQU?", "FRE",
            Raises(kInvalid, "Device reported an unrecognised equalizer setting (%r)"),
            [](State& d) { return int32_t(d.SpecFuncEqualizer()); }),
        Row("MeasureCdAddNoise", sens + "NOISE:MODE?", "ON",
            Raises(kInvalid, "Device reported an unrecognised measurement mode (%r)"),
            [](State& d) { return int32_t(d.MeasureCdAddNoise()); }),
        Row("MeasureFdSpectrumAverageCount", sens + "SPEC:AVG?", "ON", Member(0),
            [](State& d) { return int32_t(d.MeasureFdSpectrumAverageCount()); }, spectrum),
        Row("MeasureFdSpectrumDetector", sens + "SPEC:DET?", "RMS", Member(0),
            [](State& d) { return int32_t(d.MeasureFdSpectrumDetector()); }, spectrum),
        Row("MeasureFdDetector", sens + "RESP:DET?", "PEAK", Member(0),
            [](State& d) { return int32_t(d.MeasureFdDetector()); }, response),
        Row("MeasureTdEchoPatRange", sens + "EPAT:RANG?", "RG2", Member(0),
            [](State& d) { return int32_t(d.MeasureTdEchoPatRange()); }, echo),
        Row("MeasureTdEchoPatNumValues", sens + "EPAT:NUMV?", "1", Member(0),
            [](State& d) { return int32_t(d.MeasureTdEchoPatNumValues()); }, echo),
        Row("MeasureTdEchoPatScale", sens + "EPAT:SCAL?", "EP2", Member(0),
            [](State& d) { return int32_t(d.MeasureTdEchoPatScale()); }, echo),
    };
  }

 private:
  std::string mName;
};

// Only the "%r" is replaced. All other characters must match the driver's description exactly.
const std::string kUnknownMode = "Device reported an unrecognised measurement mode (%r)";
// The blanks inside the brackets belong to the expected text: the reply "MHZ6X" gives "( MHZ6X )".
const std::string kSaw = "Device reported an invalid filter bandwidth ( %r )";

std::vector<WordRow> CxRows() {
  using namespace cx;
  // This object may be local, since the rows copy what they need from it.
  const Family<CxState> f("Cx");
  std::vector<WordRow> rows = f.Shared("READ:SIGN:RF?");
  // The three modes tell which measurement the driver must believe is running: korSP_2 for the
  // spectrum rows, korAPH for the response row and korEPAT for the echo rows.
  const std::vector<WordRow> standard = f.Standard("ATSC", korSP_2, korAPH, korEPAT);
  rows.insert(rows.end(), standard.begin(), standard.end());
  // Rows that raise use two error numbers, kInvalid for the measurement mode and kQueryFailed for
  // the equalizer, frequency, sideband and filter bandwidth reads. The others go on with a fixed
  // member; the notch width "K10X", for instance, must come back as kor100Hz.
  const std::vector<WordRow> own = {
      f.Row("MeasureMode", "SENS:ATSC:MEAS?", "NORM", Raises(kInvalid, kUnknownMode),
            [](CxState& d) { return int32_t(d.MeasureMode()); }),
      f.Row("SetupLevelUnit", "UNIT:LEVEL:POWER?", "DBM", Member(korDBMV),
            [](CxState& d) { return int32_t(d.SetupLevelUnit()); }),
      f.Row("SpecFuncLoopBandwidth", "SENSE:ATSC:CFLB?", "HI", Member(korLbsLo),
            [](CxState& d) { return int32_t(d.SpecFuncLoopBandwidth()); }),
      f.Row("SpecFuncEqualizerMode", "SENS:ATSC:EQU:MODE?", "REAL",
            Raises(kQueryFailed, "Device reported an unrecognised equalizer mode ( %r )"),
            [](CxState& d) { return int32_t(d.SpecFuncEqualizerMode()); }),
      f.Row("SpecFuncEqualizerAdaptation", "SENS:ATSC:EQU:ADAP?", "MED",
            Raises(kQueryFailed, "Device reported an unrecognised equalizer Adaptation ( %r )"),
            [](CxState& d) { return int32_t(d.SpecFuncEqualizerAdaptation()); }),
      f.Row("SpecFuncFreqRfFixed", "SENS:ATSC:FIX:FREQ?", "PIL",
            Raises(kQueryFailed, "Device reported an unrecognised RF fixed ( %r )"),
            [](CxState& d) { return int32_t(d.SpecFuncFreqRfFixed()); }),
      f.Row("SpecFuncFreqSidePos", "SENS:ATSC:SID:POS?", "INV",
            Raises(kQueryFailed, "Device reported an unrecognised sideband position ( %r )"),
            [](CxState& d) { return int32_t(d.SpecFuncFreqSidePos()); }),
      f.Row("StatusSawFilterBW", "SENSE:ATSC:FILTER:SAW?", "MHZ6", Raises(kQueryFailed, kSaw),
            [](CxState& d) { return int32_t(d.StatusSawFilterBW()); }),
      f.Row("StatusRejFilter", "SENSE:ATSC:FILTER:REJECTION?", "ON",
            Member(korOff),
            [](CxState& d) { return int32_t(d.StatusRejFilter()); }),
      f.Row("StatusRejFilterNotchWidth", "SENSE:ATSC:FILTER:REJECTION:BW?", "K10",
            Member(kor100Hz),
            [](CxState& d) { return int32_t(d.StatusRejFilterNotchWidth()); }),
      f.Row("InputAttenHighAdjChanPower", "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?", "ON", Member(korOff),
            [](CxState& d) { return int32_t(d.InputAttenHighAdjChanPower()); }),
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

std::vector<WordRow> BxRows() {
  using namespace bx;
  const Family<BxState> f("Bx");
  std::vector<WordRow> rows = f.Shared("READ:SIGN:RF?");
  // The OFDM settings rows share this answer to the code rate mode query. With "MAN" the read goes
  // on to the setting's own query, which the test expects to see sent at every try.
  const std::map<std::string, std::string> manual = {{"SENSE:DVBT:CODE:RATE:MODE?", "MAN"}};
  // StatusOfdmCodeRate has two rows because its argument picks the query: korLow asks for LP,
  // korHigh for HP. Words may hold commas, slashes or blanks, as in "5,6", "3/4" and "2 H", and
  // the test's "X" is simply appended to them. The TPS reads report an unknown word as -1, whereas
  // the settings rows fall back to a member or to 0.
  const std::vector<WordRow> own = {
      f.Row("MeasureMode", "SENS:DVBT:MEAS?", "NORM", Raises(kInvalid, kUnknownMode),
            [](BxState& d) { return int32_t(d.MeasureMode()); }),
      f.Row("SetupLevelUnit", "UNIT:LEVEL:POWER?", "DBM", Member(korDBMV),
            [](BxState& d) { return int32_t(d.SetupLevelUnit()); }),
      f.Row("StatusSawFilterBW", "SENSE:DVBT:FILTER:SAW?", "MHZ7", Raises(kQueryFailed, kSaw),
            [](BxState& d) { return int32_t(d.StatusSawFilterBW()); }),
      f.Row("ChannelFilterBW", "SENSE:DVBT:CHANNEL:BWIDTH?", "MHZ8", Member(0),
            [](BxState& d) { return int32_t(d.StatusChannelBW()); }),
      f.Row("InputAttenHighAdjChanPower", "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER?", "ON", Member(korOff),
            [](BxState& d) { return int32_t(d.InputAttenHighAdjChanPower()); }),
      f.Row("SpecFuncLoopBandwidth", "SENSE:DVBT:LOOP:BWIDTH:FREQ?", "MED", Member(korLbsLo),
            [](BxState& d) { return int32_t(d.SpecFuncLoopBandwidth()); }),
      f.Row("SpecFuncSystOptims", "SENSE:DVBT:OPT?", "SLOW", Member(korMobile),
            [](BxState& d) { return int32_t(d.SpecFuncSystOptims()); }),
      f.Row("StatusMpegDataOutput", "SENSE:DVBT:MPEG:DATA:OUTPUT?", "HI", Member(korLow),
            [](BxState& d) { return int32_t(d.StatusMpegDataOutput()); }),
      f.Row("StatusOfdmCodeRateMode", "SENSE:DVBT:CODE:RATE:MODE?", "TPS", Member(korAuto),
            [](BxState& d) { return int32_t(d.StatusOfdmCodeRateMode()); }),
      f.Row("StatusOfdmAlpha", "SENSE:DVBT:ALPHA?", "H2", Member(kor1NH),
            [](BxState& d) { return int32_t(d.StatusOfdmAlpha()); }, -1, manual),
      f.Row("StatusOfdmCodeRate", "SENSE:DVBT:CODE:RATE:LP?", "5,6", Member(kor1_2),
            [](BxState& d) { return int32_t(d.StatusOfdmCodeRate(korLow)); }, -1, manual),
      f.Row("StatusOfdmCodeRate", "SENSE:DVBT:CODE:RATE:HP?", "2,3", Member(kor1_2),
            [](BxState& d) { return int32_t(d.StatusOfdmCodeRate(korHigh)); }, -1, manual),
      f.Row("StatusOfdmFftMode", "SENSE:DVBT:FFT:MODE?", "F8K", Member(kor2k),
            [](BxState& d) { return int32_t(d.StatusOfdmFftMode()); }, -1, manual),
      f.Row("StatusOfdmGuardInterval", "SENSE:DVBT:GuardInterval?", "GI16", Member(0),
            [](BxState& d) { return int32_t(d.StatusOfdmGuardInterval()); }, -1, manual),
      f.Row("StatusOfdmOrderOfQam", "SENSE:DVBT:ORDER?", "16", Member(0),
            [](BxState& d) { return int32_t(d.StatusOfdmOrderOfQam()); }, -1, manual),
      f.Row("MeasureFftMode", "READ:DVBT:FFT:MODE?", "8K", Member(korFftUnknown),
            [](BxState& d) { return int32_t(d.MeasureFftMode()); }),
      f.Row("MeasureFftModeTps", "READ:DVBT:TPS:FFT:MODE?", "2K", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureFftModeTps()); }),
      f.Row("MeasureGuardIntervalTps", "READ:DVBT:TPS:GUARD:INTERVAL?", "1/8", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureGuardIntervalTps()); }),
      f.Row("MeasureOrderOfQamTps", "READ:DVBT:TPS:ORDER?", "64", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureOrderOfQamTps()); }),
      f.Row("MeasureAlphaTps", "READ:DVBT:TPS:ALPHA?", "2 H", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureAlphaTps()); }),
      f.Row("MeasureCodeRateTps", "READ:DVBT:TPS:CODE:RATE?", "3/4", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureCodeRateTps()); }),
      f.Row("MeasureCodeRate", "READ:DVBT:CODE:RATE?", "7/8", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureCodeRate()); }),
      f.Row("MeasureOrderOfQam", "READ:DVBT:ORDER?", "16", Member(-1),
            [](BxState& d) { return int32_t(d.MeasureOrderOfQam()); }),
      f.Row("MeasureCdAddNoise", "SENS:DVBT:NOISE:MODE?", "OFF", Raises(kInvalid, kUnknownMode),
            [](BxState& d) { return int32_t(d.MeasureCdAddNoise()); }),
      f.Row("MeasureFdSpectrumAverageCount", "SENS:DVBT:SPEC:AVG?", "1", Member(0),
            [](BxState& d) { return int32_t(d.MeasureFdSpectrumAverageCount()); }, korSP_1),
      f.Row("MeasureFdSpectrumDetector", "SENS:DVBT:SPEC:DET?", "MAX", Member(korMIN),
            [](BxState& d) { return int32_t(d.MeasureFdSpectrumDetector()); }, korSP_2),
  };
  // The rows are copied because own is const. Their order affects only the order in which failures
  // are reported.
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

std::vector<WordRow> AxRows() {
  using namespace ax;
  const Family<AxState> f("Ax");
  // Ax takes the shared rows but not those of Standard, so its loop bandwidth and similar rows are
  // written out below.
  std::vector<WordRow> rows = f.Shared("READ:SIGNAL:RF?");
  // Two rows take their result from a second query. The BER source "EXTX" is read past, and the
  // integration answer "100" then gives korBer100. The order mode "AUTOX" is read past in the same
  // way, and the order answer "64" gives korQam64. Both second queries must be listed, or the fake
  // port reports them as unexpected.
  const std::vector<WordRow> own = {
      f.Row("MeasureMode", "SENSE:QAM:MEASURE?", "EPAT", Raises(kInvalid, kUnknownMode),
            [](AxState& d) { return int32_t(d.MeasureMode()); }),
      f.Row("SetupLevelUnit", "UNIT:LEVEL:POWER?", "DBM", Member(korDBMV),
            [](AxState& d) { return int32_t(d.SetupLevelUnit()); }),
      f.Row("SpecFuncLoopBandwidth", "SENSE:QAM:LOOP:BWIDTH?", "MED", Member(korLbsLo),
            [](AxState& d) { return int32_t(d.SpecFuncLoopBandwidth()); }),
      // The source read past as internal: the integration is read next.
      f.Row("SpecFuncMinBerIntegration", "SENSE:QAM:BERATE?", "EXT", Member(korBer100),
            [](AxState& d) { return int32_t(d.SpecFuncMinBerIntegration()); }, -1,
            {{"SENSE:QAM:BERATE:INTEGRATION?", "100"}}),
      f.Row("SpecFuncRolloffFactor", "SENSE:QAM:ROLLOFF?", "R015",
            Raises(kQueryFailed, "Device reported an invalid rolloff factor ( %r )"),
            [](AxState& d) { return int32_t(d.SpecFuncRolloffFactor()); }),
      // The order mode read past as manual: the order is read next.
      f.Row("StatusOrderOfQam", "SENSE:QAM:ORDER:MODE?", "AUTO", Member(korQam64),
            [](AxState& d) { return int32_t(d.StatusOrderOfQam()); }, -1, {{"SENSE:QAM:ORDER?", "64"}}),
      f.Row("StatusSawFilterBW", "SENSE:QAM:FILTER:SAW?", "MHZ8", Raises(kQueryFailed, kSaw),
            [](AxState& d) { return int32_t(d.StatusSawFilterBW()); }),
      f.Row("StateSync", "READ:SIGNAL:SYNC?", "SYNC", Member(0), [](AxState& d) { return int32_t(d.StateSync()); }),
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

// The rows of the QAM class that families Dx and Ex share.
template <class State>
std::vector<WordRow> QamRows(const std::string& name) {
  using namespace dx;
  // The same rows are built once for DxState and once for ExState. Only the driver class and the
  // name in the expected error source differ.
  const Family<State> f(name);
  std::vector<WordRow> rows = f.Shared("READ:SIGNAL:RF?");
  // The mode constants come from dx for both families, so Ex must number these three modes as Dx
  // does.
  const std::vector<WordRow> standard = f.Standard("QAM", korSP_3, korAGD, korEPAT);
  rows.insert(rows.end(), standard.begin(), standard.end());
  // MeasureCdAddNoise is already among the standard rows with the word "ON". This second row uses
  // the word "1" on the same query and expects the same error, so "ONX" and "1X" are both tried.
  // Unlike in the other families, the level unit and the loop bandwidth raise an error here
  // instead of going on with a member.
  const std::vector<WordRow> own = {
      f.Row("MeasureMode", "SENSE:QAM:MEASURE:MODE?", "PAR", Raises(kInvalid, kUnknownMode),
            [](State& d) { return int32_t(d.MeasureMode()); }),
      f.Row("SetupLevelUnit", "UNIT:LEVEL:POWER?", "DBM",
            Raises(kQueryFailed, "Device reported an invalid level unit ( %r )"),
            [](State& d) { return int32_t(d.SetupLevelUnit()); }),
      f.Row("StatusRolloffFactor", "SENSE:QAM:ROLLOFF?", "R013",
            Raises(kQueryFailed, "Device reported an invalid rolloff factor ( %r )"),
            [](State& d) { return int32_t(d.StatusRolloffFactor()); }),
      f.Row("StatusSawFilterBW", "SENSE:QAM:FILTER:SAW?", "MHZ2", Raises(kQueryFailed, kSaw),
            [](State& d) { return int32_t(d.StatusSawFilterBW()); }),
      f.Row("SpecFuncMpegDataOutputIqPosition", "SENS:QAM:IQ:POS?", "INV",
            Raises(kQueryFailed, "Device reported an unrecognised IQ position ( %r )"),
            [](State& d) { return int32_t(d.SpecFuncMpegDataOutputIqPosition()); }),
      f.Row("SpecFuncLoopBandwidth", "SENSE:QAM:CFLB?", "HI",
            Raises(kQueryFailed, "Device reported an unrecognised loop bandwidth ( %r )"),
            [](State& d) { return int32_t(d.SpecFuncLoopBandwidth()); }),
      f.Row("MeasureCdAddNoise", "SENS:QAM:NOISE:MODE?", "1", Raises(kInvalid, kUnknownMode),
            [](State& d) { return int32_t(d.MeasureCdAddNoise()); }),
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

// A new family must be added to this list, because the test reaches rows through this function
// only.
std::vector<WordRow> EveryWordRow() {
  std::vector<WordRow> rows;
  // The families are built in a temporary list that lives until the loop ends. Its elements are
  // const, so the rows are copied out and not moved.
  for (auto&& family : {CxRows(), BxRows(), AxRows(), QamRows<DxState>("Dx"), QamRows<ExState>("Ex")})
    rows.insert(rows.end(), family.begin(), family.end());
  return rows;
}

// Only the first "%r" is replaced, and a text without one comes back unchanged. With the reply
// "ATSCX", "unrecognised mode (%r)" becomes "unrecognised mode (ATSCX)". The 2 is the length of
// "%r".
std::string Filled(const std::string& text, const std::string& reply) {
  const size_t at = text.find("%r");
  return at == std::string::npos ? text : text.substr(0, at) + reply + text.substr(at + 2);
}

class WordRows : public DriverTest {};

// A row passes only if it ends the way its Gives says: a value where an error is due fails, and so
// does an error where a value is due.
TEST_F(WordRows, EveryRowAnsweredOutsideItsWordsAtEveryTryGivesItsUnknownMemberOrItsError) {
  for (const WordRow& r : EveryWordRow()) {
    // The two replies test different mistakes. The first is no word at all. The second starts with
    // a valid word, so a driver that compared only the beginning would take "ATSCX" for "ATSC" and
    // give a wrong value without complaint.
    for (const std::string& reply : {std::string("#?x!~"), r.word + "X"}) {
      SCOPED_TRACE(r.family + " " + r.member + " " + r.query + " answered " + reply);
      // A new port for each reply makes the count of sent queries at the end start from zero. The
      // closure refers to the row and the reply by reference, which holds because both outlive the
      // port within the loop body.
      auto port = std::make_shared<FakePort>([&](const std::string& cmd) -> std::optional<std::string> {
        // The error queue always reads as empty, so the outcome can come only from the reply under
        // test.
        if (cmd == "SYST:ERR?") return kNoErrorText();
        // The bad reply is given each time the query comes, so no later try can succeed and end
        // the repeats early.
        if (cmd == r.query) return reply;
        // These answers are good ones and lead the read to the row's own query or on past it.
        if (auto it = r.others.find(cmd); it != r.others.end()) return it->second;
        // A command that neither the row nor the error queue accounts for fails the test, which
        // shows up a changed or additional query in the driver. The read itself goes on without a
        // reply.
        ADD_FAILURE() << "asked " << cmd;
        return std::nullopt;
      });
      // Both outcomes are legitimate here, so the row decides in either branch whether the one
      // that occurred was due.
      try {
        const Got got = r.read(port);
        // An ASSERT leaves the whole test function, so a row that ends the wrong way stops the run
        // and the rows after it are not tried. The EXPECT checks let the loop go on.
        ASSERT_TRUE(r.gives.member) << "read " << got.value;
        EXPECT_EQ(got.value, *r.gives.member);
        // Its own reply held no value; the read says what came.
        if (r.others.empty()) {
          // Rows with other answers are left out, since the prefix may then come from a different
          // reply: after the BER source "EXTX" the integration "100" is parsed last.
          EXPECT_EQ(got.prefix, "---");
        }
        // The comparison is with a list of exactly one line, so the read must report the reply
        // once and not once for each try.
        EXPECT_EQ(got.said, std::vector<std::string>{ReadPastLine(r.member, r.query, reply)});
      } catch (const VelError& e) {
        // If a member was due, the message of the unexpected error is printed to show why the read
        // failed.
        ASSERT_FALSE(r.gives.member) << trasso::WhatHappened(e);
        if (r.gives.text.empty()) {
          // Only the StateSignal rows come here. The text must name the member, the query and the
          // reply, because an unreadable answer must not pass for "no signal".
          EXPECT_EQ(trasso::WhatHappened(e),
                    "Get " + r.member + " failed: The reply to " + r.query + " could not be read: \"" + reply + "\"");
        } else {
          EXPECT_EQ(e.Number(), r.gives.number);
          // For the Mode row of family Bx this is "clsKorBx.Mode", so an error must carry the
          // class that was called even where families word their rows alike.
          EXPECT_EQ(e.Source(), "clsKor" + r.family + "." + r.member);
          // The reply must appear in the description just as it was received, including the
          // appended "X".
          EXPECT_EQ(e.Description(), Filled(r.gives.text, reply));
        }
      }
      // Asked again at every try of the driver's repeats.
      EXPECT_EQ(Sent(*port, r.query), 11);
    }
  }
}

}  // namespace
}  // namespace vel::test
