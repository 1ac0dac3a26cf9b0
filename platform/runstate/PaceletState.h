#pragma once
// The run-state component. The main program, each plug-in and each driver holds its own
// IPaceletState object; all of them share one state in the process, so that a stop
// requested by the main window is seen by the driver inside the window's call.
#include <cstdint>
#include <functional>

namespace vel {

enum PaceletRunState : int32_t {
  psStopped = 1,
  psRunning = 2,
  psPaused = 4,
  psStopping = 8,
};

class IPaceletState {
 public:
  IPaceletState();
  ~IPaceletState();
  IPaceletState(const IPaceletState&) = delete;
  IPaceletState& operator=(const IPaceletState&) = delete;

  int32_t State() const;
  bool StopRequested() const;
  void Start();  // running; clears a stop request
  void Stop();   // stopping; StopRequested True
  void Reset();  // stopped; StopRequested False

  // Returns after `seconds` on the platform clock, letting pending window events run.
  // It does not end early on a stop request: callers that must end read StopRequested.
  void Wait(float seconds);

  // Event Changed: raised on every change of state, to every object's handler.
  void setChangedHandler(std::function<void()> handler);

 private:
  std::function<void()> mChanged;
  friend struct PaceletShared;
};

}  // namespace vel
