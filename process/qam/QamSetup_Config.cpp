// The receiver configuration of the QAM setups: the static settings written to the
// receiver in the receiver's order, or read back from it ("Use Local Settings").
#include "process/qam/QamSetup.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process::qam {

using namespace driver::qam;
namespace config = process::config;
using config::Read;

bool QamSetup::GetConfiguration() {
  // The standard found is not taken into the setup: its mode is the main program's.
  auto opening = [&] { config::RequireStandard(Kor().Mode(), Family().ReceiverModes, Family().ModeError); };
  return process::RunConfiguration(
      mobjParent.get(),
      process::ReadingPlan(*this, 11, opening,
                           {
                               {1, [&] { config::ReadRoute(Kor(), *this); }},
                               {2, [&] { config::ReadLevelUnit(Kor(), *this); }},
                               {3, [&] { setSawBw(Read(Kor().StatusSawFilterBW())); }},
                               {4, [&] { setOrderOfQam(Read(Kor().StatusOrderOfQam())); }},
                               {5, [&] { setRollOffFactor(Read(Kor().StatusRolloffFactor())); }},
                               {6, [&] { setBerSamples(Read(Kor().SpecFuncMinBerIntegration())); }},
                               {7, [&] { setEqualizerState(Read(Kor().SpecFuncEqualizer())); }},
                               {8, [&] { config::TakeReceiverChannel(*this, Read(Kor().RF())); }},
                               {9, [&] {
                                  setDefaultSymbolRate(Read(Kor().StatusSymbolRate()) / 1000000.0);
                                  setSymbolRate(1, DefaultSymbolRate());
                                }},
                               {10, [&] { config::ReadReferenceOf(Kor(), *this); }},
                           }));
}

bool QamSetup::SetConfiguration() {
  auto opening = [&] {
    // The configuration sets the SAW filter itself: a bandwidth a stopped measurement
    // kept back is not put back over it.
    mintPendingSaw = -1;
    config::ResetReceiver(Kor(), mdblLastFrequency);
  };
  using Order = KorStatusOrderOfQam;
  using RollOff = KorStatusRolloffFactors;
  using BerIntegration = KorSpecFuncMinBerIntegrations;
  using Equalizer = KorSpecFuncEqualizers;
  return process::RunConfiguration(
      mobjParent.get(),
      process::WritingPlan(*this, 13, opening,
                           {
                               {2, [&] { config::WriteStandardOf(Kor(), ConfiguredStandard()); }},
                               {3, [&] { config::WriteRoute(Kor(), *this); }},
                               {4, [&] { config::WriteAutoAttenuation(Kor(), *this, korDemodAttenAuto, korAttenAuto); }},
                               {5, [&] { config::WriteLevelUnit(Kor(), *this); }},
                               // The setup keeps its filter when the receiver has not got it.
                               {6, [&] { config::WriteSawFilter(Kor(), *this); }},
                               {7, [&] { Kor().setStatusOrderOfQam(static_cast<Order>(OrderOfQam())); }},
                               {8, [&] { Kor().setStatusRolloffFactor(static_cast<RollOff>(RollOffFactor())); }},
                               {9, [&] { Kor().setSpecFuncMinBerIntegration(static_cast<BerIntegration>(BerSamples())); }},
                               {10, [&] { Kor().setSpecFuncLoopBandwidth(korLbsMed); }},
                               {11, [&] { Kor().setSpecFuncEqualizer(static_cast<Equalizer>(EqualizerState())); }},
                               {12, [&] { config::WriteReferenceOf(Kor(), *this); }},
                           }));
}

}  // namespace vel::process::qam
