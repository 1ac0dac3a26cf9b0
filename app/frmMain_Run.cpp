// The main window's snapshot and run: the link to the receiver, the hardware check and the
// receiver's configuration, the passes over the channel list, the waits, the results file,
// the notes, and the run backup with its resume entry.
#include <QCheckBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableView>
#include <QShowEvent>
#include <QTimer>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/clsApp.h"
#include "app/frmMain.h"
#include "app/modBackup.h"
#include "app/modDisplay.h"
#include "app/ModalDialogs.h"
#include "app/QtMessageBox.h"
#include "app/frmNotes.h"
#include "app/modFaultLog.h"
#include "app/modResultsName.h"
#include "interfaces/ICheckHardware.h"
#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/trasso/Trasso.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr double kSecondsPerDay = 86400.0;
// How often the waits look at the clock and refresh the countdown.
constexpr double kWaitSlice = 0.25;

// A step of a snapshot or run: an error raised by the call skips the call and the sequence
// goes on with its next step. `linkFault`, when given, is set when the error told nothing of
// the receiver (trasso::IsCommunicationFault: no reply came for the step, and the receiver
// named no error for it).
// `answered`, when given, is called with the words of an error that rests on what the
// receiver sent.
template <class F>
bool Step(F&& f, bool* linkFault = nullptr, const std::function<void(const std::string&)>& answered = {}) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    const std::string words = trasso::WhatHappened(e);
    std::fprintf(stderr, "velmar: step skipped: %s\n", words.c_str());
    const bool toldNothing = trasso::IsCommunicationFault(e);
    if (linkFault && toldNothing) *linkFault = true;
    if (answered && !toldNothing) answered(words);
  } catch (...) {
    if (linkFault) *linkFault = true;
  }
  return false;
}

double Now() { return GetClock().Now(); }

// Why a file cannot be written where the run wants it, as far as the file system tells;
// "" when it does not.
std::string WriteFailureReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return std::strerror(EISDIR);
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  if (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  // A name the file system cannot hold, say.
  if (::access(path.c_str(), F_OK) != 0 && errno != ENOENT) return std::strerror(errno);
  return {};
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
}

// A file with at least one byte in it.
bool HoldsData(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 0;
}

constexpr const char* kResultsNotWritten = "Measurement aborted: the results file could not be written";
constexpr const char* kBackupNotWritten = "Measurement aborted: the run backup could not be written";
constexpr const char* kFaultAbort = "Measurement aborted due to communication fault";
constexpr const char* kConfigurationFailed = "Kor configuration failed";

// The box of a configuration that failed on what the receiver answered: for the places
// that have words of their own, those words, then what came; else what came.
std::string ConfigurationFailureText(const StepFailure& f) {
  std::string words;
  if (f.Place == fpSawFilter)
    words = "Selected SAW filter is not available, filter will be turned off";
  else if (f.Place == fpReference)
    words = "External 10MHz reference input is not fitted, internal reference will be used";
  return words.empty() ? f.Words : words + kCrLf + kCrLf + f.Words;
}

}  // namespace

// ---------------------------------------------------------------- helpers

void frmMain::WaitSeconds(float seconds) {
  // A steady count, so that a pause that spans midnight ends on time.
  const double start = GetClock().Monotonic();
  do {
    PumpEvents();
    GetClock().Sleep(0.05);
  } while (GetClock().Monotonic() - start <= seconds);
}

void frmMain::ScanBox(const std::string& text, int buttons, const std::string& caption) {
  if (AnyoneToAsk()) MsgBox(text, buttons, caption);
}

void frmMain::ScanNotice(const std::string& text, const std::string& caption) {
  if (AnyoneToAsk()) mScanNotice = ShowNotice(text, caption, this);
}

void frmMain::GoOffline() {
  // The link is closed whatever comes back; a receiver that could not be put back to local
  // is said to whoever finds it in remote after the program. A link that dropped (the
  // receiver switched off, its cable pulled) is still held: the driver lets go of it and
  // says, once, whether it left the receiver in remote. With no link held (none opened, or
  // closed already) the driver is not asked: it would only say that it is off-line already.
  bool held = false;
  Step([&] { held = mobjDriver->HoldsLink(); });
  if (!held) return;
  try {
    mobjDriver->setOnline(false);
  } catch (const VelError& e) {
    SayFault(e.Description());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: step skipped: %s\n", e.what());
  } catch (...) {
  }
}

bool frmMain::WriteEndedChannels(ScanAccount& account, bool cut) {
  const bool noneToWrite =
      account.Ended == 0 && !(cut && account.Kind == Scan::Snapshot && account.HeaderWritten);
  if (!account.SaveResults || noneToWrite || account.EndedWritten) return true;
  account.EndedWritten = true;
  // A run's pass that has measured channels is done, whole or cut short, and its notes
  // follow it.
  if (account.Kind == Scan::Run) account.PassDone = true;
  const ResultSaveModes mode = account.Kind == Scan::Snapshot ? SM_ALL : SM_MEASUREMENT;
  bool ok = false;
  Step([&] { ok = mobjMeasure->Save(mResultFileName, mode, FrequencyAxisIsX(XA_RESULT), account.Ended); });
  return ok;
}

