/*
 * Holds a setup's channel rows and, for each parameter type, its marks, place in the order and
 * caption. Callers count rows and types from 1; RowSlot, TypeSlot and ActionSlot check each index
 * and turn it into a vector position, raising SubscriptOutOfRange otherwise. The tables must
 * therefore be sized with setListSize and setCount before entries are set. The Store functions
 * write the same fields as their set counterparts but leave mDirty alone. The family's traits give
 * the smallest type count, the default captions and the type whose caption carries the level unit.
 */
#include "process/core/SetupModel.h"

#include "interfaces/Velface.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"

namespace vel::process {

namespace {

[[noreturn]] void OutOfRange() { RaiseRuntime(rt::SubscriptOutOfRange); }

}  // namespace

// Only the address of the traits is kept, so they must outlive the setup.
SetupModel::SetupModel(const SetupTraits& traits) : mTraits(&traits) { mIniFile.setFullPath(""); }

SetupModel::~SetupModel() = default;

// ---- channel list ----

void SetupModel::setListSize(int32_t value) {
  // Setting the size already held keeps the rows and their contents; going from 5 to 6 empties all
  // of them. A negative size is stored as given, with no rows, and RowSlot then refuses every
  // index.
  if (value == mListSize) return;
  mDirty = true;
  mListSize = value;
  // The rows are recreated empty: every caller that changes the size refills each row.
  mRows.assign(value > 0 ? static_cast<size_t>(value) : 0, ChannelRow{});
}

size_t SetupModel::RowSlot(int32_t lIndex) const {
  if (lIndex < 1 || lIndex > mListSize) OutOfRange();
  return static_cast<size_t>(lIndex - 1);
}

const ChannelRow& SetupModel::Row(int32_t lIndex) const { return mRows[RowSlot(lIndex)]; }
// Does not mark the setup as changed; that is left to the setter using the reference.
ChannelRow& SetupModel::MutableRow(int32_t lIndex) { return mRows[RowSlot(lIndex)]; }

double SetupModel::Frequency(int32_t lIndex) const { return Row(lIndex).Frequency; }
void SetupModel::setFrequency(int32_t lIndex, double value) {
  SetStored(MutableRow(lIndex).Frequency, value);
}
std::string SetupModel::UserField(int32_t lIndex) const { return Row(lIndex).UserField; }
void SetupModel::setUserField(int32_t lIndex, const std::string& value) {
  SetStored(MutableRow(lIndex).UserField, value);
}

// ---- parameter table ----

size_t SetupModel::TypeSlot(int32_t eType) const {
  if (eType < 1 || eType > Count()) OutOfRange();
  return static_cast<size_t>(eType - 1);
}

size_t SetupModel::ActionSlot(int32_t eAction) const {
  if (eAction < 0 || eAction > 2) OutOfRange();
  return static_cast<size_t>(eAction);
}

void SetupModel::setCount(int32_t value) {
  // The family decides whether too small a count is an error or is quietly raised. With Last 10,
  // asking for 7 either raises 1001 or gives 10 types.
  if (value < mTraits->Last) {
    if (mTraits->CountBelowLastRaises)
      throw VelError(1001, "clsSetup, RemoveParameter",
                     "Invalid parameter count, minimum value is " + std::to_string(mTraits->Last));
    value = mTraits->Last;
  }
  const auto n = static_cast<size_t>(value);
  // Entries within the new count are kept. Added types start with all marks off, order 0 and an
  // empty caption.
  for (auto& f : mFlags) f.resize(n, false);
  mOrder.resize(n, 0);
  mCaptions.resize(n);
}

bool SetupModel::Parameter(int32_t eAction, int16_t eType) const {
  const size_t a = ActionSlot(eAction);
  return mFlags[a][TypeSlot(eType)];
}

void SetupModel::setParameter(int32_t eAction, int16_t eType, bool value) {
  // Both indexes are checked before anything is written, so a bad one raises with the marks and
  // mDirty unchanged.
  const size_t a = ActionSlot(eAction);
  const size_t t = TypeSlot(eType);
  if (mFlags[a][t] != value) mDirty = true;
  mFlags[a][t] = value;
}

int16_t SetupModel::Order(int16_t eType) const {
  // The index is a display position, as in StoreOrder, and the value is the type shown there.
  // TypeSlot fits both because there are as many positions as types.
  return static_cast<int16_t>(mOrder[TypeSlot(eType)]);
}

void SetupModel::setOrder(int16_t eType, int16_t value) {
  SetStored(mOrder[TypeSlot(eType)], static_cast<int32_t>(value));
}

std::string SetupModel::Caption(int16_t eType) const {
  const std::string& stored = mCaptions[TypeSlot(eType)];
  // The unit is added on reading, so a new level unit shows without the stored caption being
  // rewritten.
  if (eType == mTraits->RfLevelType) return stored + " (" + mLevelUnit + ")";
  return stored;
}

void SetupModel::setCaption(int16_t eType, const std::string& value) {
  const size_t t = TypeSlot(eType);
  // Takes off the suffix Caption adds, so a caption read and set again does not gain a second one.
  // Only the current unit is recognised: with mLevelUnit "dBm", "Level (dBuV)" is stored whole and
  // reads back as "Level (dBuV) (dBm)".
  if (eType == mTraits->RfLevelType)
    SetStored(mCaptions[t], rt::Replace(value, " (" + mLevelUnit + ")", ""));
  else
    SetStored(mCaptions[t], value);
}

// Gives the caption without the unit suffix. The reference must not be kept across setCount, which
// can move or remove the strings.
const std::string& SetupModel::StoredCaption(int16_t eType) const {
  return mCaptions[TypeSlot(eType)];
}

void SetupModel::StoreParameter(int32_t eAction, int32_t eType, bool value) {
  const size_t a = ActionSlot(eAction);
  mFlags[a][TypeSlot(eType)] = value;
}

void SetupModel::StoreOrder(int32_t position, int32_t type) { mOrder[TypeSlot(position)] = type; }

// Nothing is stripped here, so the RF-level caption must be passed without its unit, or Caption
// would show the unit twice.
void SetupModel::StoreCaption(int32_t eType, const std::string& value) {
  mCaptions[TypeSlot(eType)] = value;
}

// ---- axes ----

int32_t SetupModel::XAxis(int32_t eDest) const {
  if (eDest < 0 || eDest > 1) OutOfRange();
  return mXAxis[static_cast<size_t>(eDest)];
}

void SetupModel::setXAxis(int32_t eDest, int32_t value) {
  if (eDest < 0 || eDest > 1) OutOfRange();
  SetStored(mXAxis[static_cast<size_t>(eDest)], value);
}

void SetupModel::StoreXAxis(int32_t eDest, int32_t value) {
  if (eDest < 0 || eDest > 1) OutOfRange();
  mXAxis[static_cast<size_t>(eDest)] = value;
}

// ---- creation ----

void SetupModel::InitParameterTable() {
  // Comes first because the setters below raise for types beyond the count.
  setCount(mTraits->Last);
  for (int16_t n = 1; n <= mTraits->Last; ++n) {
    for (int32_t a = 0; a <= 2; ++a) setParameter(a, n, true);
    setOrder(n, n);
  }
  // Must follow the loop above, which turned every mark on. With LastStatic 3, types 1 to 3 end up
  // measured and saved but not displayed.
  for (int16_t n = 1; n <= mTraits->LastStatic; ++n) setParameter(MP_DISPLAY, n, false);
  for (int16_t n = 1; n <= mTraits->Last; ++n)
    setCaption(n, mTraits->DefaultCaptions.at(static_cast<size_t>(n - 1)));
  mXAxis = {XA_SELECTABLE, XA_SELECTABLE};
}

}  // namespace vel::process
