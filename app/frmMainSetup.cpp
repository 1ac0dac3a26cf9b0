// The setup-file commands of the main window and the recent-file list.
#include <QApplication>
#include <QCursor>

#include <cstdio>
#include <filesystem>
#include <set>

#include "app/WaitCursor.h"
#include "app/clsApp.h"
#include "app/frmMain.h"
#include "app/modModes.h"
#include "app/modRecent.h"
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

}  // namespace

bool frmMain::CanDiscardChanges() { return PromptSaveChanges(); }

bool frmMain::PromptSaveChanges() {
  if (!mobjSetup || !mobjSetup->Dirty()) return true;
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
  Guarded("New", [this] {
    if (!CanDiscardChanges()) return;
    bool bound;
    {
      WaitCursor wait;
      bound = CreateProcessObjects(true);
    }
    if (bound) mnuViewProperties_Click();
  });
}

void frmMain::mnuFileOpenSetup_Click() {
  if (!HasProcessObjects()) return;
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
    // The Open command ends silently on an error raised while the file is opened.
    std::fprintf(stderr, "velmar: Open: %s\n", e.what());
  }
}

bool frmMain::OpenSetup(const std::string& sFileToLoad) {
  if (!HasProcessObjects()) return false;
  // A scan in progress keeps its setup: the request is refused.
  if (mobjRunState.State() != psStopped) return false;
  if (!CanDiscardChanges()) return false;

  std::string family;
  VmModes mode = static_cast<VmModes>(0);
  bool result = false;
  bool unreadable = false;
  bool repeated = false;  // a refusal that named the bound family once already
  std::set<std::string> tried{Options().Model};
  // A file that another family's plug-in cannot read either leaves the window as it was:
  // its setup, results, grid and standard, not an empty setup of that family.
  const Binding before = CurrentBinding();
  {
    WaitCursor wait;
    // An error raised by a plug-in on the way leaves the window as it was too.
    struct Restore {
      frmMain& w;
      const Binding& before;
      bool armed = true;
      ~Restore() {
        if (armed) w.RestoreBinding(before);
      }
    } restore{*this, before};
    for (;;) {
      PumpEvents();
      const bool loaded = mobjSetup->Load(clsApp().ProductName, sFileToLoad, family, mode);
      if (loaded) {
        // A plug-in that loaded without naming the file's family keeps the bound one, so
        // that the settings never lose the family.
        if (!family.empty()) {
          Options().Model = family;
          Options().Mode = mode;
        }
        mBoundModel = Options().Model;
        mBoundMode = Options().Mode;
        ShowModeName();
        SetCaption(mobjSetup->FileTitle());
        AddRecentFile(mobjSetup->FullPath());
        if (mobjMeasure) mobjMeasure->ResetMeasurement();
        RebuildGrid();
        ShowStatus("Ready");
        result = true;
        break;
      }
      const double version = rt::Val(mobjSetup->AppVersion().ToString());
      const bool olderLayout = version == 1.4 || version == 1.6;
      unreadable = !IsFile(sFileToLoad) || mobjSetup->ProductName().ToString() != clsApp().Title ||
                   (family.empty() && !olderLayout);
      if (!unreadable && family == Options().Model) {
        // The same objects once more; a plug-in that refuses again in its own family's
        // name would repeat this for ever, so the second time the file counts as unreadable.
        if (repeated) unreadable = true;
        repeated = true;
      }
      if (!unreadable && family != Options().Model) {
        std::string model = family;
        int32_t newMode = mode;
        if (version == 1.4) {
          model = "Ax";
          newMode = vmQAM;
        } else if (version == 1.6) {
          model = "Cx";
          newMode = vmATSC;
        }
        // A family that already refused the file in this call: no second round.
        if (!tried.insert(model).second) {
          unreadable = true;
        } else {
          Options().Model = model;
          Options().Mode = newMode;
          ShowModeName();
          if (!CreateProcessObjects(false)) break;  // reported; the old binding stays
          repeated = false;
          continue;
        }
      }
      if (unreadable) break;
    }
    restore.armed = false;
    if (!result) RestoreBinding(before);
    if (unreadable && StartMode() != 1)
      MsgBox(sFileToLoad + kCrLf + kCrLf + clsApp().Title +
                 " cannot read this file.  Either it is invalid, or it does not exist." + kCrLf + kCrLf,
             vbExclamation, clsApp().Title);
    if (mUseLocalSettings) mnuScanUseLocal_Click();
  }
  return result;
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

bool frmMain::SaveSetup() {
  if (!HasProcessObjects()) return false;
  bool saved = false;
  if (mobjSetup->FileTitle() != "Untitled") {
    WaitCursor wait;
    saved = mobjSetup->Save(clsApp().ProductName, VersionText());
  }
  return saved ? true : SaveSetupAs();
}

bool frmMain::SaveSetupAs() {
  if (!HasProcessObjects()) return false;
  try {
    cdgFileSaveAs.DialogTitle = "Save As";
    if (cdgFileSaveAs.InitDir.empty()) cdgFileSaveAs.InitDir = mobjSetup->FilePath();
    cdgFileSaveAs.Filter = kSetupFilter;
    cdgFileSaveAs.DefaultExt = kSetupExt;
    cdgFileSaveAs.FileName = mobjSetup->FullPath();
    if (!cdgFileSaveAs.ShowSave(this)) return false;
    WaitCursor wait;
    const bool saved = mobjSetup->Save(clsApp().ProductName, VersionText(), Variant(cdgFileSaveAs.FileName));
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
  vel::AddRecentFile(path);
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
  const std::string file = RecentFile(index);
  Guarded("recent file", [&] { OpenSetup(file); });
}

void frmMain::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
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
