#pragma once
// The user's input while the window may start nothing of the user's (a setup file is read
// or written): the keys, clicks and wheel turns that reach a window meanwhile are kept, in
// their order, and given once the hold has ended, one at each turn of the event loop, so
// that a window the one before opened (the Open dialog of Ctrl+O) is there for the next.
// A key goes to the window that has the focus when it is given (the modal window on top,
// once one is open), whichever window had it when the key was pressed; a click goes to the
// window it was made in, which a modal window opened meanwhile blocks, as it blocks a click
// made then.
#include <functional>

namespace vel {

// Runs `pump` (pending events) holding the user's input as above.
void PumpHoldingInput(const std::function<void()>& pump);

}  // namespace vel
