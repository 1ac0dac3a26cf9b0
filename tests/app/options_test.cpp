// The options dialog: what it shows of the option record and the driver's settings tree,
// what OK and Cancel leave there, the changes of standard it raises, its checks, and the
// connection test against the receiver simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "app/modModes.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/common/UnservedPort.h"
#include "tests/support/FakePort.h"

namespace vel {
namespace {

using Change = std::pair<std::string, int>;

std::string Text(const QComboBox* c) { return c->currentIndex() < 0 ? "<none>" : c->currentText().toStdString(); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::vector<std::string> Items(const QComboBox* c) {
  std::vector<std::string> items;
  for (int i = 0; i < c->count(); ++i) items.push_back(c->itemText(i).toStdString());
  return items;
}
// Selects by the visible text, as a user does. A missing entry is a fatal failure, but ASSERT
// leaves only this helper: the calling test runs on with the old selection.
void Choose(QComboBox* c, const std::string& text) {
  const int i = c->findText(QString::fromStdString(text));
  ASSERT_GE(i, 0) << text;
  c->setCurrentIndex(i);
}

// Runs the dialog without the main window. Open binds it to `record` and a driver, and the handler
// connected there plays the main window's part in a change of standard. Tests call the click
// handlers directly and then compare the record, the driver's settings, the recorded changes and
// the message boxes.
class Options : public test::AppFixture {
 protected:
  // A driver's settings tree shaped as the receiver drivers shape it (the stand-in's).
  static std::shared_ptr<IDriver> StandInDriver() {
    return QueryInterface<IDriver>(CreateObject("VelprocTx.clsSetupCx"));
  }
  static std::string Value(const std::shared_ptr<IDriver>& d, const std::string& key) {
    return d->Settings()->Item(key)->Value().ToString();
  }
  // Writes straight into the driver. Called before Open, it provides the values the dialog finds
  // at its opening.
  static void Set(const std::shared_ptr<IDriver>& d, const std::string& key, const std::string& value) {
    d->Settings()->Item(key)->setValue(Variant(value));
  }
  // A dialog on `options` and `driver`, activated; its changes of standard are recorded
  // and answered from `refusals` (true refuses), and an accepted one is taken into the
  // record as the main window does.
  std::unique_ptr<frmOptions> Open(std::shared_ptr<IDriver> driver) {
    auto d = std::make_unique<frmOptions>();
    d->Options = &record;
    d->Driver = std::move(driver);
    // `cancel` is a reference and the handler runs inside the signal, so the dialog can read the
    // answer as soon as the signal returns.
    QObject::connect(d.get(), &frmOptions::ModelChange, [this](const std::string& m, VmModes mode, bool& cancel) {
      changes.emplace_back(m, mode);
      // Each change uses up one answer; with none left the change is accepted. Refused changes are
      // recorded too, since the entry is added first.
      cancel = !refusals.empty() && refusals.front();
      if (!refusals.empty()) refusals.pop_front();
      if (!cancel) {
        // The dialog's Options points to this same record, so it sees the accepted standard at
        // once. A refusal leaves the old one there.
        record.Model = m;
        record.Mode = mode;
      }
    });
    // Comes last, as activation reads the record and the driver set above.
    d->Form_Activate();
    return d;
  }

  clsOptions record{"Cx", 14};
  std::vector<Change> changes;
  // One answer for each coming change, the front one first.
  std::deque<bool> refusals;
};

// Gives the record and the driver values that mostly differ from the usual ones, so a field that
// was never filled shows up. The settings left alone, such as data bits and stop bits, check the
// driver's own values.
TEST_F(Options, ActivationShowsTheStandardInEffectAndTheDriversSettings) {
  auto driver = StandInDriver();
  Set(driver, "General.Remote Control", "RS232");
  Set(driver, "General.RS232.Comm Port", "2");
  Set(driver, "General.RS232.Baud Rate", "9600");
  Set(driver, "General.RS232.Parity", "E");
  Set(driver, "General.TCP/IP.Remote Host", "10.1.2.3");
  record.AutoName = false;
  record.WarnIfExists = false;
  record.Prefix = "RX";
  record.LoopPeriod = 15;
  record.LoopUnit = "h";
  record.LogErrorMessages = false;
  record.LogRemoteControlMessages = true;
  auto d = Open(driver);

  // The third column is the tag kept with each row: model and mode number joined, so "Cx" and 14
  // give "Cx14". StandardRow finds a row by it and SelectedTag returns it.
  const std::vector<std::array<std::string, 3>> rows = {
      {"QAM / DVB-C / J.83/A/C", "Model Ax only", "Ax4"},
      {"OFDM / DVB-T", "Model Bx only", "Bx13"},
      {"8VSB / ATSC", "Model Cx/Dx/Ex + P33 + S7", "Cx14"},
      {"QAM / DVB-C / J.83/A", "Model Cx/Dx/Ex + P33 + S6", "Dx6"},
      {"QAM / DVB-C / J.83/B", "Model Cx/Dx/Ex + P33 + S9", "Ex7"},
      {"QAM / DVB-C / J.83/C", "Model Cx/Dx/Ex + P33 + S6", "Dx8"}};
  ASSERT_EQ(d->lvwStandards->topLevelItemCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const QTreeWidgetItem* row = d->lvwStandards->topLevelItem(i);
    EXPECT_EQ(row->text(0).toStdString(), rows[size_t(i)][0]);
    EXPECT_EQ(row->text(1).toStdString(), rows[size_t(i)][1]);
    EXPECT_EQ(row->data(0, Qt::UserRole).toString().toStdString(), rows[size_t(i)][2]);
  }
  EXPECT_EQ(d->SelectedTag(), "Cx14");
  EXPECT_EQ(d->sstOptions->currentIndex(), 1);
  // Only the page of the current tab is enabled, so a key cannot reach a control on a hidden one.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d->picTab[size_t(i)]->isEnabled(), i == 1) << "tab " << i;
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_TRUE(d->cmdCancel->isEnabled());

  EXPECT_EQ(Items(d->cmbRemoteControl), (std::vector<std::string>{"RS232", "GPIB", "TCP/IP", "GUI"}))
      << "the test runner is a hosted run";
  EXPECT_EQ(Text(d->cmbRemoteControl), "RS232");
  // isVisibleTo asks whether the page would show if the dialog did. The dialog has not been shown
  // here, so isVisible would be false for each page.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d->picRoute[size_t(i)]->isVisibleTo(d.get()), i == 0) << "page " << i;
  EXPECT_EQ(Items(d->cmbCommPort), (std::vector<std::string>{"COM1", "COM2"}));
  EXPECT_EQ(Text(d->cmbCommPort), "COM2");
  EXPECT_EQ(Text(d->cmbBaudRate), "9600");
  EXPECT_EQ(Text(d->cmbDataBits), "8");
  EXPECT_EQ(Items(d->cmbParity), (std::vector<std::string>{"EVEN", "NO", "ODD"}));
  EXPECT_EQ(Text(d->cmbParity), "EVEN");
  // The box shows a word, while the entry's data holds the letter stored in the driver: "E" there
  // selects "EVEN" here.
  EXPECT_EQ(d->cmbParity->currentData().toInt(), 'E');
  EXPECT_EQ(Text(d->cmbStopBits), "1");
  EXPECT_EQ(Text(d->cmbHandshaking), "NO");
  EXPECT_EQ(d->cmbAddress->count(), 31);
  EXPECT_EQ(Text(d->cmbAddress), "6");
  EXPECT_EQ(d->cmbBoard->count(), 0) << "the GPIB port's board node has no list";
  EXPECT_EQ(Text(d->txtRemoteHost), "10.1.2.3");
  EXPECT_EQ(Text(d->txtRemotePort), Value(driver, "General.TCP/IP.Remote Port"));
  for (QLineEdit* r : d->txtTestResult) EXPECT_TRUE(r->text().isEmpty());

  // AutoName is false, so button 0, asking for a name, is checked. The overwrite warning is then
  // open to change and the prefix is not; button 1 turns this round.
  EXPECT_TRUE(d->optName[0]->isChecked());
  // Within its page (the page itself is off while its tab is not shown).
  EXPECT_TRUE(d->chkWarnIfExists->isEnabledTo(d->picTab[2]));
  EXPECT_FALSE(d->chkWarnIfExists->isChecked());
  EXPECT_FALSE(d->txtPrefix->isEnabledTo(d->picTab[2]));
  EXPECT_FALSE(d->lblPrefix[2]->isEnabledTo(d->picTab[2]));
  EXPECT_EQ(Text(d->txtPrefix), "RX");
  EXPECT_EQ(Text(d->txtPeriod), "15");
  EXPECT_EQ(Text(d->cmbPeriod), "hours");
  // Box 0 stands for error messages, 1 for remote control messages and 2 for clearing the log
  // files. The test never sets the third, so its check shows the record's own default.
  EXPECT_FALSE(d->chkLogging[0]->isChecked());
  EXPECT_TRUE(d->chkLogging[1]->isChecked());
  EXPECT_TRUE(d->chkLogging[2]->isChecked());
}

TEST_F(Options, RoutesAndUnitsSelectTheirEntriesOrNone) {
  struct Case {
    std::string route;
    bool gui;
    std::string shown;
    int page;
  };
  // Page -1 means that no page is shown. It occurs in the last row, where the driver holds the GUI
  // route but the list does not offer it, so there is no entry to select.
  for (const Case& c : std::vector<Case>{{"Trasso.clsComm", true, "RS232", 0},
                                         {"Trasso.clsGPIB", true, "GPIB", 1},
                                         {"Trasso.clsEthernet", false, "TCP/IP", 2},
                                         {"Trasso.clsGUI", true, "GUI", 3},
                                         {"Trasso.clsGUI", false, "<none>", -1}}) {
    auto driver = StandInDriver();
    Set(driver, "General.Remote Control", c.route);
    // Built by hand and not with Open, because OfferGui has to be set before the activation that
    // Open already includes.
    auto d = std::make_unique<frmOptions>();
    d->OfferGui = c.gui;
    d->Options = &record;
    d->Driver = driver;
    d->Form_Activate();
    EXPECT_EQ(d->cmbRemoteControl->count(), c.gui ? 4 : 3);
    EXPECT_EQ(Text(d->cmbRemoteControl), c.shown) << c.route;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d->picRoute[size_t(i)]->isVisibleTo(d.get()), i == c.page) << c.route << " page " << i;
      EXPECT_EQ(d->picRoute[size_t(i)]->isEnabled(), i == c.page) << c.route << " page " << i;
    }
  }
  // The last pair covers a record without a unit, which shows as seconds.
  for (auto [unit, shown] : std::vector<std::pair<std::string, std::string>>{
           {"s", "seconds"}, {"m", "minutes"}, {"h", "hours"}, {"d", "days"}, {"", "seconds"}}) {
    record.LoopUnit = unit;
    auto d = Open(StandInDriver());
    EXPECT_EQ(Text(d->cmbPeriod), shown) << "unit \"" << unit << "\"";
  }
}

TEST_F(Options, AtTheFirstStartOnlyAChosenStandardEnablesOkAndCancelStaysOff) {
  // An empty model with mode 0 stands for a program that has no standard yet.
  record.Model.clear();
  record.Mode = 0;
  auto d = Open(StandInDriver());
  EXPECT_EQ(d->SelectedTag(), "");
  EXPECT_EQ(d->sstOptions->currentIndex(), 0);
  EXPECT_TRUE(d->picTab[0]->isEnabled());
  EXPECT_FALSE(d->picTab[1]->isEnabled());
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdCancel->isEnabled());
  // The handler is called directly, past the disabled button, so it has to refuse by itself. The
  // empty Tag shows that neither this nor reject closed the dialog.
  d->cmdOK_Click();
  d->reject();  // Escape and the close box
  EXPECT_EQ(d->Tag, "");
  d->lvwStandards_Click(d->StandardRow("Bx13"));
  EXPECT_EQ(changes, (std::vector<Change>{{"Bx", 13}}));
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdCancel->isEnabled());
  // A test switches the buttons off and on again. Afterwards each has to be as it was before, so
  // Cancel stays off and must not simply be enabled.
  d->cmdTest_Click(1);  // the stand-in finds no receiver
  EXPECT_FALSE(d->cmdCancel->isEnabled()) << "still no standard of the opening to return to";
  EXPECT_TRUE(d->cmdOK->isEnabled());
  d->cmdOK_Click();
  EXPECT_EQ(d->Tag, "OK");
  // The record got the model from the accepted change, through the handler in Open, and not from
  // OK.
  EXPECT_EQ(record.Model, "Bx");
}

