/*
 * Lets the user choose a standard, set up and test the route to the receiver, and edit file
 * naming, repeat interval and event log settings. The constructor builds the pages, and the first
 * showing fills them from Options and from the settings tree of the bound driver. Three arrays
 * carry the connection settings: mKept is what Cancel writes back, mFilled is what the controls
 * gave after the last fill, and mHeld is what the driver was last known to hold. A test writes
 * into the driver at once, so OK writes what differs from mHeld and Cancel restores mKept. A click
 * on a standard goes out at once through ModelChange, whose receiver can refuse it. ShowDriver
 * takes in a driver bound while the dialog is open and carries the user's edits over to it.
 */
#include "app/frmOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/WaitCursor.h"
#include "app/clsApp.h"
#include "app/frmMain.h"
#include "app/modFaultLog.h"
#include "app/modModes.h"
#include "app/modResultsName.h"
#include "app/modStepFailure.h"
#include "common/modParameterUtilities.h"
#include "common/qt/QtListControls.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

namespace mpu = modParameterUtilities;

constexpr const char* kCrLf = "\r\n";

// Settings by position in kSettingKeys.
enum Setting : int {
  // The same numbers index mKept, mFilled and mHeld. Neighbours matter too: a test writes the runs
  // kCommPort to kHandshaking, kBoard to kAddress and kRemoteHost to kRemotePort, and OK writes
  // kRoute to kRemotePort, so a new entry must keep its group together.
  kRoute = 0,
  kCommPort,
  kBaudRate,
  kDataBits,
  kParity,
  kStopBits,
  kHandshaking,
  kBoard,
  kAddress,
  kRemoteHost,
  kRemotePort,
};

// The route pages in the order of their tests and pages.
constexpr const char* kRouteNames[] = {"RS232", "GPIB", "TCP/IP", "GUI"};
// Index for index with kRouteNames. Filling the dialog compares the driver's route with these
// identifiers, while a test and OK write the display name, such as "GPIB". Cancel writes back
// whatever text was read, so the route setting is given both forms.
constexpr const char* kRouteValues[] = {"Trasso.clsComm", "Trasso.clsGPIB", "Trasso.clsEthernet", "Trasso.clsGUI"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A line of text that asks its layout for the room of the text it was made with, whatever it
// holds later, and shows a longer text shortened in the middle ("..."): a long prefix in the
// example name does not widen the dialog past the screen. text() keeps the whole line.
class ShortenedLabel : public QLabel {
 public:
  // The first text is kept as the sample that sizes the label; a later setText changes what is
  // drawn but not the hints. Plain text format keeps QLabel from taking a typed prefix with angle
  // brackets for rich text.
  ShortenedLabel(const QString& text, QWidget* parent) : QLabel(text, parent), mSample(text) {
    setTextFormat(Qt::PlainText);
  }
  // Both hints give the same size, so a long prefix cannot make the layout ask for more room, and
  // the label is not squeezed below its sample.
  QSize sizeHint() const override { return Hint(); }
  QSize minimumSizeHint() const override { return Hint(); }

 protected:
  // The text is shortened anew at each paint for the width at hand. The flags leave out
  // Qt::TextShowMnemonic, so an "&" in the prefix is drawn as it stands instead of underlining the
  // next letter.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
  }

 private:
  // Width comes from the sample and not from text(); the height is that of one line. The margins
  // are added because paintEvent draws inside contentsRect.
  QSize Hint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(mSample) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
  }
  QString mSample;
};

// Gives -1 for an unknown name, and also for the empty text of a combo with no row chosen. No page
// has that index, so cmbRemoteControl_Click then hides the four route pages.
int RouteIndex(const std::string& name) {
  for (int i = 0; i < 4; ++i)
    if (name == kRouteNames[i]) return i;
  return -1;
}

// The combo shows the list's display texts in list order, each with its value as a
// number (or, for parity, the character code of its value's first character).
void FillComboFromList(QComboBox* combo, const std::string& list, bool charCodes) {
  // Qt makes the first item added to an empty combo the current one. Callers therefore set the
  // index themselves after a fill, even if it is to -1.
  combo->clear();
  const int32_t count = mpu::GetItemCount(list, ",");
  // The list helpers take a 16-bit index, so the loop ends after entry 32767, before the cast
  // below could wrap to a negative number.
  for (int32_t i = 0; i < count && i <= INT16_MAX; ++i) {
    const auto index = static_cast<int16_t>(i);
    const std::string display = mpu::GetDisplayValue(list, index);
    std::string value;
    try {
      value = mpu::GetSelectedValue(list, index);
    } catch (const VelError&) {
      value = display;  // an entry without "=" is its own value
    }
    // With charCodes a value "E" is stored as 69; without it "9600" is stored as 9600. The cast
    // through unsigned char keeps codes above 127 positive, matching the cast
    // FillConnectionControls uses when it looks a parity up.
    const int32_t data = charCodes ? (value.empty() ? 0 : static_cast<unsigned char>(value[0]))
                                   : static_cast<int32_t>(rt::Val(value));
    combo->addItem(Q(display), data);
  }
}

// Only whole decimal digits, "0" to "max": what reaches the transport is a plain number.
bool IsDigitsInRange(const std::string& text, long max) {
  // Nine digits at most keep std::stol in range even where long has 32 bits: 999999999 still fits.
  // Empty text is refused, since std::stol would throw on it.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Read as decimal whatever the leading zeros: "010" is 10 and passes for a maximum of 255, "256"
  // does not.
  return std::stol(text) <= max;
}

// A valid dotted address in its plain decimal form ("192.168.010.001" as
// "192.168.10.1"): the system's resolver reads a part with a leading zero as octal, which
// would reach another receiver than the one the dialog checked. Anything else as it is.
std::string PlainAddress(const std::string& text) {
  const std::vector<std::string> parts = rt::Split(text, ".");
  if (parts.size() != 4) return text;
  std::string plain;
  for (const auto& part : parts) {
    // One bad part, such as "300" or an empty one, gives back the whole text as typed, so an
    // address is not left half converted.
    if (!IsDigitsInRange(part, 255)) return text;
    // The result is empty just for the first part, because a part adds at least one digit; the
    // later ones therefore get a "." in front. "010" goes through the number 10 and comes out as
    // "10".
    plain += (plain.empty() ? "" : ".") + std::to_string(std::stol(part));
  }
  return plain;
}

