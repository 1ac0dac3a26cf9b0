// The receiver configuration of the Ax setup: its static settings written to the
// receiver in the receiver's order, or read back from it ("Use Local Settings").
#include "process/Ax/clsSetup.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process::ax {

using namespace driver::ax;
namespace config = process::config;
using config::Read;

bool clsSetup::GetConfiguration() {
  // The mode is read when the plan runs this opening, not while the plan is being built.
  auto opening = [&] { config::RequireStandard(Kor().Mode(), korQAM, "Kor must be in DVB-C Demod. mode"); };
  // Step 7 replaces the channel list with the receiver's one channel before step 8 reads the
  // symbol rate.
  return Configure(
      process::ReadingPlan(*this, 10, opening,
                           {
                               {1, [&] { config::ReadRoute(Kor(), *this); }},
                               {2, [&] { config::ReadLevelUnit(Kor(), *this); }},
                               {3, [&] { config::ReadSawFilter(Kor(), *this); }},
                               {4, [&] { config::ReadOrderOfQam(Kor(), *this); }},
                               {5, [&] { setRollOffFactor(Read(Kor().SpecFuncRolloffFactor())); }},
                               {6, [&] { config::ReadBerSamples(Kor(), *this); }},
                               {7, [&] { config::TakeReceiverChannel(*this, Read(Kor().RF())); }},
                               {8, [&] { config::ReadSymbolRate(Kor(), *this); }},
                               {9, [&] { config::ReadReferenceOf(Kor(), *this); }},
                           }));
}

bool clsSetup::SetConfiguration() {
  // The reset leaves mdblLastFrequency at -1, so a row at 213 MHz that was tuned before differs
  // from it and TuneAndAwaitLocks sets the frequency again.
  auto opening = [&] { config::ResetReceiver(Kor(), mdblLastFrequency); };
  // A filter the receiver does not carry is switched off; the 6 and 7 MHz filters stand in
  // for each other. The setup keeps its own value.
  auto sawFilter = [&] {
    config::SawFilter(
        SawBw(), [&](int32_t bw) { Kor().setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); },
        [&] { return static_cast<int32_t>(Kor().StatusSawFilterBW()); },
        [](int32_t wanted, int32_t reported) {
          // These two widths accept only themselves: wanted 8 with 6 reported does not match.
          if (wanted == 2 || wanted == 8) return reported == wanted;
          // Wanted 7 with 6 reported matches, as the driver lists both filters under one option.
          if (wanted == 6 || wanted == 7) return reported == 6 || reported == 7;
          // Other widths, such as 0, need no option in AxSawFilterToken either, so whatever is
          // reported passes.
          return true;
        });
  };
  using RollOff = KorSpecFuncRolloffFactors;
  // Frequency and symbol rate have no step here, since TuneAndAwaitLocks writes them when a
  // channel is measured. The roll-off is cast unchanged, so 15 hundredths becomes the enumerator
  // of value 15. The loop bandwidth in step 10 is a constant, not a setting, and GetConfiguration
  // has no step that reads it back.
  return Configure(
      process::WritingPlan(*this, 12, opening,
                           {
                               {2, [&] { config::WriteStandardOf(Kor(), korQAM); }},
                               {3, [&] { config::WriteRoute(Kor(), *this); }},
                               {4, [&] { config::WriteAutoAttenuation(Kor(), *this, korDemodAttenAuto, korAttenAuto); }},
                               {5, [&] { config::WriteLevelUnit(Kor(), *this); }},
                               {6, sawFilter},
                               {7, [&] { config::WriteOrderOfQam(Kor(), *this); }},
                               {8, [&] { Kor().setSpecFuncRolloffFactor(static_cast<RollOff>(RollOffFactor())); }},
                               {9, [&] { config::WriteBerSamples(Kor(), *this); }},
                               {10, [&] { Kor().setSpecFuncLoopBandwidth(korLbsMed); }},
                               {11, [&] { config::WriteReferenceOf(Kor(), *this); }},
                           }));
}

}  // namespace vel::process::ax
