#pragma once
// The main window: loading and unloading, the binding to the plug-in of the chosen family,
// the setup-file commands and the recent files, the program settings, the results grid
// and the status bar, and the call-backs the plug-in reports through.
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CloseState.h"
#include "app/clsCommonDialog.h"
#include "app/clsOptions.h"
#include "app/modSettings.h"
#include "app/modStepFailure.h"
#include "interfaces/ICallBack.h"
#include "interfaces/IDriver.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "interfaces/ISupport.h"
#include "platform/error/VelError.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runstate/PaceletState.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTableView;
class QToolBar;

namespace vel {

class frmMain : public QMainWindow, public ICallBack {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // Who asks to start a command: the window (a key, a menu, the tool bar, a drop, the resume
  // of a run backup on activation), a client's call (FileOpen, ScanSnapshot, ScanRun), or
  // the client's snapshot or run that tmrRemoteControl holds until its turn.
  enum class Asker { Window, Client, ClientScan };

  // ---- start-up and shutdown ----
  // The load sequence: run state, settings, event log, plug-in objects, menus, grid,
  // then the setup file named on the command line (the whole command line as one text).
  void Form_Load(const std::string& commandLine);
  // Every activation of the window (the first clears the remembered receiver identity).
  void Form_Activate();
  // The close query: false when the user keeps the window open. A hidden program started
  // for a client asks nothing.
  bool Form_QueryUnload();
  // Writes the settings and releases the plug-in objects. With a scan still in progress it
  // ends the program at once instead (EndUnderScan), the scan cut where it stands. A close
  // comes here so only while a run that its backup resumes still runs (a close during any
  // other scan stops it and comes back once the scan has ended).
  void Form_Unload();
  // What ended the session under the program, for the close that asks nothing.
  enum class CloseCause { Signal, SessionManager, Display };
  // SIGTERM, SIGHUP or SIGINT, or the session manager's die request: the window closes as its
  // close box closes it, but asks nothing (the setup's unsaved changes are not saved, and
  // stderr says so, naming `cause`). A dialog or box open is ended first, and the window
  // closes once the last of them has gone. Inside the window's load the close is only
  // decided: the load ends, and Main makes the close.
  void CloseBySignal(CloseCause cause = CloseCause::Signal);
  // The display has gone (DisplayEndWatch): the close a signal makes, made here and now and
  // without a window, for Qt's platform plug-in ends the process as soon as this returns.
  // The scan in progress is settled where it stands (EndUnderScan); the settings are
  // written, the setup's unsaved changes are not saved, and the process ends with status 0.
  [[noreturn]] void CloseWithoutDisplay();
  // The stderr line of a close that asks nothing, when the setup has unsaved changes.
  void SayChangesNotSaved(CloseCause cause) const;
  // The session manager's save request of a logout: whether the save question may be asked,
  // as the user's close would ask it (anyone to ask, a window to ask in, no setup file's
  // bytes being read or written) and only for unsaved changes; and the question itself,
  // true when the user answers Cancel, which cancels the logout. A setup command's dialog or
  // question open meanwhile ends first, as its Escape ends it. A close decided while the
  // question is open (a signal) ends it too, and that answer cancels nothing.
  bool MayAskAtLogout() const;
  bool UserCancelsLogout();
  // "E&xit": closes the window as its close box does.
  void mnuFileExit_Click();
  bool Unloaded() const { return mClose == CloseWait::Unloaded; }
  // A snapshot or run is waiting on the remote-action timer or executing.
  bool ScanInProgress() const;
  // The close an automation client's departure asks for: the window closes now, or once
  // the scan in progress has ended (the scan is not stopped; the client asked for it).
  void CloseWhenIdle();
  // A close waits for the command in progress (a scan, a setup file read or written) to end.
  bool CloseWaiting() const {
    return mClose == CloseWait::Asking || mClose == CloseWait::Clients || mClose == CloseWait::User;
  }
  // The program's close has been decided: the user's close has been answered, a signal has
  // come, or the last client of a program the bus started has gone and left it hidden.
  // Nobody is left to answer a dialog or box: none waits for an answer (every modal window
  // is ended, ModalEnding), a scan shows none, and no new scan or setup file starts.
  bool CloseDecided() const;
  // Who can be asked: three rules, which every dialog and box of the window follows.
  // Once the close has been decided nobody is left to answer: no box or dialog asks.
  bool AnyoneToAsk() const;
  // A program the bus started shows none of the boxes of opening a setup or of its own
  // errors, which its client cannot see (it hears of them in its call's answer and on
  // stderr); the boxes of the scan a client asked for it shows, as for a user.
  static bool ShowsOwnBoxes();
  // Started by the bus for a client and not shown, or drawn nowhere however it was started:
  // nobody can see the first start's options or the save question, let alone answer them,
  // and the program would wait behind them for ever. A client that has shown the window of
  // a program on a screen gets the question, as a user does.
  bool NobodySeesTheWindow() const;

