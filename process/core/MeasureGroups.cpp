/*
 * Fills one row of the measurement grid group by group: a group shows its first selected cell,
 * checks the lock, switches the measuring mode and then reads the selected cells. Prepare and
 * GatedValue are the shared path; the bit error, alarm, echo and shoulder groups add steps of
 * their own. Calls on the host run inside mSeq.Step, and flags set within a step keep their
 * default when it does not finish. The status in mSeq, the timer mSettling and the alarm, crest
 * and shoulder fields pass from preparation to cells, so a group's preparation has to come first.
 */
#include "process/core/MeasureGroups.h"

#include <cmath>
#include <optional>

#include "common/modFormat.h"
#include "driver/core/KorReply.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"
#include "process/core/MeasuringSide.h"

namespace vel::process {

namespace {

// The first three bits lie inside the mask 15 that the lock checks pass; 0x80 lies outside it and
// is looked at only by the alarm statistics.
constexpr int32_t kSignal = 0x1, kReference = 0x2, kTransportStream = 0x8, kTransportStreamLost = 0x80;

// Whole seconds from one date value to another.
int32_t SecondsBetween(double from, double to) {
  // Date values count days, so 86400 turns them into seconds. Each end is rounded before the
  // subtraction: times 0.4 s and 0.6 s past a second give 0 and 1, a difference of 1.
  return rt::CheckedInt32(std::llround(to * 86400.0) - std::llround(from * 86400.0));
}

// The types of a group's cells in their order.
std::vector<int16_t> TypesOf(const std::vector<MeasureGroups::Cell>& cells) {
  std::vector<int16_t> types;
  for (const auto& c : cells) types.push_back(c.Type);
  return types;
}

}  // namespace

// ---- the receivers' number texts ----

int32_t ParseScaledNumber(const std::string& text) {
  // A scale letter stands where the decimal point would: "1K5" becomes "1.5" times 1000 and gives
  // 1500, "2M" becomes "2." and gives 2000000. Only capitals are looked for, K before M before G;
  // a text without one is read as a plain number.
  static constexpr struct {
    char letter;
    double factor;
  } kScales[] = {{'K', 1e3}, {'M', 1e6}, {'G', 1e9}};
  for (const auto& s : kScales) {
    const size_t at = text.find(s.letter);
    if (at == std::string::npos) continue;
    std::string scaled = text;
    scaled[at] = '.';
    return rt::CLng(rt::Val(scaled) * s.factor);
  }
  return rt::CLng(rt::Val(text));
}

// Gives the count before the slash: "(500K/1M)" yields 500000. A text that does not open with a
// bracket, or holds nothing between its ends, yields 0, while a lone "(" raises an error.
int32_t ParseBerIntegration(const std::string& text) {
  if (text.empty() || text.front() != '(') return 0;
  // The text without its first and last character, as "(a/b)" holds them.
  if (text.size() < 2) RaiseRuntime(rt::InvalidProcedureCall);
  const std::string inner = text.substr(1, text.size() - 2);
  if (inner.empty()) return 0;
  return ParseScaledNumber(rt::Split(inner, "/").front());
}

std::string WithoutQualifier(const std::string& text, const std::string& prefix) {
  if (prefix.empty()) return text;
  // The driver's own reply rules say which qualifier the text opens with, in whichever
  // form the receiver wrote it ("UND" and "UNDER" both show as "UNDER").
  const driver::SplitReplyResult split = driver::SplitReply(text);
  // The qualifier is cut only when it equals the prefix the caller already holds; on a mismatch
  // the whole text is kept.
  if (split.prefix != prefix) return text;
  return split.value;
}

// Zero, negatives and NaN fail the first test and infinity the second. They bring up the message
// box, which holds the sequence until it is answered, and give 0.
double Log10Checked(double x) {
  if (x > 0 && std::isfinite(x)) return std::log(x) / std::log(10.0);
  // The statement of the logarithm is the function's third.
  MsgBox("Error " + std::to_string(rt::InvalidProcedureCall) + " - Invalid procedure call or argument at line 3",
         vbOKOnly);
  return 0;
}

// ---- the shared steps ----

bool MeasureGroups::Selected(int16_t type) {
  // A host that fails to answer leaves false, so the type is passed over as if it were not
  // selected.
  bool selected = false;
  mSeq.Step([&] { selected = mHost.Selected(type); });
  return selected;
}

// The order of the list decides which cell is shown first. 0 means none selected, which Prepare
// takes as nothing to do, so 0 cannot serve as a type.
int16_t MeasureGroups::FirstSelected(const std::vector<int16_t>& types) {
  for (int16_t t : types)
    if (Selected(t)) return t;
  return 0;
}

void MeasureGroups::Recheck(int32_t mask) {
  // The status is both input and result; if the check does not finish, the earlier status stays in
  // force.
  mSeq.Step([&] { mSeq.Status = mHost.CheckLock(mSeq.Status, mask); });
}

// True means the gates were passed and the mode switch was attempted, not that every step of it
// succeeded. The grid is updated before the lock check, so the row shows the group even when
// nothing can be measured. The wait comes last, since it has to cover the mode and its settings
// together.
bool MeasureGroups::Prepare(int16_t show, int32_t mask, int32_t lockBits, const ModeSwitch& sw, bool extra) {
  if (show == 0) return false;
  mSeq.Step([&] { mHost.UpdateGrid(mRow, show); });
  Recheck(mask);
  if (!Has(lockBits) || !extra) return false;
  mSeq.Step([&] { mHost.SetMeasureMode(sw.Mode); });
  for (const auto& setting : sw.Settings) mSeq.Step(setting);
  if (sw.SettleSeconds > 0) mSeq.Step([&] { mSeq.Run().Wait(sw.SettleSeconds); });
  return true;
}

// The read and the cell have separate steps so that a failed read still gets its cell written,
// with "---" and 0.
void MeasureGroups::ValueStep(int16_t type, const std::function<double()>& read) {
  double value = 0;
  bool read_ = false;
  mSeq.Step([&] {
    value = read();
    read_ = true;
  });
  // A stopped read leaves the driver's prefix at "---"; a failed one may have failed
  // before the driver set it.
  mSeq.Step([&] {
    mHost.SetValueCell(mRow, type, read_ ? mHost.Prefix() : "---", value);
  });
}

void MeasureGroups::NoLockMarker(int16_t type) {
  mSeq.Step([&] {
    mHost.SetText(rfPrefix, type, mRow, "---");
    mHost.UpdateGrid(mRow, type);
  });
}

// Clears the cell before the lock check, so a value from an earlier pass cannot remain when this
// one is refused. The lock is asked afresh for each cell because it may have gone since the group
// was prepared. `extra` is evaluated only once the lock is there; an unselected cell is left
// untouched.
void MeasureGroups::GatedValue(int16_t type, int32_t lockBits, const std::function<double()>& read,
                               const std::function<bool()>& extra) {
  if (!Selected(type)) return;
  mSeq.Step([&] { mHost.ClearCell(type, mRow); });
  Recheck(15);
  if (Has(lockBits) && (!extra || extra())) {
    ValueStep(type, read);
  } else {
    NoLockMarker(type);
  }
}

void MeasureGroups::StartSettling(float seconds) {
  mSeq.Step([&] { mSettling.Start(seconds); });
}

bool MeasureGroups::AwaitAveragedSweeps(const std::function<int32_t()>& read) {
  // Polls at once, ends at a reading of 50 and gives up on a failed read. The limit is the one
  // StartSettling began.
  return AwaitReading(read, 50, false, true);
}

// Returns true only when the time limit ended the polls; the target, a failed read, a missing
// value or a stop alone give false. The target is tested before the timer, so a reading that
// reaches it late still counts. The match is exact, so `read` has to report the target itself.
// With `waitFirst` the one-second pause comes before each read, otherwise after it.
bool MeasureGroups::AwaitReading(const std::function<int32_t()>& read, int32_t target, bool waitFirst,
                                 bool errorEnds) {
  bool timedOut = false;
  for (;;) {
    if (waitFirst) mSeq.Step([&] { mSeq.Run().Wait(1); });
    int32_t state = -1;
    bool failed = true;
    bool noValue = false;
    mSeq.Step([&] {
      state = read();
      failed = false;
      // Reached only after a read that returned; a failed one leaves noValue false, so that
      // `errorEnds` alone decides whether polling goes on.
      noValue = !mHost.ValueCame();
    });
    if (state == target || (failed && errorEnds) || noValue) break;
    if (!waitFirst) mSeq.Step([&] { mSeq.Run().Wait(1); });
    timedOut = mSettling.State() == tmoExpired;
    if (mSeq.Run().StopRequested() || timedOut) break;
  }
  // The timer is shared with the other groups and is cleared however the loop ended.
  mSettling.Clear();
  return timedOut;
}

void MeasureGroups::ModeGroup(const std::vector<Cell>& cells, int32_t mode, int32_t lockBits) {
  mSeq.StopPoint();
  // The result can be ignored: GatedValue checks the lock again for each cell and writes the
  // marker itself.
  Prepare(FirstSelected(TypesOf(cells)), 15, lockBits, {mode});
  for (const auto& c : cells) {
    mSeq.StopPoint();
    GatedValue(c.Type, lockBits, c.Read);
  }
}

// ---- frequency response ----

void MeasureGroups::FrequencyResponse(const ResponseGroup& r) {
  // Extra false always blocks the mode switches in Prepare, but it blocks the values only when
  // ExtraGatesValues is set; otherwise they are read in the mode already active.
  const auto extra = [&] { return r.Extra || !r.ExtraGatesValues; };
  const auto value = [&](const Cell& c) { GatedValue(c.Type, r.LockBits, c.Read, extra); };
  mSeq.StopPoint();
  Prepare(FirstSelected({r.Amplitude.Type, r.Phase.Type}), 15, r.LockBits, r.AmplitudePhase, r.Extra);
  mSeq.StopPoint();
  value(r.Amplitude);
  mSeq.StopPoint();
  value(r.Phase);
  // The amplitude alone is read again in the group-delay mode, where it replaces the first reading.
  const auto amplitudeAlone = [&] { return Selected(r.Amplitude.Type) && !Selected(r.Phase.Type); };
  mSeq.StopPoint();
  // With amplitude and group delay selected but not phase, the amplitude cell is shown and both
  // are read in this mode. With all three selected only the group delay is left, and with neither
  // case the 0 skips the preparation.
  Prepare(amplitudeAlone() ? r.Amplitude.Type : Selected(r.GroupDelay.Type) ? r.GroupDelay.Type : 0, 15, r.LockBits,
          r.AmplitudeGroupDelay, r.Extra);
  mSeq.StopPoint();
  if (amplitudeAlone()) value(r.Amplitude);
  mSeq.StopPoint();
  value(r.GroupDelay);
}

// ---- bit error ratios and segment errors ----

void MeasureGroups::BerPrepare(const std::vector<int16_t>& types, int32_t normal, int32_t berSamples) {
  const int16_t first = FirstSelected(types);
  if (first == 0) return;
  mSeq.Step([&] { mHost.UpdateGrid(mRow, first); });
  Recheck(15);
  if (!Has(kTransportStream)) return;
  mSeq.Step([&] {
    // The mode is set only when it differs, so a receiver already in the normal mode is not
    // switched again.
    if (mHost.MeasureMode() != normal) mHost.SetMeasureMode(normal);
  });
  // 0 (the same frequency, or no samples) restarts the timer with the interval it has.
  mSeq.Step([&] { mSettling.Start(static_cast<float>(berSamples * BerBitTime)); });
}

// Repeats the reading until its integrated count reaches berSamples, showing each interim result.
// With 1000000 wanted, "(500K/1M)" goes round again and "(1M/1M)" ends the loop. When the time
// limit or a stop ends it instead, the last incomplete reading becomes the final one. The timer
// comes from BerPrepare, so the cells of one group share a single interval. `waitBeforeShowing`
// only moves the one-second pause to before the grid update.
void MeasureGroups::BerIntegrate(int16_t type, const std::function<double()>& read, int32_t berSamples,
                                 bool waitBeforeShowing) {
  if (!Selected(type)) return;
  mSeq.Step([&] { mHost.ClearCell(type, mRow); });
  Recheck(15);
  std::string pre, post, reading;
  if (Has(kTransportStream)) {
    for (;;) {
      double value = 0;
      mSeq.Step([&] { value = read(); });
      // Prefix and postfix belong to the reading just taken, so they are fetched before anything
      // else is asked of the driver.
      mSeq.Step([&] {
        pre = mHost.Prefix();
        post = mHost.Postfix();
      });
      if (pre == "---") break;
      // The receiver's own text of the number; the getter's number when it has no "(".
      reading = FormatInvariant(value, {}, true);
      mSeq.Step([&] { reading = WithoutQualifier(CleanResponse(mHost.ResponseString()), pre); });
      mSeq.StopCheck();
      bool complete = false;
      mSeq.Step([&] { complete = ParseBerIntegration(post) >= berSamples; });
      if (complete) break;
      if (waitBeforeShowing) mSeq.Step([&] { mSeq.Run().Wait(1); });
      mSeq.Step([&] {
        mHost.SetText(rfPrefix, type, mRow, pre);
        mHost.SetText(rfValue, type, mRow, ToLocaleDecimal(reading));
        mHost.SetText(rfPostfix, type, mRow, post);
        mHost.UpdateGrid(mRow, type);
      });
      if (!waitBeforeShowing) mSeq.Step([&] { mSeq.Run().Wait(1); });
      if (mSeq.Run().StopRequested() || mSettling.State() == tmoExpired) break;
    }
  }
  // The interim text is cleared and the lock asked once more: if the transport stream went during
  // the integration, the marker replaces the number already shown.
  mSeq.Step([&] { mHost.ClearCell(type, mRow); });
  Recheck(15);
  mSeq.Step([&] {
    if (!Has(kTransportStream) || pre == "---") {
      mHost.SetText(rfPrefix, type, mRow, "---");
      return;
    }
    mHost.SetText(rfPrefix, type, mRow, pre);
    mHost.SetText(rfValue, type, mRow, ToLocaleDecimal(reading));
    mHost.SetText(rfPostfix, type, mRow, post);
  });
  mSeq.Step([&] { mHost.UpdateGrid(mRow, type); });
}

void MeasureGroups::BitErrors(const std::vector<Cell>& integrating, int16_t singleType,
                              const std::function<int32_t()>& single, int32_t normal, int32_t berSamples) {
  std::vector<int16_t> types = TypesOf(integrating);
  // The single count takes part in the preparation, so the mode is set and the timer started even
  // when it is the only type selected.
  types.push_back(singleType);
  mSeq.StopPoint();
  BerPrepare(types, normal, berSamples);
  for (const auto& c : integrating) {
    mSeq.StopPoint();
    BerIntegrate(c.Type, c.Read, berSamples);
  }
  mSeq.StopPoint();
  BerSingle(singleType, single);
}

void MeasureGroups::BerSingle(int16_t type, const std::function<int32_t()>& read) {
  if (!Selected(type)) return;
  mSeq.Step([&] { mHost.ClearCell(type, mRow); });
  Recheck(15);
  if (Has(kTransportStream)) {
    int32_t count = 0;
    mSeq.Step([&] { count = read(); });
    mSeq.Step([&] {
      const std::string prefix = mHost.Prefix();
      mHost.SetText(rfPrefix, type, mRow, prefix);
      // The prefix is written even without a value, so the cell still says why it is empty.
      if (!mHost.ValueCame()) return;
      mHost.SetText(rfValue, type, mRow, FormatInvariant(count, {}, true));
      mHost.SetText(rfPostfix, type, mRow, mHost.Postfix());
    });
  } else {
    mSeq.Step([&] { mHost.SetText(rfPrefix, type, mRow, "---"); });
  }
  mSeq.Step([&] { mHost.UpdateGrid(mRow, type); });
}

// ---- alarm statistics ----

void MeasureGroups::AlarmFirst(int16_t syncType, int16_t dataType, const std::function<AlarmTimes()>& read) {
  const bool sync = Selected(syncType);
  if (!sync && !Selected(dataType)) return;
  Recheck(15);
  if ((mSeq.Status & MeasureSequence::kBusted) != 0) return;
  // Only the first report is taken here; AlarmSecond subtracts it from the second, and no cell is
  // written yet.
  mSeq.Step([&] { mAlarmFirst = read(); });
}

void MeasureGroups::AlarmSecond(int16_t syncType, int16_t dataType, const std::function<AlarmTimes()>& read,
                                int32_t minSeconds) {
  const bool sync = Selected(syncType), data = Selected(dataType);
  if (!sync && !data) return;
  mSeq.Step([&] { mHost.UpdateGrid(mRow, sync ? syncType : dataType); });
  // A transport stream that was lost also counts, since its alarm times can still be compared. The
  // status is the one left by earlier steps; no new lock check is made here.
  const auto inSync = [&] { return (mSeq.Status & (kTransportStream | kTransportStreamLost)) != 0; };
  const auto busted = [&] { return (mSeq.Status & MeasureSequence::kBusted) != 0; };
  if (inSync()) {
    mSeq.Step([&] {
      // Timer counts seconds since midnight. A start at 86390 and a present time of 5 make 86405,
      // so 15 seconds have passed; with minSeconds 60 the wait is 45.
      int32_t now = static_cast<int32_t>(std::lround(GetClock().Timer()));
      if (now < MeasureStart) now += 86400;  // midnight came in between
      const int32_t remaining = minSeconds - (now - MeasureStart);
      if (remaining > 0) mSeq.Run().Wait(static_cast<float>(remaining));
    });
  }
  AlarmTimes second;
  if (inSync() && !busted()) mSeq.Step([&] { second = read(); });
  // Seconds from the first to the second time of the same kind; nothing when either report
  // had none, or when the time went back (the receiver's counters were reset in between, so
  // the two reports measured no common time).
  const auto between = [&](std::optional<double> AlarmTimes::*time) -> std::optional<int32_t> {
    if (!(mAlarmFirst.*time) || !(second.*time)) return std::nullopt;
    const int32_t seconds = SecondsBetween(*(mAlarmFirst.*time), *(second.*time));
    if (seconds < 0) return std::nullopt;
    return seconds;
  };
  // The member pointer picks the alarm time to compare, so the sync and data cells share one
  // calculation.
  const auto cell = [&](int16_t type, std::optional<double> AlarmTimes::*alarm) {
    mSeq.Step([&] { mHost.ClearCell(type, mRow); });
    mSeq.Step([&] {
      if (busted()) {
        mHost.SetText(rfPrefix, type, mRow, "---");
        return;
      }
      // Without a transport stream the alarm counts as active the whole time, hence 100. Otherwise
      // 3 alarm seconds in 60 monitored give 5.0. A monitored time of 0 shows the marker, which
      // also keeps the division from meeting zero.
      double percent = 100;
      if (inSync()) {
        const std::optional<int32_t> monitored = between(&AlarmTimes::Monitoring);
        const std::optional<int32_t> active = between(alarm);
        if (!monitored || *monitored == 0 || !active) {
          mHost.SetText(rfPrefix, type, mRow, "---");
          return;
        }
        percent = 100.0 * *active / *monitored;
      }
      mHost.SetText(rfValue, type, mRow, FormatInvariant(percent, "0.0", true));
    });
    mSeq.Step([&] { mHost.UpdateGrid(mRow, type); });
  };
  if (sync) cell(syncType, &AlarmTimes::Sync);
  if (data) cell(dataType, &AlarmTimes::Data);
}

// ---- crest factor ----

void MeasureGroups::CrestAcquire(std::initializer_list<int16_t> types, int32_t lockBits, const ModeSwitch& sw,
                                 const std::function<int32_t()>& readAcquisition, float limitSeconds,
                                 bool errorEnds, float firstWaitSeconds) {
  // Reset before the early return, so a time-out on an earlier row cannot block this row's cells.
  mCrestTimedOut = false;
  if (!Prepare(FirstSelected(types), 15, lockBits, sw)) return;
  // The limit starts before the first wait, so that wait uses up part of it.
  StartSettling(limitSeconds);
  if (firstWaitSeconds > 0) mSeq.Step([&] { mSeq.Run().Wait(firstWaitSeconds); });
  // A failed read goes on with the wait (unless `errorEnds`): the limit or a stop ends the polls.
  mCrestTimedOut = AwaitReading(readAcquisition, 100, false, errorEnds);
}

void MeasureGroups::CrestFactors(const CrestGroup& c) {
  mSeq.StopPoint();
  CrestAcquire({c.Margin.Type, c.Max.Type, c.Current.Type}, c.LockBits, c.Mode, c.ReadAcquisition, c.LimitSeconds,
               c.ErrorEndsPolls, c.FirstWaitSeconds);
  // Called as each cell is gated: after a time-out every selected crest cell shows "---" even with
  // the lock present.
  const auto inTime = [&] { return !mCrestTimedOut; };
  for (const Cell* cell : {&c.Margin, &c.Max, &c.Current}) {
    mSeq.StopPoint();
    GatedValue(cell->Type, c.LockBits, cell->Read, inTime);
  }
}

// ---- echo (ghost) pattern ----

void MeasureGroups::EchoPrepare(const EchoGroup& e) {
  int16_t first = 0;
  for (const auto& c : e.Cells)
    if (Selected(c.Type)) {
      first = c.Type;
      break;
    }
  // The measurement is started once for the whole pattern, and only when Prepare got past the lock
  // and, where needed, the equaliser; EchoCells then reads the results.
  if (Prepare(first, 15, e.LockBits, e.Mode, !e.NeedsEqualiser || EqualiserOn)) mSeq.Step(e.Measure);
}

void MeasureGroups::EchoCells(const EchoGroup& e) {
  bool any = false;
  for (const auto& c : e.Cells) any = any || Selected(c.Type);
  if (!any) return;
  Recheck(15);
  // One gate is taken for the whole pattern, so its cells are either all read or all marked,
  // whatever happens to the lock between them.
  const bool gate = Has(e.LockBits) && (!e.NeedsEqualiser || EqualiserOn);
  for (const auto& c : e.Cells) {
    // Every cell of the pattern is cleared; only the selected ones are filled again.
    mSeq.Step([&] { mHost.ClearCell(c.Type, mRow); });
    if (!Selected(c.Type)) {
      if (gate && e.RefreshEveryCell) mSeq.Step([&] { mHost.UpdateGrid(mRow, c.Type); });
      continue;
    }
    if (gate) {
      ValueStep(c.Type, c.Read);
    } else {
      mSeq.Step([&] {
        mHost.SetText(rfPrefix, c.Type, mRow, "---");
        mHost.UpdateGrid(mRow, e.NoLockRefreshesRow ? -1 : c.Type);
      });
    }
  }
}

// ---- spectrum shoulders and the SAW filter ----

void MeasureGroups::ShoulderPrepare(int16_t lower, int16_t upper, const ShoulderSaw& saw) {
  // Cleared for each row, because Shoulder and ShoulderRestore act on these fields even when this
  // method returns early.
  mShoulderPermitted = false;
  mSawSwitched = false;
  mSavedSaw = 0;
  mChosenSaw = 0;
  const bool lowerSelected = Selected(lower);
  mShoulderSelected = lowerSelected || Selected(upper);
  if (!mShoulderSelected) return;
  mSeq.Step([&] { mHost.UpdateGrid(mRow, lowerSelected ? lower : upper); });
  if ((mSeq.Status & MeasureSequence::kBusted) != 0) {
    // Only markers follow.
    mShoulderPermitted = true;
  } else {
    if (saw.Choose) {
      mSeq.Step([&] { mChosenSaw = saw.Choose(); });
    } else {
      mChosenSaw = saw.Chosen;
    }
    mSeq.Step([&] { mSavedSaw = saw.ReadSaw(); });
    // Without AutoSaw the filter may not be changed, so the group goes ahead only when the
    // bandwidth in use is already the chosen one.
    mShoulderPermitted = saw.AutoSaw || mSavedSaw == mChosenSaw;
  }
  if (!mShoulderPermitted) return;
  Recheck(kSignal | kReference);
  if (!Has(kSignal | kReference)) return;
  if (mSavedSaw != mChosenSaw) mSeq.Step([&] {
      // Set before the command: if SetSaw fails midway the filter may have changed, and
      // ShoulderRestore still puts it back.
      mSawSwitched = true;
      saw.SetSaw(mChosenSaw);
    });
  mSeq.Step([&] { mHost.SetMeasureMode(saw.Spectrum.Mode); });
  for (const auto& setting : saw.Spectrum.Settings) mSeq.Step(setting);
  if (saw.Spectrum.SettleSeconds > 0) mSeq.Step([&] { mSeq.Run().Wait(saw.Spectrum.SettleSeconds); });
}

void MeasureGroups::Shoulder(int16_t type, const std::function<double()>& read, float waitSeconds) {
  // A fixed wait cannot time out, so this form reports false and leaves the decision to the lock.
  Shoulder(type, read, [&] {
    mSeq.Step([&] { mSeq.Run().Wait(waitSeconds); });
    return false;
  });
}

void MeasureGroups::Shoulder(int16_t type, const std::function<double()>& read, const std::function<bool()>& settle) {
  if (!Selected(type)) return;
  mSeq.Step([&] { mHost.ClearCell(type, mRow); });
  if (!mShoulderPermitted) {
    mSeq.Step([&] {
      mHost.SetText(rfPrefix, type, mRow, "WRONG SAW FILTER");
      mHost.UpdateGrid(mRow, type);
    });
    return;
  }
  Recheck(kSignal | kReference);
  // `settle` runs only with the lock present and returns true for a time-out. The lock is checked
  // again afterwards because it may go during the wait, and either failure gives the marker.
  const bool timedOut = Has(kSignal | kReference) && settle();
  Recheck(kSignal | kReference);
  if (Has(kSignal | kReference) && !timedOut) {
    ValueStep(type, read);
  } else {
    NoLockMarker(type);
  }
}

// Returns whether the group switched the filter, even if putting it back is still pending. With 8
// saved and 6 chosen, a requested stop leaves 8 in pendingSaw for RestorePendingSaw; otherwise 8
// is sent at once and pendingSaw becomes -1, meaning nothing is owed.
bool MeasureGroups::ShoulderRestore(const ShoulderSaw& saw, int32_t& pendingSaw) {
  if (!mShoulderSelected || !mShoulderPermitted || mSavedSaw == mChosenSaw) return mSawSwitched;
  // Without an earlier stop or error the saved bandwidth goes back (a no-op when the
  // filter was never switched); after one, only a filter the group did switch.
  if ((mSeq.Status & MeasureSequence::kBusted) != 0 && !mSawSwitched) return false;
  if (mSeq.Run().StopRequested()) {
    pendingSaw = mSavedSaw;  // no command goes out while the stop is pending
  } else {
    pendingSaw = -1;
    mSeq.Step([&] { saw.SetSaw(mSavedSaw); });
  }
  return mSawSwitched;
}

void MeasureGroups::RestorePendingSaw(int32_t& pendingSaw, const std::function<void(int32_t)>& setSaw) {
  // While a stop is still requested the bandwidth stays pending, so a later call can send it.
  if (pendingSaw < 0 || mSeq.Run().StopRequested()) return;
  const int32_t bandwidth = pendingSaw;
  // Cleared before the command, so a failing one is not repeated by the next call. It runs outside
  // a step, and its error reaches the caller.
  pendingSaw = -1;
  setSaw(bandwidth);
}

}  // namespace vel::process
