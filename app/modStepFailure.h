#pragma once
// What made a plug-in's False, as the main program judges it (IFailureCause): a step that
// told nothing of the receiver is a communication fault; a step the receiver answered (an
// error it named, a reply the driver could not read) is judged as that answer. The one rule
// of the snapshot's and run's configuration and channel steps and of the connection test.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/IFailureCause.h"

namespace vel {

struct StepFailure {
  // The failure the plug-in kept for its last False; empty when it gave none.
  std::exception_ptr Failure;
  // No reply came for the step (trasso::IsCommunicationFault), or the plug-in gave no failure.
  bool ToldNothing = true;
  // The receiver named an error for the step (its queue's reply, not one that a lost reply
  // itself causes).
  bool Refused = false;
  // Where the plug-in met it (PlacedFailure): the switch to the setup's standard, the SAW
  // filter's setting, ...; fpNone for any other place.
  FailurePlaces Place = fpNone;
  // The error's own description ("" for none), and what happened (trasso::WhatHappened): the
  // description with the receiver's error or the transport's report.
  std::string Description;
  std::string Words;
  int32_t Number = 0;  // the error's number (VelError), 0 for none
};

// What the words of each read that `cause` went on past say (IFailureCause::TakeReadPast).
std::vector<std::string> TakeReadPastWords(IFailureCause* cause);
template <class P>
std::vector<std::string> TakeReadPastWords(const std::shared_ptr<P>& plugin) {
  return TakeReadPastWords(dynamic_cast<IFailureCause*>(plugin.get()));
}

// Says each read that `cause` went on past (TakeReadPastWords) where it happened: its line
// on stderr ("velmar: read past: " and its words), and, where `logAnswer` writes it into the
// fault log (true: it did), its entry in the event log.
void SayReadPast(IFailureCause* cause, const std::function<bool(const std::string& words)>& logAnswer);
template <class P>
void SayReadPast(const std::shared_ptr<P>& plugin, const std::function<bool(const std::string& words)>& logAnswer) {
  SayReadPast(dynamic_cast<IFailureCause*>(plugin.get()), logAnswer);
}

// The failure of the last False of the plug-in object that `cause` is (nullptr: it cannot say).
StepFailure LastStepFailure(IFailureCause* cause);
template <class P>
StepFailure LastStepFailure(const std::shared_ptr<P>& plugin) {
  return LastStepFailure(dynamic_cast<IFailureCause*>(plugin.get()));
}

}  // namespace vel
