#pragma once
// The receiver behind a setup's fake port: the simulator's receiver model answers, a test
// can replace single replies of a command and run an action (request a stop, throw a
// transfer's error) when a command goes out, before the receiver handles it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sim/Receiver.h"
#include "tests/support/FakePort.h"

namespace vel::test {

class ScriptedReceiver {
 public:
  // A fresh receiver model of this profile; replies and actions forgotten.
  void Reset(sim::FamilyProfile profile) {
    rx = std::make_unique<sim::Receiver>(std::move(profile));
    mReplies.clear();
    mWhen.clear();
  }
  // `command` is answered with these replies first, then from the model.
  void Answer(const std::string& command, std::deque<std::string> replies) { mReplies[command] = std::move(replies); }
  void When(const std::string& command, std::function<void()> action) { mWhen[command] = std::move(action); }
  // Runs before every transfer with a command (the clock's pace, for example).
  std::function<void(const std::string& command)> everyCommand;

  // The port's rule; the object must outlive the port.
  FakePort::Rule Rule() {
    return [this](const std::string& command) -> std::optional<std::string> {
      if (command.empty()) return std::nullopt;
      if (everyCommand) everyCommand(command);
      if (auto it = mWhen.find(command); it != mWhen.end()) it->second();
      if (auto it = mReplies.find(command); it != mReplies.end() && !it->second.empty()) {
        const std::string reply = it->second.front();
        it->second.pop_front();
        return reply;
      }
      sim::Response r = rx->Process(command);
      if (!r.hasReply) return std::nullopt;
      return r.text;
    };
  }

  std::unique_ptr<sim::Receiver> rx;

 private:
  std::map<std::string, std::deque<std::string>> mReplies;
  std::map<std::string, std::function<void()>> mWhen;
};

}  // namespace vel::test