TEST_F(Options, RowClicksRaiseModelChangeAndCancelReturnsToTheOpeningStandardOnce) {
  auto d = Open(StandInDriver());
  // A click on the selected row raises a change as well, which is why the list expected below
  // starts with Cx 14.
  d->lvwStandards_Click(d->StandardRow("Cx14"));  // the row already selected
  d->lvwStandards_Click(d->StandardRow("Dx6"));
  d->lvwStandards_Click(d->StandardRow("Dx8"));
  EXPECT_EQ(changes, (std::vector<Change>{{"Cx", 14}, {"Dx", 6}, {"Dx", 8}}));
  // A refusal puts the selection back on the standard the main window holds.
  refusals = {true};
  d->lvwStandards_Click(d->StandardRow("Ex7"));
  EXPECT_EQ(d->SelectedTag(), "Dx8");
  changes.clear();
  d->cmdCancel_Click();
  // Cancel goes from Dx 8 straight back to Cx 14 in a single change, without passing through Dx 6.
  EXPECT_EQ(changes, (std::vector<Change>{{"Cx", 14}}));
  EXPECT_EQ(d->Tag, "Cancel");

  changes.clear();
  // The accepted return left Cx 14 in the record, so this second dialog opens on that standard and
  // Cancel has nothing to raise.
  auto unchanged = Open(StandInDriver());
  unchanged->cmdCancel_Click();
  EXPECT_TRUE(changes.empty()) << "no change, nothing to return to";
}

