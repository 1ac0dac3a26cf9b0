// The receiver configuration of the Bx setup: its static settings written to the
// receiver in the receiver's order, or read back from it ("Use Local Settings").
#include "platform/runtime/Runtime.h"
#include "process/Bx/clsSetup.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process::bx {

using namespace driver::bx;
namespace config = process::config;
using config::Read;

bool clsSetup::GetConfiguration() {
  const process::ConfigurationPlan plan{
      .StatusText = "Reading Kor Configuration",
      .FirstProgress = 0,
      .MaxProgress = 12,
      .Prepare = [&] { Kor(); },
      .Opening = [&] { config::RequireStandard(Kor().Mode(), korDVBT, "Kor must be in OFDM / DVB-T Demod. mode"); },
      .Steps = {
          // The transmission parameters come from the TPS from here on: the one setting
          // that reading the configuration writes.
          {1, [&] { Kor().setStatusOfdmCodeRateMode(korTps); }},
          {2, [&] { setZin(Read(Kor().InputPort())); }},
          // The filter exists on the RF inputs only.
          {3, [&] { if (config::IsReceiverInput(Zin())) setHiACP(Read(Kor().InputAttenHighAdjChanPower())); }},
          {4, [&] { config::StoreLevelUnit(*this, Read(Kor().SetupLevelUnit())); }},
          {5, [&] { setSawBw(Read(Kor().StatusSawFilterBW())); }},
          {6, [&] { setChanBw(Read(Kor().StatusChannelBW())); }},
          {7, [&] { setBerSamples(Read(Kor().SpecFuncMinBerIntegration())); }},
          {8, [&] { setSystOpt(Read(Kor().SpecFuncSystOptims())); }},
          {9, [&] { config::TakeReceiverChannel(*this, Read(Kor().RF())); }},
          // The stream the receiver puts out is the priority of its channel.
          {10,
           [&] {
             setDefaultPriority(Read(Kor().StatusMpegDataOutput()));
             setPriority(1, rt::CLng(DefaultPriority()));
           }},
          {11,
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
      .MaxProgress = 13,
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
          {2, [&] {
             config::EnsureStandard([&] { return static_cast<int32_t>(Kor().Mode()); },
                                    [&](int32_t mode) { Kor().setMode(static_cast<KorModes>(mode)); }, korDVBT);
           }},
          {3, [&] { Kor().setStatusOfdmCodeRateMode(korTps); }},
          {4, [&] { Kor().setInputPort(static_cast<KorInputPorts>(Zin())); }},
          {5, [&] {
             config::AutoAttenuation(
                 Zin(), [&] { Kor().setInputAttenuation_Demod(korDemodAttenAuto); },
                 [&] { Kor().setInputAttenuation_Receiver(korAttenAuto); });
           }},
          {6, [&] {
             if (config::IsReceiverInput(Zin()))
               Kor().setInputAttenHighAdjChanPower(static_cast<KorSwitchStates>(HiACP()));
           }},
          // A unit outside the six is left as the receiver has it.
          {7, [&] {
             if (auto code = config::LevelUnitCode(LevelUnit()))
               Kor().setSetupLevelUnit(static_cast<KorSetupLevelUnits>(*code));
           }},
          {8, [&] { Kor().setStatusChannelBW(static_cast<KorStatusChannelBWs>(ChanBw())); }},
          // The setup keeps its filter when the receiver has not got it.
          {9, [&] {
             config::SawFilter(
                 SawBw(), [&](int32_t bw) { Kor().setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); },
                 [&] { return static_cast<int32_t>(Kor().StatusSawFilterBW()); });
           }},
          {10, [&] {
             Kor().setSpecFuncMinBerIntegration(static_cast<KorSpecFuncMinBerIntegrations>(BerSamples()));
           }},
          {11, [&] { Kor().setSpecFuncSystOptims(static_cast<KorSpecFuncSystOptims>(SystOpt())); }},
          {12, [&] {
             config::WriteReference([&] { return Kor().InstalledHardware(); }, ReferenceSource(),
                                    [&](int32_t ref) { Kor().setSetup10MhzRef(static_cast<KorReferenceSources>(ref)); });
           }},
      }};
  return process::RunConfiguration(mobjParent.get(), plan);
}

}  // namespace vel::process::bx
