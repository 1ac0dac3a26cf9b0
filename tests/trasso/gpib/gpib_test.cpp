// The GPIB port over a stand-in GPIB library that serves the receiver simulator as the
// device at the bus address (tests/trasso/gpib/FakeGpib.cpp, found on LD_LIBRARY_PATH).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/trasso/Trasso.h"
#include "tests/trasso/LateReplies.h"

namespace vel {
namespace {

struct FakeDevice {
  FakeDevice() {
    handle = ::dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    setDelay = reinterpret_cast<void (*)(const char*, int)>(::dlsym(handle, "fakegpib_set_delay"));
    clears = reinterpret_cast<int (*)()>(::dlsym(handle, "fakegpib_clears"));
    query = reinterpret_cast<long (*)(const char*, char*, long)>(::dlsym(handle, "fakegpib_query"));
  }
  ~FakeDevice() {
    if (handle) ::dlclose(handle);
  }
  std::string Query(const char* line) const {
    char out[512];
    query(line, out, sizeof out);
    return out;
  }
  void* handle = nullptr;
  void (*setDelay)(const char*, int) = nullptr;
  int (*clears)() = nullptr;
  long (*query)(const char*, char*, long) = nullptr;
};

// The port open to the stand-in device, whose replies to the pilot query `Late` delays.
class GpibPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.handle && device.setDelay && device.clears && device.query)
        << "the stand-in GPIB library is not on LD_LIBRARY_PATH";
    text = QueryInterface<ITrassoText>(link);
    ASSERT_TRUE(text);
    link->setOpen(true);
    ASSERT_TRUE(link->Open());
  }
  void TearDown() override { link->setOpen(false); }
  std::function<void(int)> Late() {
    return [this](int ms) { device.setDelay(test::kPilotQuery, ms); };
  }

  FakeDevice device;
  std::shared_ptr<ITrassoPort> link = CreateObjectAs<ITrassoPort>("Trasso.clsGPIB");
  std::shared_ptr<ITrassoText> text;
};

TEST_F(GpibPort, AReplyLaterThanTheTimeOutIsClearedFromTheDevice) {
  const int before = device.clears();
  test::LateRepliesNeverShift(*text, device.Query("*IDN?"), device.Query(test::kPilotQuery), 0.2f, 450, Late());
  EXPECT_EQ(device.clears() - before, 6);  // one device clear after each time-out
}

TEST_F(GpibPort, ACallMadeWhileAReplyIsAwaitedClearsTheDeviceFirst) {
  const int before = device.clears();
  test::ReenteredCallsTakeTheirOwnReplies(*text, device.Query("*IDN?"), device.Query(test::kPilotQuery), 400, Late());
  EXPECT_EQ(device.clears() - before, 1);
}

}  // namespace
}  // namespace vel