// Gives nearly each control a new value, then compares the driver's tree and the record. The
// driver stores codes and not the words shown: COM2 becomes "2", ODD becomes "O", XON/XOFF becomes
// "1" and the route becomes its class name.
TEST_F(Options, OkWritesEveryConnectionSettingAndTheRecord) {
  auto driver = StandInDriver();
  auto d = Open(driver);
  Choose(d->cmbRemoteControl, "TCP/IP");
  Choose(d->cmbCommPort, "COM2");
  Choose(d->cmbBaudRate, "1200");
  Choose(d->cmbDataBits, "7");
  Choose(d->cmbParity, "ODD");
  Choose(d->cmbStopBits, "2");
  Choose(d->cmbHandshaking, "XON/XOFF");
  Choose(d->cmbAddress, "17");
  // Leading zeros are dropped part by part, so "000" becomes "0" and "020" becomes "20". A
  // resolver that takes a leading zero for octal would read 020 as 16.
  d->txtRemoteHost->setText("192.168.000.020");  // no octal parts reach the resolver
  d->txtRemotePort->setText("5025");
  d->optName[0]->setChecked(true);
  d->chkWarnIfExists->setChecked(false);
  d->txtPrefix->setText("NORTH");
  // 12.5 lies halfway between 12 and 13 and goes to the even one, 12; 13.5 would give 14. The key
  // filter keeps a "." from being typed here, but setText does not pass through it.
  d->txtPeriod->setText("12.5");  // pasted: rounds half to even
  Choose(d->cmbPeriod, "days");
  d->chkLogging[0]->setChecked(false);
  d->chkLogging[1]->setChecked(true);
  d->chkLogging[2]->setChecked(false);
  d->cmdOK_Click();
  EXPECT_EQ(d->Tag, "OK");
  EXPECT_TRUE(boxes.empty());
  // The GPIB board is "0" although its list is empty and nothing was chosen: without a selection
  // the driver's value stays usable.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"General.Remote Control", "Trasso.clsEthernet"}, {"General.RS232.Comm Port", "2"},
      {"General.RS232.Baud Rate", "1200"},              {"General.RS232.Data Bits", "7"},
      {"General.RS232.Parity", "O"},                    {"General.RS232.Stop Bits", "2"},
      {"General.RS232.Handshaking", "1"},               {"General.GPIB.Board", "0"},
      {"General.GPIB.Primary Address", "17"},           {"General.TCP/IP.Remote Host", "192.168.0.20"},
      {"General.TCP/IP.Remote Port", "5025"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(Value(driver, key), value) << key;
  EXPECT_FALSE(record.AutoName);
  EXPECT_FALSE(record.WarnIfExists);
  EXPECT_EQ(record.Prefix, "NORTH");
  EXPECT_EQ(record.LoopPeriod, 12);
  EXPECT_EQ(record.LoopUnit, "d");
  EXPECT_FALSE(record.LogErrorMessages);
  EXPECT_TRUE(record.LogRemoteControlMessages);
  EXPECT_FALSE(record.ClearLogFiles);
  EXPECT_EQ(record.Model, "Cx") << "OK leaves the standard to the changes already raised";
}

// Each row is one press of OK on a fresh dialog and driver. A refusal has to show one message,
// turn to the tab of the faulty field, keep the dialog open and write nothing.
TEST_F(Options, OkRefusesAddressPortAndIntervalOutOfRangeOnTheirTab) {
  const std::string address = std::string("TCP/IP IP Address is out of range") + "\r\n\r\n" +
                              " Please enter an address of the form 'nnn.nnn.nnn.nnn'\r\n" +
                              " where nnn is a value is the range 0 to 255";
  const std::string port = "TCP/IP Port is out of range\r\n\r\n Please enter a value between 0 and 65535";
  const std::string period = "Repeat Interval value is out of range\r\n\r\n Please enter a value between 0 and 32767";
  // An empty message marks a row that OK accepts; its tab is then not looked at.
  struct Case {
    std::string route, host, port, period, message;
    int tab;
  };
  // Address and port are checked only on the TCP/IP route. The RS232 row therefore reports the
  // interval despite the bad host and port, and the GPIB row is accepted. The ends of the ranges
  // pass (port 0 and 65535, interval 0 and 32767) and one step beyond is refused. "1e3" is refused
  // too, although it could be read as 1000: a port has to be plain digits.
  for (const Case& c : std::vector<Case>{
           {"TCP/IP", "192.168.0.256", "1", "0", address, 1},
           {"TCP/IP", "192.168.0", "1", "0", address, 1},
           {"TCP/IP", "1.2.3.4.5", "1", "0", address, 1},
           {"TCP/IP", "1..3.4", "1", "0", address, 1},
           {"TCP/IP", "1.2.3.-4", "1", "0", address, 1},
           {"TCP/IP", "0.0.0.0", "65536", "0", port, 1},
           {"TCP/IP", "0.0.0.0", "", "0", port, 1},
           {"TCP/IP", "0.0.0.0", "1e3", "0", port, 1},
           {"TCP/IP", "0.0.0.0", "0", "32768", period, 3},
           {"TCP/IP", "0.0.0.0", "0", "-1", period, 3},
           {"TCP/IP", "0.0.0.0", "0", "", period, 3},
           {"RS232", "999.1", "x", "", period, 3},
           {"TCP/IP", "0.0.0.0", "65535", "32767", "", 0},
           {"TCP/IP", "255.255.255.255", "0", "0", "", 0},
           {"GPIB", "999.1", "x", "1", "", 0},
       }) {
    boxes.clear();
    auto driver = StandInDriver();
    auto d = Open(driver);
    Choose(d->cmbRemoteControl, c.route);
    // setText goes round the key filter, as pasting does, so OK has to catch what the filter would
    // have stopped.
    d->txtRemoteHost->setText(QString::fromStdString(c.host));
    d->txtRemotePort->setText(QString::fromStdString(c.port));
    d->txtPeriod->setText(QString::fromStdString(c.period));
    d->cmdOK_Click();
    const std::string where = c.route + " " + c.host + " " + c.port + " " + c.period;
    if (c.message.empty()) {
      EXPECT_EQ(d->Tag, "OK") << where;
      EXPECT_TRUE(boxes.empty()) << where;
      // "999.1" is no full address, yet on the GPIB route it is stored as it was typed.
      EXPECT_EQ(Value(driver, "General.TCP/IP.Remote Host"), c.host) << "written whatever the route: " << where;
      continue;
    }
    EXPECT_EQ(d->Tag, "") << "the dialog stays open: " << where;
    ASSERT_EQ(boxes.size(), 1u) << where;
    EXPECT_EQ(boxes[0].text, c.message) << where;
    EXPECT_EQ(boxes[0].caption, "Options");
    EXPECT_EQ(boxes[0].buttons, vbExclamation | vbOKOnly);
    EXPECT_EQ(d->sstOptions->currentIndex(), c.tab) << where;
    // This proves something only while the driver's initial host differs from the host of each
    // refused row, so a new row must not use that initial value.
    EXPECT_NE(Value(driver, "General.TCP/IP.Remote Host"), c.host) << "nothing written: " << where;
  }
}

// A generated name puts the prefix into a path in the program folder: a prefix that would
// reach another folder, hold a "." that the backup's name would end at, or give a name over
// the 255 bytes of a file name (its longest, the run backup "BACKUP_" + prefix +
// "_yymmdd_hhmm_n.vms": 230 bytes of prefix, whatever its characters) is refused while names
// are generated.
TEST_F(Options, OkRefusesAPrefixThatIsNoPlainFileNamePartOrTooLongOnItsTab) {
  const std::string character =
      "File name prefix contains a character that is not allowed\r\n\r\n"
      " Please enter a prefix without '/', '\\', '.' or control characters";
  const std::string length =
      "File name prefix is too long\r\n\r\n"
      " Please enter a prefix of at most 230 bytes, so that the longest name it gives ('BACKUP_' + prefix + "
      "'_yymmdd_hhmm_n.vms') does not pass 255 bytes (a character outside ASCII takes two to four)";
  // Repeats a whole sequence of bytes. The std::string constructor used in the table repeats a
  // single char, which cannot build a character of several bytes.
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string prefix;
    bool automatic;
    const std::string* refusal;  // the message, or nullptr when the prefix is taken
  };
  // The fixed parts take 7 bytes ("BACKUP_") and 18 bytes ("_yymmdd_hhmm_n.vms"), which leaves 255
  // - 25 = 230 for the prefix. Bytes count, not characters: 115 characters of two bytes fit
  // exactly, 77 of three bytes make 231 and are refused, and 57 of four bytes plus "VM" make 230
  // again. A prefix that breaks both rules gets the message about the character. In a new row, the
  // letter after a \x escape must not be a hex digit, or it joins the escape.
  for (const Case& c : std::vector<Case>{
           {"sub/VM", true, &character},
           {"../out", true, &character},
           {"a\\b", true, &character},
           {"V.M", true, &character},
           {"VM.", true, &character},
           {"V\tM", true, &character},
           {"V\nM", true, &character},
           {"V\x7fM", true, &character},
           {"V\xc2\x80M", true, &character},  // the C1 control characters, U+0080 to U+009F
           {"V\xc2\x85M", true, &character},
           {"V\xc2\x9fM", true, &character},
           {std::string(231, 'V') + ".", true, &character},  // the character first
           {"VM", true, nullptr},
           {"", true, nullptr},
           {"Site 2-\xc3\xa9_(a)", true, nullptr},
           {"V\xc2\xa0M\xc2\xbf", true, nullptr},  // U+00A0 and U+00BF, past the C1 block
           {std::string(230, 'V'), true, nullptr},
           {std::string(231, 'V'), true, &length},
           {std::string(236, 'V'), true, &length},
           {times("\xc3\xa9", 115), true, nullptr},  // 230 bytes
           {times("\xe6\x9d\xb1", 77), true, &length},  // 231 bytes
           {times("\xf0\x9f\x93\xa1", 57) + "VM", true, nullptr},  // 230 bytes
           // Not refused while the name is asked for (the field is disabled then); the names
           // made from it later make it safe.
           {"V.M", false, nullptr},
           {"../out", false, nullptr},
           {std::string(236, 'V'), false, nullptr},
       }) {
    boxes.clear();
    // An accepted row leaves its own prefix in the record, so the start value is set again for
    // each row; the check for "nothing taken" relies on it.
    record.Prefix = "VM";
    record.AutoName = true;
    auto d = Open(StandInDriver());
    // Button 1 generates names and button 0 asks for them. It is set before the prefix, as it also
    // decides whether the field is enabled.
    d->optName[c.automatic ? 1 : 0]->setChecked(true);
    d->txtPrefix->setText(QString::fromStdString(c.prefix));
    const std::string where = ::testing::PrintToString(c.prefix);
    // A field that shortened the text or dropped a control character would make the row test
    // another prefix than the one listed, so the row stops here.
    ASSERT_EQ(d->txtPrefix->text().toStdString(), c.prefix) << "the field holds it all: " << where;
    d->cmdOK_Click();
    if (!c.refusal) {
      EXPECT_EQ(d->Tag, "OK") << where;
      EXPECT_TRUE(boxes.empty()) << where;
      EXPECT_EQ(record.Prefix, c.prefix) << where;
      continue;
    }
    EXPECT_EQ(d->Tag, "") << "the dialog stays open: " << where;
    ASSERT_EQ(boxes.size(), 1u) << where;
    EXPECT_EQ(boxes[0].text, *c.refusal) << where;
    EXPECT_EQ(boxes[0].caption, "Options");
    EXPECT_EQ(boxes[0].buttons, vbExclamation | vbOKOnly);
    EXPECT_EQ(d->sstOptions->currentIndex(), 2) << where;
    // focusWidget names the child that last took the focus inside this dialog, which works
    // although the dialog was never shown or active.
    EXPECT_EQ(d->focusWidget(), d->txtPrefix) << where;
    EXPECT_EQ(record.Prefix, "VM") << "nothing taken: " << where;
  }
}

