// The main window's close as states and moves, walked without a window: every close that
// comes (the user's, a signal's, a client's departure) while the window is idle, reads or
// writes a setup file, or measures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CloseState.h"

namespace vel {
namespace {

constexpr CloseWait kStates[] = {CloseWait::Nobody, CloseWait::Asking, CloseWait::Clients, CloseWait::User,
                                 CloseWait::Unloaded};
constexpr CloseStep kSteps[] = {CloseStep::Answered,    CloseStep::Signal,       CloseStep::InFileCommand,
                                CloseStep::ClientsGone, CloseStep::CommandEnded, CloseStep::Unloaded};

// Whatever comes, the close goes one way: no two moves for one state, step and situation;
// the unloaded window stays so; a close answered or signalled stands from any other state,
// and closes nothing at once (the command in progress ends first).
TEST(CloseState, EveryStepGoesOneWayAndUnloadedIsTheEnd) {
  for (CloseWait from : kStates)
    for (CloseStep step : kSteps)
      for (bool busy : {false, true})
        for (bool clientHeld : {false, true}) {
          SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(from) << ", step " << static_cast<int>(step)
                                          << ", busy " << busy << ", client " << clientHeld);
          int rows = 0;
          for (const CloseMove& move : CloseMoves())
            rows += move.from == from && move.step == step && CloseWhenHolds(move.when, busy, clientHeld);
          EXPECT_LE(rows, 1);
          const CloseMove move = NextClose(from, step, busy, clientHeld);
          if (from == CloseWait::Unloaded || step == CloseStep::Unloaded) {
            EXPECT_EQ(move.to, CloseWait::Unloaded);
            EXPECT_FALSE(move.closeNow);
          }
          if (from != CloseWait::Unloaded && (step == CloseStep::Answered || step == CloseStep::Signal)) {
            EXPECT_EQ(move.to, CloseWait::User);
            EXPECT_FALSE(move.closeNow);
          }
          if (from == CloseWait::User && step != CloseStep::Unloaded) {
            EXPECT_EQ(move.to, CloseWait::User);
          }
        }
}

TEST(CloseState, TheClosesAsTheyCome) {
  struct Step {
    CloseStep step;
    bool busy, clientHeld;
    CloseWait to;
    bool closeNow;
  };
  struct Walk {
    const char* what;
    std::vector<Step> steps;
  };
  using enum CloseWait;
  const Walk walks[] = {
      {"the user's close while a setup file is read: asked once the file is done",
       {{CloseStep::InFileCommand, true, false, Asking, false}, {CloseStep::CommandEnded, false, false, Nobody, true}}},
      {"the user's close while a setup file is read, and a client holds an object as it ends: asked all the same",
       {{CloseStep::InFileCommand, true, false, Asking, false}, {CloseStep::CommandEnded, false, true, Nobody, true}}},
      // Between a command's end and the CommandEnded it has queued, the window is idle and
      // the close still waits: the last client's departure then closes the window at once,
      // and the queued end finds no close waiting.
      {"the user's close in a file read, the last client leaves before the read's queued end",
       {{CloseStep::InFileCommand, true, false, Asking, false},
        {CloseStep::ClientsGone, false, false, Nobody, true},
        {CloseStep::CommandEnded, false, false, Nobody, false}}},
      {"the last client leaves during a scan, and one that came back leaves before its queued end",
       {{CloseStep::ClientsGone, true, false, Clients, false},
        {CloseStep::ClientsGone, false, false, Nobody, true},
        {CloseStep::CommandEnded, false, false, Nobody, false}}},
      {"the last client leaves while idle",
       {{CloseStep::ClientsGone, false, false, Nobody, true}}},
      {"the last client leaves during a scan, and none comes back",
       {{CloseStep::ClientsGone, true, false, Clients, false}, {CloseStep::CommandEnded, false, false, Nobody, true}}},
      {"the last client leaves during a scan, and a client takes an object again",
       {{CloseStep::ClientsGone, true, false, Clients, false}, {CloseStep::CommandEnded, false, true, Nobody, false}}},
      {"the clients leave during a file read, then the user closes: the user is asked",
       {{CloseStep::ClientsGone, true, false, Clients, false},
        {CloseStep::InFileCommand, true, false, Asking, false},
        {CloseStep::CommandEnded, false, false, Nobody, true}}},
      {"a signal during a snapshot: the window closes at its end, once",
       {{CloseStep::Signal, true, false, User, false},
        {CloseStep::CommandEnded, false, false, User, true},
        {CloseStep::Unloaded, false, false, CloseWait::Unloaded, false},
        {CloseStep::Signal, false, false, CloseWait::Unloaded, false}}},
      {"the user's close in a file read, then a signal and the clients' departure: the signal's stands",
       {{CloseStep::InFileCommand, true, false, Asking, false},
        {CloseStep::Signal, true, false, User, false},
        {CloseStep::ClientsGone, true, false, User, false},
        {CloseStep::InFileCommand, true, false, User, false},
        {CloseStep::CommandEnded, false, false, User, true}}},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.what);
    CloseWait state = Nobody;
    for (size_t i = 0; i < walk.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& s = walk.steps[i];
      const CloseMove move = NextClose(state, s.step, s.busy, s.clientHeld);
      state = move.to;
      EXPECT_EQ(state, s.to);
      EXPECT_EQ(move.closeNow, s.closeNow);
    }
  }
}

}  // namespace
}  // namespace vel