void frmMain::SettleScan(ScanAccount& account) {
  WriteEndedChannels(account);
  if (account.Kind == Scan::Run && account.SaveResults && account.PassDone && mScanOK && !account.NotesWritten) {
    account.NotesWritten = true;
    Step([&] { mobjMeasure->Save(mResultFileName, SM_NOTES, FrequencyAxisIsX(XA_RESULT), 0); });
  }
  if (account.SaveResults)
    Step([&] { mobjMeasure->Save(mResultFileName, SM_CLOSE, FrequencyAxisIsX(XA_RESULT), 0); });
  GoOffline();
}

bool frmMain::IsBackup() { return mobjSetup && mobjSetup->IsBackup(); }

bool frmMain::SaveDecision() {
  const int16_t last = mobjSetup->Last();
  for (int16_t t = 1; t <= last; ++t)
    if (mobjSetup->Parameter(MP_SAVE, t)) return true;
  return false;
}

// ---------------------------------------------------------------- results file and notes

bool frmMain::GetResultFileName() {
  if (Options().AutoName) {
    // Never over an earlier file: a second snapshot or run in the same minute gets the
    // next free name, and the backup and a resumed run follow it.
    std::string title;
    if (!NameStep([&] { title = FreeAutoResultFileTitle(ProgramFolder(), Options().Prefix, Now()); })) return false;
    mResultFileTitle = title;
    mResultFileName = ProgramFolder() + "/" + mResultFileTitle;
    return true;
  }
  clsCommonDialog& d = cdgFileSaveAs;
  d.DialogTitle = "Save As";
  if (d.InitDir.empty()) d.InitDir = ProgramFolder();
  d.Filter = "Comma Separated Value(*.csv)|*.csv";
  d.DefaultExt = "*.csv";
  d.OverwritePrompt = Options().WarnIfExists;
  d.FileName = mResultFileName;
  bool ok = false;
  Step([&] { ok = d.ShowSave(this); });
  if (!ok) return false;
  mResultFileName = d.FileName;
  const auto slash = mResultFileName.rfind('/');
  mResultFileTitle = slash == std::string::npos ? mResultFileName : mResultFileName.substr(slash + 1);
  if (slash != std::string::npos) d.InitDir = mResultFileName.substr(0, slash);
  return true;
}

bool frmMain::ResultsNamedOnlyInADialog(Scan kind) {
  if (!DrawnNowhere() || Options().AutoName) return false;
  bool resumed = false;
  bool save = false;
  Step([&] { resumed = kind == Scan::Run && mobjSetup->IsBackup(); });
  Step([&] { save = SaveDecision(); });
  if (resumed || !save) return false;
  std::fprintf(stderr,
               "velmar: the %s is refused: its results file is named in the Save As dialog, which is drawn nowhere; "
               "Auto Name=-1 in the [Save] section of %s names results files without a dialog\n",
               kind == Scan::Run ? "run" : "snapshot", SettingsFilePath().c_str());
  return true;
}

bool frmMain::ShowNotes(bool after) {
  frmNotes dlg(this);
  if (!after) {
    dlg.setNotes(mobjSetup->Notes());
    dlg.chkShowAgain->setChecked(mobjMeasure->ShowNotesAfter());
  } else {
    dlg.setNotes(mobjMeasure->Notes());
    dlg.ShowAfterMeasurement();
  }
  ShowModal(dlg);
  if (dlg.Tag != "OK") return false;
  // After the measurement the box has no check box: the switch keeps its value.
  if (!after) mobjMeasure->setShowNotesAfter(dlg.chkShowAgain->isChecked());
  if (after) {
    mobjMeasure->setNotes(dlg.NotesText());
  } else {
    // Kept as rich text when it is shown again after the measurement, so that the second
    // showing keeps the formatting; the results file takes the plain text.
    mobjMeasure->setNotes(mobjMeasure->ShowNotesAfter() ? dlg.NotesRtf() : dlg.NotesText());
  }
  return true;
}

bool frmMain::NotesBefore() {
  mobjMeasure->setNotes("");
  mobjMeasure->setShowNotesAfter(mobjSetup->ShowNotesAfter());
  if (mobjSetup->ShowNotesBefore()) return ShowNotes(false);
  if (mobjMeasure->ShowNotesAfter()) mobjMeasure->setNotes(mobjSetup->Notes());
  return true;
}

// ---------------------------------------------------------------- hardware check