// A connection test has to write to the driver before the user has decided, so Cancel needs the
// values of the opening to undo it.
TEST_F(Options, CancelWritesTheOpeningValuesBackAfterATest) {
  auto driver = StandInDriver();
  Set(driver, "General.Remote Control", "TCP/IP");
  Set(driver, "General.RS232.Parity", "O");
  Set(driver, "General.TCP/IP.Remote Host", "10.0.0.1");
  // Kept from the driver itself, so the check after Cancel does not depend on a particular default
  // rate.
  const std::string baud = Value(driver, "General.RS232.Baud Rate");
  auto d = Open(driver);
  Choose(d->cmbRemoteControl, "RS232");
  Choose(d->cmbParity, "EVEN");
  Choose(d->cmbBaudRate, "2400");
  // Index 0 tests the RS232 page. No receiver answers, so the result field says "Failed" and no
  // message box appears.
  d->cmdTest_Click(0);
  EXPECT_EQ(Text(d->txtTestResult[0]), "Failed");
  EXPECT_TRUE(boxes.empty());
  // The test wrote the route and the RS232 page into the driver at once.
  EXPECT_EQ(Value(driver, "General.Remote Control"), "Trasso.clsComm");
  EXPECT_EQ(Value(driver, "General.RS232.Parity"), "E");
  EXPECT_EQ(Value(driver, "General.RS232.Baud Rate"), "2400");
  EXPECT_EQ(Value(driver, "General.TCP/IP.Remote Host"), "10.0.0.1") << "only the tested route's page";
  // Changed after the test and never tested, so this host must not reach the driver at all.
  d->txtRemoteHost->setText("10.9.9.9");
  d->cmdCancel_Click();
  EXPECT_EQ(d->Tag, "Cancel");
  // The route was set as "TCP/IP" and comes back as the class name, which means the same route.
  EXPECT_EQ(Value(driver, "General.Remote Control"), "Trasso.clsEthernet");
  EXPECT_EQ(Value(driver, "General.RS232.Parity"), "O");
  EXPECT_EQ(Value(driver, "General.RS232.Baud Rate"), baud);
  EXPECT_EQ(Value(driver, "General.TCP/IP.Remote Host"), "10.0.0.1");
  EXPECT_TRUE(changes.empty());
}

