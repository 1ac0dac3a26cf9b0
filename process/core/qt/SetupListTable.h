#pragma once
// One list page of a setup dialog: three columns that scroll and select as one table,
// with an in-place editor per editable column. Two kinds:
//
// - the parameter list (group 0): row 0 the select-all row, then one row per display
//   position; column 0 the caption (its mark, the measure flag, is not shown), columns 1
//   and 2 the display and save check marks; each row carries its type as row data;
// - the channel list (group 10): one row per channel and a last placeholder row "-" on
//   which a new channel is typed; no row data.
//
// Marks are kept per cell whether their box shows or not (the display marks of the static
// rows have none). A mark set by the dialog's code reports MarkChanged as a user's click
// does, except while Updating() is set.
#include <QStringList>
#include <QTableWidget>

#include <array>
#include <functional>
#include <set>

#include "process/core/SetupListRules.h"

namespace vel::process {

class SetupListTable : public QTableWidget {
  Q_OBJECT

 public:
  enum Groups { GROUP_PARAMETERS = 0, GROUP_CHANNELS = 10 };
  enum EditorKinds { EDIT_NONE, EDIT_TEXT, EDIT_CHOICE };

  SetupListTable(Groups group, QWidget* parent = nullptr);

  Groups Group() const { return mGroup; }
  // The editor of a column; a text editor filters its keys, a choice editor offers
  // `choices` and takes a choice made with the mouse at once.
  void SetColumnEditor(int column, EditorKinds kind, KeyFilters filter = KF_ANY, QStringList choices = {});
  EditorKinds ColumnEditor(int column) const { return mEditors[static_cast<size_t>(column)].kind; }
  // The user's decimal character for the number filters.
  void SetDecimalKey(int key) { mDecimalKey = key; }
  int DecimalKey() const { return mDecimalKey; }

  // ---- rows ----
  int RowCount() const { return rowCount(); }
  QString Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);
  int32_t RowData(int row) const;
  void SetRowData(int row, int32_t data);
  bool Mark(int row, int column) const;
  void SetMark(int row, int column, bool value);
  // Whether the mark of a cell shows a check box.
  void SetMarkShown(int row, int column, bool shown);
  // A select-all box (row 0) of a column whose rows are partly marked shows half checked;
  // a click on it marks the whole column.
  void SetMixed(int column, bool mixed);
  bool Mixed(int column) const { return mMixed[static_cast<size_t>(column)]; }
  void InsertRow(int row, const std::array<QString, 3>& texts, int32_t data = 0,
                 const std::array<bool, 3>& marks = {});
  void AddRow(const std::array<QString, 3>& texts, int32_t data = 0, const std::array<bool, 3>& marks = {}) {
    InsertRow(rowCount(), texts, data, marks);
  }
  void RemoveRow(int row);
  // Moves a row with its texts, row data and marks.
  void MoveRow(int from, int to);
  void ClearRows();

  int SelectedRow() const { return currentRow(); }
  void SelectRow(int row);
  int TopRow() const;

  // While set, marks and rows change without MarkChanged.
  bool Updating() const { return mUpdating; }
  void SetUpdating(bool value) { mUpdating = value; }

  // Rows after which a separator bar is drawn (the ends of the row groups).
  void SetSeparatorRows(std::set<int> rows);
  bool SeparatorAfter(int row) const { return mSeparators.count(row) != 0; }

  // ---- the in-place editor ----
  // Opens the editor of `column` on `row` (selecting the row first).
  void PositionCaptionEditor(int column, int row);
  bool EditorOpen() const { return mEditor != nullptr; }
  QWidget* Editor() const { return mEditor; }
  int EditorColumn() const { return mEditColumn; }
  int EditorRow() const { return mEditRow; }
  // Writes the open editor's text into its cell and closes it.
  void CommitEditor();
  // Closes the open editor without writing its text.
  void HideEditor();
  // The editor's text from the cell's (the RF-level caption loses its unit), and the
  // cell's text from the editor's (it gets it back).
  std::function<QString(int row, int column, const QString& text)> EditorText;
  std::function<QString(int row, int column, const QString& text)> CommittedText;
  // Channel list: the third column of a channel made by typing a frequency into the
  // placeholder row.
  std::function<QString()> NewChannelThirdText;

  // The commit of an editor's text (the delegate calls it).
  void CommitCell(int row, int column, const QString& text);
  // Bookkeeping of the delegate.
  void EditorOpened(QWidget* editor, int row, int column);
  void EditorClosed(QWidget* editor);

 signals:
  void MarkChanged(int row, int column);
  void RowSelected(int row);
  void CellCommitted(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  struct ColumnEditorSpec {
    EditorKinds kind = EDIT_NONE;
    KeyFilters filter = KF_ANY;
    QStringList choices;
  };
  QTableWidgetItem* Item(int row, int column) const;
  void OnItemChanged(QTableWidgetItem* item);
  void ApplyCellFlags(int row, int column);
  // The cell that Tab (forward) or Shift+Tab leads to from the editor's cell.
  std::pair<int, int> NextCell(int row, int column, bool forward) const;

  Groups mGroup;
  std::array<ColumnEditorSpec, 3> mEditors;
  int mDecimalKey = '.';
  bool mUpdating = false;
  bool mSyncing = false;  // the table sets a check box itself
  std::array<bool, 3> mMixed{};
  std::set<int> mSeparators;
  QWidget* mEditor = nullptr;
  int mEditRow = -1;
  int mEditColumn = -1;

  friend class SetupListDelegate;
};

}  // namespace vel::process