  // ---- plug-in binding ----
  // New objects of the family and standard in Options(). False, with the binding and the
  // options as they were and the error reported, when an object cannot be created.
  bool CreateProcessObjects(bool blnRebuild);
  // The objects remembered when the options dialog opened, with a new support object.
  bool BindProcessObjects(bool blnRebuild);
  // The options dialog's change of standard; blnCancel true when refused.
  void ModelChange(const std::string& strModel, VmModes udtMode, bool& blnCancel);
  // True while a complete pair of plug-in objects is bound.
  bool HasProcessObjects() const { return mobjSetup != nullptr; }
  // A snapshot or run has a plug-in to measure with.
  bool CanMeasure() const { return mobjSetup && mobjMeasure && mobjDriver; }

  // ---- setup files and recent files ----
  void mnuFileNewSetup_Click();
  void mnuFileOpenSetup_Click();
  // "&Save" and "Save &As..." of the menu and the tool bar.
  void mnuFileSaveSetup_Click();
  void mnuFileSaveSetupAs_Click();
  // True when the file is now the current setup. Raises nothing: a file it cannot take is
  // reported (the unreadable-file box for a user) and the window stays as it was.
  bool OpenSetup(const std::string& sFileToLoad);
  bool SaveSetup();
  bool SaveSetupAs();
  bool CanDiscardChanges();
  bool PromptSaveChanges();
  void SetCaption(const std::string& title = {});
  void AddRecentFile(const std::string& path);
  void BuildRecentMenu();
  void mnuFileRecent_Click(int index);
  // Files dropped on the window: only the first counts.
  void DropFiles(const std::vector<std::string>& paths);

  // ---- options and settings ----
  void mnuToolsOptions_Click();
  void mnuViewProperties_Click();  // "&Setup..."
  // Writes the sections in `flags` that ReadSettings has read, as they stand now: a close
  // before the file has been read leaves it as it was. A file that cannot be written is said
  // on stderr, and with `inBox` in a box (while anyone is there to answer it), else in the
  // fault log; false then.
  bool WriteSettings(int32_t flags, bool inBox = false);
  void ReadSettings(int32_t flags);
  void ApplyEventLogOptions();
  void ClearEventLogFiles();

  // ---- help ----
  void mnuHelpUsersGuide_Click();
  void mnuHelpSupport_Click();
  void mnuHelpAbout_Click();

