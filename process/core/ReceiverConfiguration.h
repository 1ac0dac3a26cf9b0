#pragma once
// Bringing the receiver and the setup into agreement before the first channel: writing
// the setup's static settings to the receiver (IMeasure.SetConfiguration) or reading the
// receiver's settings into the setup (IMeasure.GetConfiguration, "Use Local Settings").
//
// Every family runs the same sequence, only with its own settings: a status text, a
// progress bar with its maximum, an opening step (the receiver's reset, or the check of
// its standard), then one step after another, each after a look at the stop request and
// a progress report. A family writes its two directions as a ConfigurationPlan, a table
// of steps built from the helpers below, and hands it to RunConfiguration:
//
//   ConfigurationPlan plan{.StatusText = "Configuring Kor", .FirstProgress = 1, .MaxProgress = 14,
//                          .Prepare = [&] { Kor(); }, .Opening = [&] { Kor().Reset(); },
//                          .Steps = {{3, [&] { Kor().setInputPort(...); }}, ...}};
//   return Configure(plan);   // MeasuringSide: RunConfiguration, its failure kept
//
// Neither direction passes an error on: the main program learns True or False, and asks the
// plug-in for the failure behind a False (IFailureCause).
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/ICallBack.h"
#include "process/core/SetupModel.h"
#include "process/core/StaticSettings.h"

