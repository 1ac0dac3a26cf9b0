// The setup-file commands of the main window and the recent-file list.
#include <QApplication>
#include <QCursor>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "app/WaitCursor.h"
#include "app/clsApp.h"
#include "app/frmMain.h"
#include "app/modModes.h"
#include "app/modFaultLog.h"
#include "app/modRecent.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kSetupFilter = "Setup Files (*.vms)|*.vms";
constexpr const char* kSetupExt = "*.vms";

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A flag that stands while the object lives.
struct FlagHeld {
  bool& flag;
  explicit FlagHeld(bool& held) : flag(held) { flag = true; }
  ~FlagHeld() { flag = false; }
  FlagHeld(const FlagHeld&) = delete;
  FlagHeld& operator=(const FlagHeld&) = delete;
};

// Writes the setup to `path`, or without one to its own file, with `writing` held for the
// write; a write that fails is said in a box naming the file, and the setup stays as it was
// (changed, with its file).
bool WriteSetup(ISetup& setup, const std::optional<std::string>& path, bool& writing) {
  const std::string file = path ? *path : setup.FullPath();
  std::string text;
  try {
    WaitCursor wait;
    const std::optional<Variant> to = path ? std::optional<Variant>(Variant(*path)) : std::nullopt;
    const FlagHeld held(writing);
    if (setup.Save(clsApp().ProductName, VersionText(), to)) return true;
    text = NotWrittenText(file, 0, "");
  } catch (const VelError& e) {
    std::fprintf(stderr, "velmar: Save: %s: error %d (%s): %s\n", file.c_str(), e.Number(), e.Source().c_str(),
                 e.Description().c_str());
    text = NotWrittenText(file, e.Number(), e.Description());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: Save: %s: %s\n", file.c_str(), e.what());
    text = NotWrittenText(file, 0, e.what());
  }
  MsgBox(text, vbExclamation, clsApp().Title);
  return false;
}

}  // namespace

bool frmMain::CanDiscardChanges() { return PromptSaveChanges(); }

bool frmMain::PromptSaveChanges() {
  if (!mobjSetup || !mobjSetup->Dirty()) return true;
  // Nobody to ask (a close would hold its bus name behind the question, a FileOpen its
  // client's call): the changes are not saved, for nobody asked to save them.
  if (NobodySeesTheWindow()) {
    std::fprintf(stderr, "velmar: no window to ask in: the changes to the setup %s are not saved\n",
                 mobjSetup->FileTitle().c_str());
    return true;
  }
  const int answer = MsgBox("The settings in the " + mobjSetup->FileTitle() + " file have changed." + kCrLf +
                                kCrLf + "Do you want to save the changes?",
                            vbExclamation | vbYesNoCancel, clsApp().Title);
  if (answer == vbYes) return SaveSetup();
  return answer == vbNo;
}

void frmMain::SetCaption(const std::string& title) {
  const std::string shown = (title.empty() ? std::string("Untitled") : title) + " - " + clsApp().Title;
  setWindowTitle(QString::fromStdString(shown));
}

void frmMain::mnuFileNewSetup_Click() {
  if (!CommandMayStart(Asker::Window)) return;
  const FileCommand command(*this);
  Guarded("New", [this] {
    if (!CanDiscardChanges()) return;
    bool bound;
    {
      WaitCursor wait;
      bound = CreateProcessObjects(true);
    }
    if (bound) EditSetup();
  });
}

void frmMain::mnuFileOpenSetup_Click() {
  if (!HasProcessObjects() || !CommandMayStart(Asker::Window)) return;
  const FileCommand command(*this);
  try {
    cdgFileSaveAs.DialogTitle = "Open";
    if (cdgFileSaveAs.InitDir.empty()) cdgFileSaveAs.InitDir = mobjSetup->FilePath();
    cdgFileSaveAs.Filter = kSetupFilter;
    cdgFileSaveAs.DefaultExt = kSetupExt;
    if (!cdgFileSaveAs.ShowOpen(this)) return;
    const std::string file = cdgFileSaveAs.FileName;
    cdgFileSaveAs.InitDir = mobjSetup->FilePath();
    OpenSetup(file);
  } catch (const std::exception& e) {
    // An error of the file dialog, or of the plug-in asked for its folder, ends the Open
    // command silently; OpenSetup reports its own.
    std::fprintf(stderr, "velmar: Open: %s\n", e.what());
  }
}

