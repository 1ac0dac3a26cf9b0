// The receiver configuration of the Ax setup: its static settings written to the
// receiver in the receiver's order, or read back from it ("Use Local Settings").
#include "process/Ax/clsSetup.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process::ax {

using namespace driver::ax;
namespace config = process::config;
using config::Read;

bool clsSetup::GetConfiguration() {
  const process::ConfigurationPlan plan{
      .StatusText = "Reading Kor Configuration",
      .FirstProgress = 0,
      .MaxProgress = 10,
      .Prepare = [&] { Kor(); },
      .Opening = [&] { config::RequireStandard(Kor().Mode(), korQAM, "Kor must be in DVB-C Demod. mode"); },
      .Steps = {
          {1, [&] { config::ReadRoute(Kor(), *this); }},
          {2, [&] { config::ReadLevelUnit(Kor(), *this); }},
          {3, [&] { setSawBw(Read(Kor().StatusSawFilterBW())); }},
          // 0 when the receiver chooses the order itself.
          {4, [&] { setOrderOfQam(Read(Kor().StatusOrderOfQam())); }},
          {5, [&] { setRollOffFactor(Read(Kor().SpecFuncRolloffFactor())); }},
          {6, [&] { setBerSamples(Read(Kor().SpecFuncMinBerIntegration())); }},
          {7, [&] { config::TakeReceiverChannel(*this, Read(Kor().RF())); }},
          {8,
           [&] {
             setDefaultSymbolRate(Read(Kor().StatusSymbolRate()) / 1000000);
             setSymbolRate(1, DefaultSymbolRate());
           }},
          {9, [&] { config::ReadReferenceOf(Kor(), *this); }},
      }};
  return process::RunConfiguration(mobjParent.get(), plan);
}

bool clsSetup::SetConfiguration() {
  const process::ConfigurationPlan plan{
      .StatusText = "Configuring Kor",
      .FirstProgress = 1,
      .MaxProgress = 12,
      .Prepare = [&] { Kor(); },
      .Opening = [&] { config::ResetReceiver(Kor(), mdblLastFrequency); },
      .Steps = {
          {2, [&] { config::WriteStandardOf(Kor(), korQAM); }},
          {3, [&] { config::WriteRoute(Kor(), *this); }},
          {4, [&] { config::WriteAutoAttenuation(Kor(), *this, korDemodAttenAuto, korAttenAuto); }},
          {5, [&] { config::WriteLevelUnit(Kor(), *this); }},
          // A filter the receiver does not carry is switched off; the 6 and 7 MHz filters
          // stand in for each other. The setup keeps its own value.
          {6,
           [&] {
             config::SawFilter(
                 SawBw(), [&](int32_t bw) { Kor().setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); },
                 [&] { return static_cast<int32_t>(Kor().StatusSawFilterBW()); },
                 [](int32_t wanted, int32_t reported) {
                   if (wanted == 2 || wanted == 8) return reported == wanted;
                   if (wanted == 6 || wanted == 7) return reported == 6 || reported == 7;
                   return true;
                 });
           }},
          {7, [&] { Kor().setStatusOrderOfQam(static_cast<KorStatusOrderOfQams>(OrderOfQam())); }},
          {8, [&] { Kor().setSpecFuncRolloffFactor(static_cast<KorSpecFuncRolloffFactors>(RollOffFactor())); }},
          {9, [&] {
             Kor().setSpecFuncMinBerIntegration(static_cast<KorSpecFuncMinBerIntegrations>(BerSamples()));
           }},
          {10, [&] { Kor().setSpecFuncLoopBandwidth(korLbsMed); }},
          {11, [&] { config::WriteReferenceOf(Kor(), *this); }},
      }};
  return process::RunConfiguration(mobjParent.get(), plan);
}

}  // namespace vel::process::ax
