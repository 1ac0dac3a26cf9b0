#include "app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/HeldInput.h"
#include "app/ModalDialogs.h"
#include "app/ModalEnding.h"
#include "app/ResultsGridModel.h"
#include "app/RemoteControl.h"
#include "app/clsApp.h"
#include "app/frmAbout.h"
#include "app/frmOptions.h"
#include "app/frmSupport.h"
#include "app/modFaultLog.h"
#include "app/modCommandLine.h"
#include "app/modDisplay.h"
#include "app/modModes.h"
#include "common/modParameterUtilities.h"
#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/ErrorService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

frmMain* gMainWindow = nullptr;

constexpr const char* kCrLf = "\r\n";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

frmMain* MainWindow() { return gMainWindow; }
void setMainWindow(frmMain* window) { gMainWindow = window; }

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setAcceptDrops(true);
  BuildGrid();
  mModalEnding = new ModalEnding([this] { return CloseDecided(); },
                                 [this] {
                                   // The last dialog or box has gone: a signal's close is
                                   // made now. That of a client's departure waits for the
                                   // end of its command (CloseIfWaiting).
                                   if (mClose == CloseWait::User && !mModalEnding->AnyOpen()) close();
                                 },
                                 this);
  tmrRemoteControl = new QTimer(this);
  tmrRemoteControl->setInterval(10);
  connect(tmrRemoteControl, &QTimer::timeout, this, [this] { tmrRemoteControl_Timer(); });
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  SetCaption();
  UpdateCommandStates();
}

frmMain::~frmMain() {
  if (gMainWindow == this) gMainWindow = nullptr;
  if (mobjMeasure) mobjMeasure->setParent(nullptr);
}

void frmMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile = file;
  mnuFileNewSetup = file->addAction(QStringLiteral("&New..."), this, [this] { mnuFileNewSetup_Click(); });
  mnuFileNewSetup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  mnuFileOpenSetup = file->addAction(QStringLiteral("&Open..."), this, [this] { mnuFileOpenSetup_Click(); });
  mnuFileOpenSetup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  file->addSeparator();
  mnuFileSaveSetup = file->addAction(QStringLiteral("&Save"), this, [this] { mnuFileSaveSetup_Click(); });
  mnuFileSaveSetupAs = file->addAction(QStringLiteral("Save &As..."), this, [this] { mnuFileSaveSetupAs_Click(); });
  mnuFileRecent[0] = file->addSeparator();
  for (int k = 1; k <= 4; ++k) {
    mnuFileRecent[static_cast<size_t>(k)] = file->addAction(QString(), this, [this, k] { mnuFileRecent_Click(k); });
  }
  for (QAction* a : mnuFileRecent) a->setVisible(false);
  file->addSeparator();
  mnuFileExit = file->addAction(QStringLiteral("E&xit"), this, [this] { mnuFileExit_Click(); });
  mnuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  BuildViewMenu();
  BuildScanMenu();

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  mnuTools = tools;
  mnuViewProperties = tools->addAction(QStringLiteral("&Setup..."), this, [this] { mnuViewProperties_Click(); });
  mnuViewProperties->setShortcut(QKeySequence(Qt::Key_F4));
  tools->addSeparator();
  mnuToolsOptions = tools->addAction(QStringLiteral("&Options..."), this, [this] { mnuToolsOptions_Click(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuHelpUsersGuide = help->addAction(QStringLiteral("&User's Guide"), this, [this] { mnuHelpUsersGuide_Click(); });
  help->addSeparator();
  mnuHelpSupport = help->addAction(QStringLiteral("&Technical Support..."), this, [this] { mnuHelpSupport_Click(); });
  help->addSeparator();
  mnuHelpAbout = help->addAction(QStringLiteral("&About Velmar..."), this, [this] { mnuHelpAbout_Click(); });
}

void frmMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("stbStatus"));
  const double tx = TwipsPerPixelX();
  const int widths[3] = {1500, 2060, 2000};
  for (size_t i = 0; i < 3; ++i) {
    mPanels[i] = new QLabel(this);
    mPanels[i]->setObjectName(QStringLiteral("stbPanel%1").arg(i + 1));
    mPanels[i]->setMinimumWidth(TwipsToPixels(widths[i], tx));
    mPanels[i]->setTextFormat(Qt::PlainText);
  }
  // Laid over panel 2 by the window's layout, not by the status bar's.
  prbProgress = new QProgressBar(bar);
  prbProgress->setObjectName(QStringLiteral("prbProgress"));
  prbProgress->setRange(0, 32767);
  prbProgress->setTextVisible(false);
  prbProgress->setVisible(false);
  mPanels[1]->setFixedWidth(TwipsToPixels(widths[1], tx));
  bar->setFixedHeight(TwipsToPixels(300, TwipsPerPixelY()));
  bar->addWidget(mPanels[0], 1);
  bar->addPermanentWidget(mPanels[1]);
  bar->addPermanentWidget(mPanels[2]);
  SizeModePanel(widths[2]);
}

