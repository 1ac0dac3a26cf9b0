// The driver object: settings tree, going on-line and off-line, reply parsing.
#include "driver/core/KorDriver.h"

#include "driver/core/KorReply.h"
#include "common/modParameterUtilities.h"
#include "platform/runtime/Runtime.h"
#include "platform/trasso/PortSettings.h"
#include "platform/com/PluginContract.h"

// libKordrvCore.so: brought in by every driver and by the plug-ins that link it.
VELMAR_CONTRACT_STAMP()

namespace vel::driver {
namespace {

constexpr const char* kRemoteControlList =
    "GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm, TCP/IP=Trasso.clsEthernet, GUI=Trasso.clsGUI";

struct PortViews {
  ComPtr object;
  std::shared_ptr<ITrassoPort> link;
};

PortViews CreatePort(const std::string& progId) {
  PortViews v;
  v.object = CreateObject(progId);
  v.link = QueryInterface<ITrassoPort>(v.object);
  if (!v.link || !QueryInterface<ITrassoText>(v.object)) RaiseCannotCreate(progId, "the object is not a transport port");
  return v;
}

// "clsEthernet" of "Trasso.clsEthernet".
std::string ClassPart(const std::string& progId) {
  auto dot = progId.find('.');
  return dot == std::string::npos ? progId : progId.substr(dot + 1);
}

}  // namespace

KorDriver::KorDriver(std::string className) : mstrClassName(std::move(className)) { BuildSettingsTree(); }

// The port is let go of: nothing sent, not closed here.
KorDriver::~KorDriver() {
  if (mobjPortWritten) mobjPortWritten->setOnWritten({});
  if (mobjPortRenewal) mobjPortRenewal->setRenewal({}, {});
}

void KorDriver::BuildSettingsTree() {
  mobjSettings = NewOmnivalNode();
  mobjSettings->InitGroup("General", 4, 3, "", "");

  auto fixed = [&](const char* name, const char* value) {
    auto item = mobjSettings->AddItem(name, 1, 4, "", "");
    item->setValue(Variant(value));
    item->setFlag(true);
  };
  fixed("Type", "Kor");
  fixed("Manufacturer", "QADMON");
  fixed("Model Number", "Kor");
  mobjSettings->AddItem("Serial Number", 1, 4, "", "");
  mobjSettings->AddItem("Options", 3, 2, "KOR-P3=KOR-P3,KOR-P5=KOR-P5,KOR-P8=KOR-P8", "");
  // The two items every exchange reads, kept at hand (the tree never drops an item).
  mobjRemoteControl = mobjSettings->AddItem("Remote Control", 1, 2, kRemoteControlList, "");
  mobjRemoteControl->setValue(Variant("GPIB"));
  mobjLogMessages = mobjSettings->AddItem("Log Messages", 1, 2, "Yes=-1,No=0", "");
  mobjLogMessages->setValue(Variant("Yes"));

  // Each transport's own settings group joins the tree; the port objects themselves
  // live only for this.
  {
    PortViews gpib = CreatePort("Trasso.clsGPIB");
    auto group = gpib.link->Settings();
    group->Item("Primary Address")->setValue(Variant(int16_t{6}));
    mobjSettings->AddGroup(group, -1, -1);
  }
  {
    PortViews comm = CreatePort("Trasso.clsComm");
    auto group = comm.link->Settings();
    auto commPort = group->Item("Comm Port");
    commPort->setList(ListComPorts(*comm.link));
    // A computer without serial ports must still reach its receiver over TCP/IP or
    // GPIB: with no COM port the list and the value stay empty (going on-line over
    // RS-232 then says so) instead of the creation failing.
    if (commPort->List().empty())
      commPort->setValue(Variant(std::string()));
    else
      commPort->setValue(modParameterUtilities::GetDisplayValue(commPort->List(), 0));
    auto baud = group->Item("Baud Rate");
    baud->setList("1200=1200,2400=2400,4800=4800,9600=9600,19200=19200");
    baud->setValue(Variant("19200"));
    group->Item("Data Bits")->setList("7=7,8=8");
    group->Item("Parity")->setList("EVEN=E,NO=N,ODD=O");
    group->Item("Stop Bits")->setList("1=1,2=2");
    group->Item("Handshaking")->setList("NO=0,XON/XOFF=1,HARDWARE=2");
    mobjSettings->AddGroup(group, -1, -1);
  }
  mobjSettings->AddGroup(CreatePort("Trasso.clsEthernet").link->Settings(), -1, -1);
  mobjSettings->AddGroup(CreatePort("Trasso.clsGUI").link->Settings(), -1, -1);
}

std::string KorDriver::ListComPorts(ITrassoPort& port) {
  std::string result;
  auto commPort = port.Settings()->Item("Comm Port");
  for (int n = 1; n <= 16; ++n) {
    const std::string entry = "COM" + std::to_string(n) + "=" + std::to_string(n);
    commPort->setList(entry);
    commPort->setValue(Variant(std::to_string(n)));
    const bool saved = mobjErrorService.Switch();
    mobjErrorService.setSwitch(false);
    try {
      port.setOpen(true);
    } catch (...) {
      // A port that does not open (missing, held by another program) is left out.
    }
    mobjErrorService.setSwitch(saved);
    if (port.Open()) {
      try {
        port.setOpen(false);
      } catch (...) {
      }
      if (!result.empty()) result += ",";
      result += entry;
    }
  }
  return result;
}

std::string KorDriver::SettingText(const std::string& key) const { return mobjSettings->Item(key)->Value().ToString(); }

// ---- on-line and off-line ----

bool KorDriver::OnLine() { return mobjPortLink && mobjPortLink->Open(); }

void KorDriver::setOnLine(bool value) {
  if (value) {
    if (OnLine()) mobjErrorService.Raise(kDriverAlreadyOnline, SourceOf("OnLine"), "Driver already on-line");
    GoOnline();
    return;
  }
  // With no link held (none opened, or let go of already) the driver is off-line already:
  // 2003, and nothing else happens (no traffic, no wait, the run state untouched). A link
  // held, open or lost since it opened, is let go of without it; a lost one says, this
  // once, when it left the receiver in remote.
  if (!HoldsLink()) mobjErrorService.Raise(kDriverAlreadyOffline, SourceOf("OnLine"), "Driver already off-line");
  const std::string notLocal = GoOffline();
  if (!notLocal.empty())
    mobjErrorService.Raise(kordrv::Raised(kordrv::kCommandFailed), SourceOf("OnLine"),
                           "Receiver may be left in remote: SYST:LOC not sent (" + notLocal + ")");
}

void KorDriver::InvalidateCachesGoingOnline() {
  mblnIdentityValid = false;
  mblnInstalledHardwareValid = false;
  mblnMeasureModeValid = false;
}

void KorDriver::GoOnline() {
  const std::string progId = SettingText("Remote Control");
  if (progId == "Trasso.clsComm" && SettingText("RS232.Comm Port").empty()) {
    mobjErrorService.Raise(trasso::kErrSettings, SourceOf("OnLine"),
                           "No serial port to go on-line with: none of COM1 to COM16 opened when the "
                           "driver was created");
  }
  PortViews port = CreatePort(progId);
  port.link->setName(mstrName);

  // Every parameter of the port takes the driver's value of the same name; the port's
  // list becomes that value alone, so that the value always fits it.
  auto portGroup = port.link->Settings();
  auto driverGroup = mobjSettings->Item(portGroup->Name(0, -1));
  for (const auto& item : portGroup->Children()) {
    const Variant value = driverGroup->Item(item->Name(0, -1))->Value(-1, -1);
    item->setList(value.ToString());
    item->setValue(-1, -1, value);
  }

  try {
    port.link->setOpen(true);
  } catch (...) {
    // A port that does not open leaves the driver off-line; the caller reads OnLine.
  }
  // The new port replaces any held one (a link that dropped while on-line), or none.
  ReleasePort();
  if (port.link->Open()) {
    HoldPort(port.object);
    mstrPortClass = ClassPart(progId);
    const bool remote = UsesRemoteLocal(mstrPortClass);
    try {
      mobjPort->setTimeout(5);
      mintRetryLimit = 0;
      InvalidateCachesGoingOnline();
      WriteCommand("*CLS;*SRE 0;*ESE 0");
      if (remote) WriteRemote(true);
      mintRetryLimit = 10;
    } catch (...) {
      // A receiver that does not answer the start-up leaves the driver off-line,
      // without an error: the caller reads OnLine.
      GoOffline();
      return;
    }
  }
  mobjPacelet.Wait(1);
}

std::string KorDriver::GoOffline() {
  // Going off-line never fails. A pending stop must not hold back the last command, yet
  // the shared run state is not touched for it: a stopping snapshot or run is watched
  // (the window's commands, the automation client's ScanState) and goes from stopping
  // straight to stopped. The command layer disregards the stop meanwhile instead.
  try {
    if (mobjPacelet.State() != psStopping) mobjPacelet.Start();
  } catch (...) {
  }
  mintRetryLimit = 0;
  std::string notLocal;
  // The link was lost, before or during the going off-line: nothing can go out on it, and
  // the receiver left in remote is said with the loss as the transport reported it.
  const auto lost = [&] {
    if (mblnRemote) notLocal = mstrLinkLost.empty() ? "the link to the receiver was lost" : mstrLinkLost;
  };
  if (mobjPortLink && !mobjPortLink->Open()) {
    lost();
  } else if (mobjPortLink) {
    // Kept for the close: a call made from the events the queue read lets run may let go of it.
    const auto held = mobjPortLink;
    mblnGoingOffline = true;
    // The receiver is to go local: a link connected anew for SYST:LOC needs no SYST:REM.
    RenewRemote(false);
    if (UsesRemoteLocal(mstrPortClass)) {
      try {
        ClearErrorQueue();
      } catch (...) {
        // A receiver late with the queue's reply, or silent, still takes the command.
      }
      if (!held->Open()) {
        lost();  // lost in the queue's read
      } else {
        try {
          WriteOnly("SYST:LOC");
        } catch (const VelError& e) {
          notLocal = e.Description().empty() ? "error " + std::to_string(e.Number()) : e.Description();
        } catch (const std::exception& e) {
          notLocal = e.what();
        }
      }
    }
    mblnGoingOffline = false;
    try {
      held->setOpen(false);
    } catch (...) {
    }
  }
  ReleasePort();
  mobjPacelet.Wait(1);
  return notLocal;
}

void KorDriver::HoldPort(const ComPtr& port) {
  // A link held anew gets every query asked in full.
  ForgetUnreadReplies();
  mobjPortLink = QueryInterface<ITrassoPort>(port);
  mobjPort = QueryInterface<ITrassoText>(port);
  mobjPortBinary = QueryInterface<ITrassoBinary>(port);
  mobjPortWritten = QueryInterface<ITrassoWritten>(port);
  if (mobjPortWritten) mobjPortWritten->setOnWritten([this] { QueryWritten(); });
  mobjPortRenewal = QueryInterface<ITrassoRenewal>(port);
}

void KorDriver::RenewRemote(bool remote) {
  if (!mobjPortRenewal) return;
  if (remote)
    mobjPortRenewal->setRenewal("SYST:REM", [this] { LogMessage(6, "SYST:REM", ""); });
  else
    mobjPortRenewal->setRenewal({}, {});
}

void KorDriver::ReleasePort() {
  if (mobjPortWritten) mobjPortWritten->setOnWritten({});
  RenewRemote(false);
  mobjPortRenewal.reset();
  mobjPort.reset();
  mobjPortLink.reset();
  mobjPortBinary.reset();
  mobjPortWritten.reset();
  mblnRemote = false;
  mstrLinkLost.clear();
}

ITrassoText& KorDriver::Port() {
  if (!mobjPort)
    throw VelError(kordrv::kNoPort, SourceOf("Port"), "The driver is off-line: there is no transport port");
  return *mobjPort;
}

ITrassoBinary& KorDriver::PortBinary() {
  if (!mobjPortBinary)
    throw VelError(kordrv::kNoPort, SourceOf("Port"), "The driver is off-line: there is no transport port");
  return *mobjPortBinary;
}

KorDriver::ScopedTimeout::ScopedTimeout(KorDriver& driver, float seconds) : mDriver(driver) {
  ITrassoText& port = driver.Port();
  const float current = port.Timeout();
  port.setTimeout(seconds);
  msngSaved = current;
  msngOuterOwn = driver.msngOwnTimeout;
  if (msngOuterOwn < 0) driver.msngOwnTimeout = current;
}

KorDriver::ScopedTimeout::~ScopedTimeout() {
  if (msngSaved == -1) return;
  mDriver.msngOwnTimeout = msngOuterOwn;
  if (!mDriver.mobjPort) return;
  try {
    mDriver.mobjPort->setTimeout(msngSaved);
  } catch (...) {
  }
}

// ---- reply parsing ----

std::string KorDriver::ParseResponse(const std::string& strResponse) {
  driver::SplitReplyResult parts = driver::SplitReply(strResponse);
  mstrResponseString = strResponse;
  mblnWordAlone = driver::WordAlone(parts);
  mstrPrefix = std::move(parts.prefix);
  mstrPostfix = std::move(parts.postfix);
  return parts.value;
}

bool KorDriver::ParseValuePair(const std::string& strResponse) {
  const std::vector<std::string> parts = rt::Split(ParseResponse(strResponse), ",");
  if (parts.empty()) return false;
  // A number beyond the double's range (the overflow of the number reading) is a pair
  // that was not read, not an error of the measurement that asked.
  try {
    mdblPairValue1 = driver::ReadNumber(rt::Trim(parts[0]));
    if (parts.size() < 2) return false;
    mdblPairValue2 = driver::ReadNumber(rt::Trim(parts[1]));
  } catch (const VelError&) {
    return false;
  }
  return true;
}

}  // namespace vel::driver
