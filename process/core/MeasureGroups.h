#pragma once
// The parameter groups of one IMeasure.Measure call, as every family's process runs them:
// the measurement-mode switch of a group's preparation with its settling, the standard
// value cell behind a lock gate, the BER integration loop with its intermediate cells, the
// two alarm-statistics snapshots, the crest-factor acquisition polls, the echo (ghost)
// peaks, and the SAW filter switch of the spectrum shoulders with its restore.
//
// A family gives the groups its process object as a GroupHost (ProcessPlugin::MakeGroupHost:
// measure flags, results table, lock recheck, its driver's measurement members) and composes
// the steps with its own type numbers, getters, modes and stop points:
//
//   process::MeasureGroups g(host, seq, row, settling);
//   seq.StopPoint();
//   g.Prepare(g.FirstSelected({48, 49}), 15, 0x4, {korPAR});
//   seq.StopPoint();
//   g.GatedValue(48, 0x4, [&] { return kor.MeasureVsbPhaseJitter(); });
//
// Every statement runs under the call's error rule (MeasureSequence::Step): an error marks
// the lock status word and the group goes on with its next statement.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/clsTimeout.h"
#include "driver/core/KorEchoPatternRows.h"
#include "driver/core/KorResponseRows.h"
#include "driver/core/KorStatistics.h"
#include "interfaces/Velface.h"
#include "process/core/MeasureSequence.h"

namespace vel::process {

// ---- the receivers' number texts ----

// The leading number of `text` ("." the decimal point; 0 without one), with the first "K"
// (else "M", else "G") read as the decimal point and a factor of 1e3 (1e6, 1e9): 2K5 is
// 2500. Rounded half to even; outside 32 bits raises the overflow error 6.
int32_t ParseScaledNumber(const std::string& text);
// The samples integrated so far of a BER reply's appendix "(a/b)": a through
// ParseScaledNumber; 0 for a text that does not begin with "(".
int32_t ParseBerIntegration(const std::string& text);
// A reply's number text (CleanResponse) without the qualifier that the cell's prefix
// already shows, whatever form of it the receiver sent: with the prefix "UNDER" the text
// "UND 1.5E-6" is 1.5E-6, with "<" the text "<1.0E-9" is 1.0E-9. A text that opens with
// no qualifier, or another one than the prefix, stays as it is.
std::string WithoutQualifier(const std::string& text, const std::string& prefix);
// The decimal logarithm. A value that has none (0 or below) shows the error in a message
// box (OK only) and gives 0.
double Log10Checked(double x);

// ---- what the groups need of the process object ----

class GroupHost {
 public:
  virtual ~GroupHost() = default;
  // ISetup.Parameter(MP_MEASURE, type).
  virtual bool Selected(int16_t type) = 0;
  // The grid shows the cell first, then its three texts are emptied.
  virtual void ClearCell(int16_t type, int32_t row) = 0;
  virtual void SetText(ResultFields field, int16_t type, int32_t row, const std::string& text) = 0;
  // ICallBack.UpdateGrid; -1 for the whole row.
  virtual void UpdateGrid(int32_t row, int16_t type) = 0;
  // The lock recheck of the bits set in both the word and the mask.
  virtual int32_t CheckLock(int32_t status, int32_t mask) = 0;
  // The driver's texts of its last answer.
  virtual std::string Prefix() = 0;
  virtual std::string Postfix() = 0;
  virtual std::string ResponseString() = 0;
  // The driver's ValueCame: false when its last answer gave no value.
  virtual bool ValueCame() = 0;
  // The driver's measurement mode (the driver waits the mode's own settling time).
  virtual int32_t MeasureMode() = 0;
  virtual void SetMeasureMode(int32_t mode) = 0;
  // The standard value cell of a read value with the driver's qualifier `prefix` ("---"
  // alone when none was read), then the grid (MeasuringSide::SetValueCell).
  virtual void SetValueCell(int32_t row, int16_t type, const std::string& prefix, double value) = 0;
};

// The statistics times of one alarm report, as date values (days): the monitoring time and
// the times with the transport stream out of sync and with data errors; nothing for a time
// the report gave as the receiver's "---".
using AlarmTimes = driver::ShareTimes;

// A group's switch of the measurement mode: the mode, the settings that follow it and the
// group's own fixed wait after them (the driver's settling for the mode comes first).
struct ModeSwitch {
  int32_t Mode = 0;
  std::vector<std::function<void()>> Settings = {};
  float SettleSeconds = 0;
};

class MeasureGroups {
 public:
  // A result cell of a group with its getter.
  struct Cell {
    int16_t Type;
    std::function<double()> Read;
  };

  MeasureGroups(GroupHost& host, MeasureSequence& seq, int32_t row, clsTimeout& settling)
      : mHost(host), mSeq(seq), mRow(row), mSettling(settling) {}