  // ---- status bar and grid ----
  void ShowStatus(const std::string& text);
  // "Ready", or while no measurement plug-in is bound (CanMeasure) kUnboundStatus, which
  // tells a client why its calls are refused.
  void ShowReady();
  static constexpr const char* kUnboundStatus = "No measurement plug-in bound";
  void SetStatusSuffix(const std::string& text);
  std::string StatusPanel(int panel) const;
  void RebuildGrid();
  bool FrequencyAxisIsX(XA_DESTINATIONS destination);
  void FillGrid();
  void FillGridColumn(int32_t c, int16_t t);
  void FillGridRow(int32_t c, int16_t t);
  void ShowGridColumn(int32_t a);
  void ShowGridRow(int32_t a);
  // The View menu: opening it, Transpose Axes, the two bars.
  void mnuView_Click();
  void mnuViewTransposeAxes_Click();
  void mnuViewToolBar_Click();
  void mnuViewStatusBar_Click();
  // The layout of the picture box, the grid and the progress bar, after every change of size.
  void Form_Resize();
  // Where the progress bar lies over status panel 2 (twips): its left edge and width.
  static void ProgressPlacement(bool maximised, double outerWidth, double panel1, double panel2, double panel3,
                                double& left, double& width);
  QWidget* PictureBox() const { return picMeasurement; }
  QProgressBar* ProgressBar() const { return prbProgress; }
  QAction* TransposeAxesItem() const { return mnuViewTransposeAxes; }
  QAction* ToolBarItem() const { return mnuViewToolBar; }
  QAction* StatusBarItem() const { return mnuViewStatusBar; }
  class ResultsGridModel* GridModel() const { return mGridModel; }
  bool GridHighlight() const { return mGridHighlight; }
  // "&Use Local Settings"
  bool UseLocalSettings() const { return mUseLocalSettings; }
  void mnuScanUseLocal_Click();
  // The stop commands: 0 "&Immediate", 1 "Final &Frequency", 2 "Final &Pass".
  void Stop(int index);
  // The toolbar's button and drop-down entry, by key.
  void tbToolBar_ButtonClick(const std::string& key);
  void tbToolBar_ButtonMenuClick(const std::string& key);
  // The run state's change: enables and disables the commands.
  void mobjRunState_Changed();
  QAction* ToolButton(const std::string& key) const;
  QAction* ToolMenuEntry(const std::string& key) const;
  QAction* ScanStopItem(int index) const { return mnuScanStop[static_cast<size_t>(index)]; }
  QMenu* ScanEndMenu() const { return mnuScanEnd; }
  QMenu* FileMenu() const { return mnuFile; }
  QMenu* ToolsMenu() const { return mnuTools; }
  QAction* SnapshotItem() const { return mnuScanSnapshot; }
  QAction* RunItem() const { return mnuScanRun; }
  QAction* UseLocalItem() const { return mnuScanUseLocal; }

  // ---- snapshot and run ----
  // "S&napshot": every channel once. "&Run": passes at the options' period until stopped,
  // reconnecting after communication faults and keeping a backup for a resume.
  // `who` asks for it: the window, or the client whose scan tmrRemoteControl holds.
  void Snapshot(Asker who = Asker::Window);
  void Run(Asker who = Asker::Window);
  // A pause during which pending window events run; spans midnight correctly.
  void WaitSeconds(float seconds);
  bool GetResultFileName();
  bool ShowNotes(bool after);
  // True while the current setup is a run backup (a run to resume).
  bool IsBackup();
  // linkFault: set when a read told nothing of the receiver (trasso::IsCommunicationFault).
  // A value not read in this check is empty. True when the identity was read (its
  // firmware version, the first read).
  bool ReadHardwareInfo(bool& linkFault);
  void ShowGridPosition(int32_t index);
  // The stop command asked for in the scan in progress: None from the scan's start until
  // one is, the scan ending by its own course meanwhile (a snapshot after its last channel).
  enum class StopMode : int32_t {
    None,            // no stop asked for
    Immediate,       // "&Immediate": the channel being measured is cut short
    FinalFrequency,  // "Final &Frequency": the scan ends after the channel it measures
    FinalPass,       // "Final &Pass": the run ends after the pass it measures
  };
  StopMode Stopping() const { return mStopMode; }
  void setStopping(StopMode value) { mStopMode = value; }
  bool ScanOK() const { return mScanOK; }
  const std::string& ResultFileName() const { return mResultFileName; }
  const std::string& ResultFileTitle() const { return mResultFileTitle; }
  const std::string& RxFirmware() const { return RxFirmwareVersion; }
  const std::string& RxHardware() const { return RxInstalledHardware; }