bool frmMain::ReadHardwareInfo(bool& linkFault) {
  // The check judges what this check reads: a value an earlier check read is not kept.
  RxFirmwareVersion.clear();
  RxInstalledHardware.clear();
  RxSerialNumber.clear();
  bool identityRead = false;
  try {
    RxFirmwareVersion = mobjDriver->FirmwareVersion();
    identityRead = true;
    RxInstalledHardware = mobjDriver->InstalledHardware();
    RxSerialNumber = mobjDriver->SerialNumber();
  } catch (const std::exception& e) {
    // The values not read stay empty.
    const std::string words = trasso::WhatHappened(e);
    std::fprintf(stderr, "velmar: step skipped: %s\n", words.c_str());
    linkFault = trasso::IsCommunicationFault(e);
    if (!linkFault) LogAnswer(words);
  } catch (...) {
    linkFault = true;
  }
  return identityRead;
}

void frmMain::HardwareCheck(CheckOutcome& outcome) {
  auto stopped = [this] { return mobjRunState.StopRequested() || !mScanOK; };
  // A step that failed, or answered, with the link gone has told nothing of the receiver's
  // hardware: it is a communication fault, as a standard that cannot be activated is, and
  // the check judges nothing more. So is a step that failed, the link still on-line, for
  // want of a reply (trasso::IsCommunicationFault): a reply held past the time-out, a link
  // silent for a while (a serial line whose receiver went silent, a cable re-seated). A step
  // that failed on what the receiver sent is skipped, and the check judges what it has.
  bool linkFault = false;
  auto linkGone = [&] {
    bool online = false;
    Step([&] { online = mobjDriver->Online(); });
    const bool gone = !online || linkFault;
    if (gone) mScanOK = false;
    return gone;
  };
  if (!stopped()) {
    outcome.IdentityUnread = !ReadHardwareInfo(linkFault);
    SayReadPast();
    linkGone();
  }
  if (!stopped()) {
    // The leading number of the text with "." as the decimal point, whatever the locale.
    const double v = rt::Val(RxFirmwareVersion);
    const bool accepted = RxInstalledHardware.find("EXTMEM") != std::string::npos ? v >= 5
                                                                                   : (v == 4.44 || v >= 4.48);
    if (!accepted) {
      outcome.FirmwareRejected = true;
      mobjRunState.Stop();
    }
  }
  SetProgressBar(2);
  WaitSeconds(0.25f);
  if (stopped()) {
    SetProgressBar(12);
    WaitSeconds(0.5f);
    return;
  }
  auto check = QueryInterface<ICheckHardware>(mobjSetup);
  std::string list;
  auto add = [&](const char* what) {
    if (!list.empty()) list += ", ";
    list += what;
  };
  CheckResults r = CR_NotSupported;
  const auto answered = [this](const std::string& words) { LogAnswer(words); };
  // A step of the check, and what it read past, said under it.
  const auto checkStep = [&](const std::function<void()>& f) {
    const bool returned = Step(f, &linkFault, answered);
    SayReadPast();
    return returned;
  };
  if (check) checkStep([&] { r = check->Mode(); });
  if (linkGone()) {
    // Nothing is tested.
  } else if (r == CR_NotSupported || (r == CR_Supported && mUseLocalSettings)) {
    list = "Mode";
  } else if (!mUseLocalSettings) {
    SetProgressBar(3);
    bool activated = false;
    // Every answer that leaves the receiver outside the setup's mode is raised (a switch or
    // an options read refused, a switch that reads back another mode): its verdict. False
    // is a step that told nothing.
    const bool returned = checkStep([&] { activated = check->ActivateMode(); });
    if (linkGone()) {
      // Nothing is tested.
    } else if (!returned) {
      list = "Mode";
    } else if (!activated) {
      mScanOK = false;
    } else {
      struct OptionTest {
        int progress;
        bool (ICheckHardware::*test)();
        const char* setting;
      };
      static constexpr OptionTest kTests[] = {{9, &ICheckHardware::SawFilterBw, "SAW Filter Bandwidth"},
                                              {10, &ICheckHardware::ExtRef, "10 MHz Reference"},
                                              {11, &ICheckHardware::InputPort, "Input Route"}};
      for (const OptionTest& t : kTests) {
        SetProgressBar(t.progress);
        WaitSeconds(0.25f);
        bool ok = true;
        const bool returned = checkStep([&] { ok = (check.get()->*t.test)(); });
        if (linkGone()) {
          list.clear();
          break;
        }
        // A test that raised rests on what the receiver answered (a link fault is out):
        // its options read refused, or a reply that cannot be read, does not support it.
        if (!returned || !ok) add(t.setting);
      }
    }
  }
  SetProgressBar(12);
  if (list.empty()) {
    WaitSeconds(0.5f);
    return;
  }
  SettingsVerdict(list, outcome);
}

