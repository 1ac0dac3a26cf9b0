/*
 * Runs a three-column list with in-place editing, either of parameters with tick boxes or of
 * channels ending in a placeholder row. Each item holds its mark and whether its box shows, and
 * ApplyCellFlags derives the visible check state from these. An edit goes from the delegate's
 * createEditor through setModelData to CommitCell, which stores the text and emits CellCommitted;
 * closeEditor then handles Tab. While mSyncing is set, item changes are not taken for user clicks,
 * and mUpdating holds back MarkChanged.
 */
#include "process/core/qt/SetupListTable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "process/core/qt/KeyFilter.h"

namespace vel::process {

namespace {

// Roles of a cell: its mark (also where no box shows) and whether its box shows; the row
// data is Qt::UserRole of column 0.
constexpr int kMarkRole = Qt::UserRole + 1;
// Both are kept apart from Qt::CheckStateRole, so a hidden or half-checked box does not lose the
// mark beneath it.
constexpr int kMarkShownRole = Qt::UserRole + 2;

}  // namespace

// The in-place editors and the separator bars of a SetupListTable.
class SetupListDelegate : public QStyledItemDelegate {
 public:
  explicit SetupListDelegate(SetupListTable* table) : QStyledItemDelegate(table), mTable(table) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto& spec = mTable->mEditors[static_cast<size_t>(index.column())];
    QWidget* editor = nullptr;
    if (spec.kind == SetupListTable::EDIT_CHOICE) {
      auto* combo = new QComboBox(parent);
      combo->addItems(spec.choices);
      // A choice made with the mouse is taken at once; one made with the arrow keys waits
      // for Enter, Tab or leaving the box.
      auto* keys = new ChoiceKeys(combo);
      combo->installEventFilter(keys);
      // The signal also fires for choices made by keyboard, between key press and release, which
      // is what the flag detects. With the box as context, the connection ends together with the
      // editor.
      connect(combo, &QComboBox::activated, combo, [this, combo, keys] {
        if (keys->down) return;
        // createEditor is const but the delegate's signals are not, hence the cast. The commit has
        // to come first, because closing gives up the editor that holds the choice.
        auto* self = const_cast<SetupListDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
      });
      editor = combo;
    } else {
      auto* line = new QLineEdit(parent);
      line->setFrame(false);
      KeyFilter::Install(line, spec.filter, mTable->DecimalKey());
      editor = line;
    }
    // The table notes the cell as well as the widget, because closeEditor is later told only the
    // widget.
    mTable->EditorOpened(editor, index.row(), index.column());
    return editor;
  }

  // A text that is not among the choices gives index -1, an empty box, which setModelData then
  // leaves uncommitted. The EditorText hook applies to line editors only.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QString text = mTable->Text(index.row(), index.column());
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
      return;
    }
    if (mTable->EditorText) text = mTable->EditorText(index.row(), index.column(), text);
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(text);
    line->selectAll();
  }

  // Texts go through CommitCell instead of straight into the model, so that the CommittedText hook
  // and the placeholder rule take effect.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // No entry chosen changes nothing.
      if (!combo->currentText().isEmpty()) mTable->CommitCell(index.row(), index.column(), combo->currentText());
      return;
    }
    mTable->CommitCell(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // The table must forget the editor before the base class disposes of it.
    mTable->EditorClosed(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // The bar is drawn after the base class has painted, or the cell's background would cover it.
    // Each cell draws its own piece, and together they form one line across the row.
    if (!mTable->SeparatorAfter(index.row())) return;
    // The bar under the last row of a row group: grey over black.
    const QRect r = option.rect;
    painter->save();
    painter->setPen(QColor(128, 128, 128));
    painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    painter->setPen(QColor(0, 0, 0));
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
  }

 private:
  // Only watches the keys: returning false lets the combo box still handle them.
  struct ChoiceKeys : QObject {
    explicit ChoiceKeys(QObject* parent) : QObject(parent) {}
    bool down = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) down = true;
      if (e->type() == QEvent::KeyRelease) down = false;
      return false;
    }
  };
  SetupListTable* mTable;
};

