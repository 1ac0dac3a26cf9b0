#pragma once
// The one way plain C++ code shows a message box. The program installs a handler that
// shows a real, modal Qt box; tests install one that records the box and answers it.
// Without a handler the box is written to stderr and answered with its default button.
#include <cstddef>
#include <functional>
#include <string>

namespace vel {

// Buttons and icon, added together as the runtime's MsgBox takes them.
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

// The button chosen.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, int buttons)>;

// Installs the handler (an empty one restores the default) and returns the one before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the box modally and returns the button chosen. The handler is given the whole text
// and caption: a box shows them shortened (BoxText), what is logged or said keeps them whole.
int MsgBox(const std::string& text, int buttons = vbOKOnly, const std::string& caption = {});

// A text as a box shows it: each line of more than kBoxLineLength bytes (a path, a
// receiver's reply) and a whole text of more than kBoxTextLength bytes keep their beginning
// and end, with "..." for the middle, so that no text can hold up the box's layout. A cut
// never splits a UTF-8 character or a CR LF, so a line may keep a few bytes fewer.
constexpr size_t kBoxLineLength = 300;
constexpr size_t kBoxTextLength = 1500;
std::string BoxText(const std::string& text);

// The answer of the box's default button (the first button unless vbDefaultButton2/3).
int DefaultMsgBoxAnswer(int buttons);

// The answer of the box's Escape, which a box ended without an answer gives too: Cancel,
// else No, else its first button (its only one; Abort of Abort, Retry and Ignore).
int EscapeMsgBoxAnswer(int buttons);

// Installs a handler for the life of the object (tests).
class ScopedMessageBoxHandler {
 public:
  explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
      : mPrevious(SetMessageBoxHandler(std::move(handler))) {}
  ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(mPrevious)); }
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

 private:
  MessageBoxHandler mPrevious;
};

}  // namespace vel
