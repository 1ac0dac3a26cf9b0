#pragma once
// A count that a channel waits on (an averaging's progress, the crest-factor acquisition),
// answered with the receiver's word for no value: the replies each family's polls are put
// to, and what the driver keeps of each to be said.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/IFailureCause.h"
#include "interfaces/Velface.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {

struct NoValueReplies {
  const char* name;
  std::deque<std::string> replies;  // to the poll's query; the receiver answers after them
  size_t sent;                      // the poll's query on the wire: one poll, the driver's tries
  const char* word;                 // what the read gone past names; nullptr: a count came
};

// A word alone at every try ("---" asked again as every reply that holds it), and a word
// once before `done`, the count that completes the wait.
inline std::vector<NoValueReplies> NoValueReplyCases(const std::string& done) {
  return {{"NORF at every try", std::deque<std::string>(300, "NORF"), 1, "NORF"},
          {"OVER at every try", std::deque<std::string>(300, "OVER"), 1, "OVER"},
          {"--- at every try", std::deque<std::string>(300, "---"), 11, "---"},
          {"NORF once", {"NORF", done}, 1, "NORF"},
          {"--- once", {"---", done}, 2, nullptr}};
}

// The most virtual seconds from a poll's first query to the reading after the wait: the
// driver's tries of the one poll (a query and the second between tries), a lock recheck.
inline double PollEndedAtOnce(const NoValueReplies& c) { return static_cast<double>(c.sent) * 1.25 + 3; }

// The reads gone past that `setup` kept, taken, in their words.
inline std::vector<std::string> TakeReadPastWords(IFailureCause& setup) {
  std::vector<std::string> words;
  for (const std::exception_ptr& kept : setup.TakeReadPast()) {
    try {
      std::rethrow_exception(kept);
    } catch (const std::exception& e) {
      words.push_back(trasso::WhatHappened(e));
    }
  }
  return words;
}

// What one poll of `member` over `query` keeps for case `c`.
inline std::vector<std::string> ReadPastOf(const NoValueReplies& c, const std::string& member,
                                           const std::string& query) {
  if (!c.word) return {};
  return {"Get " + member + " gave no count: " + query + " was answered \"" + c.word + "\""};
}

// One family's poll in a channel, and the cell read after it.
struct PolledCount {
  const char* member;   // the driver's getter of the polled count
  const char* query;    // its query
  const char* reading;  // the query of the cell read after the wait
  int16_t type;         // that cell's type, the one selected
};

// Each case of NoValueReplyCases put to `p` in channel 1 of `setup` (100 completes the
// wait), the reading answered "<2.5": the wait ends at once on the virtual clock, the cell is
// read as after a complete wait, and the driver keeps the word that came as a read gone
// past. `fresh` makes each case a channel measured anew (by default the measurement reset
// and every query asked in full); `status` is the family's status type.
template <class Setup>
void ExpectEveryNoValueEndsThePoll(ScriptedReceiver& script, Setup& setup, const PolledCount& p, int16_t status,
                                   const std::function<void()>& fresh = {}) {
  const auto text = [&](ResultFields field, int16_t type) { return setup.Result(field, type, 1); };
  for (const NoValueReplies& c : NoValueReplyCases("100")) {
    SCOPED_TRACE(std::string(p.reading) + " after " + c.name);
    if (fresh) {
      fresh();
    } else {
      setup.ResetMeasurement();
      setup.Kor().ForgetUnreadReplies();
    }
    static_cast<IFailureCause&>(setup).TakeReadPast();
    script.Answer(p.query, c.replies);
    script.Answer(p.reading, {"<2.5"});
    size_t sent = 0;
    double firstPoll = 0, readAt = 0;
    script.When(p.query, [&] {
      if (sent++ == 0) firstPoll = GetClock().Monotonic();
    });
    script.When(p.reading, [&] {
      if (readAt == 0) readAt = GetClock().Monotonic();
    });
    EXPECT_TRUE(setup.Measure(1, true));
    script.When(p.query, [] {});  // the counts above go out of scope
    script.When(p.reading, [] {});
    EXPECT_EQ(sent, c.sent);
    EXPECT_GT(readAt, firstPoll);
    EXPECT_LT(readAt - firstPoll, PollEndedAtOnce(c));
    EXPECT_EQ(text(rfPrefix, p.type) + "|" + text(rfValue, p.type), "<|2.5");
    EXPECT_EQ(TakeReadPastWords(setup), ReadPastOf(c, p.member, p.query));
    EXPECT_EQ(text(rfValue, status), "Done");
  }
}

}  // namespace vel::test
