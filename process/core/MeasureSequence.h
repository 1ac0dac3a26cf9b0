#pragma once
// The frame of one IMeasure.Measure call: the lock status word, the progress count, the
// stop points and the one error rule of the whole call.
//
// Every error of the call -- a failed driver read, a call-back, the stop error raised at
// a stop point -- is caught where it happens and marks the status word: the lock bits go,
// kBusted is set, and the final status text becomes "Done" (a stop) or "Control Error"
// (anything else, which also makes the call's result False). While synchronising, the
// rest of the tuning and the lock waits are skipped (Synchronise returns); afterwards the
// call goes on with the next step, so that every later group finds no lock and marks its
// cells without measuring. No error leaves the call.
//
//   process::MeasureSequence seq(mobjParent.get(), 54);
//   seq.Synchronise([&] { seq.Step([&] { Kor().setRfPilotFrequency(f); }); seq.StopPoint(); ... });
//   seq.Step([&] { value = Kor().MeasureTsBitrate(); });
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "interfaces/ICallBack.h"
#include "platform/runstate/PaceletState.h"

namespace vel::process {

class MeasureSequence {
 public:
  // The stop error raised at a stop point (a plain number, never seen by the caller).
  static constexpr int32_t kStopError = 50000;
  // Lock status word: reached states, the same states lost while measuring (16 times
  // higher), and a stop or an error during the call.
  static constexpr int32_t kLockBits = 0x1 | 0x2 | 0x4 | 0x8;
  static constexpr int32_t kBusted = 0x100;

  MeasureSequence(ICallBack* parent, double maxProgress) : mParent(parent), mMaxProgress(maxProgress) {}

  int32_t Status = 0;          // the lock status word
  double Progress = 0;         // the progress count
  bool Synchronising = false;
  std::string FinalStatus;     // "Done" or "Control Error" once a stop or an error came
  bool Result = true;          // False after an error other than a stop
  // What made Result False: the first error for which no reply came (the link's), else the
  // first error; empty while Result is True.
  std::exception_ptr Failure;
  // A stop that follows an error keeps the final status "Control Error", so that a
  // failed call never shows as done (family Ax); else the stop makes it "Done" again.
  bool KeepControlError = false;
  // An error other than a stop cut the call (no stop before it): the lock states the word
  // held when it came (what the receiver had reported locked by then), and whether it
  // came before the synchronising phase ended (a state not reached by then was never
  // waited for).
  bool CutByFailure = false;
  int32_t LocksAtFailure = 0;
  bool FailedSynchronising = false;

  // Runs `phase` as the synchronising phase: the flag is set meanwhile, and the first
  // error, raised inside a Step or straight from the phase, marks the word and ends it.
  void Synchronise(const std::function<void()>& phase);
  // One statement of the call under the error rule.
  void Step(const std::function<void()>& statement);
  // A stop request raises the stop error; then the progress count grows by `add` and the
  // bar is told (the progress is skipped when the error ends the synchronising phase).
  void StopPoint(int add = 1);
  // The stop test alone.
  void StopCheck();
  // Progress 0 of the maximum.
  void StartProgress();
  // The run state the stop points read, also for the call's own waits.
  IPaceletState& Run() { return mRun; }
  // The status cell's closing text: the final status when the call was stopped or
  // failed, else "Done".
  std::string ClosingStatus() const { return (Status & kBusted) != 0 ? FinalStatus : "Done"; }

 private:
  struct EndSynchronising {};
  // Marks the word for the error in flight (number `number`); rethrows to end the
  // synchronising phase.
  // Both with the error in flight.
  void Handle(int32_t number);
  void Mark(int32_t number);
  void Keep(std::exception_ptr failure);
  void RaiseOnStop();

  ICallBack* mParent;
  double mMaxProgress;
  IPaceletState mRun;
};

}  // namespace vel::process
