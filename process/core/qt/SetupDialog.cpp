/*
 * Builds, fills and runs the six-page setup dialog that the process families derive from.
 * BuildPages creates and connects the widgets, and the first show runs Fill, which loads the setup
 * into them. Edits then live in the controls until cmdOK_Click has checked them and writes them to
 * the setup. The handlers share mstrLevelUnit, mintParamCount and mFrontPage, which must keep step
 * with the captions, the parameter rows and the tabs. List handlers take a group number, below 10
 * for the parameters and otherwise for the channels. Filling, sorting, mark changes and OK run
 * through Guarded, which closes the dialog on an error.
 */
#include "process/core/qt/SetupDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "common/qt/QtListControls.h"
#include "platform/rtf/qt/RtfQt.h"
#include "platform/rtf/qt/RtfTextEdit.h"
#include "process/core/SetupDialogRows.h"
#include "process/core/qt/KeyFilter.h"
#include "process/core/qt/SetupListHeadings.h"

namespace vel::process {

namespace {

// Text of a cell not filled in yet. The channel list also ends in a row of these, which the sort,
// the checks and the write-back leave out by stopping at RowCount() - 1.
const QString kPlaceholder = QStringLiteral("-");

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The parameter list's marks as the check-mark rules see them.
class TableMarkGrid : public IMarkGrid {
 public:
  explicit TableMarkGrid(SetupListTable& table) : mTable(table) {}
  int32_t RowCount() const override { return mTable.RowCount(); }
  bool Mark(int32_t row, int column) const override { return mTable.Mark(row, column); }
  void SetMark(int32_t row, int column, bool value) override { mTable.SetMark(row, column, value); }