SetupListTable::SetupListTable(Groups group, QWidget* parent) : QTableWidget(parent), mGroup(group) {
  setColumnCount(3);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setShowGrid(false);
  setWordWrap(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A press on the row that is already selected opens that cell's editor; a press on
  // another row selects it (and commits an open editor by taking its focus).
  setEditTriggers(QAbstractItemView::SelectedClicked);
  // Tab outside an editor thus leaves the list for the next control; inside an editor it reaches
  // closeEditor as a hint.
  setTabKeyNavigation(false);
  setItemDelegate(new SetupListDelegate(this));
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + (group == GROUP_PARAMETERS ? 4 : 2));
  connect(this, &QTableWidget::itemChanged, this, &SetupListTable::OnItemChanged);
  // The signal also comes when only the column changes, which is not a new row selection.
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
    if (row != previousRow) emit RowSelected(row);
  });
}

void SetupListTable::SetColumnEditor(int column, EditorKinds kind, KeyFilters filter, QStringList choices) {
  mEditors[static_cast<size_t>(column)] = {kind, filter, std::move(choices)};
  // Editability is a flag of each item, so rows that already exist must be updated; later ones get
  // it in InsertRow.
  for (int r = 0; r < rowCount(); ++r) ApplyCellFlags(r, column);
}

// Gives null outside the table, which lets the accessors below accept any row, including -1 for no
// selection.
QTableWidgetItem* SetupListTable::Item(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column > 2) return nullptr;
  return item(row, column);
}

QString SetupListTable::Text(int row, int column) const {
  const QTableWidgetItem* it = Item(row, column);
  return it ? it->text() : QString();
}

void SetupListTable::SetText(int row, int column, const QString& text) {
  if (QTableWidgetItem* it = Item(row, column)) {
    // The former state is restored rather than set to false, because this may run inside another
    // guarded change, such as one in CommitCell or InsertRow.
    const bool syncing = mSyncing;
    mSyncing = true;
    it->setText(text);
    mSyncing = syncing;
  }
}

int32_t SetupListTable::RowData(int row) const {
  const QTableWidgetItem* it = Item(row, 0);
  return it ? it->data(Qt::UserRole).toInt() : 0;
}

void SetupListTable::SetRowData(int row, int32_t data) {
  if (QTableWidgetItem* it = Item(row, 0)) {
    const bool syncing = mSyncing;
    mSyncing = true;
    it->setData(Qt::UserRole, data);
    mSyncing = syncing;
  }
}

bool SetupListTable::Mark(int row, int column) const {
  const QTableWidgetItem* it = Item(row, column);
  return it && it->data(kMarkRole).toBool();
}

// Works on a cell without a visible box too. The signal goes out only for a real change, and after
// the guard is restored, so that a handler may change other cells.
void SetupListTable::SetMark(int row, int column, bool value) {
  QTableWidgetItem* it = Item(row, column);
  if (!it) return;
  const bool old = it->data(kMarkRole).toBool();
  const bool syncing = mSyncing;
  mSyncing = true;
  it->setData(kMarkRole, value);
  ApplyCellFlags(row, column);
  mSyncing = syncing;
  if (old != value && !mUpdating) emit MarkChanged(row, column);
}

void SetupListTable::SetMarkShown(int row, int column, bool shown) {
  QTableWidgetItem* it = Item(row, column);
  if (!it) return;
  const bool syncing = mSyncing;
  mSyncing = true;
  it->setData(kMarkShownRole, shown);
  ApplyCellFlags(row, column);
  mSyncing = syncing;
}

// Only row 0 is refreshed, since it alone shows the half-checked state.
void SetupListTable::SetMixed(int column, bool mixed) {
  mMixed[static_cast<size_t>(column)] = mixed;
  const bool syncing = mSyncing;
  mSyncing = true;
  ApplyCellFlags(0, column);
  mSyncing = syncing;
}

// In row 0 a mixed column wins over the mark: a marked cell still shows half-checked. Unchanged
// check states are not written again, which avoids needless change signals.
void SetupListTable::ApplyCellFlags(int row, int column) {
  QTableWidgetItem* it = Item(row, column);
  if (!it) return;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (mEditors[static_cast<size_t>(column)].kind != EDIT_NONE) flags |= Qt::ItemIsEditable;
  const bool shown = it->data(kMarkShownRole).toBool();
  if (shown) flags |= Qt::ItemIsUserCheckable;
  it->setFlags(flags);
  if (shown) {
    const bool mark = it->data(kMarkRole).toBool();
    const Qt::CheckState state = row == 0 && mMixed[static_cast<size_t>(column)]
                                     ? Qt::PartiallyChecked
                                     : (mark ? Qt::Checked : Qt::Unchecked);
    if (it->data(Qt::CheckStateRole) != QVariant(static_cast<int>(state))) it->setCheckState(state);
  } else if (it->data(Qt::CheckStateRole).isValid()) {
    // Qt draws a box wherever this role holds a value, so clearing the flag alone would not remove
    // it.
    it->setData(Qt::CheckStateRole, QVariant());
  }
}

