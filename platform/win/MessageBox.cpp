/*
 * Answers message boxes through a replaceable handler, or on stderr with the default button when
 * none is set. MsgBox copies the handler under gMutex and calls it unlocked. BoxText shortens a
 * text for display, and the answer functions work out a box's default and Escape results from its
 * button set.
 */
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace vel {
namespace {
std::mutex gMutex;
MessageBoxHandler gHandler;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text at most `max` bytes long: its beginning, "...", its end. The cuts fall between
// UTF-8 characters and never between the CR and LF of a line break.
std::string Middle(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  // Three bytes go to the dots, so max must be at least 3: 300 leaves 297, split into 148 and 149.
  const size_t keep = max - 3;
  size_t head = keep / 2;
  size_t tail = text.size() - (keep - head);
  while (head > 0 && IsContinuationByte(text[head])) --head;
  // This CR's LF is cut away, so the CR goes too.
  if (head > 0 && text[head - 1] == '\r') --head;
  while (tail < text.size() && IsContinuationByte(text[tail])) ++tail;
  if (tail < text.size() && text[tail] == '\n' && text[tail - 1] == '\r') ++tail;
  return text.substr(0, head) + "..." + text.substr(tail);
}

// The answers of the box's buttons, in their order.
const std::vector<int>& ButtonsOf(int buttons) {
  static const std::vector<int> kButtons[] = {
      {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore},
      {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
  // The low three bits choose the set; the unused values 6 and 7 get OK alone.
  const int group = buttons & 7;
  return kButtons[group <= 5 ? group : 0];
}

}  // namespace

std::string BoxText(const std::string& text) {
  std::string shown;
  shown.reserve(std::min(text.size(), kBoxTextLength * 2));
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find('\n', begin);
    shown += Middle(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin), kBoxLineLength);
    if (end == std::string::npos) break;
    shown += '\n';
    begin = end + 1;
  }
  // Lines are shortened first, so one long line does not use up the whole text's limit.
  return Middle(shown, kBoxTextLength);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(gMutex);
  MessageBoxHandler previous = std::move(gHandler);
  gHandler = std::move(handler);
  return previous;
}

int DefaultMsgBoxAnswer(int buttons) {
  const std::vector<int>& set = ButtonsOf(buttons);
  // Bits 8 and 9 hold the default button: vbYesNo + vbDefaultButton2 is 260, index 1, so No. An
  // index past the set falls back to the first button.
  const size_t index = static_cast<size_t>((buttons >> 8) & 3);
  return set[index < set.size() ? index : 0];
}

int EscapeMsgBoxAnswer(int buttons) {
  const std::vector<int>& set = ButtonsOf(buttons);
  for (const int answer : {vbCancel, vbNo})
    if (std::find(set.begin(), set.end(), answer) != set.end()) return answer;
  return set.front();
}

int MsgBox(const std::string& text, int buttons, const std::string& caption) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // Calling a copy outside the lock lets a handler open another box or replace the handler
    // without deadlock.
    handler = gHandler;
  }
  if (handler) return handler(text, caption, buttons);
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
  return DefaultMsgBoxAnswer(buttons);
}

}  // namespace vel