TEST_F(Options, NamingExampleKeyFiltersAndClearNow) {
  // Fixes the date and time, as the example name is built from them: 28 May 2004, 09:40 gives
  // "040528_0940".
  ScopedVirtualClock clock(DateSerial(2004, 5, 28) + TimeSerial(9, 40, 0));
  record.Prefix = "";
  auto d = Open(StandInDriver());
  EXPECT_EQ(d->lblPrefix[2]->text().toStdString(), "Example: VM_010201_1035.CSV")
      << "an empty prefix leaves the line as it was";
  d->txtPrefix->setText("VM");
  EXPECT_EQ(d->lblPrefix[2]->text().toStdString(), "Example: VM_040528_0940.CSV");
  // A control counts as enabled only if the page around it is enabled, so the naming tab has to be
  // the current one before isEnabled can tell anything.
  d->sstOptions->setCurrentIndex(2);
  d->optName[0]->setChecked(true);
  EXPECT_TRUE(d->chkWarnIfExists->isEnabled());
  EXPECT_FALSE(d->txtPrefix->isEnabled());
  d->optName[1]->setChecked(true);
  EXPECT_FALSE(d->chkWarnIfExists->isEnabled());
  EXPECT_TRUE(d->txtPrefix->isEnabled());

  // Without a key the code of the first character is used. Backspace has to be named, since the
  // dialog's controls know it by its key and not by its text.
  auto type = [](QLineEdit* box, const QString& text, int key = 0) {
    QKeyEvent press(QEvent::KeyPress, key ? key : text.at(0).unicode(), Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
  };
  // Keys reach only the controls of the tab and route page shown.
  d->sstOptions->setCurrentIndex(1);
  Choose(d->cmbRemoteControl, "TCP/IP");
  d->txtRemoteHost->setText("");
  d->txtRemotePort->setText("");
  // Both fields get the same six characters. The port keeps digits only, "12", and the host keeps
  // digits and dots, "1.2".
  for (QString c : {"1", "a", ".", "2", "-", " "}) {
    type(d->txtRemotePort, c);
    type(d->txtRemoteHost, c);
  }
  EXPECT_EQ(Text(d->txtRemotePort), "12");
  EXPECT_EQ(Text(d->txtRemoteHost), "1.2");
  d->sstOptions->setCurrentIndex(3);
  d->txtPeriod->setText("");
  // The interval takes whole digits only, so the dot is dropped and "34" remains.
  for (QString c : {"3", "x", ".", "4"}) type(d->txtPeriod, c);
  EXPECT_EQ(Text(d->txtPeriod), "34");
  // Backspace must pass the digit filter, or a typing mistake could not be corrected.
  type(d->txtPeriod, "\b", Qt::Key_Backspace);
  EXPECT_EQ(Text(d->txtPeriod), "3");

  // A separate log object sets the folder, and the dialog clears that same folder, so the setting
  // is shared and does not belong to one object.
  IChronelLog log;
  std::filesystem::create_directory(home / "Logs");
  log.setLogFolder(home / "Logs");
  home.Write("Logs/EVENT20250101.CSV", "x");
  home.Write("Logs/event20250102.csv", "x");
  home.Write("Logs/filter.txt", "5");
  // Clearing goes by the file name, whatever its case: both event files go and the filter file
  // stays. Their dates lie after the virtual clock's 2004, which does not spare them.
  d->cmdClearLog_Click();
  EXPECT_EQ(std::filesystem::exists(home / "Logs/EVENT20250101.CSV"), false);
  EXPECT_EQ(std::filesystem::exists(home / "Logs/event20250102.csv"), false);
  EXPECT_EQ(std::filesystem::exists(home / "Logs/filter.txt"), true);
}

// The example name holds the whole prefix, up to its 230 bytes: the dialog opens as wide as
// with a short one, within the screen (OK and Cancel in reach).
TEST_F(Options, ALongPrefixInTheExampleNameKeepsTheDialogsWidth) {
  // Turns to the naming tab before showing, so that the line with the example name takes part in
  // the layout that is measured.
  auto shown = [](frmOptions& d) {
    d.sstOptions->setCurrentIndex(2);
    d.show();
    QApplication::processEvents();
    return d.width();
  };
  const std::string longest(230, 'W');
  record.AutoName = true;
  record.Prefix = "VM";
  // The temporary dialog lives until the end of this statement, long enough to be measured, and is
  // gone before the next one opens.
  const int narrow = shown(*Open(StandInDriver()));
  EXPECT_LE(narrow, QApplication::primaryScreen()->availableGeometry().width());

  record.Prefix = longest;
  auto opened = Open(StandInDriver());
  // "Example: " is nine characters long, so the prefix has to start at index 9 and must be neither
  // shortened nor broken.
  EXPECT_EQ(opened->lblPrefix[2]->text().toStdString().find(longest), 9u) << "the whole prefix in the line";
  EXPECT_EQ(shown(*opened), narrow);
}

// ---------------------------------------------------------------- the main window's binding

class OptionsCommand : public test::AppFixture {
 protected:
  // Writes a settings file for Cx 14 and loads the main window from it. `comms` follows the
  // [Comms] heading and needs a line end after each entry. The tests call UseStandIn first, as
  // loading already binds the objects.
  std::unique_ptr<frmMain> Loaded(const std::string& comms = "") {
    home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n[Comms]\n" + comms);
    auto w = std::make_unique<frmMain>();
    w->Form_Load("");
    return w;
  }
  static std::shared_ptr<test::ITestSetupControl> Control(const std::shared_ptr<ISetup>& s) {
    return test::ControlOf(s);
  }
  // Asks the window for its driver on each call. After a change of standard it therefore reads the
  // new driver, not the one bound before.
  static std::string Value(frmMain& w, const std::string& key) {
    return w.Driver()->Settings()->Item(key)->Value().ToString();
  }
};

// Goes from Cx to Ax, back to Cx and to Ax again, then cancels. The objects of the opening have to
// be kept through all of this, because Cancel brings back the very same setup object and not an
// equal one.
TEST_F(OptionsCommand, ChangesOfStandardRebindAndCancelBringsTheOpeningObjectsBack) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded("Baud Rate=9600\n");
  const auto original = w->Setup();
  // Holding the setups keeps them alive. Otherwise a second one could be made at the address of
  // the first, and the comparison at the end would prove nothing.
  std::vector<std::shared_ptr<ISetup>> seen;
  // Takes the place of the user while the dialog would be modal: the steps inside run during
  // mnuToolsOptions_Click, so the handler has to exist before that call.
  ScopedModalHandler handler([&](QDialog& dialog) {
    auto& d = dynamic_cast<frmOptions&>(dialog);
    d.Form_Activate();
    Choose(d.cmbBaudRate, "1200");
    // Writes 1200 into the original driver, so that the later check for 9600 shows Cancel undoing
    // it there.
    d.cmdTest_Click(0);  // RS232 at 1200 baud, written into the bound driver
    EXPECT_EQ(Value(*w, "General.RS232.Baud Rate"), "1200");
    d.lvwStandards_Click(d.StandardRow("Ax4"));
    seen.push_back(w->Setup());
    EXPECT_EQ(Control(w->Setup())->Family(), "Ax");
    EXPECT_EQ(d.Driver, w->Driver()) << "the dialog works on the driver now bound";
    EXPECT_EQ(Value(*w, "General.RS232.Baud Rate"), "9600") << "a new driver takes the settings file's values";
    EXPECT_EQ(Text(d.cmbBaudRate), "1200") << "the user's choice stays for OK, tested or not";
    EXPECT_EQ(w->StatusPanel(3), "QAM / DVB-C / J.83/A/C");
    d.lvwStandards_Click(d.StandardRow("Cx14"));
    // Going back by a click restores the original objects as well; Cancel is not needed for that.
    EXPECT_EQ(w->Setup(), original) << "the standard of the opening brings its objects back";
    d.lvwStandards_Click(d.StandardRow("Ax4"));
    seen.push_back(w->Setup());
    d.cmdCancel_Click();
  });
  w->mnuToolsOptions_Click();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]) << "each change to another standard makes new objects";
  EXPECT_EQ(w->Setup(), original);
  EXPECT_EQ(w->Options().Model, "Cx");
  EXPECT_EQ(w->Options().Mode, 14);
  EXPECT_EQ(w->StatusPanel(3), "8VSB / ATSC");
  // Read from the original driver, which is bound again and had held 1200 since the test.
  EXPECT_EQ(Value(*w, "General.RS232.Baud Rate"), "9600") << "what the test wrote is undone";
  EXPECT_EQ(home.Read("Velmar.ini").find("Model=Ax"), std::string::npos) << "Cancel writes no settings";
}

