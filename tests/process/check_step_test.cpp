// Each step of the hardware check and of the connection test, for every family's setup over
// its own driver, the fake port answering from the receiver model: a reply held past the
// time-out (its queue then naming nothing, or the query error that a late reply causes), the
// error-queue read before a command held so, or a link silent for a few lines that then
// answers, has told nothing of the receiver. The check meets a communication fault, never a
// verdict on the receiver's hardware. Whatever the receiver does send is an answer: a reply
// the driver cannot read, a word or a mask it does not know, an error it names for a step.
//
// The rows are the check's own exchange: a clean check is recorded first, and each of its
// transfers is then made to fail in turn. The fake port's time-outs cost no time, and the
// driver's repeats wait on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/ICallBack.h"
#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "platform/trasso/Trasso.h"
#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/CheckFamilies.h"
#include "tests/process/QuietParent.h"

namespace vel::test {
namespace {

using trasso::PortKind;

// How a reading transfer fails.
enum class Fault {
  // Its reply comes past the time-out: an error-queue read once, any other command at
  // every repeat.
  Held,
  // The link is silent for this and the next two lines, then answers: the driver's repeats
  // may get the reply after all.
  Silent,
  // Held as above, and each held reply leaves in the receiver's queue the error of a query
  // whose reply was lost: -410 "Query INTERRUPTED" first, -420 "Query UNTERMINATED" after.
  HeldThenQueryError,
};
const char* Name(Fault f) {
  return f == Fault::Held               ? "held past the time-out"
         : f == Fault::Silent           ? "silent for three lines"
                                        : "held past the time-out, then a query error in the queue";
}

// What the check makes of the receiver, as the program's check judges it: a pass, a verdict
// on its hardware (a value it answered, or an error it named), or a communication fault.
enum class Outcome { Pass, Verdict, CommunicationFault };
const char* Name(Outcome o) {
  return o == Outcome::Pass ? "pass" : o == Outcome::Verdict ? "verdict" : "communication fault";
}

Outcome RaisedIn(const std::function<void()>& step, bool& raised) {
  raised = false;
  try {
    step();
  } catch (const std::exception& e) {
    raised = true;
    return trasso::IsCommunicationFault(e) ? Outcome::CommunicationFault : Outcome::Verdict;
  }
  return Outcome::Pass;
}

// The program's hardware check over the setup: the identity and options reads, the standard,
// its activation and the option tests.
Outcome Check(IDriver& driver, ICheckHardware& check) {
  bool raised = false;
  Outcome o = RaisedIn([&] {
    driver.FirmwareVersion();
    driver.InstalledHardware();
    driver.SerialNumber();
  }, raised);
  if (raised) return o;
  CheckResults mode = CR_NotSupported;
  o = RaisedIn([&] { mode = check.Mode(); }, raised);
  if (raised) return o;
  if (mode == CR_NotSupported) return Outcome::Verdict;
  // A standard that could not be activated is a communication fault; a switch refused is the
  // receiver's verdict.
  bool activated = false;
  o = RaisedIn([&] { activated = check.ActivateMode(); }, raised);
  if (raised) return o;
  if (!activated) return Outcome::CommunicationFault;
  for (bool (ICheckHardware::*test)() : {&ICheckHardware::SawFilterBw, &ICheckHardware::ExtRef,
                                          &ICheckHardware::InputPort}) {
    bool ok = true;
    o = RaisedIn([&] { ok = (check.*test)(); }, raised);
    if (raised && o == Outcome::CommunicationFault) return o;
    if (!raised && !ok) return Outcome::Verdict;
  }
  return Outcome::Pass;
}

template <class F>
class CheckStep : public DriverTest {
 protected:
  // The receiver of the family, in a standard other than the setup's.
  void NewReceiver() {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily(F::kFamily.name);
    p.mode = F::kFamily.receiverMode;
    rx = std::make_unique<sim::Receiver>(std::move(p));
  }
  void NewSetup() {
    setup = std::make_unique<typename F::Setup>();
    setup->setMode(F::kFamily.standard);
    setup->setSawBw(F::kFamily.sawBw);
    setup->setReferenceSource(1);
    setup->setZin(75);
    setup->setParent(std::make_shared<QuietParent>());
    setup->Kor();  // the driver's creation takes throw-away ports of its own
  }