// The buddy is what gives the "&" letter in the text its effect: Alt with that letter moves the
// focus to the buddy widget.
QLabel* Label(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Paths looked up in the driver's settings tree, in the order of the Setting values. Keep the two
// in step: with too few strings here the array would still compile, with null pointers at its end.
const std::array<const char*, frmOptions::kSettingCount> frmOptions::kSettingKeys = {
    "General.Remote Control",    "General.RS232.Comm Port", "General.RS232.Baud Rate",
    "General.RS232.Data Bits",   "General.RS232.Parity",    "General.RS232.Stop Bits",
    "General.RS232.Handshaking", "General.GPIB.Board",      "General.GPIB.Primary Address",
    "General.TCP/IP.Remote Host", "General.TCP/IP.Remote Port",
};

// OfferGui is settled here, before the tabs are built. Form_Activate reads it to decide how many
// routes to list, and cmbRemoteControl_Click to decide whether the GUI page may show.
frmOptions::frmOptions(QWidget* parent) : QDialog(parent), OfferGui(RunningInIde("velmar")) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  // The dialog takes the size its layout asks for and the user cannot change it, so a child whose
  // size hint grows makes the whole dialog grow. That is why the example name uses ShortenedLabel.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  sstOptions = new QTabWidget(this);
  sstOptions->setObjectName(QStringLiteral("sstOptions"));
  for (auto& page : picTab) {
    // Created without a parent; addTab below gives the page to the tab control, which then owns
    // it. The event filter catches clicks on the page's background.
    page = new QWidget();
    page->installEventFilter(this);
  }
  BuildStandardsTab();
  BuildRemoteControlTab();
  BuildSaveTab();
  BuildOtherTab();
  sstOptions->addTab(picTab[0], QStringLiteral(" &Standard  "));
  sstOptions->addTab(picTab[1], QStringLiteral(" Remote &Control  "));
  sstOptions->addTab(picTab[2], QStringLiteral(" Sa&ve  "));
  sstOptions->addTab(picTab[3], QStringLiteral(" &Other "));
  // The first tab is the one shown at the start, so its page stays enabled. From here on
  // sstOptions_Click moves the enabled state along with the tab.
  for (int i = 1; i < 4; ++i) picTab[static_cast<size_t>(i)]->setEnabled(false);
  layout->addWidget(sstOptions);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Push buttons in a dialog are auto-default: one that has the focus takes Enter away from the
  // default button. Turning this off for Cancel here, and for Test and Clear Now where they are
  // made, leaves Enter with OK.
  cmdOK->setDefault(true);
  cmdCancel->setAutoDefault(false);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);

  // Connected after the tabs are in, because adding the first tab already emits currentChanged.
  connect(sstOptions, &QTabWidget::currentChanged, this, [this](int tab) { sstOptions_Click(tab); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmOptions::BuildStandardsTab() {
  auto* layout = new QVBoxLayout(picTab[0]);
  lvwStandards = new QTreeWidget(picTab[0]);
  lvwStandards->setObjectName(QStringLiteral("lvwStandards"));
  // Without root decoration and expanding, the tree widget looks and works like a flat list with
  // two columns.
  lvwStandards->setRootIsDecorated(false);
  lvwStandards->setItemsExpandable(false);
  lvwStandards->setAllColumnsShowFocus(true);
  lvwStandards->setSelectionMode(QAbstractItemView::SingleSelection);
  lvwStandards->setHeaderLabels({QStringLiteral("Standard"), QStringLiteral("Model")});
  lvwStandards->setMinimumSize(440, 150);
  // Loading fills the list with the six standards in the table's order.
  for (int32_t mode : StandardModes()) {
    auto* row = new QTreeWidgetItem(lvwStandards, {Q(ModeName(mode)), Q(ModeModelText(mode))});
    // The tag identifies the row for the rest of the class: two characters of model, then the mode
    // number. StandardRow compares it with Options->Model followed by Options->Mode, and
    // RaiseModelChange takes it apart again.
    row->setData(0, Qt::UserRole, Q(StandardTag(mode)));
  }
  lvwStandards->header()->resizeSections(QHeaderView::ResizeToContents);
  layout->addWidget(Label("&Standards:", lvwStandards, picTab[0]));
  layout->addWidget(lvwStandards);
  // itemClicked comes from the user's click and not from a selection made in code, so
  // SelectStandard can move the selection without raising ModelChange.
  connect(lvwStandards, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvwStandards_Click(item); });
}

void frmOptions::BuildRemoteControlTab() {
  QWidget* tab = picTab[1];
  auto* layout = new QVBoxLayout(tab);
  cmbRemoteControl = new QComboBox(tab);
  cmbRemoteControl->setObjectName(QStringLiteral("cmbRemoteControl"));
  auto* routeRow = new QHBoxLayout();
  routeRow->addWidget(Label("Ro&ute:", cmbRemoteControl, tab));
  routeRow->addWidget(cmbRemoteControl, 1);
  layout->addLayout(routeRow);

  // The four route pages lie at the same place; the route chosen shows its own.
  auto* pages = new QGridLayout();
  // A hidden page takes no room in the shared grid cell, so the cell is sized by the page that is
  // shown.
  for (size_t i = 0; i < picRoute.size(); ++i) {
    picRoute[i] = new QWidget(tab);
    picRoute[i]->setObjectName(QStringLiteral("picRoute%1").arg(i));
    picRoute[i]->setVisible(false);
    picRoute[i]->setEnabled(false);
    pages->addWidget(picRoute[i], 0, 0);
  }
  layout->addLayout(pages);
  layout->addStretch(1);

  auto combo = [](QWidget* page, const char* name) {
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(160);
    return c;
  };
  // The index is the route's page number, the slot in cmdTest and txtTestResult, and the place of
  // the route's name in kRouteNames, so the three have to agree. Pages 0 to 2 get a test row.
  auto testRow = [this](QWidget* page, QFormLayout* form, int index) {
    cmdTest[static_cast<size_t>(index)] = new QPushButton(QStringLiteral("&Test"), page);
    cmdTest[static_cast<size_t>(index)]->setAutoDefault(false);
    auto* result = new QLineEdit(page);
    result->setReadOnly(true);
    result->setObjectName(QStringLiteral("txtTestResult%1").arg(index));
    txtTestResult[static_cast<size_t>(index)] = result;
    auto* row = new QHBoxLayout();
    row->addWidget(cmdTest[static_cast<size_t>(index)]);
    row->addWidget(result, 1);
    form->addRow(row);
    connect(cmdTest[static_cast<size_t>(index)], &QPushButton::clicked, this, [this, index] { cmdTest_Click(index); });
  };

  {
    QWidget* page = picRoute[0];
    auto* form = new QFormLayout(page);
    cmbCommPort = combo(page, "cmbCommPort");
    cmbBaudRate = combo(page, "cmbBaudRate");
    cmbDataBits = combo(page, "cmbDataBits");
    cmbParity = combo(page, "cmbParity");
    cmbStopBits = combo(page, "cmbStopBits");
    cmbHandshaking = combo(page, "cmbHandshaking");
    form->addRow(Label("&Comm Port:", cmbCommPort, page), cmbCommPort);
    form->addRow(Label("&Baud Rate:", cmbBaudRate, page), cmbBaudRate);
    form->addRow(Label("&Data Bits:", cmbDataBits, page), cmbDataBits);
    form->addRow(Label("P&arity:", cmbParity, page), cmbParity);
    form->addRow(Label("&Stop Bits:", cmbStopBits, page), cmbStopBits);
    form->addRow(Label("&Handshaking:", cmbHandshaking, page), cmbHandshaking);
    testRow(page, form, 0);
  }
  {
    QWidget* page = picRoute[1];
    auto* form = new QFormLayout(page);
    cmbBoard = combo(page, "cmbBoard");
    cmbAddress = combo(page, "cmbAddress");
    // The primary addresses of GPIB, 0 to 30. They are fixed and not taken from the driver's list,
    // so this combo is filled here once and FillConnectionControls merely picks its row.
    for (int a = 0; a <= 30; ++a) cmbAddress->addItem(QString::number(a));
    form->addRow(Label("&Board:", cmbBoard, page), cmbBoard);
    form->addRow(Label("&Address:", cmbAddress, page), cmbAddress);
    testRow(page, form, 1);
  }
  {
    QWidget* page = picRoute[2];
    auto* form = new QFormLayout(page);
    txtRemoteHost = new QLineEdit(page);
    txtRemoteHost->setObjectName(QStringLiteral("txtRemoteHost"));
    txtRemotePort = new QLineEdit(page);
    txtRemotePort->setObjectName(QStringLiteral("txtRemotePort"));
    // The key filter in eventFilter compares the watched object with these fields; a field that
    // does not install the dialog as its filter accepts any character.
    txtRemoteHost->installEventFilter(this);
    txtRemotePort->installEventFilter(this);
    form->addRow(Label("IP &Address:", txtRemoteHost, page), txtRemoteHost);
    form->addRow(Label("P&ort:", txtRemotePort, page), txtRemotePort);
    testRow(page, form, 2);
  }
  // The GUI page is empty.
  connect(cmbRemoteControl, &QComboBox::currentIndexChanged, this, [this](int) { cmbRemoteControl_Click(); });
}

void frmOptions::BuildSaveTab() {
  QWidget* tab = picTab[2];
  auto* layout = new QVBoxLayout(tab);
  optName[0] = new QRadioButton(QStringLiteral("&Request result file name when measurement starts"), tab);
  optName[1] = new QRadioButton(QStringLiteral("&Generate result file name automatically"), tab);
  chkWarnIfExists = new QCheckBox(QStringLiteral("&Warn if file exists"), tab);
  txtPrefix = new QLineEdit(tab);
  txtPrefix->setObjectName(QStringLiteral("txtPrefix"));
  lblPrefix[0] = Label("&Prefix:", txtPrefix, tab);
  lblPrefix[1] = new QLabel(QStringLiteral("Auto-generated file name will consist of a user defined prefix followed "
                                           "by the date (YYMMDD), time (HHMM), and .CSV extension."),
                            tab);
  lblPrefix[1]->setWordWrap(true);
  // This text is also the sample that fixes the label's width. txtPrefix_Change replaces what is
  // shown, not the width.
  lblPrefix[2] = new ShortenedLabel(QStringLiteral("Example: VM_010201_1035.CSV"), tab);
  layout->addWidget(optName[0]);
  auto* warn = new QHBoxLayout();
  warn->addSpacing(24);
  warn->addWidget(chkWarnIfExists);
  layout->addLayout(warn);
  layout->addWidget(optName[1]);
  auto* detail = new QGridLayout();
  detail->setColumnMinimumWidth(0, 24);
  detail->addWidget(lblPrefix[1], 0, 1, 1, 2);
  detail->addWidget(lblPrefix[2], 1, 1, 1, 2);
  detail->addWidget(lblPrefix[0], 2, 1);
  detail->addWidget(txtPrefix, 2, 2);
  layout->addLayout(detail);
  layout->addStretch(1);
  // Checked before the signals are connected, so optName_Click has to be called by hand to set
  // which fields are enabled.
  optName[1]->setChecked(true);
  optName_Click();
  // Choosing one button toggles both, one off and one on. Answering the one that goes on runs
  // optName_Click once for a change.
  for (QRadioButton* o : optName) connect(o, &QRadioButton::toggled, this, [this](bool on) {
      if (on) optName_Click();
    });
  // textChanged also follows a setText from code, so a prefix loaded from Options updates the
  // example in the same way as a typed one.
  connect(txtPrefix, &QLineEdit::textChanged, this, [this] { txtPrefix_Change(); });
}

void frmOptions::BuildOtherTab() {
  QWidget* tab = picTab[3];
  auto* layout = new QVBoxLayout(tab);
  auto* repeat = new QGroupBox(QStringLiteral("Repeat Interval"), tab);
  auto* repeatForm = new QFormLayout(repeat);
  // The "1" stands when there is no Options object to load a period from.
  txtPeriod = new QLineEdit(QStringLiteral("1"), repeat);
  txtPeriod->setObjectName(QStringLiteral("txtPeriod"));
  txtPeriod->installEventFilter(this);
  cmbPeriod = new QComboBox(repeat);
  cmbPeriod->setObjectName(QStringLiteral("cmbPeriod"));
  // The order is that of the letters in "smhd", by which Form_Activate and cmdOK_Click turn a row
  // into a unit and back: row 0 is "s", row 3 is "d".
  cmbPeriod->addItems({QStringLiteral("seconds"), QStringLiteral("minutes"), QStringLiteral("hours"),
                       QStringLiteral("days")});
  repeatForm->addRow(Label("V&alue:", txtPeriod, repeat), txtPeriod);
  repeatForm->addRow(Label("&Unit:", cmbPeriod, repeat), cmbPeriod);
  layout->addWidget(repeat);
  auto* log = new QGroupBox(QStringLiteral("Event Log"), tab);
  auto* logLayout = new QVBoxLayout(log);
  chkLogging[0] = new QCheckBox(QStringLiteral("&Error Messages"), log);
  chkLogging[1] = new QCheckBox(QStringLiteral("&Remote Control Messages"), log);
  chkLogging[2] = new QCheckBox(QStringLiteral("&Clear log files when application starts up"), log);
  for (QCheckBox* c : chkLogging) logLayout->addWidget(c);
  cmdClearLog = new QPushButton(QStringLiteral("Clear &Now"), log);
  cmdClearLog->setAutoDefault(false);
  auto* clearRow = new QHBoxLayout();
  clearRow->addStretch(1);
  clearRow->addWidget(cmdClearLog);
  logLayout->addLayout(clearRow);
  layout->addWidget(log);
  layout->addStretch(1);
  connect(cmdClearLog, &QPushButton::clicked, this, [this] { cmdClearLog_Click(); });
}

// ---------------------------------------------------------------- activation

void frmOptions::showEvent(QShowEvent* event) {
  // The controls are filled before the base class handles the event. A show event can come again,
  // for instance after the dialog was hidden, and Form_Activate ignores the later ones.
  Form_Activate();
  QDialog::showEvent(event);
}

void frmOptions::Form_Activate() {
  // A second fill would read mKept from a driver that a test may have changed, and Cancel would no
  // longer have the opening values. ShowDriver and cmdCancel_Click read the same flag to know
  // whether there is anything to refresh or put back.
  if (mActivated) return;
  mActivated = true;
  // 1. The routes offered.
  {
    // Clearing and refilling changes the current row, and the signal would run
    // cmbRemoteControl_Click for a route nobody chose. Blocked until the index is back at -1;
    // FillConnectionControls then sets the real route.
    const QSignalBlocker block(cmbRemoteControl);
    cmbRemoteControl->clear();
    // "GUI" is the last name in the table, so leaving it out is a matter of stopping at three.
    for (int i = 0; i < (OfferGui ? 4 : 3); ++i) cmbRemoteControl->addItem(QString::fromLatin1(kRouteNames[i]));
    cmbRemoteControl->setCurrentIndex(-1);
  }
  // 2. and 3. The standard in effect, its row and the tab to show.
  mKeptModel = Options ? Options->Model : std::string();
  mKeptMode = Options ? Options->Mode : 0;
  QTreeWidgetItem* row = StandardRow(mKeptModel + std::to_string(mKeptMode));
  // Without a row for the standard in effect there is nothing for Cancel to return to, so OK and
  // Cancel start disabled and the standards tab is shown. Choosing a standard enables OK through
  // lvwStandards_Click.
  mNoStandardAtOpening = row == nullptr;
  if (row) {
    SelectStandard(mKeptModel + std::to_string(mKeptMode));
    sstOptions->setCurrentIndex(1);
  } else {
    lvwStandards->clearSelection();
    lvwStandards->setCurrentItem(nullptr);
    sstOptions->setCurrentIndex(0);
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
  }
  // 4. The connection settings as the driver holds them.
  mKept = DriverValues(Driver);
  // This also sets mFilled and mHeld from the controls, so a freshly opened dialog counts as
  // unchanged and OK would write no connection setting.
  FillConnectionControls(mKept);
  for (QLineEdit* result : txtTestResult) result->clear();
  // 5. Only the page of the tab shown can be reached.
  for (int i = 0; i < 4; ++i) picTab[static_cast<size_t>(i)]->setEnabled(i == sstOptions->currentIndex());
  // Set directly, because setCurrentIndex above emits nothing when the tab is already the current
  // one, and sstOptions_Click has then not run.
  mCurrentTab = sstOptions->currentIndex();
  // 6. File naming, repeat interval and event log.
  if (Options) {
    optName[Options->AutoName ? 1 : 0]->setChecked(true);
    // Called directly, since setChecked on a button that is already on emits no toggled signal.
    optName_Click();
    chkWarnIfExists->setChecked(Options->WarnIfExists);
    txtPrefix->setText(Q(Options->Prefix));
    txtPeriod->setText(QString::number(Options->LoopPeriod));
    // InStr counts from 1, hence the -1: "m" is at 2 and selects row 1, "minutes". An empty unit
    // is taken as seconds.
    const int unit = Options->LoopUnit.empty() ? 0 : rt::InStr("smhd", Options->LoopUnit) - 1;
    cmbPeriod->setCurrentIndex(unit);
    chkLogging[0]->setChecked(Options->LogErrorMessages);
    chkLogging[1]->setChecked(Options->LogRemoteControlMessages);
    chkLogging[2]->setChecked(Options->ClearLogFiles);
  }
}

// The order of steps is what keeps the user's edits: first mKept is completed, then the edits are
// collected while the controls still show them, then the controls are refilled, then the edits go
// back in. The refill overwrites mFilled, which Changed compares with, so collecting after it
// would find nothing.
void frmOptions::ShowDriver(std::shared_ptr<IDriver> driver) {
  Driver = std::move(driver);
  // Before its activation the dialog fills itself from the driver it has then; with none
  // bound (the binding failed) the controls keep what they show.
  if (!mActivated || !Driver) return;
  const SettingValues values = DriverValues(Driver);
  // Cancel puts back the settings the dialog opened with; those it opened without (no
  // driver was bound) it puts back as this driver has read them.
  for (int i = 0; i < kSettingCount; ++i) {
    auto& kept = mKept[static_cast<size_t>(i)];
    if (!kept) kept = values[static_cast<size_t>(i)];
  }
  // An entry stays empty where the user changed nothing or a combo has no row chosen; those
  // controls go on to show the new driver's value.
  SettingValues changed;
  for (int i = 0; i < kSettingCount; ++i)
    if (Changed(i)) changed[static_cast<size_t>(i)] = ControlText(i);
  FillConnectionControls(values);
  // The user's own changes stay, and OK writes them into this driver.
  for (int i = 0; i < kSettingCount; ++i) {
    // By now mFilled and mHeld describe the new driver. An edit put back here that differs from
    // them still counts as changed, so a further ShowDriver keeps it and OK writes it.
    const auto& text = changed[static_cast<size_t>(i)];
    if (!text) continue;
    if (QLineEdit* edit = i == kRemoteHost ? txtRemoteHost : i == kRemotePort ? txtRemotePort : nullptr) {
      edit->setText(Q(*text));
    } else if (QComboBox* combo = SettingCombo(i)) {
      // MatchFixedString ignores case, which parity needs: ControlText gives it in upper case, so
      // "EVEN" still finds a row "Even".
      const int item = combo->findText(Q(*text), Qt::MatchFixedString);
      // A choice that the new driver's list does not contain is dropped, and the row chosen from
      // the driver's own value stays.
      if (item >= 0) combo->setCurrentIndex(item);
    }
  }
}

// A setting that is not found stays without a value, which is different from one found with an
// empty text: Cancel writes back the second and leaves the first alone. With no driver or no
// settings tree the whole result is without values.
frmOptions::SettingValues frmOptions::DriverValues(const std::shared_ptr<IDriver>& driver) {
  SettingValues values;
  auto root = driver ? driver->Settings() : nullptr;
  for (int i = 0; i < kSettingCount && root; ++i)
    if (auto node = root->Find(kSettingKeys[static_cast<size_t>(i)]))
      values[static_cast<size_t>(i)] = node->Value().ToString();
  return values;
}

// Gives null for the remote host and port, which are line edits. ControlText and ShowDriver deal
// with those two before they ask here.
QComboBox* frmOptions::SettingCombo(int setting) const {
  switch (setting) {
    case kRoute: return cmbRemoteControl;
    case kCommPort: return cmbCommPort;
    case kBaudRate: return cmbBaudRate;
    case kDataBits: return cmbDataBits;
    case kParity: return cmbParity;
    case kStopBits: return cmbStopBits;
    case kHandshaking: return cmbHandshaking;
    case kBoard: return cmbBoard;
    case kAddress: return cmbAddress;
    default: return nullptr;
  }
}

// The choices come from the lists of the bound driver, the chosen rows from the values passed in,
// so both should belong to the same driver. At the end the state reached becomes the baseline for
// Changed and for OK.
void frmOptions::FillConnectionControls(const SettingValues& values) {
  auto root = Driver ? Driver->Settings() : nullptr;
  auto listOf = [&](int setting) -> std::string {
    auto node = root ? root->Find(kSettingKeys[static_cast<size_t>(setting)]) : nullptr;
    return node ? node->List() : std::string();
  };
  auto kept = [&](int setting) { return values[static_cast<size_t>(setting)].value_or(std::string()); };
  auto fill = [&](QComboBox* combo, int setting, bool charCodes) {
    try {
      FillComboFromList(combo, listOf(setting), charCodes);
    } catch (const VelError&) {
      combo->clear();  // a list the helpers refuse leaves its combo empty
    }
  };

  // The route by its transport identifier.
  int route = -1;
  for (int i = 0; i < 4; ++i)
    if (kept(kRoute) == kRouteValues[i]) route = i;
  // A driver on the GUI route gives 3; with three rows offered 3 < 3 fails and no route is
  // selected. An unknown identifier stays at -1 and ends the same way.
  cmbRemoteControl->setCurrentIndex(route < cmbRemoteControl->count() ? route : -1);
  // Called directly, because an index that does not change emits no signal, and the pages must
  // still match the route.
  cmbRemoteControl_Click();

  fill(cmbCommPort, kCommPort, false);
  // Ports, parity and handshaking are found by the number stored with the row, the other combos by
  // the text shown. An empty value selects no row instead of being turned into a number and looked
  // up.
  cmbCommPort->setCurrentIndex(
      kept(kCommPort).empty() ? -1 : FindItemByData(*cmbCommPort, static_cast<int32_t>(rt::Val(kept(kCommPort)))));
  fill(cmbBaudRate, kBaudRate, false);
  cmbBaudRate->setCurrentIndex(FindItemByText(*cmbBaudRate, kept(kBaudRate)));
  fill(cmbDataBits, kDataBits, false);
  cmbDataBits->setCurrentIndex(FindItemByText(*cmbDataBits, kept(kDataBits)));
  fill(cmbParity, kParity, true);
  const std::string parity = kept(kParity);
  // Parity is found by the code of its first character: a driver value "E" becomes 69 and finds
  // the row that was filled with 69.
  cmbParity->setCurrentIndex(parity.empty() ? -1 : FindItemByData(*cmbParity, static_cast<unsigned char>(parity[0])));
  fill(cmbStopBits, kStopBits, false);
  cmbStopBits->setCurrentIndex(FindItemByText(*cmbStopBits, kept(kStopBits)));
  fill(cmbHandshaking, kHandshaking, false);
  const std::string handshaking = kept(kHandshaking);
  cmbHandshaking->setCurrentIndex(
      handshaking.empty() ? -1 : FindItemByData(*cmbHandshaking, static_cast<int32_t>(rt::Val(handshaking))));
  fill(cmbBoard, kBoard, false);
  cmbBoard->setCurrentIndex(FindItemByText(*cmbBoard, kept(kBoard)));
  cmbAddress->setCurrentIndex(FindItemByText(*cmbAddress, kept(kAddress)));
  txtRemoteHost->setText(Q(kept(kRemoteHost)));
  txtRemotePort->setText(Q(kept(kRemotePort)));
  for (int i = 0; i < kSettingCount; ++i) {
    const auto at = static_cast<size_t>(i);
    mFilled[at] = mHeld[at] = ControlText(i);
  }
}

// ---------------------------------------------------------------- tabs, routes, naming

void frmOptions::sstOptions_Click(int tab) {
  // The old page goes off before the new one comes on, so a call with the same tab leaves it
  // enabled. The range checks let an index of -1, meaning no tab, pass without touching the array.
  if (mCurrentTab >= 0 && mCurrentTab < 4) picTab[static_cast<size_t>(mCurrentTab)]->setEnabled(false);
  if (tab >= 0 && tab < 4) picTab[static_cast<size_t>(tab)]->setEnabled(true);
  mCurrentTab = tab;
}

void frmOptions::cmbRemoteControl_Click() {
  const int page = RouteIndex(cmbRemoteControl->currentText().toStdString());
  for (int i = 0; i < 4; ++i) {
    // While "GUI" is not offered its empty page never covers another.
    const bool shown = i == page && (i < 3 || OfferGui);
    picRoute[static_cast<size_t>(i)]->setVisible(shown);
    picRoute[static_cast<size_t>(i)]->setEnabled(shown);
  }
}

void frmOptions::optName_Click() {
  // The warning belongs to names the user types, the prefix and its labels to generated names, so
  // one group is off while the other is on.
  const bool automatic = optName[1]->isChecked();
  chkWarnIfExists->setEnabled(!automatic);
  for (QLabel* l : lblPrefix) l->setEnabled(automatic);
  txtPrefix->setEnabled(automatic);
}

void frmOptions::txtPrefix_Change() {
  // The clock is read at each change, so the example carries the present time. In the format "nn"
  // stands for minutes, "mm" being the month: prefix VM on 1 February 2001 at 10:35 gives
  // VM_010201_1035.CSV.
  const double now = GetClock().Now();
  lblPrefix[2]->setText(Q("Example: " + txtPrefix->text().toStdString() + "_" + rt::FormatDateTime(now, "yymmdd") +
                          "_" + rt::FormatDateTime(now, "hhnn") + ".CSV"));
}

// Key filters: the period and the port take digits, the address digits and "."; Backspace
// always. Another typed character beeps and is dropped; pasted text is checked by OK.
bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == txtPeriod || watched == txtRemotePort || watched == txtRemoteHost)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without text, such as the arrows, and control codes below 0x20 go through to the field.
    // Ctrl+V arrives as such a code, which is how pasting gets past the filter.
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && key->key() != Qt::Key_Backspace) {
      const QChar c = text.at(0);
      const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           (watched == txtRemoteHost && c == QLatin1Char('.'));
      // Just the first character was examined, so a key event that carries several is turned away
      // even if it begins with a digit.
      if (!allowed || text.size() > 1) {
        QApplication::beep();
        // Returning true ends the event here, and the field does not see the key.
        return true;
      }
    }
  }
  // A click on a page's background gives the focus to the tab control.
  if (event->type() == QEvent::MouseButtonPress)
    for (QWidget* page : picTab)
      if (watched == page) sstOptions->setFocus();
  // Whatever was not dropped above, background clicks included, goes on to its widget in the
  // normal way.
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- standards

