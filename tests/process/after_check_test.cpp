// The reads that follow the hardware check proper, for every family's setup over its own
// driver, the fake port answering from the receiver model: the receiver's configuration (the
// standard read after the reset and the switch to the setup's, the route, the impedance, the
// SAW filter's read-back, ...) and a channel's measurement (its measurement modes, ...).
// Whatever the receiver sends for such a read (a refusal it names, an empty line, garbage, a
// word the driver does not know) is an answer: the call's False comes with its failure, which
// is no communication fault and says what came. A read whose reply never comes stays a
// communication fault. So does the main program tell a dead link from an answer
// (IFailureCause), and reconnect only for the first.
//
// The rows are the calls' own exchange: a clean call is recorded first, and each query it
// asks is then answered otherwise, at every asking. The fake port's time-outs cost no time,
// and the driver's repeats and waits run on the virtual clock.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "interfaces/ICallBack.h"
#include "interfaces/IFailureCause.h"
#include "platform/trasso/Trasso.h"
#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/CheckFamilies.h"
#include "tests/process/QuietParent.h"

namespace vel::test {
namespace {

using trasso::PortKind;

// How the receiver answers a query, at every asking.
enum class Answer { Refused, Empty, Garbage, Word, Held };
const char* Name(Answer a) {
  return a == Answer::Refused   ? "refused"
         : a == Answer::Empty   ? "an empty line"
         : a == Answer::Garbage ? "garbage"
         : a == Answer::Word    ? "a word the driver does not know"
                                : "held past the time-out";
}
void Apply(sim::Receiver& rx, const std::string& query, Answer a) {
  switch (a) {
    case Answer::Refused:
      rx.RejectFor(query);
      break;
    case Answer::Empty:
      rx.OverrideReply(query, "");
      break;
    case Answer::Garbage:
      rx.OverrideReply(query, "#?x!~");
      break;
    case Answer::Word:
      rx.OverrideReply(query, "ZORK");
      break;
    case Answer::Held:
      break;  // the port keeps the reply
  }
}

// The calls of the main program after the check.
enum class Call { SetConfiguration, GetConfiguration, Measure };
const char* Name(Call c) {
  return c == Call::SetConfiguration ? "SetConfiguration" : c == Call::GetConfiguration ? "GetConfiguration" : "Measure";
}

template <class F>
class AfterCheck : public DriverTest {
 protected:
  void NewReceiver() {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily(F::kFamily.name);
    p.mode = F::kFamily.receiverMode;
    rx = std::make_unique<sim::Receiver>(std::move(p));
  }
  void NewSetup() {
    setup = std::make_unique<typename F::Setup>();
    setup->setParent(parent);
    setup->setMode(F::kFamily.standard);
    setup->setSawBw(F::kFamily.sawBw);
    setup->setZin(75);
    setup->setMaxSettlingTime(2);
    setup->Kor();  // the driver's creation takes throw-away ports of its own
  }
  // A fresh receiver and setup on-line over a port answering from the model; a query of
  // `*held` gets no reply.
  std::shared_ptr<FakePort> Connect() {
    NewReceiver();
    NewSetup();
    held->clear();
    *before = nullptr;
    sim::Receiver* model = rx.get();
    auto port = std::make_shared<FakePort>(
        FakePort::Rule([model, held = held, before = before](const std::string& command) -> std::optional<std::string> {
          if (command.empty()) return std::nullopt;
          if (*before) (*before)(command);
          sim::Response r = model->Process(command);
          if (!r.hasReply || command == *held) return std::nullopt;
          return r.text;
        }),
        PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup->setOnline(true);
    EXPECT_TRUE(setup->Online());
    return port;
  }
  // What comes before the call: the receiver in the setup's standard for the reading
  // direction, the configuration for a channel.
  void Prepare(Call c) {
    if (c == Call::GetConfiguration) {
      EXPECT_TRUE(setup->ActivateMode());
    }
    if (c == Call::Measure) {
      EXPECT_TRUE(setup->SetConfiguration());
    }
    setup->ResetMeasurement();
  }
  bool Make(Call c) {
    switch (c) {
      case Call::SetConfiguration:
        return setup->SetConfiguration();
      case Call::GetConfiguration:
        return setup->GetConfiguration();
      case Call::Measure:
        return setup->Measure(1, true);
    }
    return false;
  }
  // The queries a clean call asks (the error queue's and the identity's reads aside), each once.
  std::vector<std::string> Queries(Call c) {
    auto port = Connect();
    Prepare(c);
    const size_t from = port->calls().size();
    EXPECT_TRUE(Make(c)) << Name(c) << " of a clean receiver";
    std::vector<std::string> queries;
    std::set<std::string> seen;
    for (size_t i = from; i < port->calls().size(); ++i) {
      const FakePort::Call& call = port->calls()[i];
      if (!call.reads() || !call.command) continue;
      const std::string& q = *call.command;
      if (q == "SYST:ERR?" || q == "*IDN?" || q == "READ:INFO:DATA?" || q.rfind("*SRE", 0) == 0) continue;
      if (seen.insert(q).second) queries.push_back(q);
    }
    setup->setOnline(false);
    return queries;
  }

  // What the call's False rested on, as the main program asks it.
  std::exception_ptr Failure() { return static_cast<IFailureCause&>(*setup).LastFailure(); }

  std::unique_ptr<sim::Receiver> rx;
  std::unique_ptr<typename F::Setup> setup;
  std::shared_ptr<QuietParent> parent = std::make_shared<QuietParent>();
  std::shared_ptr<std::string> held = std::make_shared<std::string>();
  // Sees each command before the receiver does, and may fail its transfer (a VelError).
  std::shared_ptr<std::function<void(const std::string&)>> before =
      std::make_shared<std::function<void(const std::string&)>>();
};

TYPED_TEST_SUITE(AfterCheck, families::All);

std::string WordsOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return trasso::WhatHappened(e);
  } catch (...) {
  }
  return "";
}

// Each query of the configuration, in both directions, and of a channel's measurement, in
// turn answered in each way at every asking: a False the receiver answered carries a failure
// that is no communication fault, with words; a query whose reply never comes gives a False
// whose failure is one.
TYPED_TEST(AfterCheck, AnAnsweredReadIsNeverACommunicationFaultAndAHeldOneIs) {
  for (Call c : {Call::SetConfiguration, Call::GetConfiguration, Call::Measure}) {
    const std::vector<std::string> queries = this->Queries(c);
    ASSERT_FALSE(queries.empty()) << Name(c);
    for (const std::string& query : queries) {
      for (Answer a : {Answer::Refused, Answer::Empty, Answer::Garbage, Answer::Word, Answer::Held}) {
        SCOPED_TRACE(std::string(Name(c)) + ": " + query + " " + Name(a));
        this->Connect();
        this->Prepare(c);
        if (a == Answer::Held) *this->held = query;
        Apply(*this->rx, query, a);
        const bool ok = this->Make(c);
        const std::exception_ptr failure = this->Failure();
        if (a == Answer::Held) {
          EXPECT_FALSE(ok);
          EXPECT_TRUE(trasso::IsCommunicationFault(failure)) << WordsOf(failure);
        } else if (!ok) {
          ASSERT_TRUE(failure) << "a False the receiver answered says why";
          EXPECT_FALSE(trasso::IsCommunicationFault(failure)) << WordsOf(failure);
          EXPECT_FALSE(WordsOf(failure).empty());
        } else {
          EXPECT_FALSE(failure);
        }
        this->setup->setOnline(false);
      }
    }
  }
}

// One line of noise at any query of a channel's measurement, every parameter measured
// (garbage, an empty line, once) costs a second: the channel's results are a clean
// channel's, cell for cell.
TYPED_TEST(AfterCheck, OneNoisyLineAtAnyReadOfAChannelGivesTheResultsOfACleanOne) {
  constexpr int16_t kTypes = 256;
  std::vector<std::string> queries;
  const auto measured = [&](const std::function<void(sim::Receiver&)>& fault) {
    auto port = this->Connect();
    for (int16_t type = 0; type < kTypes; ++type) {
      try {
        this->setup->setParameter(MP_MEASURE, type, true);
      } catch (const std::exception&) {
      }
    }
    this->setup->setFrequency(1, 474);
    this->setup->setSymbolRate(1, 6.9);
    this->setup->setMaxSettlingTime(30);
    this->Prepare(Call::Measure);
    fault(*this->rx);
    const size_t from = port->calls().size();
    EXPECT_TRUE(this->Make(Call::Measure));
    if (queries.empty()) {
      std::set<std::string> seen;
      for (size_t i = from; i < port->calls().size(); ++i) {
        const FakePort::Call& call = port->calls()[i];
        if (call.reads() && call.command && *call.command != "SYST:ERR?" && seen.insert(*call.command).second)
          queries.push_back(*call.command);
      }
    }
    std::vector<std::string> cells;
    for (int16_t type = 0; type < kTypes; ++type)
      for (ResultFields field : {rfPrefix, rfValue, rfPostfix}) {
        try {
          cells.push_back(this->setup->Result(field, type, 1));
        } catch (const std::exception&) {
          cells.push_back("(none)");
        }
      }
    this->setup->setOnline(false);
    return cells;
  };
  const std::vector<std::string> clean = measured([](sim::Receiver&) {});
  const std::vector<std::string> again = measured([](sim::Receiver&) {});
  ASSERT_GT(queries.size(), 10u);
  for (const std::string& query : queries) {
    for (const char* noise : {"#?x!~", ""}) {
      SCOPED_TRACE(query + " answered \"" + noise + "\" once");
      const std::vector<std::string> noisy = measured([&](sim::Receiver& rx) { rx.ReplyOnce(query, noise); });
      // A cell that two clean channels write alike (not the time stamp) is written alike.
      for (size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] == again[i]) {
          EXPECT_EQ(noisy[i], clean[i]) << "type " << i / 3 << ", field " << i % 3;
        }
      }
    }
  }
}

