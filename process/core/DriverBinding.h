#pragma once
// The receiver binding of a setup object: IDriver and ICheckHardware over the one driver
// object that the setup creates on first use and keeps for its whole life. Every family's
// clsSetup has the same members over its own driver class:
//
//   class clsSetup : public SetupObject<CxSetupModel>,
//                    public DriverBindingOf<driver::cx::clsKorCx> { ... };
//
// The family names the setup values that the checks read (its standard, input route,
// SAW filter and reference source), and may add what happens once the receiver is known
// to be there (family Cx captions its symbol-rate offset by the firmware version) or
// give its own SAW filter tokens.
//
// The algorithms live in DriverBinding and talk to the driver through BoundDriver, the
// little that they need of any family's driver class; DriverBindingOf<Driver> holds the
// typed driver object and adapts it.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "platform/hublink/Hublink.h"

namespace vel::process {

// What the binding uses of a driver object: its Hublink interfaces and its standard
// (the driver's Mode, typed with the family's KorModes, numbered like VmModes).
class BoundDriver {
 public:
  virtual ~BoundDriver() = default;
  virtual IDriverSetup& Setup() = 0;
  virtual IDriverIdentify& Identify() = 0;
  virtual int32_t Mode() = 0;
  virtual void setMode(int32_t value) = 0;
  // After setMode: raises what the receiver's queue names for the switch (its refusal).
  virtual void ConfirmMode() = 0;
  // The driver holds a link, open or lost (KorDriver::HoldsLink).
  virtual bool HoldsLink() = 0;
};

class DriverBinding : public IDriver, public ICheckHardware {
 public:
  // ---- IDriver ----
  // Goes on-line, checks that a Kor receiver answers (manufacturer "QADMON", model "KOR",
  // compared in upper case, whole texts), returns its identity, options and standard and
  // goes off-line again. Never raises. strHardware and udtMode are written only when the
  // identity matched and the link held to the end; a receiver that cannot be reached, whose
  // link went during the test, or whose read failed for want of a reply
  // (trasso::IsCommunicationFault: a time-out, silent or late, among them), leaves them as
  // they were and fails the test. So does a receiver that answers the identity or options
  // query with a refusal or a reply that cannot be read: that failure is kept (KeepFailure),
  // placed at fpIdentity or fpOptions, for the caller to say why nothing is offered.
  bool Test(std::string& strIdentity, std::string& strHardware, VmModes& udtMode) override;
  std::string TestOfflineError() override { return mstrTestOfflineError; }
  std::shared_ptr<IOmnivalNode> Settings() override;
  std::string FirmwareVersion() override;
  std::string SerialNumber() override;
  bool Online() override;
  // Errors of the driver (2002 and 2003 among them) reach the caller unchanged.
  void setOnline(bool value) override;
  std::string InstalledHardware() override;
  bool HoldsLink() override;

  // ---- ICheckHardware ----
  // A step that told nothing gives False. Every answer that leaves the receiver outside the
  // standard is raised, the receiver's verdict: a step's failure that rested on what came
  // back (the options read or the switch refused, named in its queue, the family driver's
  // refusal of the standard, a reply the driver could not read), options without the
  // standard, or a switch taken that reads back another standard (StandardNotReached).
  bool ActivateMode() override;
  // Never raise: a failure is False.
  bool SawFilterBw() override;
  bool ExtRef() override;
  bool InputPort() override;

 protected:
  DriverBinding() = default;
  ~DriverBinding() override;
  // The adapter of DriverBindingOf refers to its owner: a binding is never copied.
  DriverBinding(const DriverBinding&) = delete;
  DriverBinding& operator=(const DriverBinding&) = delete;

  CheckResults ICheckHardware_Mode() override;

  // The driver object, created on the first call.
  virtual BoundDriver& Bound() = 0;

  // ---- the setup values the checks read ----
  virtual int32_t BindingStandard() = 0;         // ISetup.Mode (VmModes)
  virtual int32_t BindingZin() = 0;              // input route: 2, 4, 50, 75 or 128
  virtual int32_t BindingSawBw() = 0;            // MHz, 0 for off
  virtual int32_t BindingReferenceSource() = 0;  // 0 internal, 1 external