bool frmMain::OpenSetup(const std::string& sFileToLoad) {
  if (!HasProcessObjects()) return false;
  // A scan in progress keeps its setup: the request is refused.
  if (mobjRunState.State() != psStopped) return false;
  // From the save question to the box that the file cannot be read.
  const FileCommand command(*this);
  // No file has a path longer than the system takes: such a path is refused at once, before
  // the save question and without asking the disk, however long it is.
  const bool refused = sFileToLoad.size() >= PATH_MAX;
  if (!refused) {
    // A save that raises is reported as the command's error, and the file is not opened.
    bool discard = false;
    Guarded("Open", [&] { discard = CanDiscardChanges(); });
    if (!discard) return false;
  }

  bool unreadable = refused;
  bool result = false;
  if (!refused) {
    WaitCursor wait;
    try {
      result = LoadSetupFile(sFileToLoad, unreadable);
    } catch (const std::exception& e) {
      // The window is bound as before by now; the file is one it could not take.
      std::fprintf(stderr, "velmar: Open: %s: %s\n", sFileToLoad.c_str(), e.what());
      unreadable = true;
    } catch (...) {
      std::fprintf(stderr, "velmar: Open: %s: unknown error\n", sFileToLoad.c_str());
      unreadable = true;
    }
  }
  if (unreadable && ShowsOwnBoxes())
    MsgBox(sFileToLoad + kCrLf + kCrLf + clsApp().Title +
               " cannot read this file.  Either it is invalid, or it does not exist." + kCrLf + kCrLf,
           vbExclamation, clsApp().Title);
  if (mUseLocalSettings) mnuScanUseLocal_Click();
  return result;
}

bool frmMain::LoadSetupFile(const std::string& sFileToLoad, bool& unreadable) {
  const FlagHeld reading(mReadingSetup);
  std::string family;
  VmModes mode = static_cast<VmModes>(0);
  bool repeated = false;  // a refusal that named the bound family once already
  std::set<std::string> tried{Options().Model};
  // A file that another family's plug-in cannot read either leaves the window as it was:
  // its setup, results, grid and standard, not an empty setup of that family. So does an
  // error raised by a plug-in on the way.
  const Binding before = CurrentBinding();
  struct Restore {
    frmMain& w;
    const Binding& before;
    bool armed = true;
    ~Restore() {
      if (!armed) return;
      // Runs while an error unwinds: a second one must not end the program.
      try {
        w.RestoreBinding(before);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velmar: Open: the window's plug-in cannot be bound again: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "velmar: Open: the window's plug-in cannot be bound again\n");
      }
    }
  } restore{*this, before};
  // New objects of the bound family read the file, not the bound ones: the family and
  // standard that decide whether the window takes the file are known only once the
  // plug-in has read it into its setup, and a file the window refuses then must leave the
  // bound setup as it was.
  if (!CreateProcessObjects(false)) {
    restore.armed = false;
    RestoreBinding(before);
    return false;
  }
  for (;;) {
    PumpEvents();
    bool loaded = false;
    try {
      loaded = mobjSetup->Load(clsApp().ProductName, sFileToLoad, family, mode);
    } catch (const std::exception& e) {
      // A plug-in that raises while reading the file has found it invalid.
      std::fprintf(stderr, "velmar: Open: %s: %s\n", sFileToLoad.c_str(), e.what());
      unreadable = true;
      break;
    }
    if (loaded) {
      // A plug-in that loaded without naming the file's family keeps the bound one, so
      // that the settings never lose the family.
      const std::string model = family.empty() ? Options().Model : family;
      const int32_t standard = family.empty() ? Options().Mode : mode;
      // The pair as the plug-in has read it decides: one that no row of the standards
      // table has would bind the plug-in under a standard it does not measure.
      if (!FamilyServesMode(model, standard)) {
        unreadable = true;
        break;
      }
      Options().Model = model;
      Options().Mode = standard;
      // The objects were made under the standard bound before; a file of the family's
      // other standard sets its own.
      mobjSetup->setMode(static_cast<VmModes>(standard));
      mBoundModel = Options().Model;
      mBoundMode = Options().Mode;
      ShowModeName();
      SetCaption(mobjSetup->FileTitle());
      AddRecentFile(mobjSetup->FullPath());
      if (mobjMeasure) mobjMeasure->ResetMeasurement();
      RebuildGrid();
      ShowReady();
      // A run backup names its results file by its own path: a resumed run needs it.
      std::error_code ec;
      const auto full = std::filesystem::absolute(sFileToLoad, ec);
      mLoadedSetupFile = ec ? sFileToLoad : full.string();
      restore.armed = false;
      return true;
    }
    const double version = rt::Val(mobjSetup->AppVersion().ToString());
    const bool olderLayout = version == 1.4 || version == 1.6;
    unreadable = !IsFile(sFileToLoad) || mobjSetup->ProductName().ToString() != clsApp().Title ||
                 (family.empty() && !olderLayout);
    if (unreadable) break;
    if (family == Options().Model) {
      // The same objects once more; a plug-in that refuses again in its own family's
      // name would repeat this for ever, so the second time the file counts as unreadable.
      unreadable = repeated;
      if (unreadable) break;
      repeated = true;
      continue;
    }
    const FamilySwitch next = SwitchToFileFamily(family, mode, version, tried);
    if (next != fsSwitched) {
      unreadable = next == fsUnreadable;
      break;
    }
    repeated = false;
  }
  restore.armed = false;
  RestoreBinding(before);
  return false;
}