  // ---- automation ----
  // Schedules a remote snapshot (1) or run (2) on tmrRemoteControl; false while one is
  // still waiting or running, with nothing to measure with, or with no way to name its
  // results file (ResultsNamedOnlyInADialog).
  bool DoRCAction(int32_t udtRCAction);
  void tmrRemoteControl_Timer();
  // The scan a client asked for (1 snapshot, 2 run) until it has ended, else 0.
  int32_t PendingRCActionValue() const { return static_cast<int32_t>(mClientScan); }
  // Whether a command may start now; the one rule of turns between the window and its
  // clients. Nothing starts inside a setup file's read or write, for the user's or for a
  // client's: the command's frames lie below, the objects bound may be a read's
  // placeholders, and a client's FileOpen waits for its answer. A client's call also waits
  // for the window's own command: a modal dialog or message box open (the program's, a
  // plug-in's setup dialog, a file dialog, native or not), or a snapshot or run being
  // prepared (its results-file and notes dialogs included) or executing; each lets window
  // events run, and a call served meanwhile must not replace the setup or the objects under
  // it, nor start a scan. Once the close has been decided (CloseDecided) neither starts
  // anything. The scan a client asked for waits for a dialog or a file command only: it
  // runs even when its client has left meanwhile, and the close waits for its results; it
  // does not start once the user's close or a signal's has been decided.
  bool CommandMayStart(Asker who) const;

 Q_SIGNALS:
  // The text of status-bar panel 1 has changed (the automation class passes it on).
  void StatusChanged();

 public:

  // ---- ICallBack ----
  void SetStatusText(const std::string& strStatus) override;
  void SetProgressBar(double dValue, const std::optional<Variant>& vMax = std::nullopt) override;
  int32_t ErrInfo(const std::string& sMsg, bool blnLogOnly) override;
  void UpdateGrid(int32_t lIndex, int16_t intParameter = -1) override;
  void Notify(double dblFrequency, const Variant& varData) override;

  // ---- state ----
  clsOptions& Options() { return mSettings.Options; }
  ProgramSettings& Settings() { return mSettings; }
  const std::shared_ptr<ISetup>& Setup() const { return mobjSetup; }
  const std::shared_ptr<IMeasure>& Measure() const { return mobjMeasure; }
  const std::shared_ptr<IDriver>& Driver() const { return mobjDriver; }
  const std::shared_ptr<ISupport>& Support() const { return mobjSupport; }
  clsCommonDialog& FileDialog() { return cdgFileSaveAs; }
  class ResultsGridView* Grid() const { return grdMeasurement; }
  QAction* RecentItem(int index) const { return mnuFileRecent[static_cast<size_t>(index)]; }
  QAction* AboutItem() const { return mnuHelpAbout; }
  // The options dialog while it is open (nullptr otherwise).
  class frmOptions* OptionsDialog() const { return mOptionsDialog; }

