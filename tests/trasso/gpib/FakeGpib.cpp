// A stand-in for the system's GPIB library (libgpib.so.0) for the GPIB port's tests: one
// device on the bus, the receiver simulator, answering each command line after the
// simulator's delay. Loaded by the port like the real library (the test puts its folder
// on LD_LIBRARY_PATH); the test reaches the device through the fakegpib_ calls.
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "sim/Receiver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kErr = 0x8000, kEnd = 0x2000;
constexpr int kEabo = 6, kEdvr = 0;

struct Message {
  Clock::time_point due;
  std::string bytes;  // one message, ended by END
};

struct Device {
  std::mutex lock;
  vel::sim::Receiver rx;
  std::string input;
  std::deque<Message> output;
  Clock::time_point lastDue{};
  int clears = 0;
};

Device& Dev() {
  static Device d;
  return d;
}

thread_local int tErr = 0;
thread_local long tCount = 0;

int Fail(int code) {
  tErr = code;
  tCount = 0;
  return kErr;
}

}  // namespace

extern "C" {

int ThreadIberr() { return tErr; }
long ThreadIbcntl() { return tCount; }

int ibdev(int, int, int, int, int, int) { return 1; }
int ibtmo(int, int) { return 0; }
int ibonl(int, int) { return 0; }

int ibwrt(int ud, const void* data, long count) {
  if (ud != 1) return Fail(kEdvr);
  Device& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  d.input.append(static_cast<const char*>(data), static_cast<size_t>(count));
  for (size_t eol; (eol = d.input.find('\n')) != std::string::npos;) {
    const std::string line = d.input.substr(0, eol);
    d.input.erase(0, eol + 1);
    vel::sim::Response r = d.rx.Process(line);
    // The device answers in order: a reply waits behind a late one before it.
    const auto due = std::max(Clock::now() + std::chrono::milliseconds(r.delayMs), d.lastDue);
    d.lastDue = due;
    if (r.hasReply) d.output.push_back({due, r.Wire()});
  }
  tErr = 0;
  tCount = count;
  return 0;
}

int ibrd(int ud, void* out, long count) {
  if (ud != 1) return Fail(kEdvr);
  Device& d = Dev();
  {
    std::lock_guard<std::mutex> g(d.lock);
    if (!d.output.empty() && d.output.front().due <= Clock::now()) {
      Message& m = d.output.front();
      const size_t n = std::min(m.bytes.size(), static_cast<size_t>(count));
      std::memcpy(out, m.bytes.data(), n);
      m.bytes.erase(0, n);
      const bool end = m.bytes.empty();
      if (end) d.output.pop_front();
      tErr = 0;
      tCount = static_cast<long>(n);
      return end ? kEnd : 0;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a short time-out
  return Fail(kEabo);
}

// Selected device clear: the device drops its input and what it had still to send.
int ibclr(int ud) {
  if (ud != 1) return Fail(kEdvr);
  Device& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  d.input.clear();
  d.output.clear();
  d.lastDue = {};
  ++d.clears;
  tErr = 0;
  return 0;
}

// ---- the test's hold on the device ----

void fakegpib_set_delay(const char* header, int ms) {
  std::lock_guard<std::mutex> g(Dev().lock);
  Dev().rx.setDelay(header, ms);
}

int fakegpib_clears() {
  std::lock_guard<std::mutex> g(Dev().lock);
  return Dev().clears;
}

// The reply the device gives to a query now, without the bus.
long fakegpib_query(const char* line, char* out, long size) {
  std::lock_guard<std::mutex> g(Dev().lock);
  const std::string reply = Dev().rx.Query(line);
  const size_t n = std::min(reply.size(), static_cast<size_t>(size > 0 ? size - 1 : 0));
  std::memcpy(out, reply.data(), n);
  out[n] = '\0';
  return static_cast<long>(n);
}

}  // extern "C"
