#pragma once
// What the tests ask of the stand-in plug-in (libVelprocTx.so) beyond the Velface
// interfaces: which family it plays, how often it was asked to load, and faults to show.
#include <string>

#include "interfaces/Velface.h"

namespace vel::test {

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
  virtual void setEditAnswer(bool value) = 0;
  virtual int EditCalls() = 0;
};

}  // namespace vel::test
