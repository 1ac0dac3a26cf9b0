#pragma once
// The setup model that every measurement process shares: the channel list, the table of
// parameter types (three switches, a display position and a caption each), the notes
// template with its two switches, the two X-axis choices, the identity of the setup's file
// and the changed flag. A family derives from it, adds its static settings and names its
// type table through SetupTraits.
//
// Indexed members raise the runtime error 9 for an index outside their array; nothing else
// in here raises, apart from a family whose type count has a hard floor (error 1001).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/clsIniFile.h"

namespace vel::process {

// What tells one family's type table from another's.
struct SetupTraits {
  std::string FamilyTag;         // "Cx"
  int16_t LastStatic = 0;        // MP_LASTSTATIC
  int16_t LastFixed = 0;         // MP_LASTFIXED
  int16_t Last = 0;              // MP_LAST: the size of the type table, the floor of Count
  int16_t RfLevelType = 0;       // the type whose caption carries the level unit
  // Count below Last: false raises it to Last silently, true raises error 1001.
  bool CountBelowLastRaises = false;
  std::vector<std::string> DefaultCaptions;  // types 1 to Last
};

// One channel row. The third column is the symbol rate, or for family Bx the priority.
struct ChannelRow {
  double Frequency = 0;  // MHz
  std::string UserField;
  double SymbolRate = 0;  // MSymb/s
  int32_t Priority = 0;
};

// The traits of a family whose parameter-type enumeration `Types` holds MP_LASTSTATIC,
// MP_LASTFIXED, MP_LAST and MP_RFLEV, as every family's MpTypes.h does.
template <class Types>
SetupTraits TypeTableTraits(std::string tag, bool countBelowLastRaises, std::vector<std::string> captions) {
  return {.FamilyTag = std::move(tag),
          .LastStatic = Types::MP_LASTSTATIC,
          .LastFixed = Types::MP_LASTFIXED,
          .Last = Types::MP_LAST,
          .RfLevelType = Types::MP_RFLEV,
          .CountBelowLastRaises = countBelowLastRaises,
          .DefaultCaptions = std::move(captions)};
}

class SetupModel {
 public:
  explicit SetupModel(const SetupTraits& traits);
  virtual ~SetupModel();
  SetupModel(const SetupModel&) = default;
  SetupModel& operator=(const SetupModel&) = default;

  const SetupTraits& Traits() const { return *mTraits; }

  // A copy of the whole model of the same family, and the assignment back: Load reads
  // into a copy and hands it over only once the whole file has been read.
  virtual std::unique_ptr<SetupModel> CloneModel() const = 0;
  virtual void AssignModel(const SetupModel& other) = 0;

  // ---- channel list ----
  int32_t ListSize() const { return mListSize; }
  void setListSize(int32_t value);
  double Frequency(int32_t lIndex) const;
  void setFrequency(int32_t lIndex, double value);
  std::string UserField(int32_t lIndex) const;
  void setUserField(int32_t lIndex, const std::string& value);
  // The rows themselves, 1-based at every interface; Row(i) raises 9 as the properties do.
  const ChannelRow& Row(int32_t lIndex) const;
  ChannelRow& MutableRow(int32_t lIndex);

  // ---- parameter table ----
  int32_t Count() const { return static_cast<int32_t>(mCaptions.size()); }
  void setCount(int32_t value);
  bool Parameter(int32_t eAction, int16_t eType) const;
  void setParameter(int32_t eAction, int16_t eType, bool value);
  int16_t Order(int16_t eType) const;  // the argument is the display position
  void setOrder(int16_t eType, int16_t value);
  std::string Caption(int16_t eType) const;
  void setCaption(int16_t eType, const std::string& value);
  // The caption as stored (without the level-unit suffix).
  const std::string& StoredCaption(int16_t eType) const;

  // Straight stores without the changed-flag rule, as Load fills the table.
  void StoreParameter(int32_t eAction, int32_t eType, bool value);
  void StoreOrder(int32_t position, int32_t type);
  void StoreCaption(int32_t eType, const std::string& value);

  // ---- level unit (the RF-level caption depends on it) ----
  std::string LevelUnit() const { return mLevelUnit; }
  void setLevelUnit(const std::string& value) { SetStored(mLevelUnit, value); }
  // Straight store without the changed-flag rule, as the receiver's unit is taken over.
  void StoreLevelUnit(const std::string& value) { mLevelUnit = value; }