// After OK the binding made in the dialog stays, and the file is written at once: it is read here
// while the main window is still loaded.
TEST_F(OptionsCommand, OkKeepsTheLastBindingAndWritesTheSettingsFile) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded();
  ScopedModalHandler handler([&](QDialog& dialog) {
    auto& d = dynamic_cast<frmOptions&>(dialog);
    d.Form_Activate();
    d.lvwStandards_Click(d.StandardRow("Ax4"));
    Choose(d.cmbRemoteControl, "TCP/IP");
    d.txtRemoteHost->setText("10.20.30.40");
    d.txtRemotePort->setText("5025");
    d.chkLogging[1]->setChecked(true);
    d.cmdOK_Click();
  });
  w->mnuToolsOptions_Click();
  EXPECT_EQ(Control(w->Setup())->Family(), "Ax");
  const std::string ini = home.Read("Velmar.ini");
  // The tag "Ax4" is stored in two parts, the model Ax and the mode 4.
  EXPECT_NE(ini.find("[Hardware]\nModel=Ax\nMode=4\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Remote Control=Trasso.clsEthernet\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("IP Address=10.20.30.40\nPort=5025\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Remote Control Messages=True\n"), std::string::npos) << ini;
  // Asked through a new log object, so the switch has to be shared by all of them and not kept in
  // the one the program uses.
  EXPECT_TRUE(IChronelLog().CategoryEnabled(5)) << "the event-log switches follow OK";
  EXPECT_EQ(w->StatusPanel(1), "Ready");
}

TEST_F(OptionsCommand, ARefusedSaveQuestionKeepsTheStandardAndTheSelection) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded();
  const auto original = w->Setup();
  // Unsaved changes make the main window ask before it gives up the setup; a setup without them
  // would be replaced at once.
  Control(original)->setDirty(true);
  ScopedModalHandler handler([&](QDialog& dialog) {
    auto& d = dynamic_cast<frmOptions&>(dialog);
    d.Form_Activate();
    // Queues the answer to that question. Cancel refuses the change, so the selection has to jump
    // back to Cx14 and the setup stays bound.
    answers = {vbCancel};
    d.lvwStandards_Click(d.StandardRow("Ax4"));
    EXPECT_EQ(d.SelectedTag(), "Cx14");
    EXPECT_EQ(w->Setup(), original);
    // OK after a refused change must keep the standard still in effect, not the one that was
    // clicked.
    d.cmdOK_Click();
  });
  w->mnuToolsOptions_Click();
  EXPECT_EQ(w->Setup(), original);
  EXPECT_EQ(w->Options().Model, "Cx");
}