void frmMain::SettingsVerdict(const std::string& list, CheckOutcome& outcome, const std::string& beside) {
  std::string text;
  const auto comma = list.rfind(',');
  if (comma != std::string::npos)
    text = list.substr(0, comma + 1) + " and" + list.substr(comma + 1) + " settings are";
  else
    text = list + " setting is";
  if (mUseLocalSettings) {
    text = "Software " + text + " incompatible with current hardware setting.";
    outcome.ModeMismatch = true;
  } else {
    text = "Current " + text + " not supported by hardware.";
    outcome.OptionsMissing = true;
  }
  ScanBox(text + beside, vbInformation, clsApp().Title);
  mobjRunState.Stop();
}

void frmMain::SayStepFailure(const StepFailure& f, bool toldNothingToo) {
  if (!f.Words.empty() && (toldNothingToo || !f.ToldNothing))
    std::fprintf(stderr, "velmar: step skipped: %s\n", f.Words.c_str());
  if (!f.ToldNothing && LogAnswer(f.Words)) mobjEventLog.LogEvent(4, clsApp().Title, f.Words, std::to_string(f.Number));
}

void frmMain::SayReadPast() {
  vel::SayReadPast(mobjMeasure, [this](const std::string& words) { return LogAnswer(words); });
}

bool frmMain::LogAnswer(const std::string& words) {
  if (mAccount && !mAccount->AnswersSaid.insert(words).second) return false;
  LogFault(words);
  return true;
}

void frmMain::ConfigurationStep(bool read, CheckOutcome& outcome, const std::function<void()>& answered) {
  if (mobjRunState.StopRequested() || !mScanOK) return;
  bool ok = false;
  const bool returned = Step([&] { ok = read ? mobjMeasure->GetConfiguration() : mobjMeasure->SetConfiguration(); });
  SayReadPast();
  const StepFailure f = ok || !returned ? StepFailure{} : LastStepFailure(mobjMeasure);
  // The receiver has answered: a True, or a False that rests on what it sent.
  if (answered && (ok || (returned && !f.ToldNothing))) answered();
  if (ok || !returned) {
    mScanOK = ok;
  } else {
    SayStepFailure(f, true);
    if (f.ToldNothing) {
      mScanOK = false;
    } else if (f.Place == fpStandard) {
      // What the receiver answered to the switch of the standard (the switch refused or read
      // back as another, a read of the standard refused or past reading): its verdict on the
      // setup's mode, as the same answer in the check is.
      SettingsVerdict("Mode", outcome, kCrLf + std::string(kCrLf) + f.Words);
    } else {
      // The same answer would come at every try: the scan ends on it, as on a verdict.
      ScanBox(ConfigurationFailureText(f), vbInformation, clsApp().Title);
      outcome.ConfigurationFailed = true;
      mobjRunState.Stop();
    }
  }
  if (read) {
    Step([&] { mobjMeasure->ResetMeasurement(); });
    RebuildGrid();
  }
}

bool frmMain::MeasureChannel(int32_t index) {
  const bool measured = mobjMeasure->Measure(index, true);
  SayReadPast();
  if (measured) return true;
  // A channel that told nothing is the link's loss, which the scan's end says.
  const StepFailure f = LastStepFailure(mobjMeasure);
  SayStepFailure(f, false);
  return !f.ToldNothing;
}

void frmMain::EndStatus(const CheckOutcome& outcome, bool run, bool passDone) {
  if (mScanOK && outcome.FirmwareRejected) {
    ShowStatus("Incorrect firmware version");
    // No firmware version came with the identity read: no upgrade is asked for.
    if (outcome.IdentityUnread)
      ScanBox("The receiver's identity could not be read", vbInformation, clsApp().Title);
    else if (RxInstalledHardware.find("EXTMEM") == std::string::npos)
      ScanBox(std::string("Please upgrade Kor firmware to version 4.48 or later") + kCrLf + kCrLf +
                  "The required files are included on the Velmar CD-ROM",
              vbInformation, clsApp().Title);
    else
      ScanBox(std::string("Please upgrade Kor firmware to version 5.10 or later") + kCrLf + kCrLf +
                  "Suitable files are included on the Velmar CD-ROM",
              vbInformation, clsApp().Title);
  } else if (outcome.OptionsMissing) {
    ShowStatus("Hardware options missing");
  } else if (outcome.ModeMismatch) {
    ShowStatus("Mode mismatch");
  } else if (outcome.ConfigurationFailed) {
    ShowStatus(kConfigurationFailed);
  } else if (!outcome.FileNotWritten.empty()) {
    // The plug-in (results file) or the run (backup) has shown the file's error already.
    ShowStatus(outcome.FileNotWritten);
  } else if (mStopMode == StopMode::Immediate) {
    ShowStatus("Measurement terminated by user");
  } else if (mScanOK) {
    ShowStatus("Measurement complete");
  } else if (run && passDone && mobjRunState.StopRequested()) {
    // A fault while the run was stopping ends it without reconnecting; the run reports it
    // with the communication-fault box at its end.
    ShowStatus(kFaultAbort);
  } else if (!run || !passDone) {
    ShowStatus(kFaultAbort);
    ScanBox(std::string("The measurement has been aborted due to a communication fault") + kCrLf + kCrLf +
                "Please check connections and try again",
            vbInformation, "Communication Fault");
  }
}

