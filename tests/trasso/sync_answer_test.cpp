// The reading of a serial line's sync reply: the two values of "*SRE a;*SRE?;*SRE b;*SRE?"
// in every rendering a receiver may give whole numbers, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "platform/trasso/SyncAnswer.h"

namespace vel::trasso {
namespace {

// A line as a C string literal, its control characters escaped ("129;166\r"), and cut after
// 60 bytes, so that a failing case never reads like one that passes.
std::string Shown(const std::string& line) {
  const std::string shown = ::testing::PrintToString(line.substr(0, 60));
  return line.size() > 60 ? shown + "... (" + std::to_string(line.size()) + " bytes)" : shown;
}

TEST(SyncAnswer, TakesTheTwoValuesInAnyRenderingOfWholeNumbersAndNothingElse) {
  struct Case {
    std::string line;
    int first, second;
    bool taken;
  };
  const std::string huge(400, '9');
  const Case cases[] = {
      {"129;166", 129, 166, true},
      {"+129;+166", 129, 166, true},
      {"0129;166", 129, 166, true},
      {"00000000000000000000000129;000166", 129, 166, true},
      {" 129 ; 166 ", 129, 166, true},
      {"  159;  132", 159, 132, true},
      {"\t129\t;\t+166 ", 129, 166, true},
      {"+0;+0", 0, 0, true},
      {"0;00", 0, 0, true},
      {"-0;-000", 0, 0, true},
      {"000;191", 0, 191, true},
      // Other values, or the right ones in the other order.
      {"129;167", 129, 166, false},
      {"166;129", 129, 166, false},
      {"1290;166", 129, 166, false},
      {"-129;166", 129, 166, false},
      {"129;-166", 129, 166, false},
      {"0;0", 129, 166, false},
      {"385;166", 129, 166, false},         // 129 + 256: a reader that wraps at a byte
      {"4294967425;166", 129, 166, false},  // 129 + 2^32: one that wraps at 32 bits
      {huge + ";166", 129, 166, false},
      {"129;" + huge, 129, 166, false},
      {"000000000000000000000000000000000000000000129" + huge + ";166", 129, 166, false},
      // Not two whole numbers.
      {"129", 129, 166, false},
      {"129;166;0", 129, 166, false},
      {"129;166;", 129, 166, false},
      {"129;;166", 129, 166, false},
      {"129,166", 129, 166, false},
      {"129;166x", 129, 166, false},
      {"129.0;166", 129, 166, false},
      {"129;1.66E2", 129, 166, false},
      {"", 0, 0, false},
      {";", 0, 0, false},
      {" ; ", 0, 0, false},
      {"+;+", 0, 0, false},
      {"++1;2", 1, 2, false},
      {"+-1;2", 1, 2, false},
      {"+ 129;166", 129, 166, false},
      {"129;- 0", 129, 0, false},
      {"1 29;166", 129, 166, false},
      {"0x81;166", 129, 166, false},
      {"#H81;166", 129, 166, false},
      {"\v129;166", 129, 166, false},
      {"129;166\r", 129, 166, false},  // a CR is dropped before the reply is read, not here
      {std::string("129\0;166", 8), 129, 166, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSyncAnswer(c.line, c.first, c.second), c.taken)
        << Shown(c.line) << " for " << c.first << ";" << c.second;
  }
}

}  // namespace
}  // namespace vel::trasso
