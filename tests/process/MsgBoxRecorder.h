#pragma once
// Records the message boxes a test causes (text, title, buttons and icon) and answers each
// with its default button.
#include <string>
#include <vector>

#include "platform/win/MessageBox.h"

namespace setuptest {

struct ShownBox {
  std::string text, caption;
  int buttons = 0;
};

class MsgBoxRecorder {
 public:
  MsgBoxRecorder()
      : mScope([this](const std::string& text, const std::string& caption, int buttons) {
          boxes.push_back({text, caption, buttons});
          return vel::DefaultMsgBoxAnswer(buttons);
        }) {}
  std::vector<ShownBox> boxes;

 private:
  vel::ScopedMessageBoxHandler mScope;
};

}  // namespace setuptest
