#pragma once
// ISetup over a family's setup model and file layout: what every family's clsSetup has in
// common. A family's clsSetup derives from SetupObject<ItsModel>, names its file layout and
// adds its own members (the setup dialog, the receiver binding, the measuring side).
//
// The default-interface properties of the model (Caption, Count, Order, Parameter, ...)
// and the ISetup members of the same names are one procedure each; Notes and
// ShowNotesAfter on the object are the notes template and its switch (the run's own are
// IMeasure's).
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "interfaces/ISetup.h"
#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "process/core/ResultsFile.h"
#include "process/core/SetupFile.h"

namespace vel::process {

template <class Model>
class SetupObject : public ComObject, public ISetup, public Model {
 public:
  // The model's own constructor arguments (a family row), passed on.
  SetupObject() = default;
  template <class First, class... More>
    requires(!std::is_base_of_v<SetupObject, std::remove_cvref_t<First>>)
  explicit SetupObject(First&& first, More&&... more)
      : Model(std::forward<First>(first), std::forward<More>(more)...) {}

  // ---- ISetup ----
  Variant AppVersion() override { return Variant(this->AppVersionText()); }
  std::string Caption(int16_t eType) override { return Model::Caption(eType); }
  void setCaption(int16_t eType, const std::string& value) override { Model::setCaption(eType, value); }
  void setCount(int32_t value) override { Model::setCount(value); }
  int32_t Count() override { return Model::Count(); }
  bool Dirty() override { return Model::Dirty(); }
  // The folder of the setup's file; for a setup without a file the program folder (the
  // file's folder would be the current folder then, that of a bare name).
  std::string FilePath() override {
    if (this->FilePathName().empty()) return ProgramFolder();
    const std::string& folder = this->IniFile().FilePath();
    return folder.empty() ? ProgramFolder() : folder;
  }
  std::string FileTitle() override {
    const std::string& name = this->IniFile().FileName();
    return name.empty() ? "Untitled" : name;
  }
  std::string FullPath() override { return this->FilePathName(); }
  void setListSize(int32_t value) override { Model::setListSize(value); }
  int32_t ListSize() override { return Model::ListSize(); }
  bool Load(const std::string& sProductName, const std::string& sFullPath, std::string& strModel,
            VmModes& udtMode) override {
    int32_t mode = udtMode;
    const bool ok = SetupFile(FileLayout()).Load(*this, sProductName, sFullPath, strModel, mode);
    udtMode = static_cast<VmModes>(mode);
    return ok;
  }
  void setMode(VmModes value) override { this->SetModeValue(value); }
  int16_t Order(int16_t eType) override { return Model::Order(eType); }
  void setOrder(int16_t eType, int16_t value) override { Model::setOrder(eType, value); }
  bool Parameter(MP_ACTIONS eAction, int16_t eType) override { return Model::Parameter(eAction, eType); }
  void setParameter(MP_ACTIONS eAction, int16_t eType, bool value) override {
    Model::setParameter(eAction, eType, value);
  }
  Variant ProductName() override { return Variant(this->ProductNameText()); }
  bool ShowNotesBefore() override { return Model::ShowNotesBefore(); }
  void setShowNotesBefore(bool value) override { Model::setShowNotesBefore(value); }
  XA_MODES XAxis(XA_DESTINATIONS eDest) override { return static_cast<XA_MODES>(Model::XAxis(eDest)); }
  void setXAxis(XA_DESTINATIONS eDest, XA_MODES value) override { Model::setXAxis(eDest, value); }
  int16_t LastStatic() override { return this->Traits().LastStatic; }
  int16_t LastFixed() override { return this->Traits().LastFixed; }
  int16_t Last() override { return this->Traits().Last; }
  void ClearFilename() override { this->SetFilePathName(""); }
  bool Backup(const std::string& sProductName, const std::string& sAppVersion,
              const Variant& sFullPath) override {
    return SetupFile(FileLayout()).Backup(*this, sProductName, sAppVersion, sFullPath.ToString());
  }
  bool IsBackup() override { return this->BackupFlag(); }
  void ClearBackupFlag() override { this->SetBackupFlag(false); }

  // The notes template and its switches, on the object as on ISetup.
  using Model::Notes;
  using Model::setNotes;
  using Model::ShowNotesAfter;
  using Model::setShowNotesAfter;

 protected:
  virtual const SetupFileLayout& FileLayout() const = 0;

  VmModes ISetup_Mode() override { return static_cast<VmModes>(this->ModeValue()); }
  std::string ISetup_Notes() override { return Model::Notes(); }
  void ISetup_setNotes(const std::string& value) override { Model::setNotes(value); }
  bool ISetup_Save(const std::string& sProductName, const std::string& sAppVersion,
                   const std::optional<Variant>& sFullPath) override {
    std::optional<std::string> path;
    if (sFullPath) path = sFullPath->ToString();
    int writeError = 0;
    if (SetupFile(FileLayout()).Save(*this, sProductName, sAppVersion, path, &writeError)) return true;
    // A file that could not be written says why, in the numbers of a results file's errors
    // (61 disk full, 75 access denied, 76 path not found, ...).
    if (writeError != 0) throw ResultsFileError(writeError).WithSource("clsSetup.Save");
    return false;
  }
  bool ISetup_ShowNotesAfter() override { return Model::ShowNotesAfter(); }
  void ISetup_setShowNotesAfter(bool value) override { Model::setShowNotesAfter(value); }
};

}  // namespace vel::process