 private:
  // Borrowed, not owned: each grid lives on the stack of one handler, so the table outlasts it.
  SetupListTable& mTable;
};

QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // In a QDialog a push button is auto-default and would take Enter while it has the focus.
  // Switched off, Enter stays with OK even after a click on Insert or Delete.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Sets up the window frame only. Building the pages calls pure virtual functions of the family,
// which cannot be reached while this base constructor runs, so that is left to BuildPages.
SetupDialog::SetupDialog(SetupModel& setup, Shape shape, QWidget* parent)
    : QDialog(parent), mSetup(setup), mShape(std::move(shape)) {
  setObjectName(QStringLiteral("frmFreqList"));
  setWindowTitle(QStringLiteral("Setup"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  // The decimal character that the number filters let through.
  mintDecimalKey = DecimalKey();
}

SetupDialog::~SetupDialog() = default;

QCheckBox* SetupDialog::BoxRight(const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setLayoutDirection(Qt::RightToLeft);
  return box;
}

// The other two selectors end here as well, with the position they found. In a list of three
// entries, 2 is kept, while 3 or -1 becomes 0.
void SetupDialog::SelectByIndex(QComboBox* combo, int index) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

void SetupDialog::SelectByData(QComboBox* combo, int32_t data) {
  SelectByIndex(combo, FindItemByData(*combo, data));
}

void SetupDialog::SelectByText(QComboBox* combo, const std::string& text) {
  SelectByIndex(combo, FindItemByText(*combo, text));
}

void SetupDialog::BuildPages() {
  auto* layout = new QVBoxLayout(this);
  sstSetup = new QTabWidget(this);
  sstSetup->setObjectName(QStringLiteral("sstSetup"));
  // The six tabs stand in one row; the window grows to hold them.
  sstSetup->setUsesScrollButtons(false);
  const char* captions[6] = {"&Settings", "&Application", "&Frequencies", "&Parameters", "&Notes", "&X-Axis"};
  for (int i = 0; i < 6; ++i) {
    auto* page = new QWidget(sstSetup);
    page->setObjectName(QStringLiteral("picProperties%1").arg(i));
    // Only the page in front is enabled, so that the access keys of the others do nothing.
    page->setEnabled(false);
    // Mouse presses that reach the page itself, rather than a control that takes them, go to
    // eventFilter, which moves the focus to the tab bar.
    page->installEventFilter(this);
    picProperties[static_cast<size_t>(i)] = page;
    sstSetup->addTab(page, QString::fromUtf8(captions[i]));
  }
  layout->addWidget(sstSetup, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdCancel = Button(QStringLiteral("Cancel"), this);
  cmdOK->setDefault(true);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);

  BuildSettings(picProperties[0]);
  BuildApplication(picProperties[1]);
  BuildChannelPage(picProperties[2]);
  BuildParameterPage(picProperties[3]);
  BuildNotesPage(picProperties[4]);
  BuildXAxisPage(picProperties[5]);

  // At least the window of the Windows dialog (5415 x 6015 twips), more where the fonts
  // need it; the size is then fixed.
  setMinimumSize(361, 401);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Adding the first tab already changes the current index. Connected only now, after the tabs are
  // in, OnTabChanged does not see that, and all pages stay disabled until Fill enables the first.
  connect(sstSetup, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

void SetupDialog::BuildSettings(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  BuildSettingsPage(grid, row, page);
  grid->setRowStretch(row, 1);
}

void SetupDialog::BuildApplication(QWidget* page) {
  auto* form = new QFormLayout(page);
  BuildApplicationPage(form);
  txtMaxSettlingTime = new QLineEdit(page);
  txtMaxSettlingTime->setObjectName(QStringLiteral("txtMaxSettlingTime"));
  txtMaxSettlingTime->setFixedWidth(96);
  // This acts on typed keys only; whether the number is acceptable is checked in cmdOK_Click.
  KeyFilter::Install(txtMaxSettlingTime, KF_WHOLE, mintDecimalKey);
  auto* label = new QLabel(QStringLiteral("&Maximum Settling Time (sec):"), page);
  label->setBuddy(txtMaxSettlingTime);
  form->addRow(label, txtMaxSettlingTime);
}

void SetupDialog::BuildChannelPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->setSpacing(0);
  lstChannels = new SetupListTable(SetupListTable::GROUP_CHANNELS, page);
  lstChannels->setObjectName(QStringLiteral("lstChannels"));
  lstChannels->SetDecimalKey(mintDecimalKey);
  lstChannels->SetColumnEditor(0, SetupListTable::EDIT_TEXT, KF_ANY);
  lstChannels->SetColumnEditor(1, SetupListTable::EDIT_TEXT, KF_DECIMAL);
  lstChannels->SetColumnEditor(2, mShape.ThirdEditor, mShape.ThirdFilter, mShape.ThirdChoices);
  lstChannels->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  lstChannels->setColumnWidth(1, 110);
  lstChannels->setColumnWidth(2, 80);
  lstChannels->setMinimumSize(330, 230);
  // The lambda asks the family anew on each call, so in FamilySetupDialog a new row takes whatever
  // the default symbol rate box holds at that moment.
  lstChannels->NewChannelThirdText = [this] { return NewChannelThirdText(); };
  picHeadingsChannels = new SetupListHeadings(lstChannels, mShape.ChannelHeadings, true, page);
  v->addWidget(picHeadingsChannels);
  v->addWidget(lstChannels, 1);
  v->addSpacing(6);
  v->addLayout(BuildListButtons(page, 10));
  connect(lstChannels, &SetupListTable::RowSelected, this, [this] { UpdateListButtons(10); });
  connect(lstChannels, &SetupListTable::CellCommitted, this, [this] { UpdateListButtons(10); });
  // Heading k is passed on as 10 + k, the channel group's numbering: heading 1 arrives as 11, from
  // which the handler gets column 1 back. The parameter page makes no such connection, as its list
  // is not sorted.
  connect(picHeadingsChannels, &SetupListHeadings::HeadingClicked, this,
          [this](int k) { Guarded([this, k] { lblParameters_Click(10 + k); }); });
}

QHBoxLayout* SetupDialog::BuildListButtons(QWidget* page, int g) {
  // Slot 0 of the button arrays belongs to the parameter list and slot 1 to the channel list. The
  // buttons start disabled, and UpdateListButtons turns on those that the selected row allows.
  const size_t k = g < 10 ? 0 : 1;
  auto* buttons = new QHBoxLayout();
  cmdMoveUp[k] = Button(QStringLiteral("Move &Up"), page);
  cmdMoveDown[k] = Button(QStringLiteral("Move &Down"), page);
  cmdInsert[k] = Button(QStringLiteral("&Insert"), page);
  cmdDelete[k] = Button(QStringLiteral("D&elete"), page);
  for (QPushButton* b : {cmdMoveUp[k], cmdMoveDown[k], cmdInsert[k], cmdDelete[k]}) {
    b->setEnabled(false);
    buttons->addWidget(b);
  }
  connect(cmdMoveUp[k], &QPushButton::clicked, this, [this, g] { cmdMoveUp_Click(g); });
  connect(cmdMoveDown[k], &QPushButton::clicked, this, [this, g] { cmdMoveDown_Click(g); });
  connect(cmdInsert[k], &QPushButton::clicked, this, [this, g] { cmdInsert_Click(g); });
  connect(cmdDelete[k], &QPushButton::clicked, this, [this, g] { cmdDelete_Click(g); });
  return buttons;
}

void SetupDialog::BuildParameterPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->setSpacing(0);
  lstParameters = new SetupListTable(SetupListTable::GROUP_PARAMETERS, page);
  lstParameters->setObjectName(QStringLiteral("lstParameters"));
  lstParameters->SetDecimalKey(mintDecimalKey);
  lstParameters->SetColumnEditor(0, SetupListTable::EDIT_TEXT, KF_ANY);
  lstParameters->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  lstParameters->setColumnWidth(1, 70);
  lstParameters->setColumnWidth(2, 70);
  lstParameters->setMinimumSize(330, 230);
  const SetupTraits& traits = mSetup.Traits();
  // The select-all row is row 0, so parameter numbers and list rows agree and the two limits serve
  // as row numbers without a shift.
  lstParameters->SetSeparatorRows({0, traits.LastStatic, traits.LastFixed});
  // The RF-level caption is edited without its unit and gets it back on the commit.
  lstParameters->EditorText = [this, rf = traits.RfLevelType](int row, int column, const QString& text) {
    // The row is recognised by its data, because inserting and moving rows changes row numbers.
    // mstrLevelUnit is read on each call, so after RenameLevelUnit an edit strips the new unit and
    // not the one in force when the page was built.
    if (column != 0 || lstParameters->RowData(row) != rf) return text;
    return Q(CaptionForEditing(S(text), mstrLevelUnit));
  };
  lstParameters->CommittedText = [this, rf = traits.RfLevelType](int row, int column, const QString& text) {
    if (column != 0 || lstParameters->RowData(row) != rf) return text;
    return Q(CaptionFromEditing(S(text), mstrLevelUnit));
  };
  picHeadingsParameters = new SetupListHeadings(
      lstParameters, {QStringLiteral("&Caption"), QStringLiteral("Displ&ay"), QStringLiteral("Sa&ve")}, false, page);
  v->addWidget(picHeadingsParameters);
  v->addWidget(lstParameters, 1);
  v->addSpacing(6);
  v->addLayout(BuildListButtons(page, 0));
  v->addSpacing(4);
  chkCouple = BoxRight(QStringLiteral("C&ouple Display and Save"), page);
  v->addWidget(chkCouple, 0, Qt::AlignRight);
  connect(lstParameters, &SetupListTable::RowSelected, this, [this] { UpdateListButtons(0); });
  connect(lstParameters, &SetupListTable::MarkChanged, this,
          [this](int row, int column) { OnMarkChanged(row, column); });
}

void SetupDialog::BuildNotesPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  txtNotes = new RtfTextEdit(page);
  txtNotes->setObjectName(QStringLiteral("txtNotes"));
  txtNotes->setAcceptRichText(true);
  txtNotes->setTabChangesFocus(true);
  txtNotes->setMinimumSize(317, 177);
  txtNotes->installEventFilter(this);
  auto* label = new QLabel(QStringLiteral("&Template:"), page);
  label->setBuddy(txtNotes);
  v->addWidget(label);
  v->addWidget(txtNotes, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cmdProtect[0] = Button(QStringLiteral("P&rotect"), page);
  cmdProtect[1] = Button(QStringLiteral("&Unprotect"), page);
  buttons->addWidget(cmdProtect[0]);
  buttons->addWidget(cmdProtect[1]);
  v->addLayout(buttons);
  chkShow[0] = new QCheckBox(QStringLiteral("Show &before measurement"), page);
  chkShow[1] = new QCheckBox(QStringLiteral("Show &after measurement"), page);
  v->addWidget(chkShow[0]);
  v->addWidget(chkShow[1]);
  connect(cmdProtect[0], &QPushButton::clicked, this, [this] { cmdProtect_Click(0); });
  connect(cmdProtect[1], &QPushButton::clicked, this, [this] { cmdProtect_Click(1); });
}

void SetupDialog::BuildXAxisPage(QWidget* page) {
  auto* form = new QFormLayout(page);
  const char* labels[2] = {"&Display Grid:", "&Result File:"};
  const char* third[2] = {"Select from view menu", "Same as display grid"};
  for (size_t i = 0; i < 2; ++i) {
    auto* combo = new QComboBox(page);
    // The positions 0 to 2 are the values the setup keeps: Fill selects by them and OK writes
    // currentIndex back. Reordering the entries would change what existing setups mean.
    combo->addItems({QStringLiteral("Frequency list always"), QStringLiteral("Parameter list always"),
                     QString::fromUtf8(third[i])});
    cmbXAxis[i] = combo;
    auto* label = new QLabel(QString::fromUtf8(labels[i]), page);
    label->setBuddy(combo);
    form->addRow(label, combo);
  }
}

// ---- filling ----

void SetupDialog::showEvent(QShowEvent* event) {
  // A dialog that is hidden and shown again gets another show event; without the test, that would
  // overwrite the user's edits with the setup's values.
  if (!mFilled) Guarded([this] { Fill(); });
  QDialog::showEvent(event);
}

// The order matters. FillSettings sets chkCouple, which FillParameters reads, and mintParamCount
// must be current before FillParameters ends by updating the list buttons.
void SetupDialog::Fill() {
  // Set before anything is loaded, so that a Fill that throws is not started again by a later
  // show.
  mFilled = true;
  sstSetup->setCurrentIndex(0);
  FillSettings();
  FillChannels();
  mstrLevelUnit = mSetup.LevelUnit();
  mintParamCount = mSetup.Count();
  FillParameters();
  RtfToDocument(mSetup.Notes(), *txtNotes->document());
  // Loading the template is not an edit. cmdOK_Click writes the notes only when the document is
  // modified, so without this reset an untouched template would be converted and written anew.
  txtNotes->document()->setModified(false);
  chkShow[0]->setChecked(mSetup.ShowNotesBefore());
  chkShow[1]->setChecked(mSetup.ShowNotesAfter());
  SelectByIndex(cmbXAxis[0], mSetup.XAxis(0));
  SelectByIndex(cmbXAxis[1], mSetup.XAxis(1));
  // The page states are set by hand, because setCurrentIndex(0) sends no signal when the first tab
  // is already in front and OnTabChanged then does not run.
  for (QWidget* page : picProperties) page->setEnabled(false);
  picProperties[0]->setEnabled(true);
  mFrontPage = 0;
  cmdOK->setDefault(true);
  picHeadingsChannels->ClearSortMarks();
  UpdateListButtons(10);
}

void SetupDialog::FillChannels() {
  lstChannels->ClearRows();
  for (const ChannelTexts& texts : ReadChannelRows(mSetup, [this](int32_t i) { return ChannelThirdText(i); }))
    lstChannels->AddRow({Q(texts[0]), Q(texts[1]), Q(texts[2])});
  // The closing row of dashes is not a channel: n channels make n + 1 rows. It also gives
  // SelectRow(0) a row to select when the setup has no channels.
  lstChannels->AddRow({kPlaceholder, kPlaceholder, kPlaceholder});
  lstChannels->SelectRow(0);
}

void SetupDialog::FillParameters() {
  const int32_t lastStatic = mSetup.Traits().LastStatic;
  lstParameters->ClearRows();
  lstParameters->SetUpdating(true);
  lstParameters->AddRow({QStringLiteral("Select/Deselect All"), QStringLiteral(" "), QStringLiteral(" ")}, -1);
  // Counts the rows added after the select-all row. It is raised before the comparison, so the
  // first parameter is row 1, and with a LastStatic of 3 the rows 1 to 3 lose their display box.
  int32_t row = 0;
  for (const ParameterRow& p : ReadParameterRows(mSetup)) {
    lstParameters->AddRow({Q(p.Caption), QStringLiteral(" "), QStringLiteral(" ")}, p.Data, p.Marks);
    // The static settings have no display choice: their display boxes do not show.
    if (++row <= lastStatic) lstParameters->SetMarkShown(row, PC_DISPLAY, false);
  }
  // The marks as the check rules leave them: coupled, a saved parameter is also shown;
  // a shown or saved parameter is measured. The static rows have no display choice, so
  // coupling leaves their display marks as stored (an OK without edits changes nothing).
  const bool coupled = chkCouple->isChecked();
  // Display is settled before Measure because Measure depends on it. With coupling on and a
  // LastStatic of 3, row 5 with only Save ticked gains Display and then Measure, while row 2 with
  // only Save ticked gains just Measure. Row 0 is skipped, as its boxes are worked out from the
  // finished rows in UpdateSelectAllState.
  for (int32_t r = 1; r < lstParameters->RowCount(); ++r) {
    if (coupled && r > lastStatic && lstParameters->Mark(r, PC_SAVE)) lstParameters->SetMark(r, PC_DISPLAY, true);
    if (lstParameters->Mark(r, PC_DISPLAY) || lstParameters->Mark(r, PC_SAVE))
      lstParameters->SetMark(r, PC_MEASURE, true);
  }
  lstParameters->SetUpdating(false);
  UpdateSelectAllState();
  lstParameters->SelectRow(0);
  UpdateListButtons(0);
}

// ---- tabs, focus, keys ----

void SetupDialog::OnTabChanged(int index) {
  // The tab widget reports -1 when it has no current tab, and that must not be used as an index
  // into picProperties.
  if (index < 0 || index > 5) return;
  picProperties[static_cast<size_t>(index)]->setEnabled(true);
  // When the front page is reported again it has to stay enabled, hence the comparison.
  if (mFrontPage != index) picProperties[static_cast<size_t>(mFrontPage)]->setEnabled(false);
  mFrontPage = index;
}

void SetupDialog::ShowPage(int page, QWidget* focus) {
  // The tab changes first: that runs OnTabChanged, which enables the page, and a control on a
  // disabled page would not take the focus.
  sstSetup->setCurrentIndex(page);
  if (focus) focus->setFocus();
}

bool SetupDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtNotes) {
    // Enter in the notes starts a new line instead of confirming the dialog.
    if (event->type() == QEvent::FocusIn) cmdOK->setDefault(false);
    if (event->type() == QEvent::FocusOut) cmdOK->setDefault(true);
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress)
    for (QWidget* page : picProperties)
      if (watched == page) sstSetup->tabBar()->setFocus();
  return QDialog::eventFilter(watched, event);
}

void SetupDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handling of Escape would reject the dialog and leave Tag empty, as if the window
  // had been closed. Clicking Cancel makes it count as "Cancel".
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cmdCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SetupDialog::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    // The dialog cannot go on: it closes without a result and the caller passes the
    // error on once the modal loop has returned.
    mFailure = std::current_exception();
    Tag.clear();
    // Queued rather than called directly, because the error can come from Fill inside showEvent,
    // when the modal loop that done has to end is not running yet.
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
  }
}