// ---------------------------------------------------------------- snapshot

bool frmMain::ScanMayStart(Asker who) const {
  // The window's scan does not take the place of the one a client has asked for, which
  // waits on tmrRemoteControl for its turn: the client could not tell them apart.
  const bool busy = who == Asker::ClientScan ? mScan != Scan::None : ScanInProgress();
  return !busy && CanMeasure();
}

void frmMain::Snapshot(Asker who) {
  if (!CommandMayStart(who) || !ScanMayStart(who) || ResultsNamedOnlyInADialog(Scan::Snapshot)) return;
  mScan = Scan::Snapshot;
  ScanAccount account(Scan::Snapshot);
  mAccount = &account;
  struct Done {
    frmMain& w;
    ~Done() {
      w.mScan = Scan::None;
      w.mAccount = nullptr;
      w.CloseIfWaiting();
    }
  } done{*this};

  mStopMode = StopMode::None;
  CheckOutcome outcome;
  if (mUseLocalSettings) {
    if (!CanDiscardChanges()) return;
    mobjSetup->ClearFilename();
    SetCaption(mobjSetup->FileTitle());
  }
  bool& saveResults = account.SaveResults;
  Step([&] { saveResults = SaveDecision(); });
  if (saveResults && !GetResultFileName()) return;
  if (saveResults) {
    bool go = true;
    Step([&] { go = NotesBefore(); });
    if (!go) return;
  }
  Step([&] { mobjMeasure->ResetMeasurement(); });
  RebuildGrid();

  // Closed before the link opened: nothing has been measured or written.
  if (!CommandMayStart(who)) return;
  ShowStatus("Opening channel");
  mobjRunState.Start();
  mScanOK = true;
  bool online = false;
  Step([&] { mobjDriver->setOnline(true); });
  Step([&] { online = mobjDriver->Online(); });
  if (!online) {
    // A link lost as it opened leaves the receiver in remote: said before the box.
    GoOffline();
    ReceiverNotFound("connections");
    return;
  }
  mScanOK = true;
  RebuildGrid();
  ShowStatus("Checking hardware");
  SetProgressBar(1, Variant(12));
  HardwareCheck(outcome);
  ConfigurationStep(mUseLocalSettings, outcome);

  const std::string file = mResultFileName;
  if (!mobjRunState.StopRequested() && mScanOK && saveResults) {
    bool ok = false;
    Step([&] { ok = mobjMeasure->Save(file, SM_SETUP, FrequencyAxisIsX(XA_RESULT), 0); });
    account.HeaderWritten = ok;
    if (!ok) {
      outcome.FileNotWritten = kResultsNotWritten;
      mobjRunState.Stop();
    }
  }
  if (!mobjRunState.StopRequested() && mScanOK) {
    int32_t n = 0;
    Step([&] { n = mobjSetup->ListSize(); });
    for (int32_t i = 1; i <= n; ++i) {
      ShowGridPosition(i);
      bool ok = false;
      Step([&] { ok = MeasureChannel(i); });
      mScanOK = ok;
      account.Ended = i;
      Step([&] { FillGridLine(i, -1); });
      if (mStopMode == StopMode::FinalFrequency) mobjRunState.Stop();
      if (mobjRunState.StopRequested() || !mScanOK) break;
    }
  }
  if (saveResults && account.Ended > 0) {
    bool after = false;
    Step([&] { after = mobjMeasure->ShowNotesAfter(); });
    // Not with nobody to answer: the notes go into the file as they stand.
    if (after && mScanOK && AnyoneToAsk()) ShowNotes(true);
  }
  SettleScan(account);
  EndStatus(outcome, false, false);

  PumpEvents();
  SetGridHighlight(false);
  PumpEvents();
  prbProgress->setVisible(false);
  SetStatusSuffix("");
  mobjRunState.Reset();
}

// ---------------------------------------------------------------- run

void frmMain::MeasurePass(RunProgress& run) {
  run.Ended = 0;
  run.EndedWritten = false;
  if (!mobjRunState.StopRequested() && mScanOK) {
    const int32_t n = mobjSetup->ListSize();
    for (int32_t i = 1; i <= n; ++i) {
      ShowGridPosition(i);
      mScanOK = MeasureChannel(i);
      run.Ended = i;
      if (!mobjRunState.StopRequested()) FillGridLine(i, -1);
      if (mStopMode == StopMode::FinalFrequency) mobjRunState.Stop();
      if (mobjRunState.StopRequested() || !mScanOK) break;
    }
    if (mStopMode == StopMode::FinalPass) mobjRunState.Stop();
  }
  WriteEndedChannels(run);
}

