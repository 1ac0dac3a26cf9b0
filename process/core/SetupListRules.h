#pragma once
// The rules of the setup dialogs' two list pages that do not depend on the widgets: which
// list buttons a selected row allows, how the check marks of the parameter list follow
// each other (measure = display or save, the coupling of display and save, the
// select-all row), the level-unit suffix of the RF-level caption, the key filters of the
// number boxes, and the settling-time check.
#include <array>
#include <cstdint>
#include <string>

namespace vel::process {

// ---- list buttons ----

struct ListButtons {
  bool MoveUp = false;
  bool MoveDown = false;
  bool Insert = false;
  bool Delete = false;
};

// Parameter list: row 0 is the select-all row, then the static rows 1..lastStatic, the
// fixed rows up to lastFixed and the measured rows up to paramCount. Rows move only within
// their group; rows are inserted among the measured rows; only rows without a type
// (row data 0) are deleted.
ListButtons ParameterListButtons(int32_t row, int32_t lastStatic, int32_t lastFixed, int32_t paramCount,
                                 int32_t rowData);
// Channel list of rowCount rows, the last of them the placeholder.
ListButtons ChannelListButtons(int32_t row, int32_t rowCount);

// ---- check marks of the parameter list ----

// Columns of the parameter list, which are also the actions (MP_ACTIONS) of their marks.
enum ParameterColumns : int { PC_MEASURE = 0, PC_DISPLAY = 1, PC_SAVE = 2 };

// The marks as the list holds them: row 0 the select-all row, rows 1..RowCount()-1 the
// parameters.
class IMarkGrid {
 public:
  virtual ~IMarkGrid() = default;
  virtual int32_t RowCount() const = 0;
  virtual bool Mark(int32_t row, int column) const = 0;
  virtual void SetMark(int32_t row, int column, bool value) = 0;
};

// What follows a change of the mark of `row` in `column`: on the select-all row the whole
// column (and, coupled, the partner column) takes the new mark; on another row, coupled,
// the partner column takes it. Either way each row's measure mark becomes its display or
// save mark.
void ApplyMarkChange(IMarkGrid& grid, int column, int32_t row, bool coupled);

// Display and save columns that hold marked and unmarked rows alike ([0] display, [1]
// save). A column that is not mixed gets its select-all mark set exactly when some row is
// marked. The display column leaves out the static rows 1..lastStatic, which have no
// display choice.
std::array<bool, 2> UpdateSelectAllState(IMarkGrid& grid, int32_t lastStatic);

// ---- the RF-level caption ----

// " (" + unit + ")".
std::string LevelUnitSuffix(const std::string& unit);
// The caption as the in-place editor shows it: every suffix of the unit removed.
std::string CaptionForEditing(const std::string& caption, const std::string& unit);
// The edited caption as the list holds it: the suffix added unless the text has it.
std::string CaptionFromEditing(const std::string& text, const std::string& unit);
// A caption after the level unit changed: every occurrence of the old unit replaced; an
// empty old unit changes nothing.
std::string RenameLevelUnit(const std::string& caption, const std::string& oldUnit,
                            const std::string& newUnit);

// ---- key filters ----

enum KeyFilters : int {
  KF_ANY = 0,      // every key
  KF_DECIMAL = 1,  // digits and the user's decimal character
  KF_WHOLE = 2,    // digits
};

// The user's decimal character as a character code (the second character of 1.2 in the
// general number form).
int DecimalKey();
// True when the character passes the filter. The editing codes 3, 8, 22, 24 and 26 (copy,
// backspace, paste, cut, undo) always pass.
bool KeyPasses(KeyFilters filter, int charCode, int decimalKey);

// ---- application page ----

// The maximum settling time as the text reads (seconds). Out of range (below 1, above
// 300) shows the warning and gives false.
bool CheckMaxSettlingTime(double seconds);

}  // namespace vel::process