// ---- list buttons ----

void SetupDialog::UpdateListButtons(int g) {
  // What the buttons may do depends on the selected row and on the number of rows, so handlers
  // that change either call this afterwards. The decision itself is left to the two rule
  // functions.
  ListButtons b;
  size_t k = g < 10 ? 0 : 1;
  if (g < 10) {
    const int r = lstParameters->SelectedRow();
    b = ParameterListButtons(r, mSetup.Traits().LastStatic, mSetup.Traits().LastFixed, mintParamCount,
                             lstParameters->RowData(r));
  } else {
    b = ChannelListButtons(lstChannels->SelectedRow(), lstChannels->RowCount());
  }
  cmdMoveUp[k]->setEnabled(b.MoveUp);
  cmdMoveDown[k]->setEnabled(b.MoveDown);
  cmdInsert[k]->setEnabled(b.Insert);
  cmdDelete[k]->setEnabled(b.Delete);
}

void SetupDialog::cmdInsert_Click(int g) {
  if (g < 10) {
    const int r = lstParameters->SelectedRow();
    if (r < 0) return;
    lstParameters->InsertRow(r, {kPlaceholder, QStringLiteral(" "), QStringLiteral(" ")}, 0);
    // The count leaves out the select-all row, so it is also the number of the last parameter row.
    // UpdateListButtons and cmdOK_Click rely on that, so it must change together with the list.
    ++mintParamCount;
    lstParameters->SelectRow(r);
  } else {
    const int r = lstChannels->SelectedRow();
    if (r < 0) return;
    lstChannels->InsertRow(r, {kPlaceholder, kPlaceholder, NewChannelThirdText()});
    lstChannels->SelectRow(r);
  }
  UpdateListButtons(g);
}

