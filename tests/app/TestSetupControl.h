#pragma once
// What the tests ask of the stand-in plug-in (libVelprocTx.so) beyond the Velface
// interfaces: which family it plays, how often it was asked to load, and faults to show.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/IFailureCause.h"
#include "interfaces/Velface.h"

namespace vel::test {

// What a stand-in setup has been asked, kept apart from it: a test that holds the record
// reads it also once the window has let the setup go.
struct StandInRecord {
  // In order: "Online=1", "FirmwareVersion", "Mode", "ActivateMode", "SetConfiguration",
  // "Save <mode> <last>", "Measure <i>", "Backup <path>", ...
  std::vector<std::string> calls;
  int loads = 0;
  int resets = 0;
  int edits = 0;
};

class ITestSetupControl {
 public:
  virtual ~ITestSetupControl() = default;
  virtual std::string Family() = 0;
  virtual VmModes SetupMode() = 0;
  virtual int LoadCalls() = 0;
  virtual int ResetCalls() = 0;
  virtual bool HasParent() = 0;
  virtual void setDirty(bool value) = 0;
  // Refuse every file while naming the stand-in's own family (a plug-in that cannot
  // make up its mind).
  virtual void setRefuseAsOwnFamily(bool value) = 0;
  virtual void setSaveFails(bool value) = 0;
  // The member named ("FileTitle", "FullPath"; "Online=0": going off-line, once off-line)
  // raises a VelError; "" for none.
  virtual void setRaiseIn(const std::string& member) = 0;
  virtual void setEditAnswer(bool value) = 0;
  virtual int EditCalls() = 0;

  // Snapshots and runs: the record's calls.
  virtual std::vector<std::string>& Calls() = 0;
  virtual std::shared_ptr<StandInRecord> Record() = 0;
  // Whether setting Online True brings the link up.
  virtual void setReachable(bool value) = 0;
  // The link is lost while on-line, the receiver in remote: Online reads False, and the
  // next going off-line raises the driver's 2005 once (off-line already, it raises 2003).
  virtual void LoseLink() = 0;
  // The link is lost, as by LoseLink, in the hardware-check member named ("FirmwareVersion",
  // "InstalledHardware", "SerialNumber", "Mode", "ActivateMode", "SawFilterBw", "ExtRef",
  // "InputPort"), which then raises as the driver's read of a closed port does, or answers
  // as a receiver short of it would: firmware "0", no options, CR_NotSupported, False for
  // an option test, and True for ActivateMode; "" for none.
  virtual void setLoseLinkIn(const std::string& member, bool raises) = 0;
  // The hardware-check member named fails once with the link up, as the driver raises its
  // member's failure: for a receiver gone silent (timesOut: the failure carries the
  // transport's time-out as its cause), or for one that refused the command (its error
  // queue's text in the description, the error it named as the cause); "" for none.
  // "SetConfiguration" gives False once, as a configuration that got no reply does.
  virtual void setFailIn(const std::string& member, bool timesOut) = 0;
  // The next SetConfiguration gives False, its failure (IFailureCause) refused by the
  // receiver with `description` and placed at `place`.
  virtual void setConfigurationRefused(FailurePlaces place, const std::string& description) = 0;
  virtual void setIdentity(const std::string& firmware, const std::string& hardware) = 0;
  virtual void setCheck(CheckResults mode, bool activates) = 0;
  // Channel measurement: the script answers Measure(i); true when none is set.
  virtual void setMeasureScript(std::function<bool(int32_t)> script) = 0;
  // Results-file stages: the script answers Save(mode); true when none is set.
  virtual void setSaveScript(std::function<bool(ResultSaveModes)> script) = 0;
  virtual void setSavesResults(bool value) = 0;
  virtual void setIsBackup(bool value) = 0;
  virtual bool BackupFlag() = 0;
};

}  // namespace vel::test
