// The receiver configuration of the Cx setup: its static settings written to the
// receiver in the receiver's order, or read back from it ("Use Local Settings").
#include "process/Cx/clsSetup.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process::cx {

using namespace driver::cx;
namespace config = process::config;
using config::Read;

bool clsSetup::GetConfiguration() {
  auto opening = [&] { config::RequireStandard(Kor().Mode(), korATSC, "Kor must be in ATSC Demodulator mode"); };
  return Configure(
      process::ReadingPlan(*this, 13, opening,
                           {
                               {1, [&] { config::ReadRoute(Kor(), *this); }},
                               {2, [&] { config::ReadHiAcp(Kor(), *this); }},
                               {3, [&] { config::ReadLevelUnit(Kor(), *this); }},
                               {4, [&] { config::ReadSawFilter(Kor(), *this); }},
                               {5, [&] { setRejFilt(Read(Kor().StatusRejFilter())); }},
                               {6, [&] { setRejFiltNotchWidth(Read(Kor().StatusRejFilterNotchWidth())); }},
                               {7, [&] { setRejFiltNotchFreq(Read(Kor().StatusRejFilterNotchFreq())); }},
                               {8, [&] { config::ReadBerSamples(Kor(), *this); }},
                               {9, [&] { config::TakeReceiverChannel(*this, Read(Kor().RfPilotFrequency())); }},
                               {10, [&] { config::ReadSymbolRate(Kor(), *this); }},
                               {11, [&] { config::ReadEqualizer(Kor(), *this); }},
                               {12, [&] { config::ReadReferenceOf(Kor(), *this); }},
                           }));
}

bool clsSetup::SetConfiguration() {
  auto opening = [&] {
    // The configuration sets the SAW filter itself: a bandwidth a stopped measurement
    // kept back is not put back over it.
    mintPendingSaw = -1;
    config::ResetReceiver(Kor(), mdblLastFrequency);
  };
  using NotchWidth = KorStatusRejFilterNotchWidths;
  return Configure(
      process::WritingPlan(*this, 14, opening,
                           {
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
                                    Kor().setStatusRejFilterNotchWidth(static_cast<NotchWidth>(RejFiltNotchWidth()));
                                }},
                               {10, [&] { if (RejFilt() == korOn) Kor().setStatusRejFilterNotchFreq(RejFiltNotchFreq()); }},
                               {11, [&] { config::WriteBerSamples(Kor(), *this); }},
                               {12, [&] { config::WriteEqualizer(Kor(), *this); }},
                               {13, [&] { config::WriteReferenceOf(Kor(), *this); }},
                           }));
}

}  // namespace vel::process::cx
