#include "process/core/ReceiverConfiguration.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "interfaces/IFailureCause.h"
#include "platform/com/Variant.h"
#include "platform/error/ErrorService.h"
#include "platform/error/VelError.h"
#include "platform/runstate/PaceletState.h"
#include "process/core/DriverBinding.h"

namespace vel::process {
namespace {

// Thrown by EndOnStop: the runner ends with its current result.
struct ConfigurationStopped {};

bool StopRequested() { return IPaceletState().StopRequested(); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int32_t kObjectNotSet = 91;
// The drivers' "command failed" (kordrvCommandFailed on the component error base): a setting
// the receiver refused, or could not be told.
constexpr int32_t kCommandFailed = vbObjectError + 2005;

ICallBack& Parent(ICallBack* parent) {
  if (!parent) throw VelError(kObjectNotSet, "clsSetup", RuntimeErrorText(kObjectNotSet));
  return *parent;
}

const std::array<std::pair<const char*, int32_t>, 6>& LevelUnits() {
  static const std::array<std::pair<const char*, int32_t>, 6> units = {{
      {"dBmV", 0},
      {"dBpW", 1},
      {"dB\u00B5W", 2},
      {"dBm", 3},
      {"dB\u00B5V", 4},
      {"mV", 5},
  }};
  return units;
}

}  // namespace

bool RunConfiguration(ICallBack* parent, const ConfigurationPlan& plan, std::exception_ptr* failure) {
  if (failure) *failure = nullptr;
  // True only once the status text is up: a call-back that fails there fails the whole.
  bool result = false;
  try {
    if (plan.Prepare) plan.Prepare();
    Parent(parent).SetStatusText(plan.StatusText);
    result = true;
    Parent(parent).SetProgressBar(plan.FirstProgress, Variant(plan.MaxProgress));
    if (plan.Opening) plan.Opening();
    for (const ConfigurationStep& step : plan.Steps) {
      if (StopRequested()) return result;
      Parent(parent).SetProgressBar(step.Progress);
      step.Run();
    }
    if (StopRequested()) return result;
    Parent(parent).SetProgressBar(plan.MaxProgress);
    return result;
  } catch (const ConfigurationStopped&) {
    return result;
  } catch (...) {
    // A failure that a stop brought about (a read given up, a command not repeated) is
    // the stop's, not the receiver's.
    try {
      if (StopRequested()) return result;
    } catch (...) {
    }
    if (failure) *failure = std::current_exception();
    return false;
  }
}

namespace config {

void EndOnStop() {
  if (StopRequested()) throw ConfigurationStopped{};
}

bool IsReceiverInput(int32_t zin) { return (zin & 2) != 0; }

std::optional<int32_t> LevelUnitCode(const std::string& text) {
  for (const auto& [unit, code] : LevelUnits())
    if (text == unit) return code;
  return std::nullopt;
}

std::optional<std::string> LevelUnitText(int32_t code) {
  for (const auto& [unit, value] : LevelUnits())
    if (value == code) return std::string(unit);
  return std::nullopt;
}

void StoreLevelUnit(SetupModel& setup, int32_t code) {
  if (auto text = LevelUnitText(code)) setup.StoreLevelUnit(*text);
}

void RequireStandard(int32_t mode, int32_t standard, const std::string& description) {
  RequireStandard(mode, std::vector<int32_t>{standard}, description);
}

void RequireStandard(int32_t mode, const std::vector<int32_t>& standards, const std::string& description) {
  if (std::find(standards.begin(), standards.end(), mode) == standards.end())
    ErrorService().Raise(1002, "frmMain.IMeasure_GetConfiguration", description);
}

void EnsureStandard(const std::function<int32_t()>& read, const std::function<void(int32_t)>& write,
                    int32_t standard, const std::function<void()>& confirm) {
  // Whatever the receiver answers in this step is its verdict on the setup's standard.
  AtPlace(fpStandard, [&] {
    if (Read(read()) == standard) return;
    std::exception_ptr kept;
    try {
      write(standard);
      // The switch has no reply: what the receiver's queue then names for it is its answer.
      if (confirm) confirm();
    } catch (const VelError& e) {
      // Some receivers refuse the switch and make it all the same; what they report
      // afterwards decides.
      if (StopRequested() || e.Number() != kCommandFailed) throw;
      kept = std::current_exception();
    }
    const int32_t reported = Read(read());
    if (reported == standard) return;
    if (kept) std::rethrow_exception(kept);
    binding::StandardNotReached(standard, reported);
  });
}

void AutoAttenuation(int32_t zin, const std::function<void()>& demodAuto, const std::function<void()>& receiverAuto) {
  if (zin == 4) {
    demodAuto();
  } else if (zin != 128) {
    receiverAuto();
  }
}

void SawFilter(int32_t sawBw, const std::function<void(int32_t)>& write, const std::function<int32_t()>& read,
               const std::function<bool(int32_t, int32_t)>& keeps) {
  // A receiver without the filter may take the command without complaint and keep
  // another bandwidth; measuring through the wrong filter is worse than through none.
  AtPlace(fpSawFilter, [&] { write(sawBw); });
  const int32_t reported = Read(read());
  const bool kept = keeps ? keeps(sawBw, reported) : reported == sawBw;
  if (!kept) AtPlace(fpSawFilter, [&] { write(0); });
}

void WriteReference(const std::function<std::string()>& installedHardware, int32_t referenceSource,
                    const std::function<void(int32_t)>& write) {
  if (Contains(Read(installedHardware()), "EXTREF")) {
    write(referenceSource);
  } else if (referenceSource == 1) {
    AtPlace(fpReference, [] {
      ErrorService().Raise(kCommandFailed, "clsSetup.SetConfiguration", "Let Setup10MhzRef not available");
    });
  }
}

int32_t ReadReference(const std::function<std::string()>& installedHardware, const std::function<int32_t()>& read) {
  if (!Contains(Read(installedHardware()), "EXTREF")) return 0;
  return Read(read());
}

void TakeReceiverChannel(SetupModel& setup, double frequencyHz) {
  setup.setListSize(1);
  setup.setFrequency(1, frequencyHz / 1000000.0);
}

}  // namespace config
}  // namespace vel::process
