/*
 * Holds one run state and one stop flag for the process, in a static built on first use. Objects
 * join its list when constructed and leave it when destroyed. Start, Stop and Reset go through
 * Set, which calls the handlers.
 */
#include "platform/runstate/PaceletState.h"

#include <algorithm>
#include <vector>

#include "platform/runtime/Clock.h"

namespace vel {

struct PaceletShared {
  int32_t state = psStopped;
  bool stopRequested = false;
  std::vector<IPaceletState*> objects;

  static PaceletShared& Get() {
    static PaceletShared s;
    return s;
  }
  // Both values are stored before any handler runs, so handlers read the new state. A second
  // Stop() in a row changes nothing and calls none.
  void Set(int32_t newState, bool stop) {
    bool changed = newState != state || stop != stopRequested;
    state = newState;
    stopRequested = stop;
    if (!changed) return;
    // A handler may create or drop run-state objects: work on a copy.
    auto copy = objects;
    for (auto* o : copy) {
      // An earlier handler may have destroyed this object; the live list is asked before the
      // pointer is used.
      if (std::find(objects.begin(), objects.end(), o) == objects.end()) continue;
      if (o->mChanged) o->mChanged();
    }
  }
};

IPaceletState::IPaceletState() { PaceletShared::Get().objects.push_back(this); }
IPaceletState::~IPaceletState() {
  auto& v = PaceletShared::Get().objects;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

int32_t IPaceletState::State() const { return PaceletShared::Get().state; }
bool IPaceletState::StopRequested() const { return PaceletShared::Get().stopRequested; }
void IPaceletState::Start() { PaceletShared::Get().Set(psRunning, false); }
void IPaceletState::Stop() { PaceletShared::Get().Set(psStopping, true); }
void IPaceletState::Reset() { PaceletShared::Get().Set(psStopped, false); }

void IPaceletState::Wait(float seconds) { GetClock().Sleep(seconds); }

void IPaceletState::setChangedHandler(std::function<void()> handler) { mChanged = std::move(handler); }

}  // namespace vel