void SetupDialog::cmdDelete_Click(int g) {
  SetupListTable* list = g < 10 ? lstParameters : lstChannels;
  const int r = list->SelectedRow();
  if (r < 0) return;
  // An open editor belongs to its row. It is closed before the row goes, so that it cannot end up
  // over the row that takes its place.
  list->HideEditor();
  list->RemoveRow(r);
  // The selection keeps its number and so lands on the following row. Deleting the last of five
  // rows (r = 4) leaves four, and row 3 is selected.
  list->SelectRow(r < list->RowCount() ? r : list->RowCount() - 1);
  if (g < 10) {
    --mintParamCount;
    UpdateSelectAllState();
  } else if (list->RowCount() <= 2) {
    // Two rows are one channel and the closing dashes, which leaves no order to mark. Deleting
    // from a longer sorted list keeps the rest in order, so there the marks stay.
    picHeadingsChannels->ClearSortMarks();
  }
  UpdateListButtons(g);
}

void SetupDialog::cmdMoveUp_Click(int g) {
  SetupListTable* list = g < 10 ? lstParameters : lstChannels;
  const int r = list->SelectedRow();
  // This tests only that there is a row above. Which rows may trade places is decided in
  // UpdateListButtons, which disables the button.
  if (r < 1) return;
  list->HideEditor();
  list->MoveRow(r, r - 1);
  list->SelectRow(r - 1);
  UpdateListButtons(g);
  // A row moved by hand may break the order that the heading's mark announces.
  if (g >= 10) picHeadingsChannels->ClearSortMarks();
}