// A query of a channel's measurement whose reply could not be read at any try costs its
// repeats once a pass: the later channels of the pass ask it once, and the next pass, which
// begins again at the list's first channel, asks it in full.
TYPED_TEST(AfterCheck, AReadUnreadableAtEveryTryIsAskedInFullOnceAPass) {
  const std::vector<std::string> queries = this->Queries(Call::Measure);
  ASSERT_FALSE(queries.empty());
  const std::string& query = queries.front();
  auto port = this->Connect();
  this->Prepare(Call::Measure);
  this->setup->setListSize(3);
  for (int32_t i = 1; i <= 3; ++i) {
    this->setup->setFrequency(i, 474 + 8 * i);
    this->setup->setSymbolRate(i, 6.9);
  }
  this->setup->ResetMeasurement();
  Apply(*this->rx, query, Answer::Word);
  const auto asked = [&](int32_t channel) {
    const size_t before = port->calls().size();
    this->setup->Measure(channel, true);
    int n = 0;
    for (size_t i = before; i < port->calls().size(); ++i) n += port->calls()[i].command == query;
    return n;
  };
  SCOPED_TRACE(query);
  const int first = asked(1);
  EXPECT_GE(first, 11);
  EXPECT_EQ(asked(2), first - 10);
  EXPECT_EQ(asked(3), first - 10);
  EXPECT_EQ(asked(1), first) << "a new pass";
  this->setup->setOnline(false);
}

