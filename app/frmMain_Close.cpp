// The main window's close: the close query, the unload, the closes of a signal and of a
// client's departure, and the close that waits for the command in progress (a scan, a
// setup file's read or write) to end. Its states and moves are the table of CloseState.h.
// Beside it the two rules of who can be asked, the first of which the decided close gives.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ModalEnding.h"
#include "app/RemoteControl.h"
#include "app/clsApp.h"
#include "app/frmMain.h"
#include "app/modDisplay.h"
#include "app/modFaultLog.h"
#include "platform/win/MessageBox.h"

namespace vel {

void UnloadIfAutomation() {
  if (StartMode() == 1 && MainWindow()) MainWindow()->CloseWhenIdle();
}

bool frmMain::Form_QueryUnload() { return CanDiscardChanges(); }

void frmMain::Form_Unload() {
  if (mClose == CloseWait::Unloaded) return;
  // A run in progress that its backup resumes (any other scan is stopped by the close, which
  // comes back here only once the scan has ended) is not stopped, for its end would remove
  // the backup and the resume entry. Its loop, and the plug-in call it is in, lie below this
  // frame, and releasing the objects under them would crash the program: it ends here.
  if (ScanInProgress() && MainWindow() == this) EndUnderScan();
  WriteSettings(SS_ALL);
  if (mobjMeasure) mobjMeasure->setParent(nullptr);
  ReleaseProcessObjects();
  MoveClose(CloseStep::Unloaded);
}

void frmMain::mnuFileExit_Click() { close(); }

void frmMain::SayChangesNotSaved(CloseCause cause) const {
  if (mClose == CloseWait::User || !mobjSetup || !mobjSetup->Dirty()) return;
  const char* how = cause == CloseCause::Display          ? "closed as the display has gone"
                    : cause == CloseCause::SessionManager ? "closed by the session manager"
                                                          : "closed by a signal";
  std::fprintf(stderr, "velmar: %s: the changes to the setup %s are not saved\n", how,
               mobjSetup->FileTitle().c_str());
}

void frmMain::CloseBySignal(CloseCause cause) {
  if (mClose == CloseWait::Unloaded) return;
  SayChangesNotSaved(cause);
  MoveClose(CloseStep::Signal);
  // Inside a dialog's or a box's loop, which the decided close ends: the window closes once
  // the last of them has gone, and with it the frames below.
  if (!mModalEnding->AnyOpen()) close();
}

void frmMain::CloseWithoutDisplay() {
  if (mClose == CloseWait::Unloaded) EndProcess(0);
  SayChangesNotSaved(CloseCause::Display);
  // Decided: nobody is asked, no box is shown, nothing new starts.
  MoveClose(CloseStep::Signal);
  EndUnderScan();
}

void frmMain::EndUnderScan() {
  // Nobody is left to answer a box that the writes would show (a results file that cannot
  // be written, say): what it says goes to stderr and the fault log.
  std::vector<std::string> said;
  const ScopedMessageBoxHandler quiet([&said](const std::string& text, const std::string&, int buttons) {
    said.push_back(text);
    return EscapeMsgBoxAnswer(buttons);
  });
  if (mAccount) {
    ScanAccount& account = *mAccount;
    bool written = true;
    Guarded("close under the scan", [&] {
      // The channel being measured is left out.
      written = WriteEndedChannels(account, true);
      // A cut run leaves the receiver in remote, and its backup and resume entry, for the
      // next login to resume it; the resumed run measures its pass again, below the channels
      // written here.
      if (CloseCutsTheScan()) return;
      SettleScan(account);
      if (account.Kind == Scan::Run && account.SaveResults) RunEndCleanup(account.Backup);
    });
    if (!written) {
      std::string text = "The results file " + mResultFileName + " is not written";
      for (const std::string& box : said) text += "\r\n\r\n" + box;
      said.clear();
      SayFault(text);
    }
  }
  for (const std::string& box : said) SayFault(box);
  WriteSettings(SS_ALL);
  EndProcess(0);
}

bool frmMain::RunStopAsked() const {
  // A stop at the final frequency or pass is a stop asked for as much as Stop's own.
  return mScan == Scan::Run && (mobjRunState.StopRequested() || mStopMode == StopMode::FinalFrequency ||
                                mStopMode == StopMode::FinalPass);
}

bool frmMain::CloseCutsTheScan() const { return mScan == Scan::Run && mRunResumable && !RunStopAsked(); }

bool frmMain::MayAskAtLogout() const {
  // Not inside a setup file's read or write, whose objects the question's save would use;
  // a setup command's dialog or question is no hindrance: it ends first.
  return AnyoneToAsk() && !NobodySeesTheWindow() && !mReadingSetup && !mWritingSetup && mobjSetup &&
         mobjSetup->Dirty();
}

bool frmMain::UserCancelsLogout() {
  // The dialog or question of a setup command in progress (Open's dialog, New's save
  // question) lies below: it ends now, as its Escape ends it, and its command with it.
  if (mFileCommands > 0) mModalEnding->EndOpen(ModalEnding::When::Now);
  bool discard = false;
  Guarded("logout", [&] { discard = CanDiscardChanges(); });
  // A close decided while the question was open (a signal) ended it with its Escape answer:
  // that is no Cancel of the user's, and the logout goes on.
  return !discard && !CloseDecided();
}

void frmMain::CloseWhenIdle() {
  // A client that asked for a snapshot or run and left at once still gets its results
  // file: the close waits until the scan has ended.
  if (MoveClose(CloseStep::ClientsGone)) close();
}

frmMain::FileCommand::FileCommand(frmMain& window) : w(window) { ++w.mFileCommands; }

frmMain::FileCommand::~FileCommand() {
  if (--w.mFileCommands != 0) return;
  if (w.mResumeHeld) {
    w.mResumeHeld = false;
    QTimer::singleShot(0, &w, [&window = w] { window.ResumeIfBackup(); });
  }
  w.CloseIfWaiting();
}

bool frmMain::CloseDecided() const {
  return mClose == CloseWait::User ||
         (mClose == CloseWait::Clients && RemoteControl::Count() == 0 && !isVisible());
}

bool frmMain::AnyoneToAsk() const { return !CloseDecided(); }

bool frmMain::ShowsOwnBoxes() { return StartMode() != 1; }

bool frmMain::NobodySeesTheWindow() const { return DrawnNowhere() || (StartMode() == 1 && !isVisible()); }

bool frmMain::MoveClose(CloseStep step) {
  const CloseWait from = mClose;
  const CloseMove move = NextClose(from, step, Busy(), RemoteControl::Count() > 0);
  mClose = move.to;
  // A client's snapshot or run still waiting for its turn on tmrRemoteControl is not started
  // once the user's close or a signal's stands (a close that waits for a setup file's
  // command would wait for it).
  if (from != CloseWait::User && mClose == CloseWait::User) DropWaitingClientScan();
  // Also when it was decided before the step: the departure of the last client is seen by
  // its object's end, before the step it makes.
  if (CloseDecided()) mModalEnding->EndOpen();
  return move.closeNow;
}

void frmMain::DropWaitingClientScan() {
  if (!tmrRemoteControl->isActive()) return;
  tmrRemoteControl->stop();
  mClientScan = Scan::None;
}

void frmMain::CloseIfWaiting() {
  if (!CloseWaiting()) return;
  // Queued: the command's own frames have returned before the window unloads.
  QTimer::singleShot(0, this, [this] {
    if (Busy() || !CloseWaiting()) return;
    if (MoveClose(CloseStep::CommandEnded)) close();
  });
}

void frmMain::closeEvent(QCloseEvent* event) {
  // The close is made here, or, while a command of the window's lies below this frame (it
  // let window events run), noted for CloseIfWaiting to make once the command has ended:
  // this frame never waits.
  if (mLoading && mClose == CloseWait::User) {
    // A signal's close inside the window's load: the load ends at its next step, and Main
    // makes the close once the load has returned.
    event->ignore();
    return;
  }
  if (mClose != CloseWait::Unloaded) {
    if (mFileCommands > 0) {
      // A setup file is read or written: its objects are not released under the plug-in's
      // call, and the close's question comes after it.
      MoveClose(CloseStep::InFileCommand);
      event->ignore();
      return;
    }
    if (mClose != CloseWait::User) {
      // An error while asking (a save that raised) keeps the window and its setup.
      bool keep = true;
      Guarded("close", [&] { keep = !Form_QueryUnload(); });
      if (keep) {
        event->ignore();
        return;
      }
      MoveClose(CloseStep::Answered);
    }
    if (mScan != Scan::None && !CloseCutsTheScan()) {
      // The scan lies below this frame. It is stopped as "&Immediate" stops it, so that it
      // writes the channels it has measured and takes the receiver off-line; the window
      // closes when it has ended. A second close meanwhile finds the stop made. A run whose
      // stop has been requested ends whatever comes (it starts no further pass or cycle),
      // and finishes as it does without a close, its notes after it included: a backup kept
      // now would resume at the next login the run that was stopped. One that was to end
      // at its final frequency or pass is cut as "&Immediate" cuts it: nobody waits for it.
      // So is a run that has nothing to resume it yet (its hardware check, its
      // configuration), which would otherwise leave the receiver in remote.
      if (mScan == Scan::Snapshot || !mobjRunState.StopRequested()) Stop(0);
      hide();
      event->ignore();
      return;
    }
    Form_Unload();
  }
  event->accept();
  // The program ends with its main window: the event loop ends once control is back in
  // it. With a run in progress Form_Unload has ended the program already.
  if (MainWindow() == this) QCoreApplication::quit();
}

}  // namespace vel