// Commands that need a bound plug-in are refused while none is.
void frmMain::UpdateCommandStates() {
  const bool bound = HasProcessObjects();
  for (QAction* a : {mnuFileOpenSetup, mnuFileSaveSetup, mnuFileSaveSetupAs, mnuViewProperties})
    if (a) a->setEnabled(bound);
  for (int k = 1; k <= 4; ++k)
    if (mnuFileRecent[static_cast<size_t>(k)]) mnuFileRecent[static_cast<size_t>(k)]->setEnabled(bound);
  // While a snapshot or run goes on, the run state sets the scan commands.
  if (mobjRunState.State() != psStopped) return;
  for (QAction* a : {mnuScanSnapshot, mnuScanRun, ToolButton("SingleMeasurement"), ToolButton("RepetitiveMeasurement")})
    if (a) a->setEnabled(CanMeasure());
}

void frmMain::Guarded(const char* where, const std::function<void()>& f) {
  try {
    f();
  } catch (const VelError& e) {
    std::fprintf(stderr, "velmar: %s: error %d (%s): %s\n", where, e.Number(), e.Source().c_str(),
                 e.Description().c_str());
    if (ShowsOwnBoxes())
      MsgBox("Error " + std::to_string(e.Number()) + " - " + e.Description(), vbExclamation, clsApp().Title);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: %s: %s\n", where, e.what());
    if (ShowsOwnBoxes()) MsgBox(std::string("Error - ") + e.what(), vbExclamation, clsApp().Title);
  }
}

// ---------------------------------------------------------------- load and activation

void frmMain::Form_Load(const std::string& commandLine) {
  mLoading = true;
  LoadWindow(commandLine);
  mLoading = false;
}

void frmMain::LoadWindow(const std::string& commandLine) {
  // Closed before its load (a signal at the very start): nothing is read, bound or opened.
  if (Unloaded()) return;
  // A signal handled in the events a step pumps (the binding's, a box's) decides the close:
  // the load ends at its next step, and nothing more of it runs or opens.
  const auto ended = [this] { return CloseDecided() || Unloaded(); };
  mFirstActivation = true;
  // The run-state change drives the command states; the event log's change needs nothing.
  mobjRunState.setChangedHandler([this] { mobjRunState_Changed(); });
  mobjEventLog.setChangedHandler([] {});
  mobjRunState.Reset();
  ReadSettings(SS_ALL);
  SetupEventLog();
  if (ended()) return;
  if (Options().ClearLogFiles) ClearEventLogFiles();
  ApplyEventLogOptions();

  const std::string setupFile = CommandLineSetup(commandLine);
  if (!Options().Model.empty()) {
    // A stored family that cannot be bound (a typo, a family not built, a library of another
    // build) leaves the window unbound: the box says what helps, and that the setup asked
    // for is not opened, as no plug-in is there to read it.
    mBindingAtLoad = true;
    if (!setupFile.empty()) mBindingErrorNote = "The setup " + setupFile + " was not opened.";
    CreateProcessObjects(true);
    mBindingAtLoad = false;
    mBindingErrorNote.clear();
  } else {
    // First start, no family chosen yet: the window binds family Ax and its standard, so
    // that the options dialog has a driver to test the connection with. An installation
    // without the Ax plug-in binds family Cx instead, without a message: the user did not
    // ask for Ax, and the dialog that follows offers the standards to choose from.
    Options().Model = "Ax";
    Options().Mode = vmQAM;
    ShowModeName();
    mQuietBindingErrors = true;
    const bool bound = CreateProcessObjects(true);
    mQuietBindingErrors = false;
    if (!bound && !ended()) {
      Options().Model = "Cx";
      Options().Mode = vmATSC;
      ShowModeName();
      CreateProcessObjects(true);
    }
    // Nobody would see the dialog (a program the bus started, or one drawn nowhere), and
    // every client call would wait behind it: the program keeps the default standard it has
    // just bound, and says which. Otherwise the family is cleared also when the load ends
    // before the dialog, so that the next start asks.
    if (NobodySeesTheWindow()) {
      SayFirstStartStandard();
    } else {
      Options().Model.clear();
      if (!ended()) mnuToolsOptions_Click();
    }
  }
  if (ended()) return;

  mnuHelpAbout->setText(Q("About " + clsApp().Title + "..."));
  BuildRecentMenu();
  RebuildGrid();
  ShowReady();
  if (ended()) return;
  HandleCommandLine(setupFile);
}