  // The port the driver gets at its next going on-line, answering from the model; the
  // transfer numbered `at` (from 1) and after it fail as `fault` says.
  std::shared_ptr<FakePort> NextPort(std::optional<size_t> at = std::nullopt, Fault fault = Fault::Held) {
    auto transfers = std::make_shared<size_t>(0);
    auto held = std::make_shared<std::optional<std::string>>();
    sim::Receiver* model = rx.get();
    auto port = std::make_shared<FakePort>(
        FakePort::Rule([=](const std::string& command) -> std::optional<std::string> {
          const size_t n = ++*transfers;
          if (command.empty()) return std::nullopt;
          sim::Response r = model->Process(command);
          if (at && fault == Fault::Silent && n >= *at && n < *at + 3) return std::nullopt;
          const bool errorToo = fault == Fault::HeldThenQueryError;
          auto lost = [&]() -> std::optional<std::string> {
            if (errorToo && n == *at) model->PushError(-410, "Query INTERRUPTED");
            else if (errorToo) model->PushError(-420, "Query UNTERMINATED");
            return std::nullopt;
          };
          if (at && (fault == Fault::Held || errorToo) && n == *at) {
            if (command != "SYST:ERR?") *held = command;
            return lost();
          }
          if (*held && command == **held) return lost();
          if (!r.hasReply) return std::nullopt;
          return r.text;
        }),
        PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    return port;
  }
  IDriver& driver() { return *setup; }
  ICheckHardware& check() { return *setup; }

  // The transfers of a clean check, numbered from 1, with the check's own beginning.
  struct Recorded {
    std::vector<FakePort::Call> calls;
    size_t first = 1;  // the check's first transfer; those before it go on-line
    std::string options;  // the options the check read
  };
  Recorded Clean() {
    NewReceiver();
    NewSetup();
    auto port = NextPort();
    setup->setOnline(true);
    EXPECT_TRUE(setup->Online());
    Recorded r;
    r.first = port->calls().size() + 1;
    EXPECT_EQ(Check(driver(), check()), Outcome::Pass);
    r.calls = port->calls();
    r.options = driver().InstalledHardware();
    setup->setOnline(false);
    return r;
  }

  std::unique_ptr<sim::Receiver> rx;
  std::unique_ptr<typename F::Setup> setup;
};

TYPED_TEST_SUITE(CheckStep, families::All);

std::string Row(const FakePort::Call& call, size_t n, Fault fault) {
  return "transfer " + std::to_string(n) + " " + call.Describe() + " " + Name(fault);
}

// Every reading transfer of the check in turn (each SAW probe's read-back, the standard's,
// the error-queue read before each command, those of the standard's switch among them):
// its reply held past the time-out, the check ends in a communication fault; the link silent
// from it for a while, the check ends in one or, the driver's repeats having got the replies,
// passes; never in a verdict. The next connection's check reads the receiver whole, not
// options kept from a probe cut short.
TYPED_TEST(CheckStep, ATransferThatToldNothingIsNeverAVerdict) {
  const auto clean = this->Clean();
  ASSERT_GT(clean.calls.size(), clean.first);
  for (size_t n = clean.first; n <= clean.calls.size(); ++n) {
    const FakePort::Call& call = clean.calls[n - 1];
    if (!call.reads()) continue;
    for (Fault fault : {Fault::Held, Fault::HeldThenQueryError, Fault::Silent}) {
      SCOPED_TRACE(Row(call, n, fault));
      this->NewReceiver();
      this->NewSetup();
      this->NextPort(n, fault);
      this->setup->setOnline(true);
      ASSERT_TRUE(this->setup->Online());
      const Outcome o = Check(this->driver(), this->check());
      if (fault != Fault::Silent)
        EXPECT_EQ(o, Outcome::CommunicationFault) << Name(o);
      else
        EXPECT_NE(o, Outcome::Verdict);
      this->setup->setOnline(false);
      this->NextPort();
      this->setup->setOnline(true);
      EXPECT_EQ(Check(this->driver(), this->check()), Outcome::Pass);
      this->setup->setOnline(false);
    }
  }
}

// The connection test at each of its reading transfers up to its last read: held past the
// time-out, "Failed" with the caller's options and standard left as they were; silent for a
// while, either that or the receiver's own values.
TYPED_TEST(CheckStep, TheConnectionTestTakesNothingFromATransferThatToldNothing) {
  this->NewReceiver();
  this->NewSetup();
  auto port = this->NextPort();
  std::string identity, hardware;
  VmModes mode = vmNYQI;
  ASSERT_TRUE(this->driver().Test(identity, hardware, mode));
  const std::string trueHardware = hardware;
  const VmModes trueMode = mode;
  const std::vector<FakePort::Call> calls = port->calls();
  size_t lastRead = 0;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].command == std::optional<std::string>("SYST:MODE?")) lastRead = i + 1;
  ASSERT_GT(lastRead, 0u);
  for (size_t n = 1; n <= lastRead; ++n) {
    if (!calls[n - 1].reads()) continue;
    for (Fault fault : {Fault::Held, Fault::Silent}) {
      SCOPED_TRACE(Row(calls[n - 1], n, fault));
      this->NewReceiver();
      this->NewSetup();
      this->NextPort(n, fault);
      identity = "caller's";
      hardware = "caller's";
      mode = vmNYQI;
      const bool ok = this->driver().Test(identity, hardware, mode);
      if (fault == Fault::Held) {
        EXPECT_FALSE(ok);
      }
      if (ok) {
        EXPECT_EQ(hardware, trueHardware);
        EXPECT_EQ(mode, trueMode);
      } else {
        EXPECT_EQ(identity, "");
        EXPECT_EQ(hardware, "caller's");
        EXPECT_EQ(mode, vmNYQI);
      }
    }
  }
}

// A receiver that names an error for a step, the identity read, the standard or the SAW
// filter setting the probe starts from, keeps its verdict: it said it falls short.
TYPED_TEST(CheckStep, AReceiverThatNamesAnErrorForAStepKeepsItsVerdict) {
  const auto clean = this->Clean();
  std::vector<std::string> headers = {"SYST:MODE?"};
  for (size_t n = clean.first; n <= clean.calls.size(); ++n) {
    const FakePort::Call& call = clean.calls[n - 1];
    if (!call.command || !call.reads()) continue;
    const std::string& c = *call.command;
    // The identity, where it is read in the check, and the filter setting's query.
    if ((c == "*IDN?" || c.find(":FILTER:SAW?") != std::string::npos) &&
        std::find(headers.begin(), headers.end(), c) == headers.end())
      headers.push_back(c);
  }
  ASSERT_GE(headers.size(), 2u) << "the SAW filter setting is read in the check";
  for (const std::string& header : headers) {
    SCOPED_TRACE(header + " refused");
    this->NewReceiver();
    this->NewSetup();
    this->NextPort();
    this->setup->setOnline(true);
    ASSERT_TRUE(this->setup->Online());
    this->rx->RejectFor(header);
    const Outcome o = Check(this->driver(), this->check());
    EXPECT_EQ(o, Outcome::Verdict) << Name(o);
    this->setup->setOnline(false);
  }
}

// Every reading transfer of the check in turn, and the repeats of its command, answered with
// a reply the driver cannot read as it reads it (the receiver's own reply with a "0" after it:
// a SAW filter "MHZ60", a mode "ATSC0", a mask past 32 bits): the reply came, so the check
// ends in a pass or a verdict, never in a communication fault. A SAW probe whose read-back
// cannot be read only leaves its filter out, and the probe puts back the filter it found; a
// filter in use that cannot be read is not written back, for it was never read.
TYPED_TEST(CheckStep, AReplyTheDriverCannotReadIsAnAnswer) {
  const auto clean = this->Clean();
  std::optional<std::string> sawQuery;
  for (const FakePort::Call& call : clean.calls)
    if (!sawQuery && call.command && call.command->find(":FILTER:SAW?") != std::string::npos) sawQuery = call.command;
  ASSERT_TRUE(sawQuery) << "the SAW filter setting is read in the check";
  auto sawWrites = [](const std::vector<FakePort::Call>& calls) {
    return std::count_if(calls.begin(), calls.end(), [](const FakePort::Call& c) {
      return c.command && c.command->find(":FILTER:SAW ") != std::string::npos;
    });
  };
  for (size_t n = clean.first; n <= clean.calls.size(); ++n) {
    const FakePort::Call& call = clean.calls[n - 1];
    if (!call.command || !call.reads()) continue;
    // The filter in use: a read of the SAW filter that follows no other command of it (a
    // probe's write, the first read-back of a pair).
    bool inUse = *call.command == *sawQuery;
    for (size_t before = n - 1; inUse && before > 0; --before) {
      const std::optional<std::string>& c = clean.calls[before - 1].command;
      if (!c || *c == "SYST:ERR?") continue;
      if (c->find(":FILTER:SAW") != std::string::npos) inUse = false;
      break;
    }
    SCOPED_TRACE("transfer " + std::to_string(n) + " " + call.Describe() + " answered past reading");
    this->NewReceiver();
    this->NewSetup();
    auto transfers = std::make_shared<size_t>(0);
    auto garbled = std::make_shared<std::optional<std::string>>();
    sim::Receiver* model = this->rx.get();
    auto port = std::make_shared<FakePort>(
        FakePort::Rule([=](const std::string& command) -> std::optional<std::string> {
          const size_t at = ++*transfers;
          if (command.empty()) return std::nullopt;
          sim::Response r = model->Process(command);
          // The command's repeats are garbled too; the queue's reads between them are not.
          if (at == n && command != "SYST:ERR?") *garbled = command;
          else if (command != "SYST:ERR?" && *garbled && command != **garbled) garbled->reset();
          if (!r.hasReply) return std::nullopt;
          if (at == n || (*garbled && command == **garbled)) return r.text + "0";
          return r.text;
        }),
        PortKind::Gpib);
    this->farm.Next("Trasso.clsGPIB", port);
    const std::string filterBefore = this->rx->Process(*sawQuery).text;
    this->setup->setOnline(true);
    ASSERT_TRUE(this->setup->Online());
    const Outcome o = Check(this->driver(), this->check());
    EXPECT_NE(o, Outcome::CommunicationFault);
    if (inUse) {
      EXPECT_EQ(this->driver().InstalledHardware(), clean.options) << "the probes follow";
      EXPECT_EQ(sawWrites(port->calls()), sawWrites(clean.calls) - 1) << "nothing written back";
    } else {
      EXPECT_EQ(this->rx->Process(*sawQuery).text, filterBefore) << "the probe puts back the filter it found";
    }
    this->setup->setOnline(false);
  }
}

// What the receiver answers for a step of the check is its verdict, never a communication
// fault: a standard it reports in a word the driver does not know, an option mask with bit
// 31 set (past the 32-bit range that the mask is read in), a switch of the standard that it
// refuses naming an error, the option mask's query it refuses (once the query has gone
// unanswered, at once: it is not asked again).
TYPED_TEST(CheckStep, WhatTheReceiverAnswersIsItsVerdict) {
  struct Row {
    const char* name;
    std::function<void(sim::Receiver&)> set;
  };
  const Row rows[] = {
      {"a mode word the driver does not know", [](sim::Receiver& r) { r.Process("SIM:REPLY SYST:MODE?,DTMB"); }},
      {"an option mask with bit 31", [](sim::Receiver& r) { r.Process("SIM:OPTIONS 2181124097"); }},
      {"an option mask with bit 31, written signed",
       [](sim::Receiver& r) { r.Process("SIM:REPLY READ:INFO:DATA?,-5"); }},
      {"the standard's switch refused", [](sim::Receiver& r) { r.Process("SIM:FAULT REFUSE SYST:MODE"); }},
      {"the option mask's query refused", [](sim::Receiver& r) { r.Process("SIM:FAULT REJECT READ:INFO:DATA?"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    this->NewReceiver();
    this->NewSetup();
    auto port = this->NextPort();
    this->setup->setOnline(true);
    ASSERT_TRUE(this->setup->Online());
    row.set(*this->rx);
    const Outcome o = Check(this->driver(), this->check());
    EXPECT_EQ(o, Outcome::Verdict) << Name(o);
    const std::vector<std::string> sent = port->sent();
    if (std::string(row.name).find("refused") != std::string::npos) {
      EXPECT_LE(std::count(sent.begin(), sent.end(), std::string("READ:INFO:DATA?")), 2)
          << "a refused query is asked once for each read";
    }
    this->setup->setOnline(false);
  }
}

// A query the receiver refuses, naming an error for it, is asked once: the identity, the
// option mask, the SAW filter read-back the probe starts from. Its refusal is the answer.
TYPED_TEST(CheckStep, ARefusedQueryIsAskedOnce) {
  const auto clean = this->Clean();
  std::optional<std::string> sawQuery;
  for (const FakePort::Call& call : clean.calls)
    if (!sawQuery && call.command && call.command->find(":FILTER:SAW?") != std::string::npos) sawQuery = call.command;
  ASSERT_TRUE(sawQuery);
  for (const std::string& query : {std::string("*IDN?"), std::string("READ:INFO:DATA?"), *sawQuery}) {
    SCOPED_TRACE(query + " refused");
    this->NewReceiver();
    this->NewSetup();
    auto port = this->NextPort();
    // Refused from the start: the identity read as the link opens, and again in the check.
    this->rx->RejectFor(query);
    try {
      this->setup->setOnline(true);
    } catch (const std::exception&) {
      // A setup whose caption follows the firmware says that the identity was refused.
    }
    ASSERT_TRUE(this->setup->Online());
    EXPECT_EQ(Check(this->driver(), this->check()), Outcome::Verdict);
    const std::vector<std::string> sent = port->sent();
    const auto asked = std::count(sent.begin(), sent.end(), query);
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, 2) << "once for each read";
    this->setup->setOnline(false);
  }
}

// Line noise: every reading transfer of the check and of the configuration after it (the
// standard's switch, the mode after the reset, the setup's reads and read-backs) answered
// once by a line the driver cannot read (an empty line, garbage, a word it does not know),
// the receiver answering right when asked again. The check passes and the receiver is
// configured.
TYPED_TEST(CheckStep, ALineThatCouldNotBeReadOnceIsAskedAgain) {
  auto record = [&](const std::shared_ptr<FakePort>& port) {
    this->setup->setOnline(true);
    EXPECT_TRUE(this->setup->Online());
    const size_t first = port->calls().size() + 1;
    const Outcome o = Check(this->driver(), this->check());
    const bool configured = o == Outcome::Pass && this->setup->SetConfiguration();
    this->setup->setOnline(false);
    return std::make_tuple(first, o, configured);
  };
  this->NewReceiver();
  this->NewSetup();
  auto clean = this->NextPort();
  const auto [first, cleanOutcome, cleanConfigured] = record(clean);
  ASSERT_EQ(cleanOutcome, Outcome::Pass);
  ASSERT_TRUE(cleanConfigured);
  const std::vector<FakePort::Call> calls = clean->calls();
  for (size_t n = first; n <= calls.size(); ++n) {
    const FakePort::Call& call = calls[n - 1];
    if (!call.command || !call.reads() || *call.command == "SYST:ERR?") continue;
    for (const char* noise : {"", "#?x!~", "ZORK"}) {
      SCOPED_TRACE("transfer " + std::to_string(n) + " " + call.Describe() + " answered once [" + noise + "]");
      this->NewReceiver();
      this->NewSetup();
      auto transfers = std::make_shared<size_t>(0);
      sim::Receiver* model = this->rx.get();
      auto port = std::make_shared<FakePort>(
          FakePort::Rule([=](const std::string& command) -> std::optional<std::string> {
            const size_t at = ++*transfers;
            if (command.empty()) return std::nullopt;
            sim::Response r = model->Process(command);
            if (at == n) return std::string(noise);
            if (!r.hasReply) return std::nullopt;
            return r.text;
          }),
          PortKind::Gpib);
      this->farm.Next("Trasso.clsGPIB", port);
      const auto [at, o, configured] = record(port);
      EXPECT_EQ(o, Outcome::Pass) << Name(o);
      EXPECT_TRUE(configured);
    }
  }
}

}  // namespace
}  // namespace vel::test