// Nothing bound at the opening (the settings' family has no plug-in): a click on a standard
// binds a driver that has read the settings file's [Comms], and the fields the user has not
// changed show it; OK writes only the user's changes, Cancel puts the file's values back.
TEST_F(OptionsCommand, AStandardBoundInTheDialogShowsAndKeepsTheSettingsFilesConnection) {
  Missing("Bx");
  UseStandIn("Cx");
  struct Case {
    const char* what;
    const char* typedPort;  // typed before the click; nullptr: nothing typed
    bool tested;            // the TCP/IP page tested with the host 10.9.9.9, then Cancel
    const char* port;       // in the driver and the settings file at the end
  };
  for (const Case& c : std::vector<Case>{{"untouched", nullptr, false, "5025"},
                                         {"port typed first", "6000", false, "6000"},
                                         {"tested, then Cancel", nullptr, true, "5025"}}) {
    SCOPED_TRACE(c.what);
    // Written anew in each round, since the round before has left its own port and standard in the
    // file.
    home.Write("Velmar.ini",
               "[Hardware]\nModel=Bx\nMode=13\n[Comms]\nRemote Control=Trasso.clsEthernet\n"
               "IP Address=192.0.2.7\nPort=5025\n");
    frmMain w;
    w.Form_Load("");
    // If something were bound here, the fields would be filled from the start and the round would
    // not test the late binding.
    ASSERT_FALSE(w.HasProcessObjects());
    ScopedModalHandler handler([&](QDialog& dialog) {
      auto& d = dynamic_cast<frmOptions&>(dialog);
      d.Form_Activate();
      EXPECT_EQ(Text(d.cmbRemoteControl), "<none>") << "no driver: nothing to show";
      EXPECT_EQ(Text(d.txtRemoteHost), "");
      // Typed while there is no driver to hold it, so the dialog itself has to remember that the
      // user changed this field.
      if (c.typedPort) d.txtRemotePort->setText(c.typedPort);
      d.lvwStandards_Click(d.StandardRow("Cx14"));
      // ASSERT leaves only the handler, so the checks after the menu command still run.
      ASSERT_TRUE(w.HasProcessObjects());
      EXPECT_EQ(Text(d.cmbRemoteControl), "TCP/IP");
      EXPECT_TRUE(d.picRoute[2]->isVisibleTo(d.picTab[1])) << "the TCP/IP page";
      EXPECT_EQ(Text(d.txtRemoteHost), "192.0.2.7");
      // Compared field by field: the port keeps what was typed while the host beside it is filled
      // from the file.
      EXPECT_EQ(Text(d.txtRemotePort), c.typedPort ? c.typedPort : "5025") << "the user's own change stays";
      if (!c.tested) {
        d.cmdOK_Click();
        return;
      }
      // The test puts this host into the new driver. Cancel has to restore the file's values, as
      // there was no driver at the opening whose values could be kept.
      d.txtRemoteHost->setText("10.9.9.9");
      d.cmdTest_Click(2);
      EXPECT_EQ(Value(w, "General.TCP/IP.Remote Host"), "10.9.9.9");
      d.cmdCancel_Click();
    });
    w.mnuToolsOptions_Click();
    // A driver is bound in each round here, after Cancel too, so its values can be read.
    EXPECT_EQ(Value(w, "General.Remote Control"), "Trasso.clsEthernet");
    EXPECT_EQ(Value(w, "General.TCP/IP.Remote Host"), "192.0.2.7");
    EXPECT_EQ(Value(w, "General.TCP/IP.Remote Port"), c.port);
    // The file is read only after unloading, so a value wrongly left in the driver by a cancelled
    // dialog would show in it as well.
    w.Form_Unload();
    const std::string ini = home.Read("Velmar.ini");
    // The line break in front ties the match to a whole key; "Port=" alone would also match the
    // end of a longer key such as "Comm Port=".
    EXPECT_NE(ini.find("\nRemote Control=Trasso.clsEthernet\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nIP Address=192.0.2.7\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find(std::string("\nPort=") + c.port + "\n"), std::string::npos) << ini;
  }
}

// ---------------------------------------------------------------- the connection test

class ConnectionTest : public test::AppFixture {
 protected:
  ConnectionTest()
      : mComm("Trasso.clsComm", [] {
          // Listing the serial ports needs no hardware: none opens.
          return std::make_shared<FakePort>(FakePort::Rule([](const std::string&) { return std::nullopt; }),
                                            trasso::PortKind::Comm);
        }) {
    object = CreateObject("VelprocCx.clsSetup");
    driver = QueryInterface<IDriver>(object);
    // The run state is shared with the dialog's test. It is reset before the handler is set, so
    // `states` records only what the test itself causes.
    run.Reset();
    run.setChangedHandler([this] { states.push_back(run.State()); });
  }
  // The handler points into this object while the run state lives on, so it has to be removed
  // before the members go.
  ~ConnectionTest() override { run.setChangedHandler({}); }

  // Opens the dialog on the TCP/IP page for this port of the local computer. Changes of standard
  // are recorded and not refused, but unlike the main window this handler leaves `record` as it
  // is.
  std::unique_ptr<frmOptions> Open(uint16_t port) {
    auto d = std::make_unique<frmOptions>();
    d->Options = &record;
    d->Driver = driver;
    QObject::connect(d.get(), &frmOptions::ModelChange, [this](const std::string& m, VmModes mode, bool&) {
      changes.emplace_back(m, mode);
    });
    d->Form_Activate();
    Choose(d->cmbRemoteControl, "TCP/IP");
    d->txtRemoteHost->setText("127.0.0.1");
    d->txtRemotePort->setText(QString::number(port));
    return d;
  }
  // The dialog on `receiver`, served over TCP/IP on loopback until the test ends.
  std::unique_ptr<frmOptions> OpenOnTheReceiver() {
    // Listening comes first, as it yields the port number that the dialog needs.
    const uint16_t port = served.ListenTcp();
    served.Start();
    return Open(port);
  }
  // A Cx receiver with the given option bits, which decide the standards it can measure, and the
  // standard it is set to at the start.
  static sim::FamilyProfile Profile(uint32_t mask, const std::string& mode) {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Cx");
    p.optionMask = mask;
    p.mode = mode;
    return p;
  }

  ScopedVirtualClock clock;
  FakePort::Inject mComm;
  ComPtr object;
  std::shared_ptr<IDriver> driver;
  IPaceletState run;
  std::vector<int32_t> states;
  clsOptions record{"Cx", 14};
  std::vector<Change> changes;
  // Declared before the server, which refers to it, so the server is taken down first.
  sim::Receiver receiver;
  sim::Server served{receiver};
};

TEST_F(ConnectionTest, AReceiverThatSupportsTheStandardShowsItsIdentity) {
  if (!driver)
    GTEST_SKIP() << "the plug-in libVelprocCx.so is not found beside the program or in VELMAR_PLUGIN_PATH";
  auto d = OpenOnTheReceiver();
  // Index 2 tests the TCP/IP page. The call returns when the test is over, so the results can be
  // read straight away.
  d->cmdTest_Click(2);
  EXPECT_EQ(Text(d->txtTestResult[2]), receiver.Profile().IdentityReply());
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_TRUE(changes.empty());
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states.front(), psRunning) << "the run state runs for the test";
  EXPECT_EQ(states.back(), psStopped) << "and is reset after it";
  EXPECT_EQ(driver->Settings()->Item("General.Remote Control")->Value().ToString(), "Trasso.clsEthernet");
  EXPECT_EQ(driver->Settings()->Item("General.TCP/IP.Remote Host")->Value().ToString(), "127.0.0.1");
  EXPECT_FALSE(driver->Online()) << "the test leaves the link closed";
  // The attribute shows whether a control was itself switched off. isEnabled would also be false
  // because of a disabled page around it, which says nothing about what the test left behind.
  for (QWidget* c : std::initializer_list<QWidget*>{d->cmdOK, d->cmdCancel, d->cmdTest[2], d->lvwStandards,
                                                   d->sstOptions, d->txtRemoteHost})
    EXPECT_FALSE(c->testAttribute(Qt::WA_ForceDisabled)) << "enabled again: " << c->objectName().toStdString();
}

TEST_F(ConnectionTest, AReceiverWithoutTheStandardIsOfferedOneItSupports) {
  if (!driver)
    GTEST_SKIP() << "the plug-in libVelprocCx.so is not found beside the program or in VELMAR_PLUGIN_PATH";
  // With these two options the simulator can do J.83/A and J.83/C (modes 6 and 8) but not ATSC
  // (mode 14), which needs S7, so the selected Cx14 always leads to an offer.
  constexpr uint32_t kP33 = 0x1000, kS6 = 0x2000;
  struct Case {
    std::string mode;
    int answer;
    std::string offered;
    std::vector<Change> changes;
  };
  // The standard the receiver is set to is offered if its options support it: J83C gives mode 8.
  // ATSC is not supported here, so the offer falls back to J.83/A, mode 6. The last row declines
  // the offer, and then no change may be raised.
  for (const Case& c : std::vector<Case>{
           {"J83C", vbOK, "QAM / DVB-C / J.83/C (Model Cx/Dx/Ex + P33 + S6)", {{"Dx", 8}}},
           {"ATSC", vbOK, "QAM / DVB-C / J.83/A (Model Cx/Dx/Ex + P33 + S6)", {{"Dx", 6}}},
           {"ATSC", vbCancel, "QAM / DVB-C / J.83/A (Model Cx/Dx/Ex + P33 + S6)", {}}}) {
    // Each row needs a receiver with other options than the fixture's, hence one of its own with
    // its own server.
    sim::Receiver rx(Profile(kP33 | kS6, c.mode));
    sim::Server server(rx);
    const uint16_t port = server.ListenTcp();
    server.Start();
    boxes.clear();
    changes.clear();
    // Queued before the test, as the question is asked inside cmdTest_Click.
    answers = {c.answer};
    auto d = Open(port);
    d->cmdTest_Click(2);
    ASSERT_EQ(boxes.size(), 1u) << c.mode;
    EXPECT_EQ(boxes[0].text, "Hardware does not support selected standard.  Standard will be changed to:\r\n\r\n" +
                                 c.offered);
    EXPECT_EQ(boxes[0].caption, "Velmar");
    EXPECT_EQ(boxes[0].buttons, vbExclamation | vbOKCancel);
    EXPECT_EQ(changes, c.changes) << c.mode;
    // The row is found again from the mode alone: 8 gives "Dx8". After a declined offer the
    // selection stays on Cx14.
    EXPECT_EQ(d->SelectedTag(), c.changes.empty() ? "Cx14" : StandardTag(c.changes[0].second));
    EXPECT_EQ(run.State(), psStopped);
    server.Stop();
  }
}

// The receiver's link lost during the test, the receiver in remote: the test fails as any
// other, and stderr and the fault log say once that the receiver may be left in remote.
TEST_F(ConnectionTest, AReceiverLostInRemoteDuringTheTestIsSaidOnStderrAndInTheFaultLog) {
  if (!driver)
    GTEST_SKIP() << "the plug-in libVelprocCx.so is not found beside the program or in VELMAR_PLUGIN_PATH";
  // The first line after the receiver went to remote (the identity's) closes the link.
  receiver.After("SYST:REM", [](sim::Receiver& r, const sim::Command&) { r.DropNext(); });
  auto d = OpenOnTheReceiver();
  ::testing::internal::CaptureStderr();
  // Only this call runs while stderr is captured, so what was said while the dialog opened is not
  // counted.
  d->cmdTest_Click(2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Text(d->txtTestResult[2]), "Failed");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  // The simulator still being in remote shows that the warning is true and not just printed after
  // each failure.
  EXPECT_TRUE(receiver.Remote()) << "no SYST:LOC reached the receiver";
  const std::string said = "Receiver may be left in remote: SYST:LOC not sent (The link to 127.0.0.1:" +
                           std::to_string(served.Port()) + " was closed by the receiver; the port is closed)";
  EXPECT_NE(err.find("velmar: " + said + "\n"), std::string::npos) << err;
  // First and last occurrence are the same, so the text was written once; the check before rules
  // out that it is missing altogether.
  EXPECT_EQ(err.find(said), err.rfind(said)) << err;
  const std::string log = home.Read("Velmar.log");
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;
  EXPECT_EQ(run.State(), psStopped);
  EXPECT_TRUE(d->cmdOK->isEnabled());
}

TEST_F(ConnectionTest, NoReceiverFails) {
  if (!driver)
    GTEST_SKIP() << "the plug-in libVelprocCx.so is not found beside the program or in VELMAR_PLUGIN_PATH";
  // A port of this computer that nobody listens on.
  const test::UnservedPort unserved;
  ASSERT_NE(unserved.Port(), 0);
  auto d = Open(unserved.Port());
  // The connection is refused, which has to end like any failed test: "Failed" in the field, no
  // box, no change of standard, and the run state and OK back to normal.
  d->cmdTest_Click(2);
  EXPECT_EQ(Text(d->txtTestResult[2]), "Failed");
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(run.State(), psStopped);
  EXPECT_TRUE(d->cmdOK->isEnabled());
}

}  // namespace
}  // namespace vel