  // The window's placement in twips (normal placement, state 0/1/2).
  WindowPlacement CurrentPlacement() const;
  void ApplyPlacement(const WindowPlacement& placement);
  static double TwipsPerPixelX();
  static double TwipsPerPixelY();
  // `twips` in whole pixels at `perPixel` twips a pixel, rounded as the runtime rounds.
  static int TwipsToPixels(double twips, double perPixel);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildGrid();
  void BuildViewMenu();
  void SetGridHighlight(bool on);
  void LayOutAgain();
  void GrowGridColumn(int column, const std::string& text);
  void BuildScanMenu();
  void BuildToolBar();
  void SetStopMenuEnabled(bool enabled);
  void BuildStatusBar();
  // Panel 3 as wide as `twips` or, where the widest standard's name needs more, as that name.
  void SizeModePanel(int twips);
  void UpdateCommandStates();
  void ShowModeName();
  // One binding step for CreateProcessObjects and BindProcessObjects once the objects
  // are held: mode, parent, caption, connection settings, results, grid. The connection
  // settings come from `comms` (a driver's settings tree) when given, else from the
  // settings file; with blnOwnComms the driver keeps those it has.
  void FinishBinding(bool blnRebuild, const std::shared_ptr<IOmnivalNode>& comms = nullptr,
                     bool blnOwnComms = false);
  void ReleaseProcessObjects();
  // The bound objects with the family and standard they were bound under.
  struct Binding {
    std::shared_ptr<ISupport> Support;
    std::shared_ptr<ISetup> Setup;
    std::shared_ptr<IMeasure> Measure;
    std::shared_ptr<IDriver> Driver;
    std::string Model;
    int32_t Mode = 0;
  };
  Binding CurrentBinding() const;
  // OpenSetup's load with new objects of the bound family and, for a file of another
  // family, with that family's: True when loaded under a standard of its family; otherwise
  // the binding before and `unreadable` set when the file is no setup any family reads.
  bool LoadSetupFile(const std::string& sFileToLoad, bool& unreadable);
  // The family switch for a file another family's plug-in is to read (older layouts by
  // their version): that family's objects bound, or why not.
  enum FamilySwitch { fsSwitched, fsUnreadable, fsNotBound };
  FamilySwitch SwitchToFileFamily(const std::string& family, VmModes mode, double version,
                                  std::set<std::string>& tried);
  // Binds the objects again (their setup, results and parent untouched), unless they are bound.
  void RestoreBinding(const Binding& binding);
  void ReportBindingError(const std::string& model, const std::exception& e);
  // Closes the window when a close waited for a scan or a setup file's read or write that
  // has now ended.
  void CloseIfWaiting();
  // A setup-file command (New, Open, Save, Save As) for its whole length, its dialogs and
  // the window events its read or write lets run included: the command's frames lie below,
  // a client's action is refused meanwhile, and a close that comes meanwhile is made once
  // the command has ended.
  struct FileCommand {
    explicit FileCommand(frmMain& w);
    ~FileCommand();
    FileCommand(const FileCommand&) = delete;
    FileCommand& operator=(const FileCommand&) = delete;
    frmMain& w;
  };
  bool Busy() const { return ScanInProgress() || mFileCommands > 0; }
  // The setup dialog of "&Setup..." and of New.
  void EditSetup();
  // Resumes the run of a setup loaded from its backup. Asked for inside a setup-file
  // command, it comes once the command has ended, on the setup the command has left.
  void ResumeIfBackup();
  // The steps of Form_Load; the load ends at the step after a close was decided.
  void LoadWindow(const std::string& commandLine);
  // The first start that nobody sees: a line on stderr names the standard and connection
  // bound in place of the options dialog's choice.
  void SayFirstStartStandard();
  void SetupEventLog();
  // The setup file the command line names, with its full path; "" for none.
  static std::string CommandLineSetup(const std::string& commandLine);
  void HandleCommandLine(const std::string& file);
  void FillGridLine(int32_t index, int16_t type);
  // Runs a handler of a command, reporting an error it raised instead of losing it.
  void Guarded(const char* where, const std::function<void()>& f);

