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
          {1, [&] { config::ReadRoute(Kor(), *this); }},
          {2, [&] { config::ReadHiAcp(Kor(), *this); }},
          {3, [&] { config::ReadLevelUnit(Kor(), *this); }},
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
          {12, [&] { config::ReadReferenceOf(Kor(), *this); }},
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
            // The configuration sets the SAW filter itself: a bandwidth a stopped
            // measurement kept back is not put back over it.
            mintPendingSaw = -1;
            config::ResetReceiver(Kor(), mdblLastFrequency);
          },
      .Steps = {
          // The family drives ATSC whatever the setup's standard says.
          {2, [&] { config::WriteStandardOf(Kor(), korATSC); }},
          {3, [&] { config::WriteRoute(Kor(), *this); }},
          {4, [&] { config::WriteAutoAttenuation(Kor(), *this, korDemodAttenAuto, korAttenAuto); }},
          {5, [&] { config::WriteHiAcp(Kor(), *this); }},
          {6, [&] { config::WriteLevelUnit(Kor(), *this); }},
          {7, [&] { config::WriteSawFilter(Kor(), *this); }},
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
          {13, [&] { config::WriteReferenceOf(Kor(), *this); }},
      }};
  return process::RunConfiguration(mobjParent.get(), plan);
}

}  // namespace vel::process::cx