void frmMain::SayFirstStartStandard() {
  if (!HasProcessObjects()) return;
  // A first start is one whose settings name no standard; the connection may be named
  // ([Comms] written before the first start), and then only the standard is missing.
  const auto comms = mobjDriver ? mobjDriver->Settings() : nullptr;
  const char* missing = SettingsFileNamesConnection(comms) ? "a standard" : "a standard and a connection";
  std::fprintf(stderr,
               "velmar: no settings file names %s (%s): the standard \"%s\" of family %s "
               "(Model=%s, Mode=%d) and the connection %s are used\n",
               missing, SettingsFilePath().c_str(), ModeName(Options().Mode).c_str(), Options().Model.c_str(),
               Options().Model.c_str(), static_cast<int>(Options().Mode), ConnectionText(comms).c_str());
}

void frmMain::SetupEventLog() {
  const std::string logs = ProgramFolder() + "/Logs";
  std::error_code ec;
  if (!std::filesystem::is_directory(logs, ec)) {
    std::filesystem::create_directory(logs, ec);
    if (ec) {
      // A read-only program folder: the program goes on without its event log.
      std::fprintf(stderr, "velmar: cannot create %s: %s\n", logs.c_str(), ec.message().c_str());
      if (ShowsOwnBoxes())
        MsgBox("The folder " + logs + " cannot be created (" + ec.message() + ")." + kCrLf + kCrLf +
                   "Events are not logged.",
               vbExclamation, clsApp().Title);
    }
  }
  ErrorService().setEnabled(true);
  mobjEventLog.setLogFolder(logs);
  mobjEventLog.setFilterFile(logs + "/filter.txt");
  mobjEventLog.setLogLevel(1);
  for (int category : {1, 2, 3}) mobjEventLog.setCategoryEnabled(category, false);
  mobjEventLog.setLogMode(1);
}

void frmMain::ClearEventLogFiles() { vel::ClearEventLogFiles(); }

void ClearEventLogFiles() {
  const std::string folder = IChronelLog().LogFolder();
  if (folder.empty()) return;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = rt::UCase(entry.path().filename().string());
    if (name.size() >= 9 && name.rfind("EVENT", 0) == 0 && name.compare(name.size() - 4, 4, ".CSV") == 0)
      files.push_back(entry.path());
  }
  for (const auto& f : files) std::filesystem::remove(f, ec);
}

void frmMain::ApplyEventLogOptions() {
  mobjEventLog.setCategoryEnabled(4, Options().LogErrorMessages);
  mobjEventLog.setCategoryEnabled(5, Options().LogRemoteControlMessages);
  mobjEventLog.setCategoryEnabled(6, Options().LogRemoteControlMessages);
}

std::string frmMain::CommandLineSetup(const std::string& commandLine) {
  std::string file = CommandLineFile(commandLine);
  // A path relative to where the program was started is taken to its full form, so that
  // the caption's folder and the recent list name the file wherever the program runs next.
  if (!file.empty() && file.front() != '/') {
    std::error_code ec;
    const auto full = std::filesystem::absolute(file, ec);
    if (!ec) file = full.lexically_normal().string();
  }
  return file;
}

void frmMain::HandleCommandLine(const std::string& file) {
  if (file.empty()) return;
  if (!HasProcessObjects()) {
    std::fprintf(stderr, "velmar: command line: %s not opened: no measurement plug-in is bound\n", file.c_str());
    return;
  }
  Guarded("command line", [&] { OpenSetup(file); });
}