  // Snapshot and run state.
  struct CheckOutcome {
    bool FirmwareRejected = false;
    // The receiver answered, but its identity (and so its firmware version) could not be
    // read: the firmware rule rejects it, and the end says why.
    bool IdentityUnread = false;
    bool OptionsMissing = false;
    bool ModeMismatch = false;
    // The end status when the results file or the run backup could not be written.
    std::string FileNotWritten;
    // The receiver's configuration failed on what the receiver answered (its box shown).
    bool ConfigurationFailed = false;
  };
  // The run's backup: its path and whether this run (or the interrupted one it resumes)
  // wrote the file there, so that the end of the run removes nothing else.
  struct RunBackup {
    std::string Path;
    bool Written = false;
    bool ExistedBefore = false;
    bool EntryFailureShown = false;  // the notice of a resume entry that cannot be written
  };
  bool SaveDecision();
  bool NotesBefore();
  void HardwareCheck(CheckOutcome& outcome);
  // The check's verdict on the settings the receiver does not support, `list` as the check
  // names them ("Mode", "SAW Filter Bandwidth, Input Route"), in its box with `beside`
  // after the verdict's own words; the scan stops.
  void SettingsVerdict(const std::string& list, CheckOutcome& outcome, const std::string& beside = "");
  // The receiver's configuration, read into the setup or written to the receiver.
  // `answered`, when given, is called once the receiver has answered it (a True, or a False
  // that rests on what the receiver sent), before anything of its answer is said.
  void ConfigurationStep(bool read, CheckOutcome& outcome, const std::function<void()>& answered = {});
  // Says `f`, what made the plug-in's False for a step of the scan (LastStepFailure). A
  // failure the receiver answered is said on stderr and, once a scan for each different
  // answer, in the fault log and the event log; one that told nothing on stderr with
  // `toldNothingToo`.
  void SayStepFailure(const StepFailure& f, bool toldNothingToo);
  // Says each read the last step went on past (TakeReadPastWords), as SayStepFailure says an
  // answer: its line on stderr, and once a snapshot or run its fault-log and event-log entry.
  // Each step that reads the receiver says it: the hardware check's, the configuration, each
  // channel.
  void SayReadPast();
  // Writes what the receiver answered for a failed step into the fault log, once a scan;
  // false when this scan has written it already.
  bool LogAnswer(const std::string& words);
  // IMeasure.Measure of channel `index`: False only when the channel told nothing of the
  // receiver (a communication fault). A channel that failed on what the receiver answered
  // has failed alone (its status cell says so), and the pass goes on.
  bool MeasureChannel(int32_t index);
  // The end status of a snapshot (run false) or run; passDone only for a run.
  void EndStatus(const CheckOutcome& outcome, bool run, bool passDone);
  void PeriodWait();
  void FaultWait(bool& faultSeen, bool& interruptLogged);
  // A countdown of the run's waits: false when it ended early.
  void Countdown(double endTime, const std::string& prefix);
  // False when a new run's backup could not be written (shown to the user; a stop is requested).
  bool BackupStep(RunBackup& backup);
  // A resumed run's backup and results file: those in the program folder that the name of the
  // backup this window opened gives, whatever the resume entry names; false when they could
  // not be named (NameStep).
  bool ResumedRunFiles(RunBackup& backup);
  // Runs a step that names the results file; false when it fails, which ends the snapshot
  // or run before the link opens, with the status of a results file that cannot be written.
  bool NameStep(const std::function<void()>& name);
  // Removes the run's own backup, and the resume entry when it names that backup.
  void RunEndCleanup(const RunBackup& backup);
  // A message box of the snapshot or run; none once the close has been decided.
  void ScanBox(const std::string& text, int buttons, const std::string& caption);
  // A box of the run that asks nothing and holds nothing: not modal, so the run goes on
  // behind it while it stays on the screen, and a close neither waits for it nor ends it
  // (it goes with the window). A run shows one at most, which the run's end closes.
  void ScanNotice(const std::string& text, const std::string& caption);
  // The end of the link at the end of a snapshot or run cycle: the receiver back to local.
  void GoOffline();
  // The end of a snapshot or run whose receiver did not answer; `advice` names what to check.
  void ReceiverNotFound(const std::string& advice);
  // A kind of scan: the one executing, and the one a client asked for, from its request on
  // tmrRemoteControl to the end of the scan (the numbers are the client's actions).
  enum class Scan : int32_t { None = 0, Snapshot = 1, Run = 2 };
  // What the scan in progress has measured and written, kept as it goes: its own end and a
  // close that ends the program under it settle this one account by the same rules
  // (SettleScan, EndUnderScan).
  struct ScanAccount {
    explicit ScanAccount(Scan kind) : Kind(kind) {}
    Scan Kind;
    bool SaveResults = false;
    // The channels of the pass being measured (a snapshot's one pass) whose measurement has
    // ended, 1 to Ended, and whether the results file holds them.
    int32_t Ended = 0;
    bool EndedWritten = false;
    // The results header (SM_SETUP) is in the results file; a run's also once its write has
    // failed, which stops the run.
    bool HeaderWritten = false;
    bool PassDone = false;      // a run's pass, whole or cut short by its stop, is measured
    bool NotesWritten = false;  // the notes after a run's passes are in the results file
    RunBackup Backup;           // a run's
    // The receiver's answers that failed a step, each said once a scan in the fault log
    // and the event log.
    std::set<std::string> AnswersSaid;
  };
  // What one execution of Run carries from step to step.
  struct RunProgress : ScanAccount {
    RunProgress() : ScanAccount(Scan::Run) {}
    bool Resumed = false;  // the setup is a run backup: this run resumes an interrupted one
    bool FaultSeen = false;  // a communication fault happened in this run (not the resume)
    bool InterruptLogged = false;  // the fault log holds the interruption of this outage
    CheckOutcome Outcome;
  };
  // The channels of the account's pass whose measurement has ended, unless the results file
  // holds them: a snapshot's results (SM_ALL), a run's pass (SM_MEASUREMENT). False when the
  // file could not be written. A snapshot `cut` by the program's end before any of its
  // channels has ended writes its results too, with no channel, once its header is in the
  // file: the header's heading line is laid out as a run's, one line per channel, whatever
  // the orientation, and the file a snapshot leaves has the layout of its results.
  bool WriteEndedChannels(ScanAccount& account, bool cut = false);
  // The end of a scan that has stopped measuring, the same for its own end and for a close
  // under it: the channels ended, a run's notes after its passes (once), the results file
  // closed and the receiver back to local. The scan's own end asks its questions before.
  void SettleScan(ScanAccount& account);
  // The program ends under the scan in progress, from wherever it stands, asking nothing and
  // showing nothing (a box the writes would show is said on stderr and in the fault log): a
  // run that its backup resumes is cut, its pass's ended channels written, its backup and
  // resume entry kept and the receiver left in remote, to go on at the next login; any other
  // scan is settled as its end settles it, and a run's backup and resume entry go. Then the
  // settings are written and the process ends with status 0.
  [[noreturn]] void EndUnderScan();
  // The account of the scan in progress, set by Snapshot and Run for their length.
  ScanAccount* mAccount = nullptr;
  // The steps of Run. RunPrepare: false when the run does not start (a refused save
  // question, results naming or notes). RunOpenLink: false when the receiver was not
  // found at all. RunCloseCycle: true when a communication fault interrupted the passes
  // and the run reconnects.
  bool RunPrepare(RunProgress& run);
  bool RunOpenLink(RunProgress& run);
  void RunPrepareCycle(RunProgress& run);
  void RunPasses(RunProgress& run);
  // One pass over the channel list, its channels written to the results file at its end.
  void MeasurePass(RunProgress& run);
  bool RunCloseCycle(RunProgress& run);
  void RunFinish(const RunProgress& run);
  // No other scan executes, nor waits for its turn when the window asks, and the objects
  // to measure with are bound.
  bool ScanMayStart(Asker who) const;
  // Drawn nowhere, a scan of `kind` whose results file only the Save As dialog could name
  // ([Save] Auto Name=0, parameters to save, not a run resumed from its backup) is refused
  // before it starts, with a line on stderr that says how to name it without the dialog:
  // the dialog would end unanswered, and the scan with it, leaving its client nothing to
  // tell it from a scan that has ended.
  bool ResultsNamedOnlyInADialog(Scan kind);
  // A stop has been asked for the run in progress: Stop, Final Frequency or Final Pass.
  bool RunStopAsked() const;
  // A close cuts the scan in progress short instead of stopping it and waiting for its end:
  // a run that its backup resumes at the next login, whose stop nobody has asked for. Any
  // other scan (a snapshot, a run stopping, a run with nothing to resume yet) is stopped as
  // "&Immediate" stops it, and its end writes what it has measured and puts the receiver
  // back to local.
  bool CloseCutsTheScan() const;
  // The run in progress has a backup that resumes it at the next login: the one it has
  // written, or the interrupted run's that it resumes.
  bool mRunResumable = false;
  StopMode mStopMode = StopMode::None;
  bool mScanOK = false;
  Scan mScan = Scan::None;
  Scan mClientScan = Scan::None;
  double PassStart = 0;
  std::string mResultFileName;
  std::string mResultFileTitle;
  // The file the current setup was last loaded from, as a full path: for a run backup the
  // backup itself, where the setup's own path names the file it was made from.
  std::string mLoadedSetupFile;

