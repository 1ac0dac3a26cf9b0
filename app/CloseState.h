#pragma once
// The main window's close as a state and its moves. A close is made only once the command
// in progress (a scan, a setup file's read or write) has ended; these states say who waits
// for it, and the table says every way from one to the next.
#include <cstdint>
#include <span>

namespace vel {

// Who waits for the window's close.
enum class CloseWait {
  Nobody,    // no close is waiting
  Asking,    // a close came while a setup file was read or written: it is made, asking
             // as any close asks, once that has ended
  Clients,   // the last client of a program the bus started has gone: the window closes
             // once the command has ended, unless a client holds an object again by then
  User,      // the user's close has been answered, or a signal's asks nothing: it stands,
             // a snapshot stops, the window is hidden and closes at the scan's end
  Unloaded,  // the settings written and the plug-in objects released
};

// What moves the close on.
enum class CloseStep {
  Answered,       // the close query let the window close
  Signal,         // SIGTERM, SIGHUP or SIGINT
  InFileCommand,  // a close came while a setup file is read or written
  ClientsGone,    // the last client of a program the bus started has left
  CommandEnded,   // the command a close waited for has ended
  Unloaded,       // the settings written and the objects released
};

// What else a move depends on.
enum class CloseWhen : uint8_t {
  Always,
  Busy,        // a command is in progress
  Idle,        // none is
  ClientHeld,  // a client holds an object of the automation class
  NoClient,    // none does
};

struct CloseMove {
  CloseWait from;
  CloseStep step;
  CloseWhen when;
  CloseWait to;
  bool closeNow;  // the window is to close now
};

// Whether `when` holds, given whether a command is in progress and a client holds an object.
bool CloseWhenHolds(CloseWhen when, bool busy, bool clientHeld);

// Every move; a pair that no row names leaves the state as it is, and closes nothing.
std::span<const CloseMove> CloseMoves();

// The move `step` makes from `from`, given whether a command is in progress and whether a
// client holds an object: the row that names them, else a move that stays and closes nothing.
CloseMove NextClose(CloseWait from, CloseStep step, bool busy, bool clientHeld);

}  // namespace vel