void frmMain::Countdown(double endTime, const std::string& prefix) {
  // Bounded by the end time, the link and the stop request: the clock moves on in every
  // slice, the virtual one of the tests included.
  while (Now() < endTime && mScanOK && !mobjRunState.StopRequested()) {
    PumpEvents();
    SetProgressBar(Now() - PassStart);
    ShowStatus(prefix + CountdownText(endTime - Now()));
    PumpEvents();
    GetClock().Sleep(kWaitSlice);
  }
}

void frmMain::PeriodWait() {
  static const std::pair<const char*, const char*> kUnits[] = {{"s", "s"}, {"m", "n"}, {"h", "h"}, {"d", "d"}};
  const char* interval = "s";
  for (const auto& [unit, iv] : kUnits)
    if (rt::LCase(Options().LoopUnit) == unit) interval = iv;
  const double endTime = rt::DateAdd(interval, Options().LoopPeriod, PassStart);
  SetProgressBar(0, Variant(endTime - PassStart));
  Countdown(endTime, "Next measurement in ");
}

void frmMain::FaultWait(bool& faultSeen, bool& interruptLogged) {
  mScanOK = true;
  faultSeen = true;
  PassStart = Now();
  if (!interruptLogged) {
    LogFault("Remote control interrupted");
    interruptLogged = true;
  }
  const double endTime = PassStart + 30.0 / kSecondsPerDay;
  SetProgressBar(0, Variant(endTime - PassStart));
  Countdown(endTime, "Communication fault, retry in ");
  SetProgressBar(Now() - PassStart);
  ShowStatus("Communication fault, re-opening channel");
}

