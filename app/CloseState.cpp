#include "app/CloseState.h"

namespace vel {
namespace {

using W = CloseWhen;
constexpr CloseWait Nobody = CloseWait::Nobody, Asking = CloseWait::Asking, Clients = CloseWait::Clients,
                    User = CloseWait::User;
constexpr CloseStep Answered = CloseStep::Answered, Signal = CloseStep::Signal,
                    InFileCommand = CloseStep::InFileCommand, ClientsGone = CloseStep::ClientsGone,
                    CommandEnded = CloseStep::CommandEnded;

constexpr CloseMove kMoves[] = {
    // A close while a setup file is read or written is made, asking, once the file is done.
    {Nobody, InFileCommand, W::Always, Asking, false},
    {Clients, InFileCommand, W::Always, Asking, false},
    // The last client's departure closes an idle window now, a busy one at the command's
    // end; the user's close stands as it is.
    {Nobody, ClientsGone, W::Busy, Clients, false},
    {Asking, ClientsGone, W::Busy, Clients, false},
    {Clients, ClientsGone, W::Busy, Clients, false},
    {Nobody, ClientsGone, W::Idle, Nobody, true},
    {Asking, ClientsGone, W::Idle, Nobody, true},
    {Clients, ClientsGone, W::Idle, Nobody, true},
    // The command ended. A departed client's close is decided now, not when it left: a
    // client that has taken an object since (to stop the run, or to read its outcome) keeps
    // the program, and its own departure ends it.
    {Asking, CommandEnded, W::Always, Nobody, true},
    {Clients, CommandEnded, W::NoClient, Nobody, true},
    {Clients, CommandEnded, W::ClientHeld, Nobody, false},
    {User, CommandEnded, W::Always, User, true},
    // The user's close answered, or a signal's.
    {Nobody, Answered, W::Always, User, false},
    {Asking, Answered, W::Always, User, false},
    {Clients, Answered, W::Always, User, false},
    {Nobody, Signal, W::Always, User, false},
    {Asking, Signal, W::Always, User, false},
    {Clients, Signal, W::Always, User, false},
    // The end of every close.
    {Nobody, CloseStep::Unloaded, W::Always, CloseWait::Unloaded, false},
    {Asking, CloseStep::Unloaded, W::Always, CloseWait::Unloaded, false},
    {Clients, CloseStep::Unloaded, W::Always, CloseWait::Unloaded, false},
    {User, CloseStep::Unloaded, W::Always, CloseWait::Unloaded, false},
};

}  // namespace

bool CloseWhenHolds(CloseWhen when, bool busy, bool clientHeld) {
  switch (when) {
    case W::Always: return true;
    case W::Busy: return busy;
    case W::Idle: return !busy;
    case W::ClientHeld: return clientHeld;
    case W::NoClient: return !clientHeld;
  }
  return false;
}

std::span<const CloseMove> CloseMoves() { return kMoves; }

CloseMove NextClose(CloseWait from, CloseStep step, bool busy, bool clientHeld) {
  for (const CloseMove& move : kMoves)
    if (move.from == from && move.step == step && CloseWhenHolds(move.when, busy, clientHeld)) return move;
  return {from, step, W::Always, from, false};
}

}  // namespace vel
