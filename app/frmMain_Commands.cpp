// The Scan menu's commands, the toolbar and the command states that follow the run state.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/frmMain.h"

namespace vel {
namespace {

// Builds the Scan menu and the toolbar, routes their clicks into the window's commands and
// switches both on or off as the run state changes. A toolbar action carries a text key, which
// chooses its command on a click and finds the action again later. The stop entries of the menu
// and of the toolbar meet in Stop, which records the kind of stop in mStopMode. Both build methods
// must have run before a state change or a click is handled, because the handlers use the actions
// made there.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void frmMain::BuildScanMenu() {
  QMenu* scan = menuBar()->addMenu(QStringLiteral("&Scan"));
  mnuScan = scan;
  mnuScanSnapshot =
      scan->addAction(QStringLiteral("S&napshot"), this, [this] { Guarded("Snapshot", [this] { Snapshot(); }); });
  mnuScanSnapshot->setShortcut(QKeySequence(Qt::Key_F5));
  mnuScanRun = scan->addAction(QStringLiteral("&Run"), this, [this] { Guarded("Run", [this] { Run(); }); });
  mnuScanRun->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
  scan->addSeparator();
  mnuScanEnd = scan->addMenu(QStringLiteral("&Stop "));
  // Captions and keys run in the order of the index that Stop takes: entry 1 is "Final &Frequency"
  // on Ctrl+F8 and calls Stop(1).
  const char* captions[3] = {"&Immediate", "Final &Frequency", "Final &Pass"};
  const QKeySequence keys[3] = {QKeySequence(Qt::Key_F8), QKeySequence(Qt::CTRL | Qt::Key_F8),
                                QKeySequence(Qt::SHIFT | Qt::Key_F8)};
  for (int i = 0; i < 3; ++i) {
    mnuScanStop[static_cast<size_t>(i)] =
        mnuScanEnd->addAction(QString::fromUtf8(captions[i]), this, [this, i] { Stop(i); });
    mnuScanStop[static_cast<size_t>(i)]->setShortcut(keys[i]);
    // The shortcuts work while the window has them, whatever menu is open.
    addAction(mnuScanStop[static_cast<size_t>(i)]);
  }
  // Comes after the loop, since it uses the submenu and its first entry. The two final stops stay
  // enabled as actions.
  SetStopMenuEnabled(false);
  scan->addSeparator();
  mnuScanUseLocal = scan->addAction(QStringLiteral("&Use Local Settings"), this, [this] { mnuScanUseLocal_Click(); });
  mnuScanUseLocal->setCheckable(true);
}

// "&Immediate" has no state of its own: it follows its submenu, also for its shortcut.
void frmMain::SetStopMenuEnabled(bool enabled) {
  mnuScanEnd->menuAction()->setEnabled(enabled);
  mnuScanStop[0]->setEnabled(enabled);
}

// The keys in these tables are the ones the click handlers and the lookups compare with, so a key
// changed here must be changed there too.
void frmMain::BuildToolBar() {
  tbToolBar = addToolBar(QStringLiteral("Toolbar"));
  tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
  tbToolBar->setMovable(false);
  struct Button {
    const char* key;
    const char* text;
  };
  const Button buttons[] = {{"NewSetup", "New"},
                            {"OpenSetup", "Open"},
                            {"SaveSetup", "Save"},
                            {"ViewSetup", "Setup"},
                            {"SingleMeasurement", "Snapshot"},
                            {"RepetitiveMeasurement", "Run"},
                            {"StopMeasurement", "Stop"},
                            {"UseRxSettings", "Use Local"}};
  for (const Button& b : buttons) {
    QAction* a = tbToolBar->addAction(QString::fromUtf8(b.text));
    const std::string key = b.key;
    a->setObjectName(Q(key));
    a->setData(Q(key));
    // The key is captured by value, because the table and the loop variable are gone by the time
    // of a click.
    connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    mToolButtons.push_back(a);
  }
  ToolButton("UseRxSettings")->setCheckable(true);
  // The Stop button's drop-down: the two stops that let the measurement finish its step.
  auto* menu = new QMenu(this);
  const Button entries[] = {{"StopFinalFrequency", "Final &Frequency"}, {"StopFinalPass", "Final &Pass"}};
  for (const Button& e : entries) {
    QAction* a = menu->addAction(QString::fromUtf8(e.text));
    const std::string key = e.key;
    a->setObjectName(Q(key));
    a->setData(Q(key));
    connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonMenuClick(key); });
    // Kept apart from mToolButtons, so the loops that switch all buttons leave these two entries
    // alone and ToolButton does not find them.
    mToolMenuEntries.push_back(a);
  }
  QAction* stop = ToolButton("StopMeasurement");
  stop->setMenu(menu);
  // The main part of the button triggers the stop action itself; only its arrow opens the menu.
  if (auto* button = qobject_cast<QToolButton*>(tbToolBar->widgetForAction(stop)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  for (QAction* a : mToolButtons) a->setEnabled(true);
  stop->setEnabled(false);
}

// Returns null for a key that no button has. The match is exact, including case.
QAction* frmMain::ToolButton(const std::string& key) const {
  for (QAction* a : mToolButtons)
    if (a->data().toString().toStdString() == key) return a;
  return nullptr;
}

QAction* frmMain::ToolMenuEntry(const std::string& key) const {
  for (QAction* a : mToolMenuEntries)
    if (a->data().toString().toStdString() == key) return a;
  return nullptr;
}

void frmMain::Stop(int index) {
  // The two final stops keep their own enabled state behind the disabled submenu, so their
  // shortcuts are checked here: with nothing running they change nothing.
  if (mobjRunState.State() != psRunning) return;
  switch (index) {
    case 0:
      SetStatusSuffix("   (Stopping)");
      // Set before the stop is requested, so that whatever runs from within that call already
      // finds the mode. The two final stops only record their mode and request nothing here, so
      // while the state is still psRunning a Stop(0) after a Stop(2) replaces it.
      mStopMode = StopMode::Immediate;
      mobjRunState.Stop();
      break;
    case 1:
      SetStatusSuffix("   (Final Frequency)");
      mStopMode = StopMode::FinalFrequency;
      break;
    case 2:
      SetStatusSuffix("   (Final Pass)");
      mStopMode = StopMode::FinalPass;
      break;
    default: break;
  }
}

// Flips the switch and shows it in both the menu and the toolbar. setChecked does not emit
// triggered, so neither action calls back into this method. OpenSetup calls it while the switch is
// on, which turns it off.
void frmMain::mnuScanUseLocal_Click() {
  mUseLocalSettings = !mUseLocalSettings;
  mnuScanUseLocal->setChecked(mUseLocalSettings);
  if (QAction* a = ToolButton("UseRxSettings")) a->setChecked(mUseLocalSettings);
  tbToolBar->update();
}

void frmMain::tbToolBar_ButtonClick(const std::string& key) {
  try {
    if (key == "NewSetup") mnuFileNewSetup_Click();
    else if (key == "OpenSetup") mnuFileOpenSetup_Click();
    // The same commands as the menus, so that a failed save or scan is reported, not lost.
    else if (key == "SaveSetup") mnuFileSaveSetup_Click();
    else if (key == "ViewSetup") mnuViewProperties_Click();
    else if (key == "SingleMeasurement") Guarded("Snapshot", [this] { Snapshot(); });
    else if (key == "RepetitiveMeasurement") Guarded("Run", [this] { Run(); });
    else if (key == "StopMeasurement") Stop(0);
    else if (key == "UseRxSettings") mnuScanUseLocal_Click();
  } catch (...) {
    // Whatever escapes the commands' own reports ends here, as a click has no caller.
  }
  // The button toggles itself on a click; it must show the switch, not its own state.
  if (QAction* a = ToolButton("UseRxSettings")) a->setChecked(mUseLocalSettings);
}

// The indices are those of the Scan menu's stop entries, so both ways share the state check in
// Stop.
void frmMain::tbToolBar_ButtonMenuClick(const std::string& key) {
  if (key == "StopFinalFrequency") Stop(1);
  else if (key == "StopFinalPass") Stop(2);
}

void frmMain::mobjRunState_Changed() {
  QAction* stop = ToolButton("StopMeasurement");
  switch (mobjRunState.State()) {
    case psStopped:
      for (QAction* a : mToolButtons) a->setEnabled(true);
      // The stop button is itself in mToolButtons, so its own state must be set after the loop.
      stop->setEnabled(false);
      ToolButton("UseRxSettings")->setChecked(mUseLocalSettings);
      mnuFile->menuAction()->setEnabled(true);
      mnuTools->menuAction()->setEnabled(true);
      mnuScanSnapshot->setEnabled(true);
      mnuScanRun->setEnabled(true);
      mnuScanUseLocal->setEnabled(true);
      SetStopMenuEnabled(false);
      // Called after the blanket enabling above, which would otherwise overwrite the states it
      // sets.
      UpdateCommandStates();
      break;
    case psRunning: {
      for (QAction* a : mToolButtons) a->setEnabled(false);
      stop->setEnabled(true);
      mnuFile->menuAction()->setEnabled(false);
      mnuTools->menuAction()->setEnabled(false);
      mnuScanSnapshot->setEnabled(false);
      mnuScanRun->setEnabled(false);
      mnuScanUseLocal->setEnabled(false);
      SetStopMenuEnabled(true);
      // The final-frequency stop is offered for a list of two or more entries: a size of 1 leaves
      // it off, 3 turns it on. Without a setup, or when asking for the size raises, it stays off.
      bool several = false;
      try {
        several = mobjSetup && mobjSetup->ListSize() > 1;
      } catch (...) {
      }
      mnuScanStop[1]->setEnabled(several);
      ToolMenuEntry("StopFinalFrequency")->setEnabled(several);
      // A final pass is offered for a run but not for a snapshot. Once a stop has been chosen, a
      // further notice in this state leaves the entry as it is.
      if (mStopMode == StopMode::None) {
        mnuScanStop[2]->setEnabled(mScan == Scan::Run);
        ToolMenuEntry("StopFinalPass")->setEnabled(mScan == Scan::Run);
      }
      break;
    }
    // The stop button goes off with the others. The File and Tools menus are not touched, so they
    // stay disabled from the running state until psStopped enables them.
    case psStopping:
      for (QAction* a : mToolButtons) a->setEnabled(false);
      mnuScanSnapshot->setEnabled(false);
      mnuScanRun->setEnabled(false);
      mnuScanUseLocal->setEnabled(false);
      SetStopMenuEnabled(false);
      break;
    default: break;
  }
}

}  // namespace vel