void frmMain::Form_Activate() {
  if (mFirstActivation) {
    RxFirmwareVersion.clear();
    RxInstalledHardware.clear();
    RxSerialNumber.clear();
    mFirstActivation = false;
  }
  // A setup loaded from a run backup resumes its run (Run returns at once while one executes).
  ResumeIfBackup();
}

void frmMain::ResumeIfBackup() {
  // An activation inside a setup file's read sees the read's placeholder setup, or the one
  // the read is about to replace: the resume comes once the read has ended.
  if (mFileCommands > 0) {
    mResumeHeld = true;
    return;
  }
  if (CommandMayStart(Asker::Window) && IsBackup()) Guarded("resume", [this] { Run(); });
}

void frmMain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
  QMainWindow::changeEvent(event);
}

bool frmMain::ScanInProgress() const { return mClientScan != Scan::None || mScan != Scan::None; }

// ---------------------------------------------------------------- plug-in binding

void frmMain::ReleaseProcessObjects() {
  // The grid's model holds the objects too; it lets them go with the window's binding.
  if (mGridModel) mGridModel->Rebuild(nullptr, nullptr, true);
  mobjSupport.reset();
  mobjSetup.reset();
  mobjMeasure.reset();
  mobjDriver.reset();
  UpdateCommandStates();
  ShowModeName();
}

void frmMain::ReportBindingError(const std::string& model, const std::exception& e) {
  const auto* ve = dynamic_cast<const VelError*>(&e);
  std::string what = ve ? ve->Description() : e.what();
  // A transport that cannot be created is the transport's failure, not the plug-in's: it is
  // named as the settings name it (every port of the library is created with the driver, the
  // first of them whatever the route).
  std::string line = "the plug-in of family \"" + model + "\"";
  std::string title = "The measurement plug-in of family \"" + model + "\" cannot be loaded.";
  if (ve && ve->Number() == rt::CannotCreateObject && ve->Source().rfind("Trasso.", 0) == 0) {
    const std::string route = SettingsFileRoute(), created = "Cannot create object \"" + ve->Source() + "\": ";
    if (what.rfind(created, 0) == 0) what.erase(0, created.size());
    line = "the transport \"" + route + "\"";
    title = "The transport \"" + route + "\" cannot be loaded: no measurement plug-in of family \"" + model +
            "\" is bound.";
  }
  std::fprintf(stderr, "velmar: %s cannot be loaded: %s\n", OneLine(line).c_str(), OneLine(what).c_str());
  if (mQuietBindingErrors || !ShowsOwnBoxes()) return;
  std::string note;
  if (mBindingAtLoad) {
    // A library found and refused (another build's, one that cannot be read or opened) is
    // helped by the program's own folder, whole; only a family whose plug-in is nowhere by
    // another family.
    const bool refused = ve && ve->Number() == rt::CannotCreateObject && !FoundNowhere(*ve);
    note = refused ? "Velmar runs with the libraries of its own folder, as they were built together: copy or "
                     "install that folder whole."
                   : "The family is chosen in Tools > Options, on its Standard tab.";
    if (!mBindingErrorNote.empty()) note += kCrLf + (kCrLf + mBindingErrorNote);
  }
  MsgBox(title + kCrLf + kCrLf + what + (note.empty() ? std::string() : kCrLf + (kCrLf + note)), vbExclamation,
         clsApp().Title);
}

