/*
 * Works out what the setup dialogs' list pages allow and change, without touching a widget. The
 * button functions turn a row number into a set of enabled buttons, starting from all disabled.
 * The mark functions read and write through IMarkGrid, whose row 0 summarises the rows below:
 * ApplyMarkChange carries a change from that row downwards, UpdateSelectAllState works it out
 * again from the rows. The caption, key and settling-time functions keep no state between calls.
 */
#include "process/core/SetupListRules.h"

#include "common/modFormat.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel::process {

// ---- list buttons ----

ListButtons ParameterListButtons(int32_t row, int32_t lastStatic, int32_t lastFixed, int32_t paramCount,
                                 int32_t rowData) {
  ListButtons b;
  if (row < 0) return b;
  // The first row of a group cannot go up and the last cannot go down. With lastStatic 3,
  // lastFixed 5 and paramCount 8, rows 1, 4 and 6 refuse MoveUp, and rows 3, 5 and 8 refuse
  // MoveDown.
  b.MoveUp = row >= 2 && row != lastStatic + 1 && row != lastFixed + 1;
  b.MoveDown = row != 0 && row != lastStatic && row != lastFixed && row != paramCount;
  b.Insert = row >= lastFixed + 1;
  b.Delete = rowData == 0;
  return b;
}

ListButtons ChannelListButtons(int32_t row, int32_t rowCount) {
  ListButtons b;
  if (row < 0) return b;
  const bool placeholder = row >= rowCount - 1;
  b.MoveUp = row != 0 && !placeholder;
  // With rowCount 4, row 3 is the placeholder and row 2 the last channel, so only rows 0 and 1 may
  // move down; row 2 would change places with the placeholder.
  b.MoveDown = row < rowCount - 2;
  b.Insert = !placeholder;
  b.Delete = !placeholder;
  return b;
}

// ---- check marks ----

void ApplyMarkChange(IMarkGrid& grid, int column, int32_t row, bool coupled) {
  const int32_t rows = grid.RowCount();
  if (row == 0) {
    const int partner = column == PC_DISPLAY ? PC_SAVE : PC_DISPLAY;
    // The new mark is read from the grid, so the caller must have stored it there before calling.
    const bool marked = grid.Mark(0, column);
    for (int32_t w = 1; w < rows; ++w) {
      if (marked) {
        grid.SetMark(w, column, true);
        if (coupled) grid.SetMark(w, partner, true);
        grid.SetMark(w, PC_MEASURE, true);
      } else {
        grid.SetMark(w, column, false);
        if (coupled) grid.SetMark(w, partner, false);
        // Read after the coupled clearing above: coupled, the partner is already off and measure
        // goes off; uncoupled, a row still marked in the partner column stays measured.
        grid.SetMark(w, PC_MEASURE, grid.Mark(w, partner));
      }
    }
    if (coupled) grid.SetMark(0, partner, marked);
    return;
  }
  if (row < 0 || row >= rows) return;
  if (coupled && column == PC_DISPLAY) grid.SetMark(row, PC_SAVE, grid.Mark(row, PC_DISPLAY));
  if (coupled && column == PC_SAVE) grid.SetMark(row, PC_DISPLAY, grid.Mark(row, PC_SAVE));
  grid.SetMark(row, PC_MEASURE, grid.Mark(row, PC_DISPLAY) || grid.Mark(row, PC_SAVE));
}

std::array<bool, 2> UpdateSelectAllState(IMarkGrid& grid, int32_t lastStatic) {
  bool displaySet = false, displayClear = false, saveSet = false, saveClear = false;
  for (int32_t w = 1; w < grid.RowCount(); ++w) {
    if (w > lastStatic) (grid.Mark(w, PC_DISPLAY) ? displaySet : displayClear) = true;
    (grid.Mark(w, PC_SAVE) ? saveSet : saveClear) = true;
  }
  const std::array<bool, 2> mixed{displaySet && displayClear, saveSet && saveClear};
  // A mixed column keeps its old mark in row 0, and only the returned flag tells the caller. With
  // no rows to look at, the column counts as unmixed and its mark is cleared.
  if (!mixed[0]) grid.SetMark(0, PC_DISPLAY, displaySet);
  if (!mixed[1]) grid.SetMark(0, PC_SAVE, saveSet);
  return mixed;
}

// ---- the RF-level caption ----

std::string LevelUnitSuffix(const std::string& unit) { return " (" + unit + ")"; }

std::string CaptionForEditing(const std::string& caption, const std::string& unit) {
  return rt::Replace(caption, LevelUnitSuffix(unit), "");
}

std::string CaptionFromEditing(const std::string& text, const std::string& unit) {
  const std::string suffix = LevelUnitSuffix(unit);
  // The suffix counts wherever it stands in the text, not just at the end. With unit "dBm",
  // "Level" becomes "Level (dBm)" and an emptied text becomes " (dBm)".
  return text.find(suffix) == std::string::npos ? text + suffix : text;
}

std::string RenameLevelUnit(const std::string& caption, const std::string& oldUnit,
                            const std::string& newUnit) {
  if (oldUnit.empty() || caption.find(oldUnit) == std::string::npos) return caption;
  // Matches the bare unit rather than the bracketed suffix, so a unit written elsewhere in the
  // caption changes too.
  return rt::Replace(caption, oldUnit, newUnit);
}

// ---- key filters ----

int DecimalKey() {
  const std::string text = FormatInvariant(1.2, {}, true);
  return text.size() > 1 ? static_cast<unsigned char>(text[1]) : '.';
}

bool KeyPasses(KeyFilters filter, int charCode, int decimalKey) {
  // Tested before the filter, so that editing keys still work in a digits-only box.
  switch (charCode) {
    case 3:   // copy
    case 8:   // backspace
    case 22:  // paste
    case 24:  // cut
    case 26:  // undo
      return true;
    default:
      break;
  }
  const bool digit = charCode >= '0' && charCode <= '9';
  switch (filter) {
    case KF_DECIMAL:
      return digit || charCode == decimalKey;
    case KF_WHOLE:
      return digit;
    default:
      return true;
  }
}

// ---- application page ----

bool CheckMaxSettlingTime(double seconds) {
  // Below one second every lock wait would end at once (the setting is whole seconds).
  if (seconds >= 1 && seconds <= 300) return true;
  // NaN fails both comparisons and so ends here as well.
  MsgBox("Maximum settling time is out of range\r\n\r\n Please enter a value between 1 and 300, expressed in seconds",
         vbExclamation | vbOKOnly, "Setup");
  return false;
}

}  // namespace vel::process
