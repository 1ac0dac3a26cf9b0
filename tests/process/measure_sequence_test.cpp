// The failure one IMeasure.Measure call keeps for its False (MeasureSequence): the first error
// for which no reply came, else its first error, whatever came before or after it.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "platform/error/VelError.h"
#include "platform/runstate/PaceletState.h"
#include "platform/trasso/Trasso.h"
#include "process/core/MeasureSequence.h"

namespace vel::test {
namespace {

constexpr int32_t kQueryFailed = vbObjectError + 2004;

// A read the receiver refused, naming an error: an answer.
[[noreturn]] void Refused(const std::string& member) {
  try {
    throw trasso::ReceiverNamedError("-200,\"Execution error\"");
  } catch (const VelError&) {
    std::throw_with_nested(VelError(kQueryFailed, member, "Get " + member + " failed.  Error : -200"));
  }
}
// A read whose reply never came: the link's.
[[noreturn]] void NoReply(const std::string& member) {
  try {
    throw VelError(trasso::kErrTimeout, "COM1", "No reply within 5 s from COM1");
  } catch (const VelError&) {
    std::throw_with_nested(VelError(kQueryFailed, member, "Get " + member + " failed"));
  }
}

std::string SourceOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const VelError& e) {
    return e.Source();
  } catch (...) {
  }
  return "";
}

TEST(MeasureSequence, TheFailureKeptIsTheFirstWithoutAReplyElseTheFirst) {
  using Step = void (*)(const std::string&);
  struct Row {
    const char* name;
    std::vector<Step> steps;  // the call's steps, the first raising for member "A", the next "B", ...
    const char* kept;
  };
  const Row rows[] = {
      {"an answer, then no reply", {&Refused, &NoReply}, "B"},
      {"no reply, then an answer", {&NoReply, &Refused}, "A"},
      {"two answers", {&Refused, &Refused}, "A"},
      {"an answer, no reply twice", {&Refused, &NoReply, &NoReply}, "B"},
  };
  IPaceletState().Reset();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    process::MeasureSequence seq(nullptr, 10);
    std::string member = "A";
    for (Step step : row.steps) {
      seq.Step([&] { step(member); });
      member[0]++;
    }
    EXPECT_FALSE(seq.Result);
    EXPECT_EQ(seq.FinalStatus, "Control Error");
    EXPECT_EQ(SourceOf(seq.Failure), row.kept);
  }
}

}  // namespace
}  // namespace vel::test
