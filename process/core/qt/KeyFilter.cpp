/*
 * Swallows key presses whose character the chosen filter rejects, before the watched widget sees
 * them, and beeps instead. Install makes the widget the filter's parent, so Qt deletes the filter
 * along with it.
 */
#include "process/core/qt/KeyFilter.h"

#include <QApplication>
#include <QKeyEvent>

namespace vel::process {

KeyFilter* KeyFilter::Install(QObject* widget, KeyFilters filter, int decimalKey) {
  auto* f = new KeyFilter(filter, decimalKey, widget);
  widget->installEventFilter(f);
  return f;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || mFilter == KF_ANY) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  if (text.isEmpty()) return false;
  const int code = text.at(0).unicode();
  // Backspace (8) is not listed here, so KeyPasses decides on it.
  if (code == '\r' || code == '\n' || code == 27 || code == '\t' || code == 127) return false;
  if (KeyPasses(mFilter, code, mDecimalKey)) return false;
  QApplication::beep();
  return true;
}

}  // namespace vel::process
