// The receiver configuration of the Cx setup: its static settings written to the
// receiver in the receiver's order, or read back from it ("Use Local Settings").
#include "process/Cx/clsSetup.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process::cx {

using namespace driver::cx;
namespace config = process::config;
using config::Read;

bool clsSetup::GetConfiguration() {
  const process::ConfigurationPlan plan{
      .StatusText = "Reading Kor Configuration",
      .FirstProgress = 0,
      .MaxProgress = 13,
      .Prepare = [&] { Kor(); },
      .Opening =
          [&] { config::RequireStandard(Kor().Mode(), korATSC, "Kor must be in ATSC Demodulator mode"); },
      .Steps = {
          {1, [&] { setZin(Read(Kor().InputPort())); }},
          // The filter exists on the RF inputs only.
          {2, [&] { if (config::IsReceiverInput(Zin())) setHiACP(Read(Kor().InputAttenHighAdjChanPower())); }},
          {3, [&] { config::StoreLevelUnit(*this, Read(Kor().SetupLevelUnit())); }},
          {4, [&] { setSawBw(Read(Kor().StatusSawFilterBW())); }},
          {5, [&] { setRejFilt(Read(Kor().StatusRejFilter())); }},
          {6, [&] { setRejFiltNotchWidth(Read(Kor().StatusRejFilterNotchWidth())); }},
          {7, [&] { setRejFiltNotchFreq(Read(Kor().StatusRejFilterNotchFreq())); }},
          {8, [&] { setBerSamples(Read(Kor().SpecFuncMinBerIntegration())); }},
          {9, [&] { config::TakeReceiverChannel(*this, Read(Kor().RfPilotFrequency())); }},
          {10,
           [&] {
             setDefaultSymbolRate(Read(Kor().StatusSymbolRate()) / 1000000.0);
             setSymbolRate(1, DefaultSymbolRate());
           }},
          {11, [&] { setEqualizerState(Read(Kor().SpecFuncEqualizer())); }},
          {12,
           [&] {
             setReferenceSource(config::ReadReference([&] { return Kor().InstalledHardware(); },
                                                      [&] { return static_cast<int32_t>(Kor().Setup10MhzRef()); }));
           }},
      }};
  return process::RunConfiguration(mobjParent.get(), plan);
}

bool clsSetup::SetConfiguration() {
  const process::ConfigurationPlan plan{
      .StatusText = "Configuring Kor",
      .FirstProgress = 1,
      .MaxProgress = 14,
      .Prepare = [&] { Kor(); },
      .Opening =
          [&] {
            // The reset loses the receiver's tuning, also when it fails half-way: the next
            // channel is tuned afresh.
            mdblLastFrequency = -1;
            Kor().Reset();
            mdblLastFrequency = -1;
          },
      .Steps = {
          // The family drives ATSC whatever the setup's standard says.
          {2, [&] {
             config::EnsureStandard([&] { return static_cast<int32_t>(Kor().Mode()); },
                                    [&](int32_t mode) { Kor().setMode(static_cast<KorModes>(mode)); }, korATSC);
           }},
          {3, [&] { Kor().setInputPort(static_cast<KorInputPorts>(Zin())); }},
          {4, [&] {
             config::AutoAttenuation(
                 Zin(), [&] { Kor().setInputAttenuation_Demod(korDemodAttenAuto); },
                 [&] { Kor().setInputAttenuation_Receiver(korAttenAuto); });
           }},
          {5, [&] {
             if (config::IsReceiverInput(Zin()))
               Kor().setInputAttenHighAdjChanPower(static_cast<KorSwitchStates>(HiACP()));
           }},
          // A unit outside the six is left as the receiver has it.
          {6, [&] {
             if (auto code = config::LevelUnitCode(LevelUnit()))
               Kor().setSetupLevelUnit(static_cast<KorSetupLevelUnits>(*code));
           }},
          {7, [&] {
             config::SawFilter(
                 SawBw(), [&](int32_t bw) { Kor().setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); },
                 [&] { return static_cast<int32_t>(Kor().StatusSawFilterBW()); });
           }},
          {8, [&] { Kor().setStatusRejFilter(static_cast<KorSwitchStates>(RejFilt())); }},
          // The notch is set only while the filter is in.
          {9, [&] {
             if (RejFilt() == korOn)
               Kor().setStatusRejFilterNotchWidth(static_cast<KorStatusRejFilterNotchWidths>(RejFiltNotchWidth()));
           }},
          {10, [&] { if (RejFilt() == korOn) Kor().setStatusRejFilterNotchFreq(RejFiltNotchFreq()); }},
          {11, [&] {
             Kor().setSpecFuncMinBerIntegration(static_cast<KorSpecFuncMinBerIntegrations>(BerSamples()));
           }},
          {12, [&] { Kor().setSpecFuncEqualizer(static_cast<KorSpecFuncEqualizers>(EqualizerState())); }},
          {13, [&] {
             config::WriteReference([&] { return Kor().InstalledHardware(); }, ReferenceSource(),
                                    [&](int32_t ref) { Kor().setSetup10MhzRef(static_cast<KorReferenceSources>(ref)); });
           }},
      }};
  return process::RunConfiguration(mobjParent.get(), plan);
}

}  // namespace vel::process::cx