  // ---- notes template and axes ----
  std::string Notes() const { return mNotes; }
  void setNotes(const std::string& value) { SetStored(mNotes, value); }
  bool ShowNotesBefore() const { return mShowNotesBefore; }
  void setShowNotesBefore(bool value) { SetStored(mShowNotesBefore, value); }
  bool ShowNotesAfter() const { return mShowNotesAfter; }
  void setShowNotesAfter(bool value) { SetStored(mShowNotesAfter, value); }
  int32_t XAxis(int32_t eDest) const;
  void setXAxis(int32_t eDest, int32_t value);
  void StoreXAxis(int32_t eDest, int32_t value);

  // The dialog's switch that couples display and save; never marks the setup changed.
  bool CoupleDisplayAndSave() const { return mCoupleDisplayAndSave; }
  void setCoupleDisplayAndSave(bool value) { mCoupleDisplayAndSave = value; }

  // ---- identity and state ----
  bool Dirty() const { return mDirty; }
  void SetDirty(bool value) { mDirty = value; }
  // The setup's standard (VmModes); never marks the setup changed.
  int32_t ModeValue() const { return mMode; }
  void SetModeValue(int32_t value) { mMode = value; }
  const std::string& ProductNameText() const { return mProductName; }
  void SetProductName(const std::string& v) { mProductName = v; }
  const std::string& AppVersionText() const { return mAppVersion; }
  void SetAppVersion(const std::string& v) { mAppVersion = v; }
  // Full path of the setup's own file; empty while the setup is untitled.
  const std::string& FilePathName() const { return mIniFile.FullPath(); }
  void SetFilePathName(const std::string& v) { mIniFile.setFullPath(v); }
  // The setup's INI-file object, which names its file (folder, name, title).
  const clsIniFile& IniFile() const { return mIniFile; }
  bool BackupFlag() const { return mBackup; }
  void SetBackupFlag(bool v) { mBackup = v; }

  // The notes of the run under way and its show-after switch (the measuring side's
  // fields; a run backup keeps them).
  const std::string& RunNotes() const { return mRunNotes; }
  void SetRunNotes(const std::string& v) { mRunNotes = v; }
  bool RunShowNotesAfter() const { return mRunShowNotesAfter; }
  void SetRunShowNotesAfter(bool v) { mRunShowNotesAfter = v; }

 protected:
  // The let rule: a value that differs marks the setup changed; it is stored either way.
  template <class T>
  void SetStored(T& field, const T& value) {
    if (!(field == value)) mDirty = true;
    field = value;
  }
  void SetStored(double& field, double value) {
    if (field != value) mDirty = true;
    field = value;
  }

  // Fills the table of a new setup: Count = Last, every switch on, position n holding type n,
  // display off for the static types, the default captions, both axes selectable. The
  // family calls it from its constructor after its settings, then clears the changed flag.
  void InitParameterTable();

  size_t RowSlot(int32_t lIndex) const;  // raises 9

 private:
  size_t TypeSlot(int32_t eType) const;  // raises 9
  size_t ActionSlot(int32_t eAction) const;

  const SetupTraits* mTraits;
  int32_t mListSize = 0;
  std::vector<ChannelRow> mRows;  // rows 1..mListSize at index 0..; empty when count <= 0
  std::array<std::vector<bool>, 3> mFlags;
  std::vector<int32_t> mOrder;
  std::vector<std::string> mCaptions;
  std::string mLevelUnit;
  std::string mNotes;
  bool mShowNotesBefore = false;
  bool mShowNotesAfter = false;
  std::array<int32_t, 2> mXAxis{2, 2};
  bool mCoupleDisplayAndSave = true;
  bool mDirty = false;
  int32_t mMode = 0;
  std::string mProductName;
  std::string mAppVersion;
  clsIniFile mIniFile;  // created with an empty path: the setup is untitled
  bool mBackup = false;
  std::string mRunNotes;
  bool mRunShowNotesAfter = false;
};

// The copy and the assignment that Load needs, for a family's model `Family` derived from
// `Base` (SetupModel or a layer over it):
//   class BxSetupModel : public FamilyModel<BxSetupModel> { ... };
template <class Family, class Base = SetupModel>
class FamilyModel : public Base {
 public:
  using Base::Base;
  std::unique_ptr<SetupModel> CloneModel() const override {
    return std::make_unique<Family>(static_cast<const Family&>(*this));
  }
  void AssignModel(const SetupModel& other) override {
    static_cast<Family&>(*this) = dynamic_cast<const Family&>(other);
  }
};

}  // namespace vel::process
