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
  return Configure(
      process::ReadingPlan(*this, 11, opening,
                           {
                               {1, [&] { config::ReadRoute(Kor(), *this); }},
                               {2, [&] { config::ReadLevelUnit(Kor(), *this); }},
                               {3, [&] { config::ReadSawFilter(Kor(), *this); }},
                               {4, [&] { config::ReadOrderOfQam(Kor(), *this); }},
                               {5, [&] { setRollOffFactor(Read(Kor().StatusRolloffFactor())); }},
                               {6, [&] { config::ReadBerSamples(Kor(), *this); }},
                               {7, [&] { config::ReadEqualizer(Kor(), *this); }},
                               {8, [&] { config::TakeReceiverChannel(*this, Read(Kor().RF())); }},
                               {9, [&] { config::ReadSymbolRate(Kor(), *this); }},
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
  using RollOff = KorStatusRolloffFactors;
  return Configure(
      process::WritingPlan(*this, 13, opening,
                           {
                               {2, [&] { config::WriteStandardOf(Kor(), ConfiguredStandard()); }},
                               {3, [&] { config::WriteRoute(Kor(), *this); }},
                               {4, [&] { config::WriteAutoAttenuation(Kor(), *this, korDemodAttenAuto, korAttenAuto); }},
                               {5, [&] { config::WriteLevelUnit(Kor(), *this); }},
                               // The setup keeps its filter when the receiver has not got it.
                               {6, [&] { config::WriteSawFilter(Kor(), *this); }},
                               {7, [&] { config::WriteOrderOfQam(Kor(), *this); }},
                               {8, [&] { Kor().setStatusRolloffFactor(static_cast<RollOff>(RollOffFactor())); }},
                               {9, [&] { config::WriteBerSamples(Kor(), *this); }},
                               {10, [&] { Kor().setSpecFuncLoopBandwidth(korLbsMed); }},
                               {11, [&] { config::WriteEqualizer(Kor(), *this); }},
                               {12, [&] { config::WriteReferenceOf(Kor(), *this); }},
                           }));
}

}  // namespace vel::process::qam
