#pragma once
// The key filter of the setup dialogs' number boxes and number cells: characters the box
// does not take are dropped with the system beep. Keys without a character (arrows, Home,
// Delete) and Enter, Escape and Tab, which belong to the dialog and the editors, pass.
// Pasted text is not filtered; OK reads every box as a number.
#include <QObject>

#include "process/core/SetupListRules.h"

namespace vel::process {

class KeyFilter : public QObject {
 public:
  KeyFilter(KeyFilters filter, int decimalKey, QObject* parent)
      : QObject(parent), mFilter(filter), mDecimalKey(decimalKey) {}
  // Filters the keys of `widget` for the life of this object.
  static KeyFilter* Install(QObject* widget, KeyFilters filter, int decimalKey);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyFilters mFilter;
  int mDecimalKey;
};

}  // namespace vel::process