void SetupDialog::cmdMoveDown_Click(int g) {
  SetupListTable* list = g < 10 ? lstParameters : lstChannels;
  const int r = list->SelectedRow();
  if (r < 0 || r + 1 >= list->RowCount()) return;
  list->HideEditor();
  list->MoveRow(r, r + 1);
  list->SelectRow(r + 1);
  UpdateListButtons(g);
  if (g >= 10) picHeadingsChannels->ClearSortMarks();
}

// ---- marks ----

void SetupDialog::OnMarkChanged(int row, int column) {
  if (mCheckBusy) return;
  mCheckBusy = true;
  Guarded([&] {
    TableMarkGrid grid(*lstParameters);
    const bool coupled = chkCouple->isChecked();
    // The dialog's own changes of other marks follow from this one; they start no
    // handling of their own.
    lstParameters->SetUpdating(true);
    // A change in the select-all row can set marks all down the list, so painting waits until they
    // are done.
    if (row == 0) lstParameters->setUpdatesEnabled(false);
    // The column comes before the row here, the reverse of the signal's order and of IMarkGrid's.
    ApplyMarkChange(grid, column, row, coupled);
    if (row == 0) lstParameters->setUpdatesEnabled(true);
    lstParameters->SetUpdating(false);
    UpdateSelectAllState();
    UpdateListButtons(0);
  });
  // Guarded keeps the exception and returns normally, so this reset is reached after a failure as
  // well.
  mCheckBusy = false;
}