  // The call's facts that groups read: the equaliser was on when the call read it, the
  // time of 10^7 payload bits at a new frequency (0 at the same one), the measuring
  // phase's start in whole seconds since midnight.
  bool EqualiserOn = false;
  double BerBitTime = 0;
  int32_t MeasureStart = 0;

  // ---- the shared steps ----

  // The first selected of `types` in their order; 0 when none is.
  int16_t FirstSelected(const std::vector<int16_t>& types);
  bool Selected(int16_t type);
  // The lock recheck under the error rule; the word keeps the result.
  void Recheck(int32_t mask = 15);
  // All of `bits` are set in the lock status word.
  bool Has(int32_t bits) const { return (mSeq.Status & bits) == bits; }
  // A group preparation: nothing when `show` is 0 (no type selected); else the grid shows
  // cell `show`, the locks of `mask` are rechecked, and when all of `lockBits` are then
  // set and `extra` holds (the equaliser, for some groups) the mode is switched, each
  // setting sent and the group's wait made, every one a statement of its own.
  // True when the gate held (the switch was tried).
  bool Prepare(int16_t show, int32_t mask, int32_t lockBits, const ModeSwitch& sw, bool extra = true);
  // The value cell step: the getter's number with the driver's qualifier, or "---" alone
  // when the driver's prefix says so (a failed or stopped read); then the grid.
  void ValueStep(int16_t type, const std::function<double()>& read);
  // "---" alone, then the grid (the cell was cleared before).
  void NoLockMarker(int16_t type);
  // A selected type: cell clear, lock recheck (mask 15), then the value cell step when
  // all of `lockBits` are set (and `extra` holds), else the no-lock marker.
  void GatedValue(int16_t type, int32_t lockBits, const std::function<double()>& read,
                  const std::function<bool()>& extra = {});
  // The settling timer started anew with `seconds`, as a statement of its own.
  void StartSettling(float seconds);
  // A receiver's progress polled once a second on the settling timer (started by the
  // caller): `read` until it gives `target`, the timer runs out or a stop comes; the timer
  // is cleared afterwards. With `waitFirst` each poll waits its second before reading
  // (else after it); with `errorEnds` a failed read ends the polls (else the limit or a
  // stop does). A reading that came as the receiver's word for no value ends them at once
  // too: nothing runs on the receiver to be waited for (the driver says what came), and
  // the polls end as on `target`. True when the timer ran out.
  bool AwaitReading(const std::function<int32_t()>& read, int32_t target, bool waitFirst = false,
                    bool errorEnds = false);
  // The receiver's count of spectrum sweeps averaged, polled as AwaitReading polls it (the
  // read first, a failed read ending the polls) until it is 50. True when the timer ran out.
  bool AwaitAveragedSweeps(const std::function<int32_t()>& read);

  // A group read in one measurement mode behind `lockBits` (the driver's settling only),
  // each item opened by a stop point: the preparation, then each selected cell.
  void ModeGroup(const std::vector<Cell>& cells, int32_t mode, int32_t lockBits);

  // ---- frequency response ----

  // Amplitude and phase in one mode, group delay (and the amplitude again when the phase
  // is not measured, replacing the first reading) in the other, each switch behind the
  // lock bits and the family's extra gate (the equaliser, for some).
  struct ResponseGroup {
    Cell Amplitude, Phase, GroupDelay;
    ModeSwitch AmplitudePhase, AmplitudeGroupDelay;
    int32_t LockBits = 0x4;
    bool Extra = true;
    bool ExtraGatesValues = false;  // the readings need the extra gate too
  };
  // The group's six items, each opened by a stop point.
  void FrequencyResponse(const ResponseGroup& r);

  // ---- bit error ratios and segment errors ----

  // When any of `types` is selected: the grid shows the first, the locks are rechecked,
  // and with the transport stream in sync the mode becomes `normal` (only when it is not
  // already) and the settling timer starts with berSamples x the BER bit time (0 restarts
  // it with the interval it has).
  void BerPrepare(const std::vector<int16_t>& types, int32_t normal, int32_t berSamples);
  // An integrating type: read once a second, each reading shown with its "(a/b)" count,
  // until the count reaches berSamples, the settling timer runs out or a stop comes; the
  // final cell holds the last reading.
  // With `waitBeforeShowing` the second's wait comes before each intermediate cell, else
  // after it.
  void BerIntegrate(int16_t type, const std::function<double()>& read, int32_t berSamples,
                    bool waitBeforeShowing = false);
  // A single whole-number reading with its appendix (segment errors per second).
  void BerSingle(int16_t type, const std::function<int32_t()>& read);
  // The whole group, each item opened by a stop point: BerPrepare over all its types, the
  // integrating cells, then the single reading.
  void BitErrors(const std::vector<Cell>& integrating, int16_t singleType, const std::function<int32_t()>& single,
                 int32_t normal, int32_t berSamples);
  // The settling timer back to ready (its interval kept).
  void ClearSettling() { mSettling.Clear(); }