bool frmMain::BackupStep(RunBackup& backup) {
  // A resumed run writes no backup: the interrupted run's is in place, and its results file
  // was named when the run started (ResumedRunFiles).
  if (mobjSetup->IsBackup()) return true;
  bool ok = false;
  std::string reason;
  // An error of the file system (a name too long for it, say) is a backup that cannot be
  // written: the run ends as for any other.
  try {
    backup.Path = BackupFilePathFor(GetLongFilename(ProgramFolder()), mResultFileName);
    // A file of that name that was there before the first backup is not the run's own.
    std::error_code ec;
    if (!backup.Written)
      backup.ExistedBefore = std::filesystem::exists(std::filesystem::symlink_status(backup.Path, ec));
    // A full disk (or a file-size limit) leaves nothing on the file or its folder to tell
    // it by afterwards: the write's own error says so.
    errno = 0;
    ok = mobjSetup->Backup(clsApp().ProductName, VersionText(), Variant(backup.Path));
    if (!ok && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) reason = "Disk full";
  } catch (const VelError& e) {
    reason = e.Description();
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (ok || (!backup.ExistedBefore && IsRegularFile(backup.Path))) backup.Written = true;
  if (!ok) {
    if (reason.empty()) reason = WriteFailureReason(backup.Path);
    ScanBox("The run backup " + backup.Path + " cannot be written" + (reason.empty() ? "" : " (" + reason + ")") +
               "." + kCrLf + kCrLf + "Without it an interrupted run could not be resumed: the run ends.",
           vbExclamation, clsApp().Title);
    mobjRunState.Stop();
    return false;
  }
  mRunResumable = true;
  // The session starts the entry from a folder of its own, maybe once a link is gone: the
  // entry names the program folder (VELMAR_HOME=demo, a link) and the backup resolved.
  std::string entryReason;
  if (!WriteResumeEntry(ProgramFolder(), ExecutablePath(), backup.Path, &entryReason) &&
      !backup.EntryFailureShown) {
    // The backup is whole, so the run is not lost: it goes on, nobody having to answer
    // anything (the user may be gone for the night), and the fault log and a notice say
    // once that only opening the backup resumes it. A later cycle tries the entry again.
    backup.EntryFailureShown = true;
    const std::string failure =
        "The resume entry " + ResumeEntryPath(ProgramFolder()) + " cannot be written (" + entryReason + ")";
    LogFault(failure + ": the run goes on, but does not resume at the next login; its backup is " + backup.Path);
    ScanNotice(failure + "." + kCrLf + kCrLf +
                   "The run goes on, but if it is interrupted it does not resume at the next login: open its backup " +
                   backup.Path + " to resume it.",
               clsApp().Title);
  }
  return true;
}

bool frmMain::ResumedRunFiles(RunBackup& backup) {
  // The name of the backup this window opened names the run; the run's results file and
  // backup are in the program folder, wherever the window opened it from (a copy, a link).
  // The resume entry may name another interrupted run's backup: that run keeps its entry,
  // backup and results file.
  return NameStep([&] {
    if (!mLoadedSetupFile.empty()) {
      // The program folder's file of the opened backup's name, written by the interrupted
      // run: this run removes it when it finishes. A copy opened from elsewhere stays as it is.
      const std::string name = std::filesystem::path(mLoadedSetupFile).filename().string();
      backup.Path = GetLongFilename(ProgramFolder()) + "/" + name;
      // Only a backup is removed: the file opened itself (or what a link opened reaches), or
      // a file named as runs name their backups. A copy renamed elsewhere names no backup of
      // the program folder, and a setup there of that name stays.
      std::error_code ec;
      backup.Written = name.rfind("BACKUP_", 0) == 0 || std::filesystem::equivalent(mLoadedSetupFile, backup.Path, ec);
      mResultFileName = ExistingResultFile(ResultFileFromBackup(ProgramFolder(), mLoadedSetupFile));
    } else {
      // A backup that came from no file names no results file: the run takes a name of its
      // own rather than one left from an earlier snapshot or run of this window.
      mResultFileName = ProgramFolder() + "/" + FreeAutoResultFileTitle(ProgramFolder(), Options().Prefix, Now());
    }
    mResultFileTitle = std::filesystem::path(mResultFileName).filename().string();
  });
}

bool frmMain::NameStep(const std::function<void()>& name) {
  std::string reason;
  try {
    name();
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
  }
  // Nothing is measured or written: the scan ends as one whose results file cannot be.
  ShowStatus(kResultsNotWritten);
  ScanBox("The results file cannot be named in " + ProgramFolder() + (reason.empty() ? "" : " (" + reason + ")") + ".",
          vbExclamation, clsApp().Title);
  return false;
}

void frmMain::RunEndCleanup(const RunBackup& backup) {
  // Only the run's own backup goes: never a file that was there before it, nor a folder;
  // and the program folder's resume entry only while it names that backup (or none, which
  // starts nothing a login could resume), so that another interrupted run still resumes at
  // the next start. The entry is compared while the backup still exists. A clean-up that
  // fails leaves the files as they are.
  if (!backup.Written || backup.Path.empty()) return;
  Step([&] {
    DeleteResumeEntryOfRun(ProgramFolder(), backup.Path);
    if (IsRegularFile(backup.Path)) {
      std::error_code ec;
      std::filesystem::remove(backup.Path, ec);
    }
  });
}

void frmMain::ReceiverNotFound(const std::string& advice) {
  // The status bar says what ended the scan, not the step it was at.
  ShowStatus("Kor not found on selected communication channel");
  ScanBox("Kor not found on selected communication channel.\n\nPlease check Option settings and " + advice +
              " and try again.",
          vbInformation, clsApp().Title);
  mScanOK = false;
  prbProgress->setVisible(false);
  mobjRunState.Reset();
}

bool frmMain::RunPrepare(RunProgress& run) {
  mStopMode = StopMode::None;
  Step([&] { run.Resumed = mobjSetup->IsBackup(); });
  if (!run.Resumed && mUseLocalSettings) {
    if (!CanDiscardChanges()) return false;
    mobjSetup->ClearFilename();
    SetCaption(mobjSetup->FileTitle());
  }
  Step([&] { run.SaveResults = SaveDecision(); });
  if (run.Resumed && run.SaveResults && !ResumedRunFiles(run.Backup)) return false;
  if (!run.Resumed && run.SaveResults) {
    if (!GetResultFileName()) return false;
    bool go = true;
    Step([&] { go = NotesBefore(); });
    if (!go) return false;
  }
  // A resumed run has had its passes and its header already. The program's end that
  // interrupted it was no communication fault: nothing in the fault log, no fault box, unless
  // this run meets one.
  run.HeaderWritten = run.PassDone = run.Resumed;
  // ...unless its results file is gone or empty (deleted, or a renamed copy of the backup
  // that names a file no run wrote): then the passes start it with its header.
  if (run.Resumed && run.SaveResults) run.HeaderWritten = HoldsData(mResultFileName);
  return true;
}

bool frmMain::RunOpenLink(RunProgress& run) {
  bool online = false;
  Step([&] { mobjDriver->setOnline(true); });
  Step([&] { online = mobjDriver->Online(); });
  if (online) {
    mScanOK = true;
  } else if (run.FaultSeen || run.Resumed) {
    // The cycle runs on without measuring and ends in the next fault wait (a resumed run's
    // receiver not there at the restart included).
    mScanOK = false;
  } else {
    GoOffline();
    ReceiverNotFound("cables");
    return false;
  }
  return true;
}

void frmMain::RunPrepareCycle(RunProgress& run) {
  RebuildGrid();
  ShowStatus("Checking hardware");
  SetProgressBar(1, Variant(12));
  HardwareCheck(run.Outcome);
  // The outage ends once the receiver has answered the check and the configuration after it
  // (a verdict included), said before what it answered; a link that opened but fails either
  // for want of a reply is the same outage going on, which the next fault wait does not log
  // again.
  auto restored = [&run, this] {
    if (!run.InterruptLogged) return;
    LogFault("Remote control restored");
    run.InterruptLogged = false;
  };
  if (mScanOK && (run.Outcome.FirmwareRejected || run.Outcome.OptionsMissing || run.Outcome.ModeMismatch))
    restored();
  // After a fault, and in a resumed run, the setup goes to the receiver whatever the switch.
  ConfigurationStep(mUseLocalSettings && !run.FaultSeen && !run.Resumed, run.Outcome, restored);
  if (!mobjRunState.StopRequested() && mScanOK && run.SaveResults && !run.HeaderWritten) {
    bool ok = false;
    Step([&] { ok = mobjMeasure->Save(mResultFileName, SM_SETUP, FrequencyAxisIsX(XA_RESULT), 0); });
    if (!ok) {
      run.Outcome.FileNotWritten = kResultsNotWritten;
      mobjRunState.Stop();
    }
    run.HeaderWritten = true;
  }
  if (!mobjRunState.StopRequested() && mScanOK && run.SaveResults && !BackupStep(run.Backup))
    run.Outcome.FileNotWritten = kBackupNotWritten;
}

void frmMain::RunPasses(RunProgress& run) {
  while (!mobjRunState.StopRequested() && mScanOK) {
    try {
      PassStart = Now();
      MeasurePass(run);
      run.PassDone = true;
      PeriodWait();
    } catch (const VelError& e) {
      ScanBox("Error " + std::to_string(e.Number()) + " - " + e.Description() + kCrLf + "Source - " + e.Source(),
             vbExclamation, clsApp().Title);
      break;
    } catch (const std::exception& e) {
      ScanBox(std::string("Error 0 - ") + e.what() + kCrLf + "Source - " + clsApp().Title, vbExclamation,
             clsApp().Title);
      break;
    }
  }
}

bool frmMain::RunCloseCycle(RunProgress& run) {
  if (mScanOK && run.SaveResults && run.PassDone) {
    bool after = false;
    Step([&] { after = mobjMeasure->ShowNotesAfter(); });
    if (after && AnyoneToAsk()) ShowNotes(true);
  }
  SettleScan(run);
  // A fault while the run was stopping (at the final frequency or pass, or on a stop
  // from outside) ends the run without a reconnection, but as a fault all the same.
  if (mobjRunState.StopRequested() && !mScanOK && run.PassDone) {
    run.FaultSeen = true;
    if (!run.InterruptLogged) {
      LogFault("Remote control interrupted");
      run.InterruptLogged = true;
    }
  }
  EndStatus(run.Outcome, true, run.PassDone);
  return !mobjRunState.StopRequested() && !mScanOK && run.PassDone;
}

void frmMain::RunFinish(const RunProgress& run) {
  if (run.SaveResults) RunEndCleanup(run.Backup);
  bool isBackup = false;
  Step([&] { isBackup = mobjSetup->IsBackup(); });
  if (isBackup) Step([&] { mobjSetup->ClearBackupFlag(); });
  SetGridHighlight(false);
  PumpEvents();
  prbProgress->setVisible(false);
  SetStatusSuffix("");
  mobjRunState.Reset();
  if (run.FaultSeen)
    ScanBox(std::string("One or more communication faults occurred during this measurement.") + kCrLf + kCrLf +
               "For details, choose Technical Support from the help menu and click the Fault Log button.",
           vbInformation, "Communications Fault");
}

void frmMain::Run(Asker who) {
  if (!CommandMayStart(who) || !ScanMayStart(who) || ResultsNamedOnlyInADialog(Scan::Run)) return;
  mScan = Scan::Run;
  RunProgress run;
  mAccount = &run;
  struct Done {
    frmMain& w;
    ~Done() {
      w.mScan = Scan::None;
      // A notice of the run (its resume entry) tells how to resume it: not once it has ended.
      if (w.mScanNotice) w.mScanNotice->close();
      w.mRunResumable = false;
      w.mAccount = nullptr;
      w.CloseIfWaiting();
    }
  } done{*this};

  if (!RunPrepare(run)) return;
  mRunResumable = run.Resumed;
  // Closed before the link opened (the notes before it ended by the close): nothing has
  // been measured or written, and the receiver is not asked.
  if (!CommandMayStart(who)) return;
  Step([&] { mobjMeasure->ResetMeasurement(); });
  RebuildGrid();
  ShowStatus("Opening channel");
  mobjRunState.Start();
  mScanOK = true;
  // Connection cycles: a communication fault after a pass waits, reconnects and goes on.
  for (;;) {
    if (!mScanOK) FaultWait(run.FaultSeen, run.InterruptLogged);
    if (!RunOpenLink(run)) return;
    RunPrepareCycle(run);
    RunPasses(run);
    if (!RunCloseCycle(run)) break;
  }
  RunFinish(run);
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A run backup resumes once the window has been shown, whether or not the window manager
  // ever activates it; queued, so that the showing completes first.
  if (mResumeOffered) return;
  mResumeOffered = true;
  QTimer::singleShot(0, this, [this] { ResumeIfBackup(); });
}

}  // namespace vel