  ProgramSettings mSettings;
  // The sections ReadSettings has read: the only ones WriteSettings writes.
  int32_t mSettingsRead = 0;
  bool mFirstActivation = false;
  // Inside Form_Load: a close decided meanwhile is made by Main once the load has returned.
  bool mLoading = false;
  bool mResumeOffered = false;
  // Every change of mClose, and nowhere else (the moves: CloseMoves); true when the window
  // is to close now. A step after which CloseDecided() holds ends the modal windows open
  // (mModalEnding).
  bool MoveClose(CloseStep step);
  // A client's snapshot or run still waiting for its turn on tmrRemoteControl is dropped.
  void DropWaitingClientScan();
  CloseWait mClose = CloseWait::Nobody;
  // Ends the dialogs and boxes while the close is decided; once the last has gone, a
  // decided close of the user or a signal is made.
  class ModalEnding* mModalEnding = nullptr;
  // Setup-file commands under way (FileCommand), their dialogs and questions included.
  int mFileCommands = 0;
  // A resume asked for while a setup-file command ran.
  bool mResumeHeld = false;
  // LoadSetupFile is reading a file: the objects bound meanwhile are placeholders, whose
  // "Untitled" the caption does not show.
  bool mReadingSetup = false;
  // A setup's file is being written (the plug-in's Save).
  bool mWritingSetup = false;
  bool mUseLocalSettings = false;
  bool mQuietBindingErrors = false;
  // The start's binding: its box says what helps, and then this note.
  bool mBindingAtLoad = false;
  std::string mBindingErrorNote;
  std::string RxFirmwareVersion;
  std::string RxInstalledHardware;
  std::string RxSerialNumber;
  std::string StatusText;
  std::string StatusSuffix;
  double ProgressScale = 0;
  class QTimer* tmrRemoteControl = nullptr;
  // The open ScanNotice, if any: a child of the window, gone when it is closed.
  QPointer<class QMessageBox> mScanNotice;