void SetupDialog::UpdateSelectAllState() {
  TableMarkGrid grid(*lstParameters);
  // The flag is put back as it was found, not simply cleared, so that a caller in the middle of an
  // update stays in it.
  const bool updating = lstParameters->Updating();
  // The select-all boxes follow the rows here; they mark no rows themselves.
  lstParameters->SetUpdating(true);
  // The namespace is needed: inside this method the plain name would find the member itself and
  // not the rule function. The result holds the display column at 0 and the save column at 1.
  const std::array<bool, 2> mixed = process::UpdateSelectAllState(grid, mSetup.Traits().LastStatic);
  lstParameters->SetUpdating(updating);
  lstParameters->SetMixed(PC_DISPLAY, mixed[0]);
  lstParameters->SetMixed(PC_SAVE, mixed[1]);
}

void SetupDialog::RenameLevelUnit(const std::string& newUnit) {
  for (int r = 0; r < lstParameters->RowCount(); ++r) {
    const std::string text = S(lstParameters->Text(r, 0));
    const std::string renamed = process::RenameLevelUnit(text, mstrLevelUnit, newUnit);
    if (renamed != text) lstParameters->SetText(r, 0, Q(renamed));
  }
  // Changed only after the loop, because the captions are recognised by the old unit.
  mstrLevelUnit = newUnit;
}