frmMain::FamilySwitch frmMain::SwitchToFileFamily(const std::string& family, VmModes mode, double version,
                                                  std::set<std::string>& tried) {
  std::string model = family;
  int32_t newMode = mode;
  if (version == 1.4) {
    model = "Ax";
    newMode = vmQAM;
  } else if (version == 1.6) {
    model = "Cx";
    newMode = vmATSC;
  }
  // A family and standard that belong to no row of the standards table would bind a
  // plug-in under a standard it does not measure.
  if (!FamilyServesMode(model, newMode)) return fsUnreadable;
  // A family that already refused the file in this call: no second round.
  if (!tried.insert(model).second) return fsUnreadable;
  Options().Model = model;
  Options().Mode = newMode;
  ShowModeName();
  // Objects that cannot be made, or that fail their first calls, are reported there; the
  // window is then bound to the old objects still or, after a failed first call, to none,
  // and LoadSetupFile binds the old ones again.
  return CreateProcessObjects(false) ? fsSwitched : fsNotBound;
}

frmMain::Binding frmMain::CurrentBinding() const {
  return {mobjSupport, mobjSetup, mobjMeasure, mobjDriver, mSettings.Options.Model, mSettings.Options.Mode};
}

void frmMain::RestoreBinding(const Binding& binding) {
  if (mobjSetup == binding.Setup) return;
  // Objects that failed their first calls were released with the grid's view of the old ones.
  const bool gridCleared = !HasProcessObjects();
  mobjSupport = binding.Support;
  mobjSetup = binding.Setup;
  mobjMeasure = binding.Measure;
  mobjDriver = binding.Driver;
  Options().Model = mBoundModel = binding.Model;
  Options().Mode = mBoundMode = binding.Mode;
  ShowModeName();
  SetCaption(mobjSetup->FileTitle());
  UpdateCommandStates();
  if (gridCleared) RebuildGrid();
}

void frmMain::mnuFileSaveSetup_Click() {
  if (CommandMayStart(Asker::Window)) Guarded("Save", [this] { SaveSetup(); });
}

void frmMain::mnuFileSaveSetupAs_Click() {
  if (CommandMayStart(Asker::Window)) Guarded("Save As", [this] { SaveSetupAs(); });
}

bool frmMain::SaveSetup() {
  if (!HasProcessObjects()) return false;
  const FileCommand command(*this);
  // A setup whose file cannot be written goes on to Save As, once the box has said why.
  const bool saved = mobjSetup->FileTitle() != "Untitled" && WriteSetup(*mobjSetup, std::nullopt, mWritingSetup);
  return saved ? true : SaveSetupAs();
}

bool frmMain::SaveSetupAs() {
  if (!HasProcessObjects()) return false;
  const FileCommand command(*this);
  try {
    cdgFileSaveAs.DialogTitle = "Save As";
    if (cdgFileSaveAs.InitDir.empty()) cdgFileSaveAs.InitDir = mobjSetup->FilePath();
    cdgFileSaveAs.Filter = kSetupFilter;
    cdgFileSaveAs.DefaultExt = kSetupExt;
    cdgFileSaveAs.FileName = mobjSetup->FullPath();
    if (!cdgFileSaveAs.ShowSave(this)) return false;
    const bool saved = WriteSetup(*mobjSetup, cdgFileSaveAs.FileName, mWritingSetup);
    cdgFileSaveAs.InitDir = mobjSetup->FilePath();
    if (saved) {
      SetCaption(mobjSetup->FileTitle());
      AddRecentFile(mobjSetup->FullPath());
    }
    return saved;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: Save As: %s\n", e.what());
    return false;
  }
}

void frmMain::AddRecentFile(const std::string& path) {
  // The file itself is open or saved: a list that cannot be written asks nobody.
  if (!vel::AddRecentFile(path)) {
    const int number = errno;  // before any other call can change it
    const VelError error = FileError(number, "modRecent.AddRecentFile");
    LogNotWritten(SettingsFilePath(), error);
  }
  BuildRecentMenu();
}

void frmMain::BuildRecentMenu() {
  const std::vector<std::string> files = RecentFiles();
  mnuFileRecent[0]->setVisible(!files.empty());
  for (int k = 1; k <= kMaxRecentFiles; ++k) {
    QAction* item = mnuFileRecent[static_cast<size_t>(k)];
    if (k <= static_cast<int>(files.size())) {
      // The path's own ampersands would be taken for access keys.
      const std::string caption = "&" + std::to_string(k) + " " +
                                  DoubleAmpersands(ShortenPath(files[static_cast<size_t>(k - 1)], 40));
      item->setText(QString::fromStdString(caption));
      item->setVisible(true);
    } else {
      item->setVisible(false);
    }
  }
}

void frmMain::mnuFileRecent_Click(int index) {
  if (!CommandMayStart(Asker::Window)) return;
  const std::string file = RecentFile(index);
  Guarded("recent file", [&] { OpenSetup(file); });
}

void frmMain::DropFiles(const std::vector<std::string>& paths) {
  // A drop is no queued input: the window system hands it over while it happens.
  if (paths.empty() || !CommandMayStart(Asker::Window)) return;
  const std::string& path = paths.front();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    MsgBox(path + kCrLf + kCrLf + "This is a directory and cannot be read by " + clsApp().Title, vbExclamation,
           clsApp().Title);
    return;
  }
  Guarded("drop", [&] { OpenSetup(path); });
}

}  // namespace vel
