/*
 * Lets the searches of modListUtils run on Qt combo boxes and list widgets. Each overload wraps
 * its widget in a temporary adapter, which lives until the search returns, and hands it to the
 * IListControl version.
 */
#pragma once
// The list look-ups of common/modListUtils.h on the dialogs' Qt controls: a combo box's
// entries with their item data (Qt::UserRole, as an integer).
#include <QComboBox>
#include <QListWidget>

#include "common/modListUtils.h"

namespace vel {

class QComboList : public IListControl {
 public:
  explicit QComboList(const QComboBox& combo) : mCombo(combo) {}
  int ListCount() const override { return mCombo.count(); }
  std::string List(int index) const override { return mCombo.itemText(index).toStdString(); }
  // An entry without item data reads as 0, so a search for 0 can stop at it.
  int32_t ItemData(int index) const override { return mCombo.itemData(index).toInt(); }

 private:
  // Held by reference, so the widget must outlive the adapter.
  const QComboBox& mCombo;
};

class QListBoxList : public IListControl {
 public:
  explicit QListBoxList(const QListWidget& list) : mList(list) {}
  int ListCount() const override { return mList.count(); }
  // QListWidget gives a null item outside the list, so index must lie between 0 and ListCount() -
  // 1.
  std::string List(int index) const override { return mList.item(index)->text().toStdString(); }
  int32_t ItemData(int index) const override { return mList.item(index)->data(Qt::UserRole).toInt(); }

 private:
  const QListWidget& mList;
};

inline int16_t FindItemByText(const QComboBox& combo, const std::string& text) {
  return FindItemByText(QComboList(combo), text);
}
inline int16_t FindItemByData(const QComboBox& combo, int32_t data) {
  return FindItemByData(QComboList(combo), data);
}
inline int16_t FindItemByText(const QListWidget& list, const std::string& text) {
  return FindItemByText(QListBoxList(list), text);
}
inline int16_t FindItemByData(const QListWidget& list, int32_t data) {
  return FindItemByData(QListBoxList(list), data);
}

}  // namespace vel
