// What the main program makes of a plug-in's failure (LastStepFailure): told nothing, refused by
// the receiver, or answered otherwise, and where the plug-in met it. The failures are built as
// the drivers raise them: the member's error over what the receiver's queue named over the
// transport's error, each the cause of the one above it.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/modStepFailure.h"
#include "interfaces/IFailureCause.h"
#include "platform/error/VelError.h"
#include "platform/trasso/Trasso.h"

namespace vel {
namespace {

constexpr int32_t kQueryFailed = vbObjectError + 2004;

// The member's error `text`, over the error the queue `named` (if any), over the transport's
// `transport` error (if any).
std::exception_ptr DriverFailure(const std::string& text, const std::optional<std::string>& named,
                                 const std::optional<VelError>& transport = std::nullopt) {
  const VelError member(kQueryFailed, "clsKorCx.IDriverIdentify_InstalledHardware", text);
  try {
    try {
      try {
        if (transport) throw *transport;
      } catch (const VelError&) {
        if (named) std::throw_with_nested(trasso::ReceiverNamedError(*named));
        throw;
      }
      if (named) throw trasso::ReceiverNamedError(*named);
    } catch (const VelError&) {
      std::throw_with_nested(member);
    }
    throw member;
  } catch (...) {
    return std::current_exception();
  }
}

class Cause : public IFailureCause {
 public:
  explicit Cause(std::exception_ptr failure) : mFailure(std::move(failure)) {}
  std::exception_ptr LastFailure() override { return mFailure; }

 private:
  std::exception_ptr mFailure;
};

const std::string kRefused = "Get InstalledHardware failed.  Error : -200,\"Execution error\"";

std::exception_ptr Placed(FailurePlaces place, const std::exception_ptr& failure) {
  try {
    AtPlace(place, [&] { std::rethrow_exception(failure); });
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Only an error the receiver named for the step is a refusal: one that a lost or overlong
// reply itself causes in the receiver (-363 input buffer overrun, -410 query interrupted)
// names nothing of the step, whether a reply came (too long: an answer) or none did.
TEST(StepFailure, OnlyAnErrorTheReceiverNamedForTheStepIsARefusal) {
  struct Row {
    const char* name;
    std::exception_ptr failure;
    bool toldNothing;
    bool refused;
  };
  const Row rows[] = {
      {"a refusal named", DriverFailure(kRefused, "-200,\"Execution error\""), false, true},
      {"a reply too long, then an overrun in the queue",
       DriverFailure("Get InstalledHardware failed.  Error : Reply too long; then -363,\"Input buffer overrun\"",
                     "-363,\"Input buffer overrun\"", VelError(trasso::kErrReplyTooLong, "COM1", "Reply too long")),
       false, false},
      {"no reply, then the lost query in the queue",
       DriverFailure("Get InstalledHardware failed.  Error : No reply within 5 s from COM1; then -410,\"Query "
                     "INTERRUPTED\"",
                     "-410,\"Query INTERRUPTED\"",
                     VelError(trasso::kErrTimeout, "COM1", "No reply within 5 s from COM1")),
       true, false},
      {"no failure given", nullptr, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Cause cause(row.failure);
    const StepFailure f = LastStepFailure(&cause);
    EXPECT_EQ(f.ToldNothing, row.toldNothing);
    EXPECT_EQ(f.Refused, row.refused);
    EXPECT_EQ(f.Place, fpNone);
  }
}

// A failure the plug-in placed is judged as the one it met, and tells its place.
TEST(StepFailure, APlacedFailureIsTheOneMetWithItsPlace) {
  Cause met(DriverFailure(kRefused, "-200,\"Execution error\""));
  Cause placed(Placed(fpOptions, met.LastFailure()));
  const StepFailure a = LastStepFailure(&met);
  const StepFailure b = LastStepFailure(&placed);
  EXPECT_EQ(b.Place, fpOptions);
  EXPECT_EQ(b.ToldNothing, a.ToldNothing);
  EXPECT_EQ(b.Refused, a.Refused);
  EXPECT_TRUE(b.Refused);
  EXPECT_EQ(b.Words, a.Words);
  EXPECT_EQ(b.Words, kRefused);
  EXPECT_EQ(b.Description, a.Description);
  EXPECT_EQ(b.Number, kQueryFailed);
  // A place once given is kept where the failure passes through another.
  Cause twice(Placed(fpStandard, placed.LastFailure()));
  EXPECT_EQ(LastStepFailure(&twice).Place, fpOptions);
}

}  // namespace
}  // namespace vel