QTreeWidgetItem* frmOptions::StandardRow(const std::string& tag) const {
  for (int i = 0; i < lvwStandards->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvwStandards->topLevelItem(i);
    if (row->data(0, Qt::UserRole).toString().toStdString() == tag) return row;
  }
  return nullptr;
}

std::string frmOptions::SelectedTag() const {
  const auto selected = lvwStandards->selectedItems();
  // Empty when nothing is selected; cmdTest_Click then treats the selection as one the receiver
  // does not support. With single selection the first entry is the whole selection.
  if (selected.isEmpty()) return {};
  return selected.front()->data(0, Qt::UserRole).toString().toStdString();
}

void frmOptions::SelectStandard(const std::string& tag) {
  // An unknown tag leaves the list with no selection instead of keeping the former row, so the
  // list does not show a standard that is not in effect.
  QTreeWidgetItem* row = StandardRow(tag);
  lvwStandards->clearSelection();
  if (!row) {
    lvwStandards->setCurrentItem(nullptr);
    return;
  }
  lvwStandards->setCurrentItem(row);
  row->setSelected(true);
}

// The receiver answers through the cancel reference, so it must be connected directly: the answer
// is read as soon as emit returns. With nobody connected the change counts as taken. The tag needs
// at least two characters, since substr(2) throws on a shorter one.
bool frmOptions::RaiseModelChange(const std::string& tag) {
  bool cancel = false;
  const std::string model = tag.substr(0, 2);
  const auto mode = static_cast<VmModes>(static_cast<int32_t>(rt::Val(tag.substr(2))));
  emit ModelChange(model, mode, cancel);
  return !cancel;
}