  // ---- family hooks ----
  // Online let True is about to open the link: a snapshot or a run begins (and a run's
  // reconnection), before its hardware check and configuration.
  virtual void LinkOpening() {}
  // Takes what the family's setup takes from the receiver's identity (family Cx captions its
  // symbol-rate offset by the firmware version), with `read`, which gives the firmware
  // version the receiver reported (a family that takes nothing never calls it, and the
  // receiver is not asked): when Online let has left the driver on-line, when Test has found
  // a Kor receiver, and each time FirmwareVersion is read, which the main program's hardware
  // check does first (`read` then gives what that read returned). So the setup holds what
  // this check read, also when the read as the link opened told nothing (a reply past the
  // time-out) and the check read the identity afresh. Errors reach Online's and
  // FirmwareVersion's callers; Test ignores them.
  virtual void ReceiverIdentified(const std::function<std::string()>& read) {}
  // The text that InstalledHardware, with "," put before and after it, must contain for
  // the SAW filter of `sawBw` MHz; nullopt when the filter needs no option. A family
  // whose driver lists its filters otherwise (one entry for two filters) gives its own.
  virtual std::optional<std::string> SawFilterToken(int32_t sawBw) const;
  // Keeps what made Test's False (empty for none), for IFailureCause (ProcessPlugin).
  virtual void KeepFailure(std::exception_ptr /*failure*/) {}

 private:
  std::string mstrTestOfflineError;
  // The test's going off-line, asked of a driver that holds a link only; what it raises is
  // kept.
  void TestOffline(BoundDriver& drv);
};

// The option tests of the checks, for the family code that needs the same rule.
namespace binding {
// The option a standard needs (",KOR-S7," for ATSC); nullopt for a standard without one.
std::optional<std::string> StandardToken(int32_t standard);
// True when `token` occurs in "," + installedHardware + "," (case counts).
bool HasOption(const std::string& installedHardware, const std::string& token);
// A switch of the standard that the receiver took without naming an error, after which it
// reports another: raised as a refused switch is ("Let Mode failed"), the receiver's answer.
[[noreturn]] void StandardNotReached(int32_t standard, int32_t reported);
}  // namespace binding

// The binding over a family's driver class `Driver` (clsKorCx, ...): one object, made
// with the class's own constructor when first needed and kept until the setup ends.
template <class Driver>
class DriverBindingOf : public DriverBinding {
 public:
  // The family's driver object, typed, for the configuration and the measuring side.
  Driver& Kor() {
    if (!mobjKor) mobjKor = MakeDriver();
    return *mobjKor;
  }
  // The driver object once one has been made; none is made for this.
  Driver* KorIfMade() { return mobjKor.get(); }

 protected:
  // The driver object: one of class Driver, or of a class derived from it that a family
  // binds instead (a second family on the same driver code). A Driver that no family
  // creates as it stands (the QAM body, an abstract class) is made by each family's own
  // MakeDriver, which its shared setup declares pure.
  virtual std::shared_ptr<Driver> MakeDriver() {
    if constexpr (std::is_abstract_v<Driver>)
      throw std::logic_error("the family's setup makes its driver object");
    else
      return std::make_shared<Driver>();
  }

  BoundDriver& Bound() override {
    Kor();
    return mAdapter;
  }

 private:
  class Adapter : public BoundDriver {
   public:
    explicit Adapter(DriverBindingOf& owner) : mOwner(owner) {}
    IDriverSetup& Setup() override { return mOwner.Kor(); }
    IDriverIdentify& Identify() override { return mOwner.Kor(); }
    int32_t Mode() override { return static_cast<int32_t>(mOwner.Kor().Mode()); }
    void setMode(int32_t value) override {
      using Modes = decltype(mOwner.Kor().Mode());
      mOwner.Kor().setMode(static_cast<Modes>(value));
    }
    void ConfirmMode() override { mOwner.Kor().ConfirmMode(); }
    bool HoldsLink() override { return mOwner.Kor().HoldsLink(); }

   private:
    DriverBindingOf& mOwner;
  };

  std::shared_ptr<Driver> mobjKor;
  Adapter mAdapter{*this};
};

}  // namespace vel::process
