/*
 * Turns the exceptions a plug-in kept into words and verdicts, by rethrowing each stored pointer
 * and sorting what is caught by type. A null cause, or one that throws when asked, yields an empty
 * or default result instead of an error.
 */
#include "app/modStepFailure.h"

#include <cstdio>

#include "app/clsApp.h"
#include "platform/eventlog/ChronelLog.h"

#include "platform/error/VelError.h"
#include "platform/trasso/Trasso.h"

namespace vel {

std::vector<std::string> TakeReadPastWords(IFailureCause* cause) {
  std::vector<std::string> words;
  if (!cause) return words;
  try {
    for (const std::exception_ptr& past : cause->TakeReadPast()) {
      try {
        // The inner try is per entry: a failure not derived from std::exception is skipped and the
        // later ones still get their words.
        std::rethrow_exception(past);
      } catch (const std::exception& e) {
        words.push_back(trasso::WhatHappened(e));
      } catch (...) {
      }
    }
  } catch (...) {
  }
  return words;
}

void SayReadPast(IFailureCause* cause, const std::function<bool(const std::string& words)>& logAnswer) {
  for (const std::string& words : TakeReadPastWords(cause)) {
    std::fprintf(stderr, "velmar: read past: %s\n", words.c_str());
    if (logAnswer(words))
      IChronelLog().LogEvent(4, clsApp().Title, words, std::to_string(trasso::UnreadableReply::kNumber));
  }
}

StepFailure LastStepFailure(IFailureCause* cause) {
  StepFailure f;
  if (!cause) return f;
  try {
    f.Failure = cause->LastFailure();
  } catch (...) {
    return f;
  }
  // Set before the rethrow, so these two also hold for a failure not derived from std::exception,
  // which leaves the texts empty.
  f.ToldNothing = trasso::IsCommunicationFault(f.Failure);
  f.Place = PlaceOf(f.Failure);
  if (!f.Failure) return f;
  try {
    std::rethrow_exception(f.Failure);
  } catch (const std::exception& e) {
    f.Words = trasso::WhatHappened(e);
    const auto* error = dynamic_cast<const VelError*>(&e);
    f.Description = error ? error->Description() : e.what();
    // 0 also stands for an exception that is no VelError, so test Failure, not Number, for whether
    // something failed.
    f.Number = error ? error->Number() : 0;
    trasso::ForEachCause(e, [&](const std::exception* level) {
      const auto* said = dynamic_cast<const trasso::ReceiverNamedError*>(level);
      if (said && !said->CausedByTheLink()) f.Refused = true;
      return !f.Refused;
    });
  } catch (...) {
  }
  return f;
}

}  // namespace vel
