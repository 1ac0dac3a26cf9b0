// libVelprocTx.so: a measurement-process stand-in for the main program's tests. One class
// plays any family ("clsSetup" family Tx, "clsSetupAx", "clsSetupCx", ...), keeps a small
// setup file of its own ([Application], [Hardware], [Channels], and [Backup] in a run
// backup) and a settings tree shaped like a receiver driver's. The tests put it in place of
// a family's plug-in with RegisterFactory("VelprocAx.clsSetup", ...).
#include <sys/stat.h>

#include <exception>
#include <map>
#include <optional>

#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "interfaces/IFailureCause.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "interfaces/ISupport.h"
#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "platform/trasso/PortSettings.h"
#include "platform/trasso/Trasso.h"
#include "platform/win/Profile.h"
#include "tests/app/TestSetupControl.h"

namespace {

using namespace vel;

// Plays a family's measurement process from answers that a test prepares. The test sets switches
// and scripts through ITestSetupControl; the program calls the setup, measurement, driver and
// hardware check interfaces of the same object, which answer from those switches and note many of
// the calls in a shared record. Load and ISetup_Save carry the setup's state from and to a small
// profile file, and Backup builds on ISetup_Save. A failure, a lost link or a refused
// configuration is armed for one use, while a member told to raise and a save told to fail stay so
// until the test changes them.
bool FileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Any other name, "Cx" and "Tx" included, gets ATSC. Load also falls back on this mode when a file
// of version 2 or later has no Mode entry.
VmModes DefaultModeOf(const std::string& family) {
  if (family == "Ax") return vmQAM;
  if (family == "Bx") return vmDVBT;
  if (family == "Dx") return vmJ83A;
  if (family == "Ex") return vmJ83B;
  return vmATSC;
}

// The root is itself the group "General", so the port groups added to it are reached by paths that
// begin with that name, such as "General.RS232.Comm Port".
std::shared_ptr<IOmnivalNode> NewSettingsTree() {
  auto root = NewOmnivalNode();
  root->InitGroup("General", 0, 0, "", "");
  root->AddItem("Remote Control", 1, 2,
                "GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm, TCP/IP=Trasso.clsEthernet, GUI=Trasso.clsGUI", "")
      ->setValue(Variant("Trasso.clsGPIB"));
  for (auto kind : {trasso::PortKind::Gpib, trasso::PortKind::Comm, trasso::PortKind::Ethernet,
                    trasso::PortKind::Gui})
    root->AddGroup(trasso::NewSettingsGroup(kind));
  auto port = root->Item("General.RS232.Comm Port");
  port->setList("COM1=1,COM2=2");
  port->setValue(Variant("1"));
  root->Item("General.GPIB.Primary Address")->setValue(Variant("6"));
  return root;
}

// One object stands behind all these interfaces, so a change made through one shows in the others:
// a link lost during a hardware check is at once off-line for the driver.
class clsTestSetup : public ComObject,
                     public ISetup,
                     public IMeasure,
                     public IDriver,
                     public ICheckHardware,
                     public IFailureCause,
                     public test::ITestSetupControl {
 public:
  explicit clsTestSetup(std::string family)
      : mFamily(std::move(family)), mMode(DefaultModeOf(mFamily)), mSettings(NewSettingsTree()) {}

  // ---- ISetup ----
  Variant AppVersion() override { return Variant(mAppVersion); }
  std::string Caption(int16_t eType) override { return "Type " + std::to_string(eType); }
  void setCaption(int16_t, const std::string&) override {}
  void setCount(int32_t) override {}
  int32_t Count() override { return kLast; }
  bool Dirty() override { return mDirty; }
  // The folder comes without a closing slash: "/a/b/x.vms" gives "/a/b". A setup with no file yet
  // answers with the program folder.
  std::string FilePath() override {
    if (mFullPath.empty()) return ProgramFolder();
    return mFullPath.substr(0, mFullPath.rfind('/'));
  }
  std::string FileTitle() override {
    RaiseIf("FileTitle");
    if (mFullPath.empty()) return "Untitled";
    std::string name = mFullPath.substr(mFullPath.rfind('/') + 1);
    return name.substr(0, name.find('.'));
  }
  std::string FullPath() override {
    RaiseIf("FullPath");
    return mFullPath;
  }
  void setListSize(int32_t value) override { mChannels = value; }
  int32_t ListSize() override { return mChannels; }
  // The model and mode are handed back even when the file is refused for belonging to another
  // family, so the caller can see whose it is. The channels, mode, path and dirty flag change only
  // once the model has matched; the product name and version are taken over before the checks,
  // also from a file that is then refused.
  bool Load(const std::string& sProductName, const std::string& sFullPath, std::string& strModel,
            VmModes& udtMode) override {
    ++mRecord->loads;
    if (!FileExists(sFullPath)) return false;
    mProductName = GetPrivateProfileString("Application", "Name", "", sFullPath);
    mAppVersion = GetPrivateProfileString("Application", "Version", "", sFullPath);
    if (mProductName != sProductName) return false;
    // Refuses a file while naming this very family as its owner, a different answer from that for
    // another family's file. It comes after the product name test, so a file of another product is
    // still refused without a model.
    if (mRefuseAsOwnFamily) {
      strModel = mFamily;
      udtMode = mMode;
      return false;
    }
    const double version = rt::Val(mAppVersion);
    if (version >= 2) {
      strModel = GetPrivateProfileString("Hardware", "Model", "", sFullPath);
      udtMode = static_cast<VmModes>(GetPrivateProfileInt("Hardware", "Mode", DefaultModeOf(mFamily), sFullPath));
    } else if (version == 1.4 && mFamily == "Ax") {
      strModel = "Ax";
      udtMode = vmQAM;
    } else if (version == 1.6 && mFamily == "Cx") {
      strModel = "Cx";
      udtMode = vmATSC;
    }
    if (strModel != mFamily) return false;
    mChannels = GetPrivateProfileInt("Channels", "Count", 1, sFullPath);
    mMode = udtMode;
    mFullPath = sFullPath;
    // A run backup (written by Backup below) brings back the setup's own path.
    constexpr const char* kNone = "\x01";
    // The default is a marker that differs from an empty entry. The backup of a setup that had no
    // file holds an empty path, and it must still count as a backup and bring that empty path
    // back.
    const std::string own = GetPrivateProfileString("Backup", "Full Path", kNone, sFullPath);
    mIsBackup = own != kNone;
    if (mIsBackup) mFullPath = own;
    mDirty = false;
    return true;
  }
  void setMode(VmModes value) override { mMode = value; }
  int16_t Order(int16_t eType) override { return eType; }
  void setOrder(int16_t, int16_t) override {}
  // Types up to kLastStatic are not displayed: 2 gives false for MP_DISPLAY, 3 gives true. MP_SAVE
  // follows mSavesResults alone, whatever the type.
  bool Parameter(MP_ACTIONS eAction, int16_t eType) override {
    if (eAction == MP_SAVE && !mSavesResults) return false;
    return !(eAction == MP_DISPLAY && eType <= kLastStatic);
  }
  void setParameter(MP_ACTIONS, int16_t, bool) override {}
  Variant ProductName() override { return Variant(mProductName); }
  bool ShowNotesBefore() override { return mShowNotesBefore; }
  void setShowNotesBefore(bool v) override { mShowNotesBefore = v; }
  XA_MODES XAxis(XA_DESTINATIONS) override { return XA_SELECTABLE; }
  void setXAxis(XA_DESTINATIONS, XA_MODES) override {}
  bool Edit() override {
    ++mRecord->edits;
    return mEditAnswer;
  }
  int16_t LastStatic() override { return kLastStatic; }
  int16_t LastFixed() override { return kLastFixed; }
  int16_t Last() override { return kLast; }
  void ClearFilename() override { mFullPath.clear(); }
  // ISetup_Save makes the path it writes the setup's own and clears the dirty flag. A backup must
  // do neither, so both are kept before the call and put back after it. When the save fails they
  // have not been touched, and the early return needs no restoring.
  bool Backup(const std::string& sProductName, const std::string& sAppVersion, const Variant& sFullPath) override {
    const std::string path = sFullPath.ToString();
    mRecord->calls.push_back("Backup " + path);
    const std::string own = mFullPath;
    const bool dirty = mDirty;
    if (!ISetup_Save(sProductName, sAppVersion, Variant(path))) return false;
    WritePrivateProfileString("Backup", "Full Path", own, path);
    mFullPath = own;
    mDirty = dirty;
    return true;
  }
  bool IsBackup() override { return mIsBackup; }
  void ClearBackupFlag() override { mIsBackup = false; }

  // ---- IMeasure ----
  bool Abort() override { return false; }
  void setAbort(bool) override {}
  bool GetConfiguration() override {
    mRecord->calls.push_back("GetConfiguration");
    return true;
  }
  // The call is recorded before the script runs, so a script that looks at the record finds its
  // own measurement there as the last entry.
  bool Measure(int32_t lIndex, bool) override {
    mRecord->calls.push_back("Measure " + std::to_string(lIndex));
    return mMeasureScript ? mMeasureScript(lIndex) : true;
  }
  bool Measured(int32_t) override { return false; }
  void setParent(std::shared_ptr<ICallBack> value) override { mParent = std::move(value); }
  void ResetMeasurement(int32_t) override { ++mRecord->resets; }
  // The value names where it belongs, so a test can tell results apart: type 3 at index 12 gives
  // "3.12".
  std::string Result(ResultFields udtField, int16_t intType, int32_t lngIndex) override {
    if (udtField != rfValue) return "";
    return std::to_string(intType) + "." + std::to_string(lngIndex);
  }
  // The last failure is cleared first, so that LastFailure does not report an earlier refusal for
  // this call. If both a refusal and a plain failure are armed, the refusal is used up now and the
  // plain failure waits for the next call.
  bool SetConfiguration() override {
    mRecord->calls.push_back("SetConfiguration");
    mLastFailure = nullptr;
    if (mConfigurationRefused) {
      // Refused as a driver's member is, the receiver's error named as the cause, and
      // placed as the configuration places it.
      mLastFailure = Refusal(*mConfigurationRefused);
      mConfigurationRefused.reset();
      return false;
    }
    // A configuration whose reply never came: False, with no failure to say more.
    if (mFailIn != "SetConfiguration") return true;
    mFailIn.clear();
    return false;
  }

  // ---- IFailureCause ----
  std::exception_ptr LastFailure() override { return mLastFailure; }

  // ---- IDriver ----
  bool Test(std::string& strIdentity, std::string&, VmModes&) override {
    strIdentity.clear();
    return false;
  }
  std::string TestOfflineError() override { return ""; }
  std::shared_ptr<IOmnivalNode> Settings() override { return mSettings; }
  // CheckStep returns true when the link has just been lost without an error; the member then
  // gives "0" in place of the prepared version.
  std::string FirmwareVersion() override { return CheckStep("FirmwareVersion") ? "0" : mFirmware; }
  std::string SerialNumber() override { return CheckStep("SerialNumber") ? "" : "100001"; }
  bool Online() override { return mOnline; }
  // Held: open, or lost in remote (LoseLink) and not let go of yet.
  bool HoldsLink() override { return mOnline || mLinkLost; }
  // Going on-line raises nothing when the receiver is unreachable: the caller learns it from
  // Online. Going off-line needs a held link, which may be a lost one.
  void setOnline(bool value) override {
    mRecord->calls.push_back(std::string("Online=") + (value ? "1" : "0"));
    // As the drivers do: off-line with no link held is the 2003, and nothing else.
    if (!value && !HoldsLink()) throw VelError(kDriverAlreadyOffline, "clsKorTx.OnLine", "Driver already off-line");
    // Read before the flag is cleared, because the error at the end depends on it. Since both
    // flags are settled before anything below can throw, a caller that catches that error and goes
    // off-line again meets the already off-line error instead.
    const bool lost = mLinkLost;
    mOnline = value && mReachable;
    mLinkLost = false;
    if (value) return;
    // Off-line in any event, then what the driver says of it: a receiver left in remote.
    RaiseIf("Online=0");
    if (lost)
      throw VelError(vbObjectError + 2005, "VelprocTx.clsSetup",
                     "Receiver may be left in remote: SYST:LOC not sent (the link was lost)");
  }
  std::string InstalledHardware() override { return CheckStep("InstalledHardware") ? "" : mHardware; }

  // ---- ICheckHardware ----
  bool ActivateMode() override { return CheckStep("ActivateMode") || mActivates; }
  // A link lost without an error makes these three false, whereas ActivateMode then answers true
  // even if mActivates is false.
  bool SawFilterBw() override { return !CheckStep("SawFilterBw"); }
  bool ExtRef() override { return !CheckStep("ExtRef"); }
  bool InputPort() override { return !CheckStep("InputPort"); }

  // ---- ITestSetupControl ----
  std::string Family() override { return mFamily; }
  VmModes SetupMode() override { return mMode; }
  int LoadCalls() override { return mRecord->loads; }
  int ResetCalls() override { return mRecord->resets; }
  bool HasParent() override { return mParent != nullptr; }
  void setDirty(bool value) override { mDirty = value; }
  void setRefuseAsOwnFamily(bool value) override { mRefuseAsOwnFamily = value; }
  void setSaveFails(bool value) override { mSaveFails = value; }
  void setRaiseIn(const std::string& member) override { mRaiseIn = member; }
  void setLoseLinkIn(const std::string& member, bool raises) override {
    mLoseLinkIn = member;
    mLoseLinkRaises = raises;
  }
  // Arms one failure. For a member of the hardware check, timesOut picks the cause nested in the
  // error; for "SetConfiguration" it plays no part, and the call just returns false.
  void setFailIn(const std::string& member, bool timesOut) override {
    mFailIn = member;
    mFailTimesOut = timesOut;
  }
  void setConfigurationRefused(FailurePlaces place, const std::string& description) override {
    mConfigurationRefused = {place, description};
  }
  void setEditAnswer(bool value) override { mEditAnswer = value; }
  int EditCalls() override { return mRecord->edits; }
  std::vector<std::string>& Calls() override { return mRecord->calls; }
  std::shared_ptr<test::StandInRecord> Record() override { return mRecord; }
  void setReachable(bool value) override { mReachable = value; }
  // The old state is taken over before it is cleared. In the other order the loss would look like
  // a link never opened, and going off-line would raise the already off-line error.
  void LoseLink() override {
    mLinkLost = mOnline;
    mOnline = false;
  }
  void setIdentity(const std::string& firmware, const std::string& hardware) override {
    mFirmware = firmware;
    mHardware = hardware;
  }
  void setCheck(CheckResults mode, bool activates) override {
    mCheckMode = mode;
    mActivates = activates;
  }
  void setMeasureScript(std::function<bool(int32_t)> script) override { mMeasureScript = std::move(script); }
  void setSaveScript(std::function<bool(ResultSaveModes)> script) override { mSaveScript = std::move(script); }
  void setSavesResults(bool value) override { mSavesResults = value; }
  void setIsBackup(bool value) override { mIsBackup = value; }
  bool BackupFlag() override { return mIsBackup; }

 protected:
  // Several interfaces have members of the same name, so the prefixed overrides keep them apart:
  // the setup's notes and the run's notes are separate fields, and writing one leaves the other as
  // it was.
  VmModes ISetup_Mode() override { return mMode; }
  std::string ISetup_Notes() override { return mSetupNotes; }
  void ISetup_setNotes(const std::string& v) override { mSetupNotes = v; }
  // Without a path the setup's own file is written, and a setup that has none fails. The writes
  // stop at the first that fails; the path and dirty flag change only after all have succeeded,
  // which Backup relies on.
  bool ISetup_Save(const std::string& sProductName, const std::string& sAppVersion,
                   const std::optional<Variant>& sFullPath) override {
    const std::string path = sFullPath ? sFullPath->ToString() : mFullPath;
    if (path.empty() || mSaveFails) return false;
    mProductName = sProductName;
    mAppVersion = sAppVersion;
    const bool ok = WritePrivateProfileString("Application", "Name", sProductName, path) &&
                    WritePrivateProfileString("Application", "Version", sAppVersion, path) &&
                    WritePrivateProfileString("Hardware", "Model", mFamily, path) &&
                    WritePrivateProfileString("Hardware", "Mode", std::to_string(mMode), path) &&
                    WritePrivateProfileString("Channels", "Count", std::to_string(mChannels), path);
    if (!ok) return false;
    mFullPath = path;
    mDirty = false;
    return true;
  }
  bool ISetup_ShowNotesAfter() override { return mSetupShowNotesAfter; }
  void ISetup_setShowNotesAfter(bool v) override { mSetupShowNotesAfter = v; }
  std::string IMeasure_Notes() override { return mRunNotes; }
  void IMeasure_setNotes(const std::string& v) override { mRunNotes = v; }
  bool IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool, int32_t lngLastFreq) override {
    mRecord->calls.push_back("Save " + std::to_string(udtMode) + " " + std::to_string(lngLastFreq));
    mResultsFile = sMeasurementFile;
    return mSaveScript ? mSaveScript(udtMode) : true;
  }
  bool IMeasure_ShowNotesAfter() override { return mRunShowNotesAfter; }
  void IMeasure_setShowNotesAfter(bool v) override { mRunShowNotesAfter = v; }