void frmOptions::lvwStandards_Click(QTreeWidgetItem* item) {
  // cmdTest_Click passes on what StandardRow finds, which can be null.
  if (!item) return;
  WaitCursor hourglass;
  SelectStandard(item->data(0, Qt::UserRole).toString().toStdString());
  if (!RaiseModelChange(SelectedTag())) {
    // Refused: the selection goes back to the standard the main window is bound to,
    // which is the one of the opening unless a change was taken before.
    SelectStandard(Options ? Options->Model + std::to_string(Options->Mode) : mKeptModel + std::to_string(mKeptMode));
  }
  cmdOK->setEnabled(true);
}

// ---------------------------------------------------------------- connection settings

std::optional<std::string> frmOptions::ControlText(int setting) const {
  // The two text fields give a value even when empty; a combo without a chosen row gives none,
  // which WriteControls takes as nothing to write.
  if (setting == kRemoteHost) return PlainAddress(txtRemoteHost->text().toStdString());
  if (setting == kRemotePort) return txtRemotePort->text().toStdString();
  const QComboBox* combo = SettingCombo(setting);
  if (!combo || combo->currentIndex() < 0) return std::nullopt;
  // The text shown is what goes to the driver, not the number stored with the row. Parity goes out
  // in upper case, as it does when cmdCancel_Click restores it.
  const std::string text = combo->currentText().toStdString();
  return setting == kParity ? rt::UCase(text) : text;
}