bool frmMain::CreateProcessObjects(bool blnRebuild) {
  const std::string model = Options().Model;
  std::shared_ptr<ISupport> support;
  std::shared_ptr<ISetup> setup;
  std::shared_ptr<IMeasure> measure;
  std::shared_ptr<IDriver> driver;
  try {
    support = CreateObjectAs<ISupport>("Velproc" + model + ".clsSupport");
    const std::string setupId = "Velproc" + model + ".clsSetup";
    setup = CreateObjectAs<ISetup>(setupId);
    measure = QueryInterface<IMeasure>(setup);
    driver = QueryInterface<IDriver>(setup);
    if (!driver) RaiseCannotCreate(setupId, "the object does not offer IDriver");
  } catch (const std::exception& e) {
    // The window stays bound to the pair it had (or to none), under the standard it had.
    if (HasProcessObjects()) {
      Options().Model = mBoundModel;
      Options().Mode = mBoundMode;
      ShowModeName();
    }
    ReportBindingError(model, e);
    return false;
  }
  // New objects of the bound family go on with the bound driver's connection settings,
  // as the user last chose them: the settings file may not have taken them (a program
  // folder that cannot be written). Another family's driver reads them from the file.
  const std::shared_ptr<IDriver> previous = HasProcessObjects() && model == mBoundModel ? mobjDriver : nullptr;
  // The old support object goes first, then the old setup object's references.
  mobjSupport = std::move(support);
  mobjSetup = std::move(setup);
  mobjMeasure = std::move(measure);
  mobjDriver = std::move(driver);
  FinishBinding(blnRebuild, previous ? previous->Settings() : nullptr);
  return HasProcessObjects();
}

bool frmMain::BindProcessObjects(bool blnRebuild) {
  auto setup = QueryInterface<ISetup>(mRememberedDriver);
  auto measure = QueryInterface<IMeasure>(mRememberedDriver);
  if (!setup) return false;
  std::shared_ptr<ISupport> support;
  try {
    support = CreateObjectAs<ISupport>("Velproc" + Options().Model + ".clsSupport");
  } catch (const std::exception& e) {
    ReportBindingError(Options().Model, e);
    return false;
  }
  mobjSupport = std::move(support);
  mobjDriver = mRememberedDriver;
  mobjSetup = std::move(setup);
  mobjMeasure = std::move(measure);
  // The driver the options dialog opened with keeps its connection settings, which the
  // dialog's Cancel has put back as they were at its opening: the settings file may not
  // hold them (a program folder that cannot be written).
  FinishBinding(blnRebuild, nullptr, true);
  return HasProcessObjects();
}

void frmMain::FinishBinding(bool blnRebuild, const std::shared_ptr<IOmnivalNode>& comms, bool blnOwnComms) {
  const std::string model = Options().Model;
  try {
    mobjSetup->setMode(static_cast<VmModes>(Options().Mode));
    // The plug-in gets a reference that does not own the window.
    if (mobjMeasure)
      mobjMeasure->setParent(std::shared_ptr<ICallBack>(std::shared_ptr<void>(), static_cast<ICallBack*>(this)));
    if (!mReadingSetup) SetCaption(mobjSetup->FileTitle());
    if (comms)
      CopyComms(comms, mobjDriver->Settings());
    else if (!blnOwnComms)
      ReadSettings(SS_COMMS);
    if (mobjMeasure) mobjMeasure->ResetMeasurement();
  } catch (const std::exception& e) {
    // A plug-in that fails its first calls is no usable binding.
    ReleaseProcessObjects();
    if (!mReadingSetup) SetCaption();
    ReportBindingError(model, e);
    return;
  }
  mBoundModel = model;
  mBoundMode = Options().Mode;
  ShowModeName();
  UpdateCommandStates();
  if (blnRebuild) {
    RebuildGrid();
    ShowReady();
  }
}

void frmMain::ModelChange(const std::string& strModel, VmModes udtMode, bool& blnCancel) {
  if (!CanDiscardChanges()) {
    blnCancel = true;
    return;
  }
  blnCancel = false;
  if (mOptionsDialog) mOptionsDialog->Driver.reset();
  Options().Model = strModel;
  Options().Mode = udtMode;
  bool bound;
  if (strModel != mRememberedModel || udtMode != mRememberedMode)
    bound = CreateProcessObjects(true);
  else
    bound = BindProcessObjects(true);
  // A standard whose objects cannot be made is refused: the binding and the options keep
  // the standard they had, and the dialog goes back to it.
  if (!bound) {
    Options().Model = mBoundModel;
    Options().Mode = mBoundMode;
    blnCancel = true;
  }
  if (mOptionsDialog) mOptionsDialog->ShowDriver(mobjDriver);
  ShowModeName();
}

// ---------------------------------------------------------------- options and settings

