// The environment a test executable is given in CMake reaches each of its tests whole,
// however many entries it has (a flattened list would hand over the first alone).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "WiringEnv.h"

namespace {

TEST(TestWiring, EveryEnvironmentEntryReachesTheTest) {
  // The first entry alone is what a flattened list hands over; unset, the test was started
  // by hand rather than by ctest, and there is nothing to check.
  const std::string first = kWiringEnv[0];
  if (!std::getenv(first.substr(0, first.find('=')).c_str()))
    GTEST_SKIP() << "the test environment is not set; run it through ctest";
  EXPECT_GE(std::size(kWiringEnv), 6u);
  for (const char* entry : kWiringEnv) {
    const std::string e = entry;
    const size_t eq = e.find('=');
    ASSERT_NE(eq, std::string::npos) << e;
    const char* got = std::getenv(e.substr(0, eq).c_str());
    EXPECT_TRUE(got && got == e.substr(eq + 1)) << e << " reached the test as " << (got ? got : "(unset)");
  }
}

// Each executable's entries are set for its own tests only: the stand-in GPIB library of the
// GPIB suite, put on its library path, must not reach the suites listed after it (this
// folder is listed after tests/trasso).
TEST(TestWiring, AnotherSuitesEnvironmentStaysWithIt) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  EXPECT_TRUE(!path || std::string(path).find("fakegpib") == std::string::npos) << path;
}

}  // namespace
