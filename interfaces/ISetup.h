#pragma once
// ISetup: the setup as the main program sees it -- its file, its standard, the channel
// count, the table of parameter types, the notes template, the X-axis choices and the setup
// dialog. Implemented by each measurement process's clsSetup, which also implements
// IMeasure, IDriver and ICheckHardware on the same object.
//
// Conventions shared by all Velface interfaces:
// - Members are declared in slot order; `Foo()` reads a property, `setFoo(v)` writes it, and
//   a property with arguments keeps them in order (`Parameter(eAction, eType)`,
//   `setParameter(eAction, eType, value)`).
// - Members are not const: reading a property may reach the receiver or create the driver.
// - Channel numbers, type numbers and display positions are 1-based, as the caller sees them.
//   An index out of range is the caller's fault; an implementation raises the runtime's
//   subscript error (rt::SubscriptOutOfRange) for it.
// - By-reference out-arguments are C++ references; the callee writes them only where the
//   contract says so, otherwise they keep the caller's values.
// - A member may raise a VelError instead of returning.
//
// Names that two of the four setup interfaces share (ISetup and IMeasure: Notes, setNotes,
// ShowNotesAfter, setShowNotesAfter, Save; ISetup and ICheckHardware: Mode) mean different
// things on each. So that one object can answer both, the public member with the common
// name is a plain forwarder to a protected pure virtual named after its interface
// (`ISetup_Notes`, `IMeasure_Notes`, `ICheckHardware_Mode`, ...), and the implementing class
// overrides those. Calling `Notes()` on the concrete class is then ambiguous on purpose:
// the caller says which interface it means.
#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/Velface.h"
#include "platform/com/Variant.h"

namespace vel {

class ISetup {
 public:
  virtual ~ISetup();

  // The program version recorded with the setup (text): "Version" of the last Load (of a
  // backup: the one kept in its backup section) or sAppVersion of the last Save.
  virtual Variant AppVersion() = 0;
  // Caption of parameter type eType (1..Count) as headings and the results file show it.
  virtual std::string Caption(int16_t eType) = 0;
  virtual void setCaption(int16_t eType, const std::string& value) = 0;
  // Number of parameter types; a value below Last is raised to Last or refused (error 1001),
  // as the family decides.
  virtual void setCount(int32_t value) = 0;
  virtual int32_t Count() = 0;
  // True when the setup differs from its file.
  virtual bool Dirty() = 0;
  // Folder of the setup file; the program's folder when there is no file.
  virtual std::string FilePath() = 0;
  // File name without folder; "Untitled" when there is no file.
  virtual std::string FileTitle() = 0;
  // Full path of the setup file; empty when there is none.
  virtual std::string FullPath() = 0;
  // Number of channels (1..ListSize); a changed number rebuilds the channel list empty.
  virtual void setListSize(int32_t value) = 0;
  virtual int32_t ListSize() = 0;
  // Reads a setup file. False for a missing file, another product's file or another
  // family's file; strModel and udtMode then tell the file's family tag and mode where it
  // could be read, and keep the caller's values otherwise.
  virtual bool Load(const std::string& sProductName, const std::string& sFullPath,
                    std::string& strModel, VmModes& udtMode) = 0;
  // The setup's standard. Setting it does not mark the setup changed.
  VmModes Mode() { return ISetup_Mode(); }
  virtual void setMode(VmModes value) = 0;
  // The notes template (the notes dialog treats it as rich text).
  std::string Notes() { return ISetup_Notes(); }
  void setNotes(const std::string& value) { ISetup_setNotes(value); }
  // The parameter type shown at display position eType (1..Count).
  virtual int16_t Order(int16_t eType) = 0;
  virtual void setOrder(int16_t eType, int16_t value) = 0;
  // Switch eAction of parameter type eType (1..Count).
  virtual bool Parameter(MP_ACTIONS eAction, int16_t eType) = 0;
  virtual void setParameter(MP_ACTIONS eAction, int16_t eType, bool value) = 0;
  // The product name recorded with the setup (text): "Name" of the last Load, also of one
  // that refused the file, or sProductName of the last Save.
  virtual Variant ProductName() = 0;
  // Writes the setup file: to sFullPath (a text) when given, else to the setup's own file;
  // False at once when there is neither, or when writing fails. A file that cannot be
  // written may instead raise the file error that says why, as the runtime numbers it (61
  // disk full, 70 in use, 75 access denied, 76 path not found, 57 other I/O errors).
  bool Save(const std::string& sProductName, const std::string& sAppVersion,
            const std::optional<Variant>& sFullPath = std::nullopt) {
    return ISetup_Save(sProductName, sAppVersion, sFullPath);
  }
  // Template switches: ask for notes when a run is complete / before a run starts.
  bool ShowNotesAfter() { return ISetup_ShowNotesAfter(); }
  void setShowNotesAfter(bool value) { ISetup_setShowNotesAfter(value); }
  virtual bool ShowNotesBefore() = 0;
  virtual void setShowNotesBefore(bool value) = 0;
  // What runs along the X axis of the grid or of the results file.
  virtual XA_MODES XAxis(XA_DESTINATIONS eDest) = 0;
  virtual void setXAxis(XA_DESTINATIONS eDest, XA_MODES value) = 0;
  // Shows the setup dialog, modal; True on OK, in which case the results have been reset.
  virtual bool Edit() = 0;
  // The three range ends of the family's parameter types.
  virtual int16_t LastStatic() = 0;
  virtual int16_t LastFixed() = 0;
  virtual int16_t Last() = 0;
  // Forgets the file: FullPath empty, FileTitle "Untitled", FilePath the program's folder.
  virtual void ClearFilename() = 0;
  // Saves to sFullPath (a text) as a run backup; the setup still stands for its own file
  // afterwards (full path, product name, version and changed flag as before).
  virtual bool Backup(const std::string& sProductName, const std::string& sAppVersion,
                      const Variant& sFullPath) = 0;
  // True when the setup was loaded from a run backup, until ClearBackupFlag.
  virtual bool IsBackup() = 0;
  virtual void ClearBackupFlag() = 0;

 protected:
  virtual VmModes ISetup_Mode() = 0;
  virtual std::string ISetup_Notes() = 0;
  virtual void ISetup_setNotes(const std::string& value) = 0;
  virtual bool ISetup_Save(const std::string& sProductName, const std::string& sAppVersion,
                           const std::optional<Variant>& sFullPath) = 0;
  virtual bool ISetup_ShowNotesAfter() = 0;
  virtual void ISetup_setShowNotesAfter(bool value) = 0;
};

}  // namespace vel