void frmMain::mnuToolsOptions_Click() {
  if (!CommandMayStart(Asker::Window)) return;
  frmOptions dialog(this);
  dialog.Options = &Options();
  dialog.Driver = mobjDriver;
  connect(&dialog, &frmOptions::ModelChange, this,
          [this](const std::string& strModel, VmModes udtMode, bool& blnCancel) {
            ModelChange(strModel, udtMode, blnCancel);
          });
  mRememberedDriver = mobjDriver;
  mRememberedModel = Options().Model;
  mRememberedMode = Options().Mode;
  mOptionsDialog = &dialog;
  ShowModal(dialog);
  mOptionsDialog = nullptr;
  dialog.Options = nullptr;
  dialog.Driver.reset();
  if (dialog.Tag == "OK") {
    WriteSettings(SS_ALL, true);
    ApplyEventLogOptions();
  } else if (mRememberedModel.empty()) {
    // The first start's dialog, ended by the program's close before a standard was chosen:
    // the settings name none, so that the next start asks again, and the objects bound
    // meanwhile stay for the close.
    Options().Model.clear();
  } else {
    BindProcessObjects(false);
  }
  mRememberedDriver.reset();
  RebuildGrid();
  ShowReady();
}

void frmMain::mnuViewProperties_Click() {
  if (CommandMayStart(Asker::Window)) EditSetup();
}

void frmMain::EditSetup() {
  if (!HasProcessObjects()) return;
  Guarded("Setup", [this] {
    if (mobjSetup->Edit()) {
      RebuildGrid();
      ShowReady();
    }
  });
}

double frmMain::TwipsPerPixelX() {
  const QScreen* s = QGuiApplication::primaryScreen();
  const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}