// Qt has already switched the check state when this runs, so the new mark is read from it. Changes
// made by the table itself, and cells without a box, are ignored.
void SetupListTable::OnItemChanged(QTableWidgetItem* it) {
  if (mSyncing || !it || !it->data(kMarkShownRole).toBool()) return;
  const int row = it->row(), column = it->column();
  const bool mark = it->checkState() == Qt::Checked;
  const bool old = it->data(kMarkRole).toBool();
  // A click on a half-checked select-all box marks the whole column, whatever the row's
  // own mark was.
  const bool wasMixed = row == 0 && mMixed[static_cast<size_t>(column)];
  // Must be reset before ApplyCellFlags, which would otherwise turn the box back to half-checked.
  if (wasMixed) mMixed[static_cast<size_t>(column)] = false;
  mSyncing = true;
  it->setData(kMarkRole, mark);
  ApplyCellFlags(row, column);
  mSyncing = false;
  // A mixed box over a mark that was already true becomes checked without the mark changing;
  // wasMixed makes sure that this click is reported as well.
  if ((mark != old || wasMixed) && !mUpdating) emit MarkChanged(row, column);
}

// A row equal to the row count appends. In a parameter list columns 1 and 2 get boxes and column 0
// carries the row data; a channel list gets neither.
void SetupListTable::InsertRow(int row, const std::array<QString, 3>& texts, int32_t data,
                               const std::array<bool, 3>& marks) {
  const bool syncing = mSyncing;
  mSyncing = true;
  insertRow(row);
  for (int c = 0; c < 3; ++c) {
    auto* it = new QTableWidgetItem(texts[static_cast<size_t>(c)]);
    it->setData(kMarkRole, marks[static_cast<size_t>(c)]);
    it->setData(kMarkShownRole, mGroup == GROUP_PARAMETERS && c > 0);
    if (c == 0 && mGroup == GROUP_PARAMETERS) it->setData(Qt::UserRole, data);
    setItem(row, c, it);
    // Comes after setItem, because the item is looked up through the table.
    ApplyCellFlags(row, c);
  }
  mSyncing = syncing;
}

void SetupListTable::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  const bool syncing = mSyncing;
  mSyncing = true;
  removeRow(row);
  mSyncing = syncing;
}

// The target is the index after the move: in A B C D, moving 0 to 2 leaves B C D and then gives B
// C A D. The row is rebuilt from saved values, and the box visibility is restored separately
// because InsertRow sets it by group.
void SetupListTable::MoveRow(int from, int to) {
  if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to) return;
  std::array<QString, 3> texts;
  std::array<bool, 3> marks{}, shown{};
  for (int c = 0; c < 3; ++c) {
    texts[static_cast<size_t>(c)] = Text(from, c);
    marks[static_cast<size_t>(c)] = Mark(from, c);
    shown[static_cast<size_t>(c)] = item(from, c)->data(kMarkShownRole).toBool();
  }
  const int32_t data = RowData(from);
  const bool updating = mUpdating;
  mUpdating = true;
  RemoveRow(from);
  InsertRow(to, texts, data, marks);
  for (int c = 0; c < 3; ++c) SetMarkShown(to, c, shown[static_cast<size_t>(c)]);
  mUpdating = updating;
}

void SetupListTable::ClearRows() {
  // Closes an open editor without storing its text, before its cell disappears.
  HideEditor();
  const bool syncing = mSyncing;
  mSyncing = true;
  setRowCount(0);
  mSyncing = syncing;
  mMixed = {};
}

// An index outside the list clears the selection. Otherwise the current column is kept, or column
// 0 taken if there is none.
void SetupListTable::SelectRow(int row) {
  if (row < 0 || row >= rowCount()) {
    setCurrentCell(-1, -1);
    return;
  }
  const int column = currentColumn() >= 0 ? currentColumn() : 0;
  setCurrentCell(row, column);
  scrollToItem(item(row, column));
}

int SetupListTable::TopRow() const {
  // An empty list has no row at the top edge and yields -1, reported as 0.
  const int row = rowAt(0);
  return row < 0 ? 0 : row;
}