namespace vel::process {

struct ConfigurationStep {
  int32_t Progress;            // shown after the stop check, before the step runs
  std::function<void()> Run;
};

struct ConfigurationPlan {
  std::string StatusText;      // "Configuring Kor", "Reading Kor Configuration"
  int32_t FirstProgress = 0;   // shown with the maximum, right after the status text
  int32_t MaxProgress = 0;     // shown once every step has run
  std::function<void()> Prepare;  // before the status text: the driver object is created
  std::function<void()> Opening;  // before the first stop check
  std::vector<ConfigurationStep> Steps;
};

// The frames of the two directions, alike in every family: the status text, the first
// progress value (0 reading, 1 writing), the driver object created before anything else.
template <class Setup>
ConfigurationPlan ReadingPlan(Setup& setup, int32_t maxProgress, std::function<void()> opening,
                              std::vector<ConfigurationStep> steps) {
  return {"Reading Kor Configuration", 0, maxProgress, [&setup] { setup.Kor(); }, std::move(opening),
          std::move(steps)};
}
template <class Setup>
ConfigurationPlan WritingPlan(Setup& setup, int32_t maxProgress, std::function<void()> opening,
                              std::vector<ConfigurationStep> steps) {
  return {"Configuring Kor", 1, maxProgress, [&setup] { setup.Kor(); }, std::move(opening), std::move(steps)};
}

// Runs the plan and never raises. True when every step ran, and True when a stop request
// ended it early (at a stop check, or while a failure arrived): the main program looks at
// the stop request itself afterwards. False on any failure -- of a step, of the opening,
// of a call-back (a missing call-back counts as one). What was sent or stored before a
// failure stays. Nothing is shown to the user. `failure`, when given, gets the failure of a
// False, and is emptied otherwise.
bool RunConfiguration(ICallBack* parent, const ConfigurationPlan& plan, std::exception_ptr* failure = nullptr);

// The helpers the families' steps are built from. A failure is raised to the runner.
namespace config {

// Ends the configuration (with True) when a stop has been requested. While a stop is
// requested the driver gives up a read without asking the receiver and returns 0, which
// is then no value of the receiver's: wrap every read whose value is used,
//   setZin(config::Read(Kor().InputPort()));
void EndOnStop();
template <class T>
T Read(T value) {
  EndOnStop();
  return value;
}

// The receiver's RF inputs (2, 50 and 75) carry the bit of value 2; the demodulator (4)
// and IF (128) inputs do not.
bool IsReceiverInput(int32_t zin);

// The level units of every family's receiver (KorSetupLevelUnits): "dBmV" 0, "dBpW" 1,
// "dBµW" 2, "dBm" 3, "dBµV" 4, "mV" 5, texts compared exactly (case and the micro sign
// count). nullopt for a text or a code outside the six.
std::optional<int32_t> LevelUnitCode(const std::string& text);
std::optional<std::string> LevelUnitText(int32_t code);
// Stores the receiver's level unit in the setup without marking it changed: the unit
// follows the receiver, it is not an edit of the setup. A code outside the six leaves
// the unit as it was.
void StoreLevelUnit(SetupModel& setup, int32_t code);

// Reading: the receiver must be in the family's standard (`mode` read from it), else the
// plain error 1002 with `description` ("Kor must be in ATSC Demodulator mode").
void RequireStandard(int32_t mode, int32_t standard, const std::string& description);
// The same for a family that measures in any of several standards.
void RequireStandard(int32_t mode, const std::vector<int32_t>& standards, const std::string& description);

// Writing: switches the receiver to `standard` unless it is there already. A switch that
// failed as a command (the drivers' 0x800407D5, "Let Mode failed ...") is forgiven once when
// the receiver reports the standard afterwards; when it does not, that failure is the one
// raised. The switch has no reply: `confirm` raises what the receiver's queue names for it.
// A switch taken without complaint that reads back another standard raises
// binding::StandardNotReached. Every numbered error of the step is raised placed at
// fpStandard (IFailureCause.h): what the receiver answers here, a read of its standard
// included, is its verdict on the setup's mode, as in the hardware check.
void EnsureStandard(const std::function<int32_t()>& read, const std::function<void(int32_t)>& write,
                    int32_t standard, const std::function<void()>& confirm = {});

// Writing: automatic attenuation on the input in use -- the demodulator's for route 4,
// none for the IF input (128), the receiver's for every other route.
void AutoAttenuation(int32_t zin, const std::function<void()>& demodAuto, const std::function<void()>& receiverAuto);

// Writing: the SAW filter of `sawBw` MHz, read back; a receiver that keeps a bandwidth
// the setup does not accept (`keeps`; by default only the same one) gets the filter
// switched off. The setup keeps its own value, and the step is no failure. A setting that
// fails is raised placed at fpSawFilter; a failed read-back is not placed.
void SawFilter(int32_t sawBw, const std::function<void(int32_t)>& write, const std::function<int32_t()>& read,
               const std::function<bool(int32_t wanted, int32_t reported)>& keeps = {});

// Writing: the 10 MHz reference where option EXTREF is fitted; an external reference
// without it fails with 0x800407D5 "Let Setup10MhzRef not available", placed at
// fpReference; the internal reference without it sends nothing.
void WriteReference(const std::function<std::string()>& installedHardware, int32_t referenceSource,
                    const std::function<void(int32_t)>& write);
// Reading: the receiver's reference where EXTREF is fitted, else the internal one (0)
// without asking the receiver.
int32_t ReadReference(const std::function<std::string()>& installedHardware, const std::function<int32_t()>& read);

// Reading: the channel list becomes the one channel the receiver is tuned to. A list of
// one row keeps that row (its user field too); any other list is rebuilt as one empty
// row. `frequencyHz` has been read before, so a failed read leaves the list alone.
void TakeReceiverChannel(SetupModel& setup, double frequencyHz);

// ---- the steps every family takes alike, over a driver with the shared member names ----
// (the driver's enumerations are taken from its own getters).

// Writing: the reset, which loses the receiver's tuning also when it fails half-way, so
// that the next channel is tuned afresh (lastFrequency -1).
template <class Kor>
void ResetReceiver(Kor& kor, double& lastFrequency) {
  lastFrequency = -1;
  kor.Reset();
  lastFrequency = -1;
}
template <class Kor>
void WriteStandardOf(Kor& kor, int32_t standard) {
  using M = std::remove_cvref_t<decltype(kor.Mode())>;
  EnsureStandard([&] { return static_cast<int32_t>(kor.Mode()); },
                 [&](int32_t mode) { kor.setMode(static_cast<M>(mode)); }, standard, [&] { kor.ConfirmMode(); });
}
template <class Kor>
void WriteRoute(Kor& kor, const SharedSettingsModel& s) {
  kor.setInputPort(static_cast<std::remove_cvref_t<decltype(kor.InputPort())>>(s.Zin()));
}
template <class Kor>
void WriteAutoAttenuation(Kor& kor, const SharedSettingsModel& s, int32_t demodAuto, int32_t receiverAuto) {
  AutoAttenuation(
      s.Zin(),
      [&] { kor.setInputAttenuation_Demod(static_cast<decltype(kor.InputAttenuation_Demod())>(demodAuto)); },
      [&] { kor.setInputAttenuation_Receiver(static_cast<decltype(kor.InputAttenuation_Receiver())>(receiverAuto)); });
}
// The filter exists on the RF inputs only.
template <class Kor>
void WriteHiAcp(Kor& kor, const SharedSettingsModel& s) {
  if (IsReceiverInput(s.Zin()))
    kor.setInputAttenHighAdjChanPower(static_cast<decltype(kor.InputAttenHighAdjChanPower())>(s.HiACP()));
}
// A unit outside the six is left as the receiver has it.
template <class Kor>
void WriteLevelUnit(Kor& kor, const SharedSettingsModel& s) {
  if (auto code = LevelUnitCode(s.LevelUnit()))
    kor.setSetupLevelUnit(static_cast<decltype(kor.SetupLevelUnit())>(*code));
}
template <class Kor>
void WriteSawFilter(Kor& kor, const SharedSettingsModel& s) {
  SawFilter(
      s.SawBw(), [&](int32_t bw) { kor.setStatusSawFilterBW(static_cast<decltype(kor.StatusSawFilterBW())>(bw)); },
      [&] { return static_cast<int32_t>(kor.StatusSawFilterBW()); });
}
template <class Kor>
void WriteBerSamples(Kor& kor, const SharedSettingsModel& s) {
  kor.setSpecFuncMinBerIntegration(static_cast<decltype(kor.SpecFuncMinBerIntegration())>(s.BerSamples()));
}
template <class Kor>
void WriteEqualizer(Kor& kor, const SharedSettingsModel& s) {
  kor.setSpecFuncEqualizer(static_cast<decltype(kor.SpecFuncEqualizer())>(s.EqualizerState()));
}
template <class Kor>
void WriteOrderOfQam(Kor& kor, const QamSettingsModel& s) {
  kor.setStatusOrderOfQam(static_cast<decltype(kor.StatusOrderOfQam())>(s.OrderOfQam()));
}
template <class Kor>
void WriteReferenceOf(Kor& kor, const SharedSettingsModel& s) {
  WriteReference([&] { return kor.InstalledHardware(); }, s.ReferenceSource(),
                 [&](int32_t ref) { kor.setSetup10MhzRef(static_cast<decltype(kor.Setup10MhzRef())>(ref)); });
}
// Reading.
template <class Kor>
void ReadRoute(Kor& kor, SharedSettingsModel& s) {
  s.setZin(Read(kor.InputPort()));
}
template <class Kor>
void ReadHiAcp(Kor& kor, SharedSettingsModel& s) {
  if (IsReceiverInput(s.Zin())) s.setHiACP(Read(kor.InputAttenHighAdjChanPower()));
}
template <class Kor>
void ReadLevelUnit(Kor& kor, SharedSettingsModel& s) {
  StoreLevelUnit(s, Read(kor.SetupLevelUnit()));
}
template <class Kor>
void ReadSawFilter(Kor& kor, SharedSettingsModel& s) {
  s.setSawBw(Read(kor.StatusSawFilterBW()));
}
template <class Kor>
void ReadBerSamples(Kor& kor, SharedSettingsModel& s) {
  s.setBerSamples(Read(kor.SpecFuncMinBerIntegration()));
}
template <class Kor>
void ReadEqualizer(Kor& kor, SharedSettingsModel& s) {
  s.setEqualizerState(Read(kor.SpecFuncEqualizer()));
}
// 0 when the receiver chooses the order itself.
template <class Kor>
void ReadOrderOfQam(Kor& kor, QamSettingsModel& s) {
  s.setOrderOfQam(Read(kor.StatusOrderOfQam()));
}
// The receiver reports symbols per second; its rate becomes the default and that of the
// one channel row the list now holds.
template <class Kor>
void ReadSymbolRate(Kor& kor, SharedSettingsModel& s) {
  s.setDefaultSymbolRate(Read(kor.StatusSymbolRate()) / 1000000.0);
  s.setSymbolRate(1, s.DefaultSymbolRate());
}
template <class Kor>
void ReadReferenceOf(Kor& kor, SharedSettingsModel& s) {
  s.setReferenceSource(ReadReference([&] { return kor.InstalledHardware(); },
                                     [&] { return static_cast<int32_t>(kor.Setup10MhzRef()); }));
}

}  // namespace config
}  // namespace vel::process