// Tests do not touch mFilled, so a value already tried in a test still counts as the user's edit
// and survives a change of driver. An edit that was undone by hand does not count.
bool frmOptions::Changed(int setting) const { return ControlText(setting) != mFilled[static_cast<size_t>(setting)]; }

// A setting the driver refuses is reported on stderr and goes no further, so the settings after it
// are still written and the dialog can still close.
void frmOptions::WriteSetting(int setting, const std::string& text) {
  if (!Driver) return;
  try {
    auto root = Driver->Settings();
    if (auto node = root ? root->Find(kSettingKeys[static_cast<size_t>(setting)]) : nullptr)
      node->setValue(Variant(text));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: options: %s not set to \"%s\": %s\n", kSettingKeys[static_cast<size_t>(setting)],
                 text.c_str(), e.what());
  }
}

void frmOptions::WriteControls(int first, int last, bool unheldOnly) {
  for (int i = first; i <= last; ++i) {
    const auto text = ControlText(i);
    auto& held = mHeld[static_cast<size_t>(i)];
    // Comparing with mHeld rather than mFilled matters after a test. Filled with 9600, tested at
    // 19200 and set back to 9600, the control equals mFilled, yet the driver holds 19200; mHeld
    // differs, so OK writes 9600.
    if (!text || (unheldOnly && text == held)) continue;
    WriteSetting(i, *text);
    held = text;
  }
}