  // Notes of the setup (template and switches) and of the run, as a real process keeps them.
  bool mShowNotesBefore = false;
  bool mSetupShowNotesAfter = false;
  std::string mSetupNotes;
  bool mRunShowNotesAfter = false;
  std::string mRunNotes;
  CheckResults ICheckHardware_Mode() override { return CheckStep("Mode") ? CR_NotSupported : mCheckMode; }

 private:
  // Stays armed, so the member raises at each call until setRaiseIn names another. The text must
  // match the one passed here exactly: going off-line is "Online=0", not "setOnline".
  void RaiseIf(const char* member) const {
    if (mRaiseIn == member) throw VelError(5, "VelprocTx.clsSetup", std::string(member) + " fails");
  }
  // A member of the hardware check: recorded, raising when told, and true when the link
  // goes in it and the member answers all the same (setLoseLinkIn).
  bool CheckStep(const char* member) {
    // Recorded ahead of the faults, so a member that fails still shows among the calls. A failure
    // or a lost link is disarmed before it acts, and a repeated call then gets the ordinary
    // answer.
    mRecord->calls.push_back(member);
    RaiseIf(member);
    if (mFailIn == member) {
      mFailIn.clear();
      const std::string failed = std::string("Get ") + member + " failed";
      const std::string source = std::string("VelprocTx.clsSetup.") + member;
      // The receiver's refusal: the failure rests on the error its queue named.
      if (!mFailTimesOut) {
        // The cause is really thrown and caught, because throw_with_nested attaches the exception
        // being handled; outside a handler there would be nothing to attach.
        try {
          throw trasso::ReceiverNamedError("-113,\"Undefined header\"");
        } catch (const VelError&) {
          std::throw_with_nested(
              VelError(vbObjectError + 2004, source, failed + ".  Error : -113,\"Undefined header\""));
        }
      }
      // Here the message is just "Get FirmwareVersion failed", for example, and the timeout is
      // found only in the nested error.
      try {
        throw VelError(trasso::kErrTimeout, "COM1", "No reply within 5 s from COM1");
      } catch (const VelError&) {
        std::throw_with_nested(VelError(vbObjectError + 2004, source, failed));
      }
    }
    if (mLoseLinkIn != member) return false;
    mLoseLinkIn.clear();
    LoseLink();
    // The link is already marked lost at this point, so if it was on-line before, a caller that
    // reacts by going off-line gets the error about a receiver left in remote.
    if (mLoseLinkRaises)
      throw VelError(trasso::kErrNotOpen, "VelprocTx.clsSetup",
                     std::string(member) + ": the link to the receiver was closed by the receiver");
    return true;
  }