  // The binding. A plug-in that does not measure yet (no IMeasure) still binds: its
  // setup can be opened, edited and saved, and its results read as empty.
  std::shared_ptr<ISupport> mobjSupport;
  std::shared_ptr<ISetup> mobjSetup;
  std::shared_ptr<IMeasure> mobjMeasure;
  std::shared_ptr<IDriver> mobjDriver;
  std::string mBoundModel;
  int32_t mBoundMode = 0;
  // What the options dialog opened with.
  std::shared_ptr<IDriver> mRememberedDriver;
  std::string mRememberedModel;
  int32_t mRememberedMode = 0;
  class frmOptions* mOptionsDialog = nullptr;

  IPaceletState mobjRunState;
  IChronelLog mobjEventLog;

  clsCommonDialog cdgFileSaveAs;
  class ResultsGridView* grdMeasurement = nullptr;
  QWidget* picMeasurement = nullptr;
  class ResultsGridModel* mGridModel = nullptr;
  // The grid's selection (rows and columns, -1 for none) and whether it is drawn.
  struct GridSelection {
    int top = -1, left = -1, bottom = -1, right = -1;
  } mSelection;
  bool mGridHighlight = false;
  QMenu* mnuView = nullptr;
  QAction* mnuViewTransposeAxes = nullptr;
  QAction* mnuViewToolBar = nullptr;
  QAction* mnuViewStatusBar = nullptr;
  QProgressBar* prbProgress = nullptr;
  std::array<QLabel*, 3> mPanels{};
  QToolBar* tbToolBar = nullptr;
  QAction* mnuFileNewSetup = nullptr;
  QAction* mnuFileOpenSetup = nullptr;
  QAction* mnuFileSaveSetup = nullptr;
  QAction* mnuFileSaveSetupAs = nullptr;
  std::array<QAction*, 5> mnuFileRecent{};
  QAction* mnuFileExit = nullptr;
  QAction* mnuViewProperties = nullptr;
  QAction* mnuToolsOptions = nullptr;
  QAction* mnuScanUseLocal = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuScan = nullptr;
  QMenu* mnuTools = nullptr;
  QAction* mnuScanSnapshot = nullptr;
  QAction* mnuScanRun = nullptr;
  QMenu* mnuScanEnd = nullptr;
  std::array<QAction*, 3> mnuScanStop{};
  std::vector<QAction*> mToolButtons;
  std::vector<QAction*> mToolMenuEntries;
  QAction* mnuHelpUsersGuide = nullptr;
  QAction* mnuHelpSupport = nullptr;
  QAction* mnuHelpAbout = nullptr;
};

// Deletes every "EVENT*.CSV" in the event-log component's current log folder.
void ClearEventLogFiles();

// Closes the main window when the program was started for an automation client (once a
// snapshot or run in progress has ended).
void UnloadIfAutomation();
// The program's event pump (PumpEvents): pending window events run. While the window may
// start no command of its own (a setup file is read or written) the user's keys and clicks
// are held, and come in their order once the command has ended (PumpHoldingInput).
void PumpWindowEvents();
// The main window of the running program (nullptr before Main created it).
frmMain* MainWindow();
void setMainWindow(frmMain* window);

}  // namespace vel
