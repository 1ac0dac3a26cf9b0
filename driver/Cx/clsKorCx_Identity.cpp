// The receiver's identity ("*IDN?": maker, model, serial number, firmware) and its
// installed options, each read once and kept.
#include "driver/Cx/clsKorCx.h"

#include "driver/core/KorIdentity.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

// A failure the receiver signalled is reported as a failed command, the others as a
// failed query.
const PropertySpec kIdentity{
    .name = "Identity",
    .signalledNumber = kordrv::Raised(kordrvCommandFailed),
};

// The SAW filter options show only by probing: written in this order, read back.
const std::vector<driver::SawProbe> kSawProbes = {
    {korSaw6MHz, "KOR-P24"},
    {korSaw7MHz, "KOR-P26"},
    {korSaw8MHz, "KOR-P27"},
    {korSaw2MHz, "KOR-P29"},
};

}  // namespace

std::string clsKorCx::Identity() {
  if (mblnIdentityValid) return mstrIdentity;
  mstrPrefix = "---";
  std::string result;
  Armed(kIdentity, driver::Direction::Get, [&] {
    const std::string reply = QueryString(std::string("*IDN?"));
    // A stop leaves the stored identity as it was.
    if (mobjPacelet.StopRequested()) return;
    mstrIdentity = ParseResponse(reply);
    mblnIdentityValid = true;
    result = mstrIdentity;
  });
  return result;
}

// The identity fields report every failure, the identity's own included, as their own.
std::string clsKorCx::IdentityFieldOf(const char* member, int index) {
  try {
    return driver::IdentityField(Identity(), index);
  } catch (...) {
    Raise(std::string("IDriverIdentify_") + member, kordrv::Raised(kordrvQueryFailed),
          std::string("Get ") + member + " failed");
  }
}

std::string clsKorCx::Manufacturer() { return IdentityFieldOf("Manufacturer", 0); }
std::string clsKorCx::ModelNumber() { return IdentityFieldOf("ModelNumber", 1); }
std::string clsKorCx::SerialNumber() { return IdentityFieldOf("SerialNumber", 2); }
std::string clsKorCx::FirmwareVersion() { return IdentityFieldOf("FirmwareVersion", 3); }

std::string clsKorCx::InstalledHardware() {
  if (mblnInstalledHardwareValid) return mstrInstalledHardware;
  // Every failure, 40006 and the receiver's own included, is reported as this member's
  // plain failure; the probe's own failures only leave their tokens out.
  try {
    std::string answer;
    SendCommand("READ:INFO:DATA?", &answer);
    if (mobjPacelet.StopRequested()) return std::string();
    // The raw answer, without the reply parser; outside 32 bits is an overflow.
    const int32_t lngMask = rt::CLng(driver::ReadNumber(answer));
    mstrInstalledHardware = driver::OptionMaskTokens(lngMask);
    driver::ProbeSawFilters(mstrInstalledHardware, kSawProbes,
                         {.read = [&] { return static_cast<int32_t>(StatusSawFilterBW()); },
                          .write = [&](int32_t bw) { setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); }});
    if (!mstrInstalledHardware.empty()) mstrInstalledHardware.pop_back();
    mblnInstalledHardwareValid = true;
    return mstrInstalledHardware;
  } catch (...) {
    Raise("IDriverIdentify_InstalledHardware", kordrv::Raised(kordrvQueryFailed), "Get InstalledHardware failed");
  }
}

}  // namespace vel::driver::cx