  // ---- alarm statistics ----

  // The first snapshot, when either type is selected and the call is neither stopped nor
  // failed (after a lock recheck).
  void AlarmFirst(int16_t syncType, int16_t dataType, const std::function<AlarmTimes()>& read);
  // The second snapshot at least minSeconds after the measuring start (midnight-safe),
  // when the stream came into sync; then the two percentages ("0.0"; 100 when the stream
  // never came into sync, "---" after a stop or an error). A share that rests on a time
  // either report gave as "---", on a time that went back between them (the receiver's
  // counters reset in between), or on a monitoring time that did not advance, is "---": no
  // time measured is no share.
  void AlarmSecond(int16_t syncType, int16_t dataType, const std::function<AlarmTimes()>& read,
                   int32_t minSeconds = 10);

  // ---- crest factor ----

  // When any of `types` is selected: the grid shows the first, the locks are rechecked,
  // and with all of `lockBits`: the mode switch, then the acquisition read once a second
  // (on the settling timer restarted with `limitSeconds`) until it reads 100, the limit
  // has passed or a stop comes. The timer is cleared afterwards.
  // An error in an acquisition poll ends the polls with `errorEnds`, else the loop goes on;
  // an acquisition that came as the receiver's word for no value ends them, and the readings
  // follow as after a complete acquisition (AwaitReading).
  // The first poll comes `firstWaitSeconds` after the timer's start.
  void CrestAcquire(std::initializer_list<int16_t> types, int32_t lockBits, const ModeSwitch& sw,
                    const std::function<int32_t()>& readAcquisition, float limitSeconds = 120,
                    bool errorEnds = false, float firstWaitSeconds = 0);
  // The acquisition ran out of time: the crest readings are not made.
  bool CrestTimedOut() const { return mCrestTimedOut; }
  // The whole group, each item opened by a stop point: the acquisition, then the three
  // readings (margin, maximum, current) behind the lock bits and the acquisition's time.
  struct CrestGroup {
    Cell Margin, Max, Current;
    int32_t LockBits = 0x1 | 0x2;
    ModeSwitch Mode;
    std::function<int32_t()> ReadAcquisition;
    float LimitSeconds = 120;
    bool ErrorEndsPolls = false;
    // A wait before the first poll, counted in the limit.
    float FirstWaitSeconds = 0;
  };
  void CrestFactors(const CrestGroup& c);

  // ---- echo (ghost) pattern ----

  // The pattern's cells (attenuation and delay of each shown peak in the order given),
  // its gate, its mode and measurement, and how the cells reach the grid.
  struct EchoGroup {
    std::vector<Cell> Cells;
    int32_t LockBits = 0x4;
    bool NeedsEqualiser = false;    // the gate needs the equaliser on (EqualiserOn)
    ModeSwitch Mode;
    std::function<void()> Measure;  // the pattern into the driver
    // With the gate held, the grid is told of every cell, measured or not (else only of
    // the measured ones).
    bool RefreshEveryCell = false;
    // Without the gate, a measured cell's marker refreshes the whole row (else the cell).
    bool NoLockRefreshesRow = true;
  };
  // When any cell is selected: the grid shows the first selected, the locks are
  // rechecked, and with the gate the mode is switched and the pattern measured.
  void EchoPrepare(const EchoGroup& e);
  // When any cell is selected: after a lock recheck every cell of the pattern is cleared
  // and the selected ones filled, or marked "---" without the gate; one recheck for all.
  void EchoCells(const EchoGroup& e);

  // ---- spectrum shoulders and the SAW filter ----