// The tab pages themselves are not touched. Enabling a control on the page of another tab does not
// make it usable yet, because Qt keeps the children of a disabled page disabled.
void frmOptions::SetControlsEnabled(bool enabled) {
  QWidget* controls[] = {sstOptions,     lvwStandards,  cmbRemoteControl, cmbCommPort,  cmbBaudRate,
                         cmbDataBits,    cmbParity,     cmbStopBits,      cmbHandshaking, cmbBoard,
                         cmbAddress,     txtRemoteHost, txtRemotePort,    optName[0],   optName[1],
                         chkWarnIfExists, txtPrefix,    txtPeriod,        cmbPeriod,    chkLogging[0],
                         chkLogging[1],  chkLogging[2], cmdClearLog,      cmdOK,        cmdCancel};
  for (QWidget* c : controls) c->setEnabled(enabled);
  for (QPushButton* b : cmdTest) b->setEnabled(enabled);
  for (QLineEdit* r : txtTestResult) r->setEnabled(enabled);
}

void frmOptions::cmdTest_Click(int index) {
  if (index < 0 || index > 2) return;
  WaitCursor hourglass;
  QLineEdit* result = txtTestResult[static_cast<size_t>(index)];
  result->setText(QStringLiteral("Testing..."));
  // Disabled before events are pumped, so that a click or key handled meanwhile cannot start a
  // second test or close the dialog. cmdOK_Click and cmdCancel_Click check their own buttons for
  // the same reason.
  SetControlsEnabled(false);
  PumpEvents();

  // The route and its own settings go into the driver; Cancel undoes them.
  WriteSetting(kRoute, kRouteNames[index]);
  // WriteSetting does not update mHeld, so it is done here. Otherwise, opened on GPIB and tested
  // on RS232, a return to GPIB would look already held, and OK would leave the driver on RS232.
  mHeld[kRoute] = kRouteNames[index];
  // Without the unheldOnly argument as OK passes it, the route's chosen values are written again
  // even if the driver should already hold them.
  if (index == 0) WriteControls(kCommPort, kHandshaking);
  if (index == 1) WriteControls(kBoard, kAddress);
  if (index == 2) WriteControls(kRemoteHost, kRemotePort);

  // Paired with Reset further down. An exception from the test is caught and turned into a failed
  // result, so the code still gets to Reset and to enabling the controls.
  mobjRunState.Start();
  std::string identity, hardware;
  VmModes mode = static_cast<VmModes>(0);
  bool ok = false;
  try {
    // With no driver bound this is simply false, and the test ends as "Failed".
    ok = Driver && Driver->Test(identity, hardware, mode);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: connection test: %s\n", e.what());
    ok = false;
  }
  // What the test read past is said here, under the test, each time.
  SayReadPast(Driver, [](const std::string& words) {
    LogFault(words);
    return true;
  });
  // The test raises nothing: a receiver that its going off-line left in remote is said here,
  // as at a scan's end.
  if (Driver && !Driver->TestOfflineError().empty()) SayFault(Driver->TestOfflineError());
  if (!ok) {
    result->setText(QStringLiteral("Failed"));
    // A receiver that answered the identity or options query, but not with its identity or
    // options, offers nothing; it is said with what it sent. The box names what the test
    // asked for, not the driver's member that failed ("Get Manufacturer failed").
    if (const StepFailure f = LastStepFailure(Driver); !f.ToldNothing) {
      const char* what = f.Place == fpIdentity ? "identity" : "options";
      std::string came = f.Words;
      // Words can begin with the description, which the box does not repeat. "D: xyz" with
      // description "D" leaves "xyz", the 2 being the length of ": "; words equal to the
      // description leave nothing to add.
      if (came == f.Description) came.clear();
      else if (came.rfind(f.Description + ": ", 0) == 0) came.erase(0, f.Description.size() + 2);
      MsgBox((f.Refused ? std::string("The receiver refused to report its ") + what
                        : std::string("The receiver's ") + what + " could not be read") +
                 (came.empty() ? "" : ": " + came),
             vbExclamation, clsApp().Title);
    }
  } else {
    result->setText(Q(identity));
    // Shows the beginning of an identity that is longer than the field; setText leaves the cursor
    // at the end.
    result->setCursorPosition(0);
    const std::string supported = SupportedStandards(hardware);
    const std::string selected = SelectedTag();
    // The commas on both sides keep a tag "ab1" from being found inside "ab10". The search expects
    // a comma after the last tag of the list as well, and the empty piece this gives when
    // splitting is passed over below.
    if (selected.empty() || ("," + supported).find("," + selected + ",") == std::string::npos) {
      const std::vector<std::string> tags = rt::Split(supported, ",");
      std::string replacement;
      // First choice is the tag whose mode number equals the mode the test reported; if there is
      // none, the first tag of the list is offered.
      for (const auto& tag : tags)
        if (!tag.empty() && rt::Val(tag.substr(2)) == static_cast<int32_t>(mode)) {
          replacement = tag;
          break;
        }
      if (replacement.empty() && !tags.empty()) replacement = tags.front();
      if (replacement.empty()) {
        // No standard of the program fits the receiver: nothing to offer.
        MsgBox("Hardware does not support selected standard.  The receiver's options support none of the "
               "standards.",
               vbExclamation, clsApp().Title);
      } else {
        const int32_t replacementMode = static_cast<int32_t>(rt::Val(replacement.substr(2)));
        const int answer = MsgBox(std::string("Hardware does not support selected standard.  ") +
                                      "Standard will be changed to:" + kCrLf + kCrLf + ModeName(replacementMode) +
                                      " (" + ModeModelText(replacementMode) + ")",
                                  vbExclamation | vbOKCancel, clsApp().Title);
        // Goes the way of a user's click, so ModelChange is raised and can still be refused.
        // Answering Cancel keeps the selection, and the identity stays in the result field.
        if (answer == vbOK) lvwStandards_Click(StandardRow(replacement));
      }
    }
  }
  mobjRunState.Reset();

  SetControlsEnabled(true);
  // Enabling the controls wholesale also turned on fields that the naming choice keeps off, and
  // Cancel; both rules are applied again here.
  optName_Click();
  if (mNoStandardAtOpening) cmdCancel->setEnabled(false);
}

