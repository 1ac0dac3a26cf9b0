#include "process/core/DriverBinding.h"

#include <exception>
#include <functional>
#include <optional>

#include "interfaces/IFailureCause.h"
#include "platform/error/ErrorService.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "platform/trasso/Trasso.h"

namespace vel::process {
namespace {

// One step of the members that never raise: a failure skips the rest of the step only.
// A check that fails this way counts as not met (`ok` keeps false). `linkFault`, when
// given, is set when the failure told nothing of the receiver (trasso::IsCommunicationFault);
// `answer`, when given, gets every other failure, one that rests on what the receiver sent.
void Try(const std::function<void()>& step, bool* linkFault = nullptr, std::exception_ptr* answer = nullptr) {
  try {
    step();
  } catch (const std::exception& e) {
    const bool toldNothing = trasso::IsCommunicationFault(e);
    if (linkFault && toldNothing) *linkFault = true;
    if (answer && !toldNothing) *answer = std::current_exception();
  } catch (...) {
    if (linkFault) *linkFault = true;
  }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

namespace binding {

std::optional<std::string> StandardToken(int32_t standard) {
  switch (standard) {
    case vmQAM:
      return ",KOR-P3,";
    case vmJ83A:
    case vmJ83C:
      return ",KOR-S6,";
    case vmJ83B:
      return ",KOR-S9,";
    case vmDVBT:
      return ",KOR-P21,";
    case vmATSC:
      return ",KOR-S7,";
    default:
      return std::nullopt;
  }
}

// The list has no comma at either end; the ones added make every token, the first and
// the last included, stand between two commas, so ",KOR-P3," is not found in "KOR-P33".
bool HasOption(const std::string& installedHardware, const std::string& token) {
  return Contains("," + installedHardware + ",", token);
}

void StandardNotReached(int32_t standard, int32_t reported) {
  ErrorService().Raise(vbObjectError + 2005, "clsSetup",
                       "Let Mode failed.  Error : the receiver reports standard " + std::to_string(reported) +
                           " after the switch to " + std::to_string(standard));
}

}  // namespace binding

DriverBinding::~DriverBinding() = default;

// ---- IDriver ----

bool DriverBinding::Test(std::string& strIdentity, std::string& strHardware, VmModes& udtMode) {
  bool result = true;
  strIdentity.clear();
  mstrTestOfflineError.clear();
  KeepFailure(nullptr);
  BoundDriver* drv = nullptr;
  Try([&] { drv = &Bound(); });
  if (!drv) return false;

  // Already on-line: the refusal is ignored and the receiver tested all the same.
  Try([&] { drv->Setup().setOnLine(true); });
  bool online = false;
  Try([&] { online = drv->Setup().OnLine(); });
  // Nothing answered: the caller's values stay. A link lost as it opened (after SYST:REM)
  // is let go of, and the receiver left in remote kept for the caller to say.
  if (!online) {
    TestOffline(*drv);
    return false;
  }

  IDriverIdentify& id = drv->Identify();
  std::optional<std::string> hardware;
  std::optional<VmModes> mode;
  // An identity or options the receiver would not report (it refused the query, or sent what
  // cannot be read) fail the test, and the failure, placed, says why.
  std::exception_ptr refused;
  // A read that failed for want of an answer, the link still open (a serial line whose
  // receiver went silent), tells no more of the receiver than a link lost does.
  bool linkFault = false;
  bool manufacturerOk = false;
  Try([&] { AtPlace(fpIdentity, [&] { manufacturerOk = rt::UCase(id.Manufacturer()) == "QADMON"; }); }, &linkFault,
      &refused);
  if (!manufacturerOk) {
    result = false;
  } else {
    bool modelOk = false;
    Try([&] { AtPlace(fpIdentity, [&] { modelOk = rt::UCase(id.ModelNumber()) == "KOR"; }); }, &linkFault, &refused);
    if (!modelOk) {
      result = false;
    } else {
      Try([&] { AtPlace(fpOptions, [&] { hardware = id.InstalledHardware(); }); }, &linkFault, &refused);
      if (refused) result = false;
      else Try([&] { mode = static_cast<VmModes>(drv->Mode()); }, &linkFault);
    }
  }

  if (result) {
    Try([&] {
      // Read in this order: the identity fields come from one cached reply, but a
      // receiver that has to be asked again is asked in the order of the text.
      const std::string manufacturer = id.Manufacturer();
      const std::string model = id.ModelNumber();
      const std::string serial = id.SerialNumber();
      const std::string firmware = id.FirmwareVersion();
      strIdentity = manufacturer + "," + model + "," + serial + "," + firmware;
    }, &linkFault);
  }
  // A link that went during the test leaves a receiver half read: its identity may be the
  // one kept from before the loss, its options and standard are not what it has.
  bool stillOnline = false;
  Try([&] { stillOnline = drv->Setup().OnLine(); });
  if (!stillOnline || linkFault) {
    result = false;
    strIdentity.clear();
  } else if (refused) {
    KeepFailure(refused);
  }
  if (result) {
    if (hardware) strHardware = *hardware;
    if (mode) udtMode = *mode;
    Try([&] { ReceiverIdentified([&] { return id.FirmwareVersion(); }); });
  }

  // The test leaves the link closed, also when it was open before the test (or lets go of
  // one lost meanwhile).
  TestOffline(*drv);
  return result;
}

void DriverBinding::TestOffline(BoundDriver& drv) {
  // A driver that holds no link is off-line already: asked, it would only raise its 2003.
  if (!drv.HoldsLink()) return;
  try {
    drv.Setup().setOnLine(false);
  } catch (const VelError& e) {
    mstrTestOfflineError = e.Description();
  } catch (const std::exception&) {
  }
}

std::shared_ptr<IOmnivalNode> DriverBinding::Settings() { return Bound().Setup().Settings(); }

std::string DriverBinding::FirmwareVersion() {
  const std::string firmware = Bound().Identify().FirmwareVersion();
  ReceiverIdentified([&] { return firmware; });
  return firmware;
}

std::string DriverBinding::SerialNumber() { return Bound().Identify().SerialNumber(); }

bool DriverBinding::Online() { return Bound().Setup().OnLine(); }

void DriverBinding::setOnline(bool value) {
  BoundDriver& drv = Bound();
  if (value) LinkOpening();
  drv.Setup().setOnLine(value);
  // Going off-line never reaches the hook; neither does a link that did not open.
  if (drv.Setup().OnLine()) ReceiverIdentified([&] { return drv.Identify().FirmwareVersion(); });
}

std::string DriverBinding::InstalledHardware() { return Bound().Identify().InstalledHardware(); }

bool DriverBinding::HoldsLink() { return Bound().HoldsLink(); }

// ---- ICheckHardware ----

CheckResults DriverBinding::ICheckHardware_Mode() {
  BoundDriver& drv = Bound();
  const int32_t standard = BindingStandard();
  // Read for every standard, also one that needs no option: a receiver whose options
  // cannot be read fails the check with the driver's error.
  const std::string hardware = drv.Identify().InstalledHardware();
  if (auto token = binding::StandardToken(standard); token && !binding::HasOption(hardware, *token))
    return CR_NotSupported;
  return drv.Mode() == standard ? CR_Match : CR_Supported;
}

bool DriverBinding::ActivateMode() {
  BoundDriver* drv = nullptr;
  Try([&] { drv = &Bound(); });
  if (!drv) return false;
  const int32_t standard = BindingStandard();

  // A step that told nothing of the receiver (a time-out, a lost link) gives False, whatever
  // a later read says: the check then meets a communication fault. Every answer that leaves
  // the receiver outside the standard is raised, the receiver's verdict: the last failure
  // that rests on what came back (a refusal the receiver named, the driver's own refusal of
  // a standard, a reply it could not read), else the standard it reports.
  enum class Told { Answered, Refused, Nothing };
  std::exception_ptr refusal;
  auto step = [&](const std::function<void()>& f) {
    try {
      f();
      return Told::Answered;
    } catch (const std::exception& e) {
      if (trasso::IsCommunicationFault(e)) return Told::Nothing;
      refusal = std::current_exception();
      return Told::Refused;
    } catch (...) {
      return Told::Nothing;
    }
  };
  CheckResults mode = CR_NotSupported;
  const Told options = step([&] { mode = ICheckHardware_Mode(); });
  if (options == Told::Nothing) return false;
  if (options == Told::Refused) std::rethrow_exception(refusal);
  if (mode == CR_NotSupported)
    ErrorService().Raise(vbObjectError + 2005, "clsSetup",
                         "The receiver's options do not include standard " + std::to_string(standard));

  bool already = false;
  if (step([&] { already = drv->Mode() == standard; }) == Told::Nothing) return false;
  if (already) return true;
  // The switch has no reply: what the receiver's queue then names for it is its answer.
  if (step([&] {
        drv->setMode(standard);
        drv->ConfirmMode();
      }) == Told::Nothing)
    return false;
  std::optional<int32_t> now;
  if (step([&] { now = drv->Mode(); }) == Told::Nothing) return false;
  if (now == standard) return true;
  if (refusal) std::rethrow_exception(refusal);
  binding::StandardNotReached(standard, *now);
}

std::optional<std::string> DriverBinding::SawFilterToken(int32_t sawBw) const {
  switch (sawBw) {
    case 2:
      return ",KOR-P29,";
    case 6:
      return ",KOR-P24,";
    case 7:
      return ",KOR-P26,";
    case 8:
      return ",KOR-P27,";
    default:
      return std::nullopt;  // off, or a width no option stands for
  }
}

bool DriverBinding::SawFilterBw() {
  // A filter that needs no option passes without the driver being created or asked.
  const auto token = SawFilterToken(BindingSawBw());
  if (!token) return true;
  return binding::HasOption(Bound().Identify().InstalledHardware(), *token);
}

bool DriverBinding::ExtRef() {
  BoundDriver& drv = Bound();
  if (BindingReferenceSource() != 1) return true;
  return Contains(drv.Identify().InstalledHardware(), "EXTREF");
}

bool DriverBinding::InputPort() {
  BoundDriver& drv = Bound();
  // Read for every route, the IF input too: a failed read raises.
  const std::string hardware = drv.Identify().InstalledHardware();
  switch (BindingZin()) {
    case 2:
      return Contains(hardware, "EAMOD");
    case 4:
      return Contains(hardware, "RB");
    case 50:
    case 75:
      return Contains(hardware, "KOR-P8");
    case 128:
      return true;
    default:
      return false;
  }
}

}  // namespace vel::process