double frmMain::TwipsPerPixelY() {
  const QScreen* s = QGuiApplication::primaryScreen();
  const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int frmMain::TwipsToPixels(double twips, double perPixel) { return static_cast<int>(rt::Round(twips / perPixel)); }

WindowPlacement frmMain::CurrentPlacement() const {
  WindowPlacement p = mSettings.Window;
  const Qt::WindowStates state = windowState();
  p.State = (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;
  const QRect normal = (state & (Qt::WindowMinimized | Qt::WindowMaximized)) ? normalGeometry()
                                                                            : QRect(pos(), size());
  // The placement read from the file stands as long as the window has not been moved or
  // sized since, so that values which are no whole number of pixels come back unchanged.
  const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
  const QRect applied(TwipsToPixels(p.Left, tx), TwipsToPixels(p.Top, ty), TwipsToPixels(p.Width, tx),
                      TwipsToPixels(p.Height, ty));
  if (normal != applied) {
    p.Left = rt::Round(normal.x() * tx);
    p.Top = rt::Round(normal.y() * ty);
    p.Width = rt::Round(normal.width() * tx);
    p.Height = rt::Round(normal.height() * ty);
  }
  return p;
}

void frmMain::ApplyPlacement(const WindowPlacement& p) {
  Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (p.State == 1) state |= Qt::WindowMinimized;
  if (p.State == 2) state |= Qt::WindowMaximized;
  setWindowState(state);
  const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
  const QRect r(TwipsToPixels(p.Left, tx), TwipsToPixels(p.Top, ty), TwipsToPixels(p.Width, tx),
                TwipsToPixels(p.Height, ty));
  if (p.State == 0) {
    move(r.topLeft());
    resize(r.size());
  } else {
    setGeometry(r);  // the normal placement behind the state
    setWindowState(state);
  }
}

bool frmMain::WriteSettings(int32_t flags, bool inBox) {
  // Only what the file has given: the program's defaults written before it has been read (a
  // close at the very start) would put the user's options out, and make the next start a
  // first start.
  flags &= mSettingsRead | SS_APPLICATION;
  // Unbound, the options' standard is none the user has in effect (a family that cannot be
  // loaded, the first start's default that could not be bound): the file keeps what it says
  // about the standard, so that a first start stays one.
  if (!HasProcessObjects()) flags &= ~SS_HARDWARE;
  if ((flags & ~SS_APPLICATION) == 0) return true;
  if (flags & SS_LAYOUT) {
    // A window hidden by its close is restored without being shown again.
    if ((windowState() & Qt::WindowMinimized) && !DisplayGone()) {
      if (isVisible())
        showNormal();
      else
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    mSettings.Window = CurrentPlacement();
  }
  if (WriteSettingsFile(flags, mSettings, mobjDriver ? mobjDriver->Settings() : nullptr)) return true;
  const int number = errno;  // before any other call can change it
  const VelError error = FileError(number, "modSettings.WriteSettingsFile");
  const std::string file = SettingsFilePath();
  if (!inBox || !AnyoneToAsk() || !ShowsOwnBoxes()) {
    LogNotWritten(file, error);
    return false;
  }
  MsgBox(NotWrittenText(file, error.Number(), error.Description()) + kCrLf + kCrLf +
             "The options are in force until " + clsApp().Title + " ends.",
         vbExclamation, clsApp().Title);
  return false;
}

void frmMain::ReadSettings(int32_t flags) {
  double width = 12000, height = 9000;
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    width = s->geometry().width() * TwipsPerPixelX();
    height = s->geometry().height() * TwipsPerPixelY();
  }
  ReadSettingsFile(flags, mSettings, mobjDriver ? mobjDriver->Settings() : nullptr, width, height);
  mSettingsRead |= flags;
  if (flags & SS_HARDWARE) ShowModeName();
  if (flags & SS_LAYOUT) ApplyPlacement(mSettings.Window);
}

// ---------------------------------------------------------------- help

void frmMain::mnuHelpUsersGuide_Click() { ShowUsersGuide(); }

void frmMain::mnuHelpSupport_Click() {
  frmSupport dialog(this);
  dialog.Support = mobjSupport;
  dialog.setSerialNumber(RxSerialNumber);
  dialog.setFirmwareVersion(RxFirmwareVersion);
  dialog.setInstalledHardware(RxInstalledHardware);
  std::string route;
  if (mobjDriver) {
    Guarded("Technical Support", [&] {
      auto node = mobjDriver->Settings()->Item("General.Remote Control");
      const std::string value = node->Value().ToString();
      try {
        route = modParameterUtilities::GetDisplayValueOf(node->List(), value);
      } catch (const VelError&) {
        route = value;  // a route outside the list shows as it is stored
      }
    });
  }
  dialog.setRCMethod(route);
  ShowModal(dialog);
}

void frmMain::mnuHelpAbout_Click() {
  frmAbout dialog(this);
  ShowModal(dialog);
}

// ---------------------------------------------------------------- status bar

// Unbound, no standard is in effect, whatever the options name (a family that cannot be
// loaded, or the first start's default that could not be bound).
void frmMain::ShowModeName() { mPanels[2]->setText(HasProcessObjects() ? Q(ModeName(Options().Mode)) : QString()); }

void frmMain::ShowStatus(const std::string& text) {
  StatusText = text;
  mPanels[0]->setText(Q(StatusText + StatusSuffix));
  emit StatusChanged();
}

void frmMain::ShowReady() { ShowStatus(CanMeasure() ? "Ready" : kUnboundStatus); }

void frmMain::SetStatusSuffix(const std::string& text) {
  StatusSuffix = text;
  mPanels[0]->setText(Q(StatusText + StatusSuffix));
  emit StatusChanged();
}

std::string frmMain::StatusPanel(int panel) const {
  if (panel < 1 || panel > 3) return {};
  return mPanels[static_cast<size_t>(panel - 1)]->text().toStdString();
}

// ---------------------------------------------------------------- results grid

// FrequencyAxisIsX, RebuildGrid and the fills: frmMain_Layout.cpp.

// ---------------------------------------------------------------- ICallBack

void frmMain::SetStatusText(const std::string& strStatus) {
  ShowStatus(strStatus);
  PumpEvents();
}

void frmMain::SetProgressBar(double dValue, const std::optional<Variant>& vMax) {
  if (vMax) {
    double max;
    try {
      max = vMax->ToDouble();
    } catch (const VelError& e) {
      MsgBox("Error " + std::to_string(e.Number()) + " - " + e.Description() + " at line 1", vbOKOnly,
             clsApp().Title);
      return;
    }
    ProgressScale = max > 0 ? 32767.0 / max : 0;
    Form_Resize();
  }
  double position = rt::Round(dValue * ProgressScale);
  if (position > prbProgress->maximum()) position = prbProgress->maximum();
  if (position < prbProgress->minimum()) position = prbProgress->minimum();
  prbProgress->setValue(static_cast<int>(position));
  prbProgress->setVisible(true);
  PumpEvents();
}

int32_t frmMain::ErrInfo(const std::string& sMsg, bool blnLogOnly) {
  if (mobjRunState.StopRequested()) return 0;
  std::string report = "Fault Description:         " + sMsg + kCrLf + kCrLf +
                       "Firmware Version:         " + RxFirmwareVersion + kCrLf +
                       "Software Version:         " + VersionText();
  WriteFaultLog(report);
  // Nobody would answer the question (nobody left, or the windows drawn nowhere): the scan
  // goes on as if it had only been logged.
  if (blnLogOnly || !AnyoneToAsk() || DrawnNowhere()) return vbYes;
  report += std::string(kCrLf) + kCrLf + "If you require support, please send us this information." + kCrLf +
            kCrLf + "For contact details, choose Technical Support from the Help menu." + kCrLf + kCrLf +
            "Do you wish to continue?";
  return MsgBox(report, vbQuestion | vbYesNo, "Communications Fault");
}

void frmMain::UpdateGrid(int32_t lIndex, int16_t intParameter) {
  if (!mobjSetup) return;
  if (FrequencyAxisIsX(XA_DISPLAY))
    FillGridColumn(lIndex, intParameter);
  else
    FillGridRow(lIndex, intParameter);
  if (intParameter == -1) ShowGridPosition(lIndex);
}

void frmMain::Notify(double dblFrequency, const Variant& varData) {
  if (auto rc = HeldRemoteControl()) rc->RaiseChange(dblFrequency, varData);
}

// ---------------------------------------------------------------- automation

bool frmMain::CommandMayStart(Asker who) const {
  if (mFileCommands > 0) return false;
  // Qt keeps every modal window it shows, a native file dialog's stand-in included, and
  // a plug-in's setup dialog is one of them.
  const bool modal = QApplication::activeModalWidget() != nullptr;
  // The scan a client asked for is the scan in progress itself. It runs even when its
  // client has left meanwhile (the close that departure asks for waits for its results),
  // but not once the user's close or a signal's has been decided.
  if (who == Asker::ClientScan) return !modal && mClose != CloseWait::User;
  // Once the close is decided nobody is left to answer what a command would ask.
  if (!AnyoneToAsk()) return false;
  return who == Asker::Window || (!modal && !ScanInProgress());
}

void PumpWindowEvents() {
  // The display has gone: no event may run any more (the platform plug-in would end the
  // process). The close without a display is made now, or goes on (a wait inside it).
  if (DisplayGone()) return CloseForLostDisplay();
  const frmMain* w = MainWindow();
  if (w && !w->CommandMayStart(frmMain::Asker::Window))
    PumpHoldingInput([] { QCoreApplication::processEvents(); });
  else
    QCoreApplication::processEvents();
}

bool frmMain::DoRCAction(int32_t udtRCAction) {
  // Asked once the client's call may start (CommandMayStart). Without a plug-in to measure
  // with, nothing would start: the client is told so.
  if (mClientScan != Scan::None || !CanMeasure()) return false;
  const Scan asked = udtRCAction == 2 ? Scan::Run : Scan::Snapshot;
  if (ResultsNamedOnlyInADialog(asked)) return false;
  mClientScan = asked;
  tmrRemoteControl->start();
  return true;
}

void frmMain::tmrRemoteControl_Timer() {
  // A command the window began after the action was scheduled (a dialog the user opened
  // within those 10 ms) comes first: the action starts at a later tick, once it has ended.
  if (!CommandMayStart(Asker::ClientScan)) return;
  tmrRemoteControl->stop();
  // Cleared however the snapshot or run ends, so that a failed one cannot block the next.
  struct Clear {
    Scan& asked;
    ~Clear() { asked = Scan::None; }
  } clear{mClientScan};
  if (mClientScan == Scan::Snapshot)
    Guarded("remote snapshot", [this] { Snapshot(Asker::ClientScan); });
  else if (mClientScan == Scan::Run)
    Guarded("remote run", [this] { Run(Asker::ClientScan); });
  CloseIfWaiting();
}

// ---------------------------------------------------------------- drag and drop

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  bool files = false;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls()) files = files || url.isLocalFile();
  if (files) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void frmMain::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  if (const QMimeData* data = event->mimeData())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DropFiles(paths);
}

}  // namespace vel