  static constexpr int16_t kLastStatic = 2;
  static constexpr int16_t kLastFixed = 4;
  static constexpr int16_t kLast = 8;

  // Must stay declared above mMode: members are initialised in this order, and the constructor
  // derives the mode from the family.
  std::string mFamily;
  VmModes mMode;
  std::shared_ptr<IOmnivalNode> mSettings;
  std::shared_ptr<ICallBack> mParent;
  std::string mFullPath;
  std::string mProductName;
  std::string mAppVersion;
  int32_t mChannels = 1;
  bool mDirty = false;
  bool mRefuseAsOwnFamily = false;
  bool mSaveFails = false;
  std::string mRaiseIn;
  std::string mLoseLinkIn;
  bool mLoseLinkRaises = false;
  std::string mFailIn;
  struct Refused {
    FailurePlaces place;
    std::string description;
  };
  std::optional<Refused> mConfigurationRefused;
  std::exception_ptr mLastFailure;
  // Throws and catches within itself to obtain an exception pointer, since SetConfiguration
  // reports a refusal by returning false and leaves the cause to LastFailure. The receiver's error
  // is nested in the driver's one, which carries the test's description, and AtPlace wraps the
  // throw with the place.
  static std::exception_ptr Refusal(const Refused& r) {
    try {
      AtPlace(r.place, [&] {
        try {
          throw trasso::ReceiverNamedError("-221,\"Settings conflict\"");
        } catch (const VelError&) {
          std::throw_with_nested(VelError(vbObjectError + 2005, "clsKorTx.SetConfiguration", r.description));
        }
      });
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  bool mFailTimesOut = false;
  bool mEditAnswer = false;
  // Shared, so a test that holds the record can still read the calls after the program has let go
  // of the setup.
  std::shared_ptr<test::StandInRecord> mRecord = std::make_shared<test::StandInRecord>();
  // At most one of these two flags is true: on-line, or lost but still held. With both false no
  // link is held.
  bool mOnline = false;
  bool mLinkLost = false;
  // Starts false, so a test must call setReachable(true) before going on-line has any effect.
  bool mReachable = false;
  std::string mFirmware = "4.48";
  std::string mHardware = "KOR-S7";
  CheckResults mCheckMode = CR_NotSupported;
  bool mActivates = false;
  std::function<bool(int32_t)> mMeasureScript;
  std::function<bool(ResultSaveModes)> mSaveScript;
  bool mSavesResults = true;
  bool mIsBackup = false;
  std::string mResultsFile;
};

class clsTestSupport : public ComObject, public ISupport {
 public:
  std::string Address() override { return ""; }
  std::string Email() override { return "support@example.invalid"; }
  std::string Fax() override { return ""; }
  std::string Phone() override { return ""; }
};

// Each call of the maker builds a new setup with its own switches and record. The maker keeps the
// bare pointer, so the family name must outlive it, as the literals in the export table do.
std::function<ComPtr()> SetupOf(const char* family) {
  return [family] { return std::make_shared<clsTestSetup>(family); };
}
std::function<ComPtr()> Support() {
  return [] { return std::make_shared<clsTestSupport>(); };
}

}  // namespace

// The family is the suffix of the class name: the fixture's UseStandIn("Cx") creates "clsSetupCx"
// and "clsSupportCx" from here. Playing a further family that way needs its own pair in this
// table.
VELMAR_EXPORT_FACTORY({"clsSetup", SetupOf("Tx")}, {"clsSupport", Support()}, {"clsSetupAx", SetupOf("Ax")},
                      {"clsSupportAx", Support()}, {"clsSetupCx", SetupOf("Cx")}, {"clsSupportCx", Support()})
