// The receiver's identity ("*IDN?": maker, model, serial number, firmware) and its
// installed options, each read once and kept; the receiver's standard; the class frame.
#include "driver/core/KorFamilyDriver.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

const PropertySpec kMode{
    .name = "Mode",
    .words = {{korNYQI, "NYQI"}, {korNYQM, "NYQM"}, {korNYQN, "NYQN"}, {korQAM, "QAM"},   {korQAMA, "QAMA"},
              {korJ83A, "J83A"}, {korJ83B, "J83B"}, {korJ83C, "J83C"}, {korMPEG, "MPEG"}, {korM83A, "M83A"},
              {korM83B, "M83B"}, {korM83C, "M83C"}, {korDVBT, "DVBT"}, {korATSC, "ATSC"}, {korNTSC, "NTSC"}},
    .query = "SYST:MODE?",
    .expect = "NYQI,NYQM,NYQN,QAM,QAMA,J83A,J83B,J83C,MPEG,M83A,M83B,M83C,DVBT,ATSC,NTSC",
    .unknown = Unrecognised::Raise,
    .unknownText = "Device reported an unrecognised mode (%r)",
};

}  // namespace

KorFamilyDriver::KorFamilyDriver(FamilyWords words) : KorDriver(words.className), mWords(std::move(words)) {}

KorFamilyDriver::~KorFamilyDriver() = default;

void KorFamilyDriver::InvalidateCachesGoingOnline() {
  KorDriver::InvalidateCachesGoingOnline();
  SignalPathChanged();
}

KorModes KorFamilyDriver::Mode() { return static_cast<KorModes>(GetWord(kMode)); }

void KorFamilyDriver::ConfirmMode() {
  static const PropertySpec kSwitch{.name = "Mode"};
  Armed(kSwitch, Direction::Let, [&] { RaiseRefusal(); });
}

std::string KorFamilyDriver::Identity() {
  if (mblnIdentityValid) return mstrIdentity;
  mstrPrefix = "---";
  std::string result;
  // A failure the receiver signalled is reported with the family's number, the others
  // as a failed query.
  const PropertySpec identity{.name = "Identity", .signalledNumber = mWords.identitySignalledNumber};
  Armed(identity, Direction::Get, [&] {
    static const std::string kQuery = "*IDN?";
    // A reply that is no identity (an empty line, line noise) is asked for again; one that is
    // none at every try fails the read with what came.
    std::string reply;
    const Verdict verdict = QueryString(kQuery, reply, [](const std::string& came) {
      if (!IsIdentity(came)) RaiseRuntime(rt::TypeMismatch);
    });
    // A stop leaves the stored identity as it was.
    if (mobjPacelet.StopRequested()) return;
    if (verdict.end != Asked::Read) throw trasso::UnreadableReply(kQuery, reply);
    mstrIdentity = ParseResponse(reply);
    mblnIdentityValid = true;
    result = mstrIdentity;
  });
  return result;
}

// The identity fields report every failure, the identity's own included, as their own.
std::string KorFamilyDriver::IdentityFieldOf(const char* member, int index) {
  try {
    return IdentityField(Identity(), index);
  } catch (...) {
    RaiseInPlaceOf(std::string("IDriverIdentify_") + member, kordrv::Raised(kordrv::kQueryFailed),
                   std::string("Get ") + member + " failed");
  }
}

std::string KorFamilyDriver::Manufacturer() { return IdentityFieldOf("Manufacturer", 0); }
std::string KorFamilyDriver::ModelNumber() { return IdentityFieldOf("ModelNumber", 1); }
std::string KorFamilyDriver::SerialNumber() { return IdentityFieldOf("SerialNumber", 2); }
std::string KorFamilyDriver::FirmwareVersion() { return IdentityFieldOf("FirmwareVersion", 3); }

std::string KorFamilyDriver::InstalledHardware() {
  if (mblnInstalledHardwareValid) return mstrInstalledHardware;
  // Every failure, 40006 and the receiver's own included, is reported as this member's
  // plain failure, with what failed as its cause; a probe the receiver refused, or whose
  // read-back cannot be read, only leaves its token out, one that told nothing fails the
  // read; a read the probe went on past is kept for TakeReadPast. Only a list read whole is
  // kept.
  try {
    static const std::string kQuery = "READ:INFO:DATA?";
    std::string answer;
    // An answer that is no mask (ReadOptionMask) is asked for again; one that is none at every
    // try is the receiver's reply, which leaves the options unread.
    std::optional<int32_t> lngMask;
    const Verdict verdict = SendCommand(kQuery, &answer, std::nullopt, ",", [&](const std::string& came) {
      lngMask = ReadOptionMask(came);
      if (!lngMask) RaiseRuntime(rt::TypeMismatch);
    });
    if (mobjPacelet.StopRequested()) return std::string();
    if (verdict.end != Asked::Read || !lngMask) throw trasso::UnreadableReply(kQuery, answer);
    mstrInstalledHardware = OptionMaskTokens(*lngMask);
    if (!mWords.sawProbes.empty())
      ProbeSawFilters(mstrInstalledHardware, mWords.sawProbes,
                      {.read = [&] { return ProbedSawFilter(); },
                       .write = [&](int32_t bw) { setProbedSawFilter(bw); },
                       .readPast = [&](const std::string& words, const std::exception_ptr& cause) {
                         KeepReadPast("IDriverIdentify_InstalledHardware", words, cause);
                       }});
    if (!mstrInstalledHardware.empty()) mstrInstalledHardware.pop_back();
    mblnInstalledHardwareValid = true;
    return mstrInstalledHardware;
  } catch (...) {
    RaiseInPlaceOf("IDriverIdentify_InstalledHardware", kordrv::Raised(kordrv::kQueryFailed),
                   "Get InstalledHardware failed");
  }
}

}  // namespace vel::driver
