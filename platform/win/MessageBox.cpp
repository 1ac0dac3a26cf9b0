#include "platform/win/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace vel {
namespace {
std::mutex gMutex;
MessageBoxHandler gHandler;
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(gMutex);
  MessageBoxHandler previous = std::move(gHandler);
  gHandler = std::move(handler);
  return previous;
}

int DefaultMsgBoxAnswer(int buttons) {
  static const std::vector<int> kButtons[] = {
      {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore},
      {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
  const int group = buttons & 7;
  const std::vector<int>& set = kButtons[group <= 5 ? group : 0];
  const size_t index = static_cast<size_t>((buttons >> 8) & 3);
  return set[index < set.size() ? index : 0];
}

int MsgBox(const std::string& text, int buttons, const std::string& caption) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    handler = gHandler;
  }
  if (handler) return handler(text, caption, buttons);
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
  return DefaultMsgBoxAnswer(buttons);
}

}  // namespace vel