void frmOptions::cmdClearLog_Click() { vel::ClearEventLogFiles(); }

// ---------------------------------------------------------------- OK and Cancel

bool frmOptions::Refuse(const std::string& text, int tab, QWidget* field) {
  // The tab is changed before the focus is set: the field's page is disabled until
  // sstOptions_Click has run for the new tab, and a disabled field cannot take the focus.
  MsgBox(text, vbExclamation | vbOKOnly, "Options");
  sstOptions->setCurrentIndex(tab);
  field->setFocus();
  return false;
}

void frmOptions::cmdOK_Click() {
  // A disabled button stops its own clicks but not a direct call. The checks that follow come
  // before the first write, so a refused OK leaves the driver and Options as they were.
  if (!cmdOK->isEnabled()) return;
  if (cmbRemoteControl->currentText() == QStringLiteral("TCP/IP")) {
    const std::vector<std::string> parts = rt::Split(txtRemoteHost->text().toStdString(), ".");
    bool valid = parts.size() == 4;
    for (const auto& part : parts) valid = valid && IsDigitsInRange(part, 255);
    if (!valid) {
      Refuse(std::string("TCP/IP IP Address is out of range") + kCrLf + kCrLf +
                 " Please enter an address of the form 'nnn.nnn.nnn.nnn'" + kCrLf +
                 " where nnn is a value is the range 0 to 255",
             1, txtRemoteHost);
      return;
    }
    if (!IsDigitsInRange(txtRemotePort->text().toStdString(), 65535)) {
      Refuse(std::string("TCP/IP Port is out of range") + kCrLf + kCrLf + " Please enter a value between 0 and 65535",
             1, txtRemotePort);
      return;
    }
  }
  const auto period = rt::TryParseNumber(txtPeriod->text().toStdString());
  // Text that is no number is refused like one out of range. The range is tested before rounding:
  // 0.4 passes and is stored as 0, while -0.4 is refused.
  if (!period || *period < 0 || *period > 32767) {
    Refuse(std::string("Repeat Interval value is out of range") + kCrLf + kCrLf +
               " Please enter a value between 0 and 32767",
           3, txtPeriod);
    return;
  }
  // The prefix goes into the names of files in the program folder: no folder part, no "."
  // before the extension, and no name over what a file system holds. It is refused only
  // while names are generated.
  const std::string prefix = txtPrefix->text().toStdString();
  if (optName[1]->isChecked() && !IsPlainResultsPrefix(prefix)) {
    Refuse(std::string("File name prefix contains a character that is not allowed") + kCrLf + kCrLf +
               " Please enter a prefix without '/', '\\', '.' or control characters",
           2, txtPrefix);
    return;
  }
  // The limit counts bytes of the longest name made from the prefix, not characters.
  // LongestNameBytes("") is the fixed part around it, so the difference in the message is the room
  // left for the prefix.
  if (optName[1]->isChecked() && LongestNameBytes(prefix) > kMaxFileNameBytes) {
    Refuse(std::string("File name prefix is too long") + kCrLf + kCrLf + " Please enter a prefix of at most " +
               std::to_string(kMaxFileNameBytes - LongestNameBytes("")) +
               " bytes, so that the longest name it gives ('BACKUP_' + prefix + '_yymmdd_hhmm_n.vms') does not pass " +
               std::to_string(kMaxFileNameBytes) + " bytes (a character outside ASCII takes two to four)",
           2, txtPrefix);
    return;
  }

  // Only what the user changed: a control that shows what the driver holds leaves it there
  // (a value the driver read from the settings file, shown as it was filled).
  WriteControls(kRoute, kRemotePort, true);
  // With no Options object the settings below have nowhere to go, and the dialog still closes with
  // OK.
  if (Options) {
    Options->AutoName = optName[1]->isChecked();
    Options->WarnIfExists = chkWarnIfExists->isChecked();
    // Typed while names were generated and kept when they are asked for: not refused, for
    // the field can no longer take the focus; the names made from it make it safe.
    Options->Prefix = prefix;
    // A fraction (pasted) rounds half to even; 32767.4 still fits.
    Options->LoopPeriod = rt::CInt(*period);
    const int unit = cmbPeriod->currentIndex();
    // The reverse of the lookup in Form_Activate: row 2, "hours", gives "h". A combo without a
    // chosen row reports -1 and is stored as seconds.
    Options->LoopUnit = std::string(1, "smhd"[unit >= 0 && unit < 4 ? unit : 0]);
    Options->LogErrorMessages = chkLogging[0]->isChecked();
    Options->LogRemoteControlMessages = chkLogging[1]->isChecked();
    Options->ClearLogFiles = chkLogging[2]->isChecked();
  }
  // Set before the dialog hides and ends its modal loop, so that the caller finds the answer as
  // soon as it gets control back.
  Tag = "OK";
  hide();
  done(QDialog::Accepted);
}

