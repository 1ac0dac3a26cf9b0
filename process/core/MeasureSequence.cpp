/*
 * Runs the statements of one measurement call and turns the errors they throw into marks on a
 * shared status word. Step catches an error and hands it to Handle, which marks the word and,
 * while synchronising, throws EndSynchronising up to Synchronise. Outside that phase Step absorbs
 * the error, so the caller's next statement still runs.
 */
#include "process/core/MeasureSequence.h"

#include <exception>

#include "platform/error/VelError.h"
#include "platform/trasso/Trasso.h"

namespace vel::process {

namespace {
// A call-back that is not there fails as the object variable that is not set would.
constexpr int32_t kObjectNotSet = 91;
}  // namespace

void MeasureSequence::Mark(int32_t number) {
  // Has to come before the lock bits are cleared below: with 0x7 reached, LocksAtFailure keeps 0x7
  // while Status becomes 0x100. A second error finds kBusted set and leaves this record alone.
  if (number != kStopError && (Status & kBusted) == 0) {
    CutByFailure = true;
    LocksAtFailure = Status & kLockBits;
    FailedSynchronising = Synchronising;
  }
  Status = (Status & ~kLockBits) | kBusted;
  if (number == kStopError) {
    if (!(KeepControlError && FinalStatus == "Control Error")) FinalStatus = "Done";
  } else {
    FinalStatus = "Control Error";
    Result = false;
    Keep(std::current_exception());
  }
}

void MeasureSequence::Keep(std::exception_ptr failure) {
  // A link lost after an answer the driver could not read is what the call ended on.
  if (!failure) return;
  // The first error stays, except that the first communication fault replaces one of another kind;
  // later faults change nothing.
  if (!Failure || (!trasso::IsCommunicationFault(Failure) && trasso::IsCommunicationFault(failure)))
    Failure = std::move(failure);
}

void MeasureSequence::Handle(int32_t number) {
  Mark(number);
  if (Synchronising) throw EndSynchronising{};
}

void MeasureSequence::Step(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const VelError& e) {
    Handle(e.Number());
  } catch (const EndSynchronising&) {
    // An inner Step has already marked the word, so the signal passes on without a second mark.
    throw;
  } catch (const std::exception&) {
    Handle(0);
  }
}

void MeasureSequence::Synchronise(const std::function<void()>& phase) {
  Synchronising = true;
  try {
    phase();
  } catch (const EndSynchronising&) {
  } catch (const VelError& e) {
    Mark(e.Number());
  } catch (const std::exception&) {
    Mark(0);
  }
  Synchronising = false;
}

void MeasureSequence::RaiseOnStop() {
  if (mRun.StopRequested()) throw VelError(kStopError, "clsSetup.Measure", "Stopped");
}

void MeasureSequence::StopCheck() {
  Step([&] { RaiseOnStop(); });
}

void MeasureSequence::StopPoint(int add) {
  // Outside the synchronising phase a stop is absorbed here and the count below still advances.
  StopCheck();
  Step([&] {
    Progress += add;
    if (!mParent) throw VelError(kObjectNotSet, "clsSetup.Measure", "Object variable not set");
    mParent->SetProgressBar(Progress);
  });
}

void MeasureSequence::StartProgress() {
  Step([&] {
    Progress = 0;
    if (!mParent) throw VelError(kObjectNotSet, "clsSetup.Measure", "Object variable not set");
    mParent->SetProgressBar(0, Variant(mMaxProgress));
  });
}

}  // namespace vel::process