  struct ShoulderSaw {
    bool AutoSaw = false;                      // the setup selects the filter itself
    int32_t Chosen = 0;                        // the bandwidth the shoulders need
    // When given, the bandwidth is chosen by it (in place of Chosen) when the head reads
    // the receiver's filter; after a stop or an error it stays 0.
    std::function<int32_t()> Choose;
    std::function<int32_t()> ReadSaw;          // the receiver's SAW filter bandwidth
    std::function<void(int32_t)> SetSaw;
    ModeSwitch Spectrum;                       // the spectrum mode with its span
  };
  // Preparation and set-up of the shoulders `lower` and `upper`: the grid shows the first
  // selected; the receiver's filter is read and the shoulders permitted when the setup
  // selects the filter or the receiver has the chosen one (after a stop or an error, all
  // is permitted and nothing read); then, with the RF signal and the reference
  // (rechecked), the filter is switched when it differs and the spectrum mode set.
  void ShoulderPrepare(int16_t lower, int16_t upper, const ShoulderSaw& saw);
  // The bandwidth the head chose, and whether the shoulders may be measured with the
  // receiver's filter.
  int32_t ChosenSaw() const { return mChosenSaw; }
  bool ShoulderPermitted() const { return mShoulderPermitted; }
  // A selected shoulder: cell clear, then "WRONG SAW FILTER" without the permission; else
  // lock recheck (mask 3), the wait, lock recheck, the value or the no-lock marker.
  void Shoulder(int16_t type, const std::function<double()>& read, float waitSeconds);
  // The same with the family's own settling between the two rechecks (its statements
  // under the error rule), run only with the RF signal and the reference; when it returns
  // True (it timed out) the shoulder is marked "---" unread.
  void Shoulder(int16_t type, const std::function<double()>& read, const std::function<bool()>& settle);
  // The filter the group switched goes back, also after an error; while a stop is
  // pending no command goes out and `pendingSaw` keeps the bandwidth for the next call
  // (RestorePendingSaw). True when the group changed the filter: the channel then counts
  // as not tuned.
  bool ShoulderRestore(const ShoulderSaw& saw, int32_t& pendingSaw);
  // A bandwidth kept by a stopped call goes back once no stop is pending (-1: none). Raises
  // what the driver raises (the caller's error rule applies).
  void RestorePendingSaw(int32_t& pendingSaw, const std::function<void(int32_t)>& setSaw);

 private:
  GroupHost& mHost;
  MeasureSequence& mSeq;
  int32_t mRow;
  clsTimeout& mSettling;

  AlarmTimes mAlarmFirst;
  bool mCrestTimedOut = false;
  bool mShoulderSelected = false;
  bool mShoulderPermitted = false;
  bool mSawSwitched = false;
  int32_t mSavedSaw = 0;
  int32_t mChosenSaw = 0;
};

// ---- the groups' readings over a driver with the shared member names ----

// The frequency response: amplitude, phase and group delay at their types, the amplitude
// and phase in mode `aph`, the group delay in `agd`. The family adds the gates.
template <class Kor>
MeasureGroups::ResponseGroup KorResponseGroup(Kor& kor, int16_t amplitude, int16_t phase, int16_t groupDelay,
                                              int32_t aph, int32_t agd) {
  return {.Amplitude = {amplitude, [&kor] { return kor.MeasureFdAmplitudeResponse(); }},
          .Phase = {phase, [&kor] { return kor.MeasureFdPhaseResponse(); }},
          .GroupDelay = {groupDelay, [&kor] { return kor.MeasureFdGroupDelayResponse(); }},
          .AmplitudePhase = {aph},
          .AmplitudeGroupDelay = {agd}};
}
// A receiver with a response detector reads the responses with its peak detector, set
// after each mode switch and followed by 3 s of settling.
template <class Kor>
void UsePeakDetector(MeasureGroups::ResponseGroup& response, Kor& kor) {
  for (ModeSwitch* mode : {&response.AmplitudePhase, &response.AmplitudeGroupDelay}) {
    mode->Settings = {[&kor] { kor.setMeasureFdDetector(driver::types::korFdPEAK); }};
    mode->SettleSeconds = 3;
  }
}

// The crest factors of the CCDF acquisition in mode `ccdf`: margin, maximum and current at
// their types, the acquisition's progress polled. The family adds its waits.
template <class Kor>
MeasureGroups::CrestGroup KorCrestGroup(Kor& kor, int16_t margin, int16_t max, int16_t current, int32_t ccdf) {
  return {.Margin = {margin, [&kor] { return kor.MeasureTdCcdfCrestFactorMargin(); }},
          .Max = {max, [&kor] { return kor.MeasureTdCcdfCrestFactorMax(); }},
          .Current = {current, [&kor] { return kor.MeasureTdCcdfCrestFactorCurrent(); }},
          .Mode = {ccdf},
          .ReadAcquisition = [&kor] { return static_cast<int32_t>(kor.MeasureTdCrestFactorAqu()); }};
}

// The echo pattern's mode `mode` over the receiver's whole range (`fullRange`, the
// family's word for it): the values as numbers, the delays in microseconds, 3 s of
// settling.
template <class Kor, class Range>
ModeSwitch KorEchoPatternMode(Kor& kor, int32_t mode, Range fullRange) {
  return {mode,
          {[&kor, fullRange] { kor.setMeasureTdEchoPatRange(fullRange); },
           [&kor] { kor.setMeasureTdEchoPatNumValues(driver::types::korOn); },
           [&kor] { kor.setMeasureTdEchoPatScale(driver::types::korMicroSec); }},
          3};
}

}  // namespace vel::process
