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
  auto opening = [&] { config::RequireStandard(Kor().Mode(), korDVBT, "Kor must be in OFDM / DVB-T Demod. mode"); };
  return Configure(
      process::ReadingPlan(*this, 12, opening,
                           {
                               // The transmission parameters come from the TPS from here on:
                               // the one setting that reading the configuration writes.
                               {1, [&] { Kor().setStatusOfdmCodeRateMode(korTps); }},
                               {2, [&] { config::ReadRoute(Kor(), *this); }},
                               {3, [&] { config::ReadHiAcp(Kor(), *this); }},
                               {4, [&] { config::ReadLevelUnit(Kor(), *this); }},
                               {5, [&] { config::ReadSawFilter(Kor(), *this); }},
                               {6, [&] { setChanBw(Read(Kor().StatusChannelBW())); }},
                               {7, [&] { config::ReadBerSamples(Kor(), *this); }},
                               {8, [&] { setSystOpt(Read(Kor().SpecFuncSystOptims())); }},
                               {9, [&] { config::TakeReceiverChannel(*this, Read(Kor().RF())); }},
                               // The stream the receiver puts out is the priority of its channel.
                               {10, [&] {
                                  setDefaultPriority(Read(Kor().StatusMpegDataOutput()));
                                  setPriority(1, rt::CLng(DefaultPriority()));
                                }},
                               {11, [&] { config::ReadReferenceOf(Kor(), *this); }},
                           }));
}

bool clsSetup::SetConfiguration() {
  auto opening = [&] {
    // The configuration sets the SAW filter itself: a bandwidth a stopped measurement
    // kept back is not put back over it.
    mintPendingSaw = -1;
    config::ResetReceiver(Kor(), mdblLastFrequency);
  };
  using SystOptims = KorSpecFuncSystOptims;
  return Configure(
      process::WritingPlan(*this, 13, opening,
                           {
                               {2, [&] { config::WriteStandardOf(Kor(), korDVBT); }},
                               {3, [&] { Kor().setStatusOfdmCodeRateMode(korTps); }},
                               {4, [&] { config::WriteRoute(Kor(), *this); }},
                               {5, [&] { config::WriteAutoAttenuation(Kor(), *this, korDemodAttenAuto, korAttenAuto); }},
                               {6, [&] { config::WriteHiAcp(Kor(), *this); }},
                               {7, [&] { config::WriteLevelUnit(Kor(), *this); }},
                               {8, [&] { Kor().setStatusChannelBW(static_cast<KorStatusChannelBWs>(ChanBw())); }},
                               // The setup keeps its filter when the receiver has not got it.
                               {9, [&] { config::WriteSawFilter(Kor(), *this); }},
                               {10, [&] { config::WriteBerSamples(Kor(), *this); }},
                               {11, [&] { Kor().setSpecFuncSystOptims(static_cast<SystOptims>(SystOpt())); }},
                               {12, [&] { config::WriteReferenceOf(Kor(), *this); }},
                           }));
}

}  // namespace vel::process::bx