// ---- the heading sort ----

void SetupDialog::lblParameters_Click(int h) {
  if (h < 10 || h > 12) return;
  const int column = h - 10;
  // An editor of another column is committed first, so that no text is ever written into
  // a row other than its own; the clicked column's editor closes without its text when
  // the rows are refilled, and is committed when there is nothing to sort.
  if (lstChannels->EditorOpen() && lstChannels->EditorColumn() != column) lstChannels->CommitEditor();
  std::vector<ChannelTexts> rows;
  const int n = lstChannels->RowCount() - 1;
  for (int r = 0; r < n; ++r)
    rows.push_back({S(lstChannels->Text(r, 0)), S(lstChannels->Text(r, 1)), S(lstChannels->Text(r, 2))});
  // The last argument tells for each column whether it sorts as a number: the user field does not,
  // the frequency does, and the third is up to the family's shape. The rows passed in exclude the
  // closing dashes.
  const ChannelSortOutcome outcome =
      SortChannelList(rows, lstChannels->SelectedRow(), column, picHeadingsChannels->Marks(),
                      {false, true, mShape.ThirdIsNumber});
  if (outcome.Action == ChannelSortOutcome::SORT_NOTHING) lstChannels->CommitEditor();
  if (outcome.Action == ChannelSortOutcome::SORT_REORDERED) {
    lstChannels->HideEditor();
    const bool updating = lstChannels->Updating();
    lstChannels->SetUpdating(true);
    // The list is filled again from the sorted rows, and the closing row of dashes, which took no
    // part in the sort, is added afresh so that it stays last.
    lstChannels->ClearRows();
    for (const ChannelTexts& t : outcome.Rows) lstChannels->AddRow({Q(t[0]), Q(t[1]), Q(t[2])});
    lstChannels->AddRow({kPlaceholder, kPlaceholder, kPlaceholder});
    lstChannels->SetUpdating(updating);
    lstChannels->setCurrentCell(outcome.Selected, column);
  }
  picHeadingsChannels->SetMarks(outcome.Marks);
  UpdateListButtons(10);
}

// ---- notes ----

void SetupDialog::cmdProtect_Click(int index) {
  txtNotes->ProtectSelection(index == 0);
  // The focus goes back to the text, so that the user can go on typing and Enter starts a new line
  // again.
  txtNotes->setFocus();
}

// ---- OK and Cancel ----