void frmOptions::cmdCancel_Click() {
  if (!cmdCancel->isEnabled()) return;
  // Before the first showing nothing was read or changed, so there is nothing to put back.
  if (mActivated) {
    const std::string kept = mKeptModel + std::to_string(mKeptMode);
    // The standard goes back first, because taking it may bring in another driver through
    // ShowDriver, and the loop below has to write into that one. The answer is not looked at: a
    // refusal does not hold up Cancel.
    if (StandardRow(kept) && SelectedTag() != kept) RaiseModelChange(kept);
    // The opening values go back into the driver now bound, undoing tests and changes.
    for (int i = 0; i < kSettingCount; ++i) {
      const auto& value = mKept[static_cast<size_t>(i)];
      // Settings without a kept value are left alone. The others are written whether or not they
      // changed, in the form the driver gave them, except parity, which goes out in upper case.
      if (value) WriteSetting(i, i == kParity ? rt::UCase(*value) : *value);
    }
  }
  Tag = "Cancel";
  hide();
  done(QDialog::Rejected);
}

void frmOptions::EndUnasked() {
  // Cancel can be off, during a test or when the dialog opened without a standard, and
  // cmdCancel_Click would then return at once and leave the dialog open.
  cmdCancel->setEnabled(true);
  cmdCancel_Click();
}

// Escape and the close box act as Cancel, and only where Cancel is enabled.
void frmOptions::reject() { cmdCancel_Click(); }

}  // namespace vel