void SetupListTable::SetSeparatorRows(std::set<int> rows) {
  mSeparators = std::move(rows);
  viewport()->update();
}

// ---- the in-place editor ----

void SetupListTable::PositionCaptionEditor(int column, int row) {
  // Note the argument order, column before row. A cell in a column without an editor is left
  // alone, and an editor still open is committed before the selection moves.
  QTableWidgetItem* it = Item(row, column);
  if (!it || mEditors[static_cast<size_t>(column)].kind == EDIT_NONE) return;
  if (EditorOpen()) CommitEditor();
  setCurrentCell(row, column);
  scrollToItem(it);
  editItem(it);
}

void SetupListTable::CommitEditor() {
  if (!mEditor) return;
  QWidget* editor = mEditor;
  commitData(editor);
  // Committing emits CellCommitted, whose handler may have closed this editor or opened another,
  // so it is closed only if it is still the current one.
  if (mEditor == editor) QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void SetupListTable::HideEditor() {
  if (!mEditor) return;
  QTableWidget::closeEditor(mEditor, QAbstractItemDelegate::RevertModelCache);
}

void SetupListTable::EditorOpened(QWidget* editor, int row, int column) {
  mEditor = editor;
  mEditRow = row;
  mEditColumn = column;
}

void SetupListTable::EditorClosed(QWidget* editor) {
  // The late end of an older editor must not erase the note of a newer one.
  if (editor == mEditor) mEditor = nullptr;
}

void SetupListTable::CommitCell(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount()) return;
  // An unchanged text is not stored again, but CellCommitted is emitted all the same.
  if (text != Text(row, column)) {
    const QString stored = CommittedText ? CommittedText(row, column, text) : text;
    const bool updating = mUpdating;
    mUpdating = true;
    SetText(row, column, stored);
    // A frequency typed into the placeholder row makes it a channel: a new placeholder
    // follows, and the channel takes the default of its third column.
    if (mGroup == GROUP_CHANNELS && row == rowCount() - 1 && Text(row, 1) != QStringLiteral("-")) {
      AddRow({QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
      if (Text(row, 2) == QStringLiteral("-") && NewChannelThirdText) SetText(row, 2, NewChannelThirdText());
    }
    mUpdating = updating;
  }
  // If the selection has moved elsewhere, it returns to the committed row before the signal goes
  // out.
  if (currentRow() != row) setCurrentCell(row, column);
  emit CellCommitted(row, column);
}

// Parameters move within the column, channels across the row first, and both wrap around. With
// five rows, forward from row 4, column 1 leads to row 0, column 1 for parameters; for channels,
// row 4, column 2 leads to row 0, column 0, and backward the reverse.
std::pair<int, int> SetupListTable::NextCell(int row, int column, bool forward) const {
  const int last = rowCount() - 1;
  if (mGroup == GROUP_PARAMETERS) {
    if (forward) return {row + 1 > last ? 0 : row + 1, column};
    return {row - 1 < 0 ? last : row - 1, column};
  }
  if (forward) {
    if (column < 2) return {row, column + 1};
    return {row + 1 > last ? 0 : row + 1, 0};
  }
  if (column > 0) return {row, column - 1};
  return {row - 1 < 0 ? last : row - 1, 2};
}

void SetupListTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Copied first, since opening the next editor overwrites these members.
  const int row = mEditRow, column = mEditColumn;
  if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
    QTableWidget::closeEditor(editor, hint);
    return;
  }
  // Tab and Shift+Tab move the editor from cell to cell in the table's own order (the
  // text was committed before).
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  const auto [r, c] = NextCell(row, column, hint == QAbstractItemDelegate::EditNextItem);
  // The table takes the focus back from the closed editor before the next one opens. If the next
  // cell's column has no editor, the focus simply stays on the list.
  setFocus();
  PositionCaptionEditor(c, r);
}

void SetupListTable::keyPressEvent(QKeyEvent* event) {
  // Space on a channel opens the editor of the cell, as a second press on it does.
  if (mGroup == GROUP_CHANNELS && event->key() == Qt::Key_Space && state() != EditingState) {
    const int row = currentRow(), column = currentColumn() < 0 ? 0 : currentColumn();
    // Without a current row the key goes to the base class.
    if (row >= 0) {
      PositionCaptionEditor(column, row);
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace vel::process