void SetupDialog::cmdCancel_Click() {
  // Closing the window gives Rejected too, so the Tag is what lets the caller tell the two apart.
  Tag = "Cancel";
  done(QDialog::Rejected);
}

bool SetupDialog::CheckChannels() {
  const int n = lstChannels->RowCount() - 1;
  for (int r = 0; r < n; ++r) {
    // The values are passed to the check by address, and the cells are rewritten from them before
    // the result is looked at. The list therefore shows what the check left in them, even in a row
    // that fails. The first failing row ends the loop, with the rows above it already reformatted.
    double f = ValInvariant(S(lstChannels->Text(r, 1)));
    int16_t result;
    if (mShape.ThirdIsSymbolRate) {
      double s = ValInvariant(S(lstChannels->Text(r, 2)));
      result = ValidateFreqAndSymbolRate(mShape.Limits, &f, &s);
      lstChannels->SetText(r, 2, Q(FormatInvariant(s, mShape.SymbolRatePattern, true)));
    } else {
      result = ValidateFreqAndSymbolRate(mShape.Limits, &f, nullptr);
    }
    lstChannels->SetText(r, 1, Q(FormatInvariant(f, mShape.CheckedFrequencyPattern, true)));
    if (result == FC_FREQUENCY_RANGE || result == FC_SYMBOLRATE_RANGE) {
      // The kind of failure picks the cell to open: column 1 for the frequency, column 2 for the
      // symbol rate. The page must be in front and the row selected before the editor is placed
      // there.
      const int column = result == FC_FREQUENCY_RANGE ? 1 : 2;
      ShowPage(2, lstChannels);
      lstChannels->SelectRow(r);
      lstChannels->PositionCaptionEditor(column, r);
      return false;
    }
  }
  return true;
}

void SetupDialog::cmdOK_Click() {
  Guarded([this] {
    // An editor still open holds the user's last text.
    lstChannels->CommitEditor();
    lstParameters->CommitEditor();
    // A failed check returns without calling done, so the dialog stays open for the user to
    // correct the value.
    if (!CheckMaxSettlingTime(ValInvariant(S(txtMaxSettlingTime->text())))) {
      ShowPage(1, txtMaxSettlingTime);
      return;
    }
    if (!CheckSettings()) return;
    if (!CheckChannels()) return;

    std::vector<ChannelTexts> channels;
    for (int r = 0; r < lstChannels->RowCount() - 1; ++r)
      channels.push_back({S(lstChannels->Text(r, 0)), S(lstChannels->Text(r, 1)), S(lstChannels->Text(r, 2))});
    WriteChannelRows(mSetup, channels, [this](int32_t i, const std::string& t) { WriteChannelThird(i, t); });
    WriteSettings();
    std::vector<ParameterRow> parameters;
    // Starts at 1 to pass over the select-all row: with 12 parameters, rows 1 to 12 are collected
    // in list order.
    for (int r = 1; r <= mintParamCount && r < lstParameters->RowCount(); ++r)
      parameters.push_back({S(lstParameters->Text(r, 0)),
                            lstParameters->RowData(r),
                            {lstParameters->Mark(r, PC_MEASURE), lstParameters->Mark(r, PC_DISPLAY),
                             lstParameters->Mark(r, PC_SAVE)}});
    WriteParameterRows(mSetup, parameters);
    // A template the user did not touch is written back as it came, so that a template
    // from the Windows program keeps every byte and an untouched OK changes nothing.
    if (txtNotes->document()->isModified()) mSetup.setNotes(DocumentToRtf(*txtNotes->document()));
    mSetup.setShowNotesBefore(chkShow[0]->isChecked());
    mSetup.setShowNotesAfter(chkShow[1]->isChecked());
    mSetup.setXAxis(0, cmbXAxis[0]->currentIndex());
    mSetup.setXAxis(1, cmbXAxis[1]->currentIndex());
    // Set after the last write. If one of the writes throws, this is not reached, and Guarded
    // closes the dialog as rejected with an empty Tag.
    Tag = "OK";
    done(QDialog::Accepted);
  });
}

}  // namespace vel::process