// The switch to the setup's standard in the configuration: refused, naming an error, it says
// that error; taken without complaint but read back as another standard, it says so; its
// read-back refused, it says what the receiver named. Each is placed at the switch of the
// standard (fpStandard), the receiver's verdict on the mode, as in the check.
TYPED_TEST(AfterCheck, ASwitchRefusedOrReadBackOtherwiseIsTheReceiversVerdictOnTheMode) {
  struct Row {
    const char* name;
    std::function<void(sim::Receiver&)> set;
    const char* begins;
    const char* words;
  };
  const Row rows[] = {
      {"refused", [](sim::Receiver& r) { r.Process("SIM:FAULT REFUSE SYST:MODE"); }, "Let Mode failed",
       "-224,\"Illegal parameter value\""},
      {"read back as another standard",
       [](sim::Receiver& r) { r.Process(std::string("SIM:REPLY SYST:MODE?,") + TypeParam::kFamily.receiverMode); },
       "Let Mode failed", "the receiver reports standard"},
      {"its read-back refused", {}, "Get Mode failed", "-200,\"Execution error\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    this->Connect();
    if (row.set) {
      row.set(*this->rx);
    } else {
      // The second read of the standard, after the switch.
      sim::Receiver* rx = this->rx.get();
      *this->before = [rx, reads = 0](const std::string& command) mutable {
        if (command == "SYST:MODE?" && ++reads == 2) rx->RejectFor("SYST:MODE?");
      };
    }
    EXPECT_FALSE(this->setup->SetConfiguration());
    const std::exception_ptr failure = this->Failure();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(trasso::IsCommunicationFault(failure));
    EXPECT_EQ(PlaceOf(failure), fpStandard);
    const std::string words = WordsOf(failure);
    EXPECT_EQ(words.rfind(row.begins, 0), 0u) << words;
    EXPECT_NE(words.find(row.words), std::string::npos) << words;
    this->setup->setOnline(false);
  }
  // A True leaves nothing behind from the False before it.
  this->Connect();
  EXPECT_TRUE(this->setup->SetConfiguration());
  EXPECT_FALSE(this->Failure());
}

// The configuration's other answers that have words of their own: the SAW filter's setting
// refused (the receiver naming an error for it), and the external reference asked of a
// receiver without its option, each placed where it was met; the filter's read-back refused
// is no failure of its setting, and has no place.
TYPED_TEST(AfterCheck, TheSawFilterSettingAndAReferenceWithoutItsOptionArePlacedAndTheFilterReadBackIsNot) {
  struct Row {
    const char* name;
    std::function<void()> set;
    FailurePlaces place;
  };
  // The configuration's own SAW filter commands come after its route; those before are the
  // options read's probes.
  auto afterTheRoute = [this](std::function<void(sim::Receiver&, const std::string&)> then) {
    return [this, then] {
      sim::Receiver* rx = this->rx.get();
      *this->before = [rx, then, routed = false](const std::string& command) mutable {
        routed = routed || command.rfind("ROUT:ISEL ", 0) == 0;
        if (routed) then(*rx, command);
      };
    };
  };
  const Row rows[] = {
      {"the SAW filter's setting refused", afterTheRoute([](sim::Receiver& rx, const std::string& command) {
         if (command.find(":FILTER:SAW ") == std::string::npos) return;
         rx.PushError(-221, "Settings conflict");
         throw FakePort::Error(trasso::kErrIoError, "Input/output error");
       }),
       fpSawFilter},
      {"the SAW filter's read-back refused", afterTheRoute([](sim::Receiver& rx, const std::string& command) {
         if (command.find(":FILTER:SAW?") != std::string::npos) rx.RejectFor(command);
       }),
       fpNone},
      {"the external reference without its option",
       [this] {
         constexpr uint32_t kExtRef = 0x2000000;
         const uint32_t mask = sim::FamilyProfile::ForFamily(TypeParam::kFamily.name).optionMask & ~kExtRef;
         this->rx->Process("SIM:OPTIONS " + std::to_string(mask));
         this->setup->setReferenceSource(1);
       },
       fpReference},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    this->Connect();
    row.set();
    EXPECT_FALSE(this->setup->SetConfiguration());
    const std::exception_ptr failure = this->Failure();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(trasso::IsCommunicationFault(failure)) << WordsOf(failure);
    EXPECT_EQ(PlaceOf(failure), row.place) << WordsOf(failure);
    this->setup->setOnline(false);
  }
}

// The connection test, the options query refused or answered past reading (a mask with bit
// 31 set): the test fails,
// offers no identity, and the failure says what the receiver sent.
TYPED_TEST(AfterCheck, TheConnectionTestWithTheOptionsRefusedOffersNothingAndSaysWhy) {
  struct Row {
    const char* name;
    const char* set;
    const char* words;
  };
  const Row rows[] = {
      {"refused", "SIM:FAULT REJECT READ:INFO:DATA?", "-200,\"Execution error\""},
      {"past the 32-bit range it is read in", "SIM:OPTIONS 2181124097", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    this->NewReceiver();
    this->NewSetup();
    this->rx->Process(row.set);
    sim::Receiver* model = this->rx.get();
    this->farm.Next("Trasso.clsGPIB", std::make_shared<FakePort>(
                                          FakePort::Rule([=](const std::string& command) -> std::optional<std::string> {
                                            if (command.empty()) return std::nullopt;
                                            sim::Response r = model->Process(command);
                                            if (!r.hasReply) return std::nullopt;
                                            return r.text;
                                          }),
                                          PortKind::Gpib));
    std::string identity = "caller's", hardware = "caller's";
    VmModes mode = vmNYQI;
    EXPECT_FALSE(this->setup->Test(identity, hardware, mode));
    EXPECT_EQ(identity, "");
    EXPECT_EQ(hardware, "caller's");
    EXPECT_EQ(mode, vmNYQI);
    const std::exception_ptr failure = this->Failure();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(trasso::IsCommunicationFault(failure));
    EXPECT_NE(WordsOf(failure).find(row.words), std::string::npos) << WordsOf(failure);
  }
}

}  // namespace
}  // namespace vel::test
