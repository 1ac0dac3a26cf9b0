#include "process/core/SetupFile.h"

#include <cerrno>

#include "common/clsIniFile.h"
#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "interfaces/Velface.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "process/core/SetupFileStore.h"
#include "process/core/SetupModel.h"

namespace vel::process {

namespace {

// The number of a row, type or position in a key: at least two digits ("01", "100",
// "-05"), as the pattern "00" writes a whole number. A setup file has tens of thousands of
// such keys, so this does not go through the general pattern formatter.
std::string NN(int32_t n) {
  const std::string digits = std::to_string(n < 0 ? -static_cast<int64_t>(n) : n);
  return (n < 0 ? "-" : "") + (digits.size() < 2 ? "0" + digits : digits);
}

// Numbers in setup files have "." as decimal sign whatever the user's locale, so that a
// file reads the same on every computer.
std::string FormatNumber(double value, const std::string& pattern) {
  return FormatInvariant(value, pattern);
}

double ReadNumber(const std::string& text) { return ValInvariant(text); }

Variant ReadValue(SetupFileStore& f, const std::string& key, KeyForm form, const Variant& def) {
  switch (form) {
    case KeyForm::Text:
      return Variant(f.GetString(key, def.ToString()));
    case KeyForm::Integer:
      return Variant(f.GetInt(key, def.ToInteger()));
    case KeyForm::WholeNumber:
      // The text must be a number: "abc" raises 13 (type mismatch), as the conversion does.
      return Variant(Variant(f.GetString(key, def.ToString())).ToLong());
    case KeyForm::Number:
      return Variant(ReadNumber(f.GetString(key, def.ToString())));
    case KeyForm::TrueFalse:
      return Variant(f.GetTF(key, def.ToBool()));
  }
  return {};
}

bool WriteValue(SetupFileStore& f, const std::string& key, KeyForm form, const std::string& pattern,
                const Variant& v) {
  switch (form) {
    case KeyForm::Text:
      return f.PutString(key, v.ToString());
    case KeyForm::Integer:
      return f.PutInt(key, v.ToInteger());
    case KeyForm::WholeNumber:
    case KeyForm::Number:
      return f.PutString(key, FormatNumber(v.ToDouble(), pattern));
    case KeyForm::TrueFalse:
      return f.PutTF(key, v.ToBool());
  }
  return false;
}

int16_t Bool16(bool b) { return b ? -1 : 0; }

// The folder and the name of `path` joined again; a bare name lies in the current folder.
std::string JoinedPath(const clsIniFile& ini, const std::string& path) {
  return ini.ExtractPath(path) + "/" + ini.ExtractName(path, 0);
}

bool EndsWithVms(const std::string& path) {
  if (path.size() < 4) return false;
  return rt::LCase(path.substr(path.size() - 4)) == ".vms";
}

}  // namespace

// ---- Save ----

bool SetupFile::Save(SetupModel& m, const std::string& sProductName, const std::string& sAppVersion,
                     const std::optional<std::string>& sFullPath, int* writeError) const {
  if (writeError) *writeError = 0;
  std::string target;
  if (!sFullPath) {
    if (SetupFileTitle(m.FilePathName()) == "Untitled") return false;
    target = m.FilePathName();
  } else {
    target = *sFullPath;
  }
  auto file = OpenSetupFileStore(target);
  if (!Write(m, *file, sProductName, sAppVersion)) return false;
  if (!file->Commit()) {
    if (writeError) *writeError = errno;
    return false;
  }
  m.SetFilePathName(target);
  m.SetDirty(false);
  return true;
}

bool SetupFile::Write(SetupModel& m, SetupFileStore& f, const std::string& sProductName,
                      const std::string& sAppVersion) const {
  // The identity is written untested: a file that cannot take it fails at the next write.
  f.SectionName("Application");
  m.SetProductName(sProductName);
  f.PutString("Name", sProductName);
  m.SetAppVersion(sAppVersion);
  f.PutString("Version", sAppVersion);
  f.SectionName("Hardware");
  f.PutString("Model", mLayout.FamilyTag);
  f.PutInt("Mode", rt::CheckedInt16(m.ModeValue()));

  f.SectionName("Frequency List");
  const int32_t oldRows = f.GetInt("Count", 1);
  const int32_t rows = m.ListSize();
  if (!f.PutInt("Count", rt::CheckedInt16(rows))) return false;
  for (int32_t i = 1; i <= rows; ++i) {
    const std::string nn = NN(i);
    for (const RowKey& k : mLayout.RowKeys)
      if (!WriteValue(f, k.Word + nn, k.Form, k.Pattern, k.Get(m, i))) return false;
  }
  // Rows of a longer earlier list must not stay in the file.
  for (int32_t i = std::max(rows, 0) + 1; i <= oldRows; ++i) {
    const std::string nn = NN(i);
    for (const RowKey& k : mLayout.RowKeys)
      if (k.DeleteStale) f.DeleteNumEntry(k.Word + nn);
  }

  f.SectionName("Static Settings");
  for (const StaticKey& k : mLayout.StaticKeys)
    if (!WriteValue(f, k.Key, k.Form, k.Pattern, k.Get(m))) return false;

  f.SectionName("Parameters");
  const int32_t oldTypes = f.GetInt("Count", mLayout.TypeCountDefault);
  const int32_t types = m.Count();
  if (!f.PutInt("Count", rt::CheckedInt16(types))) return false;

  auto writeSection = [&](const char* section, const char* word, auto valueOf) {
    f.SectionName(section);
    for (int32_t t = 1; t <= types; ++t)
      if (!valueOf(std::string(word) + NN(t), t)) return false;
    for (int32_t t = types + 1; t <= oldTypes; ++t) f.DeleteNumEntry(std::string(word) + NN(t));
    return true;
  };
  auto flag = [&](int32_t action) {
    return [&m, &f, action](const std::string& key, int32_t t) {
      return f.PutInt(key, Bool16(m.Parameter(action, static_cast<int16_t>(t))));
    };
  };
  if (!writeSection("Parameters to Display", "Parameter ", flag(MP_DISPLAY))) return false;
  if (!writeSection("Parameters to Save", "Parameter ", flag(MP_SAVE))) return false;
  if (!writeSection("Parameters Display Order", "Position ",
                    [&](const std::string& key, int32_t p) {
                      return f.PutInt(key, m.Order(static_cast<int16_t>(p)));
                    }))
    return false;
  if (!writeSection("Parameter Captions", "Parameter ", [&](const std::string& key, int32_t t) {
        return f.PutString(key, m.StoredCaption(static_cast<int16_t>(t)));
      }))
    return false;

  f.SectionName("Notes");
  if (!f.PutString("Template", ProcessCrLf(m.Notes(), PCL_TO_TEXT))) return false;
  if (!f.PutInt("Show Before", Bool16(m.ShowNotesBefore()))) return false;
  if (!f.PutInt("Show After", Bool16(m.ShowNotesAfter()))) return false;
  f.SectionName("X-Axis");
  if (!f.PutInt("Display Grid", rt::CheckedInt16(m.XAxis(XA_DISPLAY)))) return false;
  return f.PutInt("Result File", rt::CheckedInt16(m.XAxis(XA_RESULT)));
}

// ---- Load ----

bool SetupFile::Load(SetupModel& m, const std::string& sProductName, const std::string& sFullPath,
                     std::string& strModel, int32_t& udtMode) const {
  // An empty path would stand for the INI object's own default file: no setup file.
  if (sFullPath.empty()) return false;
  const clsIniFile ini;
  const std::string path = JoinedPath(ini, sFullPath);
  if (!ini.Exists(path)) return false;
  auto file = OpenSetupFileStore(path);
  SetupFileStore& f = *file;

  f.SectionName("Application");
  m.SetProductName(f.GetString("Name", ""));
  m.SetAppVersion(f.GetString("Version", ""));
  if (m.ProductNameText() != sProductName) return false;

  const double version = rt::Val(m.AppVersionText());
  const LegacyImport* legacy = nullptr;
  // A family that never wrote files without [Hardware] reads it whatever the version.
  if (version >= 2 || !mLayout.Legacy) {
    f.SectionName("Hardware");
    strModel = f.GetString("Model", "");
    udtMode = f.GetInt("Mode", mLayout.ModeReadDefault);
  } else if (mLayout.Legacy && version == mLayout.Legacy->Version()) {
    if (mLayout.Legacy->Recognise(f, m, strModel, udtMode)) legacy = mLayout.Legacy;
  }
  if (strModel != mLayout.FamilyTag) return false;

  // Read into a copy and take it over only when the whole file has been read: a value that
  // raises half-way must not leave a mixture that a later Save would write over the file.
  std::unique_ptr<SetupModel> work = m.CloneModel();
  ReadInto(*work, f, path, legacy);
  m.AssignModel(*work);
  return true;
}

void SetupFile::ReadInto(SetupModel& w, SetupFileStore& f, const std::string& joinedPath,
                         const LegacyImport* legacy) const {
  f.SectionName("Frequency List");
  w.setListSize(f.GetInt("Count", 1));
  for (int32_t i = 1; i <= w.ListSize(); ++i) {
    const std::string nn = NN(i);
    for (const RowKey& k : mLayout.RowKeys) k.Set(w, i, ReadValue(f, k.Word + nn, k.Form, k.ReadDefault));
    if (legacy) legacy->AdjustRow(w, i);
  }

  f.SectionName("Static Settings");
  auto readStatic = [&](const StaticKey& k) { k.Set(w, ReadValue(f, k.Key, k.Form, k.ReadDefault)); };
  if (mLayout.StaticLoadOrder.empty()) {
    for (const StaticKey& k : mLayout.StaticKeys) readStatic(k);
  } else {
    for (const std::string& name : mLayout.StaticLoadOrder)
      for (const StaticKey& k : mLayout.StaticKeys)
        if (k.Key == name) readStatic(k);
  }

  f.SectionName("Parameters");
  const int32_t fileTypes = f.GetInt("Count", mLayout.TypeCountDefault);
  w.setCount(legacy ? legacy->TypeCount(fileTypes) : fileTypes);
  const int32_t types = w.Count();
  auto keyOf = [&](int32_t t) { return NN(legacy ? legacy->ParameterKeyIndex(t, fileTypes) : t); };

  for (auto [section, action] : {std::pair{"Parameters to Display", MP_DISPLAY},
                                 std::pair{"Parameters to Save", MP_SAVE}}) {
    f.SectionName(section);
    for (int32_t t = 1; t <= types; ++t)
      w.StoreParameter(action, t, f.GetInt("Parameter " + keyOf(t), 0) != 0);
  }

  f.SectionName("Parameters Display Order");
  auto readPosition = [&f](int32_t nn, int32_t def) -> int32_t {
    return f.GetInt("Position " + NN(nn), rt::CheckedInt16(def));
  };
  for (int32_t p = 1; p <= types; ++p)
    w.StoreOrder(p, legacy ? legacy->TypeAtPosition(p, fileTypes, readPosition) : readPosition(p, p));

  f.SectionName("Parameter Captions");
  for (int32_t t = 1; t <= types; ++t) {
    const std::string text = f.GetString("Parameter " + keyOf(t), mLayout.CaptionReadDefault);
    if (!(mLayout.KeepCaptionOnDefault && text == mLayout.CaptionReadDefault)) w.StoreCaption(t, text);
    if (legacy) w.StoreCaption(t, legacy->AdjustCaption(t, w.StoredCaption(static_cast<int16_t>(t))));
  }

  f.SectionName("Notes");
  w.setNotes(ProcessCrLf(f.GetString("Template", ""), PCL_TO_CODE));
  w.setShowNotesBefore(f.GetInt("Show Before", -1) != 0);
  w.setShowNotesAfter(f.GetInt("Show After", -1) != 0);

  f.SectionName("X-Axis");
  w.StoreXAxis(XA_DISPLAY, f.GetInt("Display Grid", 2));
  w.StoreXAxis(XA_RESULT, f.GetInt("Result File", 2));

  const bool backup = f.SectExist("Backup");
  std::string productName, appVersion, fullPath, notes;
  bool dirty = false, showAfter = false;
  if (backup) {
    f.SectionName("Backup");
    productName = f.GetString("Product Name", "");
    appVersion = f.GetString("App Version", "");
    fullPath = f.GetString("Full Path", "");
    dirty = f.GetTF("Dirty", false);
    notes = ProcessCrLf(f.GetString("Notes", ""), PCL_TO_CODE);
    showAfter = f.GetInt("Show After", -1) != 0;
  }

  for (int32_t t = 1; t <= types; ++t)
    w.StoreParameter(MP_MEASURE, t,
                     w.Parameter(MP_DISPLAY, static_cast<int16_t>(t)) ||
                         w.Parameter(MP_SAVE, static_cast<int16_t>(t)));

  w.SetBackupFlag(backup);
  if (backup) {
    w.SetProductName(productName);
    w.SetAppVersion(appVersion);
    // The backup names the setup file it was made from, and the next Save writes there.
    // Only a setup file is taken, so that an edited backup cannot aim that Save at another
    // file; an empty path is the untitled setup the backup was made of.
    if (fullPath.empty() || EndsWithVms(fullPath))
      w.SetFilePathName(fullPath);
    else
      w.SetFilePathName(joinedPath);
    w.SetDirty(dirty);
    w.SetRunNotes(notes);
    w.SetRunShowNotesAfter(showAfter);
  } else {
    w.SetFilePathName(joinedPath);
    w.SetDirty(false);
  }
}

// ---- Backup ----

bool SetupFile::Backup(SetupModel& m, const std::string& sProductName, const std::string& sAppVersion,
                       const std::string& sFullPath) const {
  const std::string productName = m.ProductNameText();
  const std::string appVersion = m.AppVersionText();
  const std::string fullPath = m.FilePathName();
  const bool dirty = m.Dirty();

  // The setup and [Backup] go to the file in one write: [Backup] marks the file as a run to
  // resume, and a file that is not that whole must not be taken for one, nor a setup
  // without it for a backup.
  auto file = OpenSetupFileStore(sFullPath);
  SetupFileStore& f = *file;
  bool written = Write(m, f, sProductName, sAppVersion);
  if (written) {
    f.SectionName("Backup");
    written = f.PutString("Product Name", productName) && f.PutString("App Version", appVersion) &&
              f.PutString("Full Path", fullPath) && f.PutTF("Dirty", dirty) &&
              f.PutString("Notes", ProcessCrLf(m.RunNotes(), PCL_TO_TEXT)) &&
              f.PutInt("Show After", Bool16(m.RunShowNotesAfter()));
  }
  written = written && f.Commit();

  m.SetProductName(productName);
  m.SetAppVersion(appVersion);
  m.SetFilePathName(fullPath);
  m.SetDirty(dirty);
  return written;
}

// ---- helpers ----

std::string ProcessCrLf(const std::string& text, int32_t mode) {
  std::string find, with;
  if (mode == PCL_TO_TEXT) {
    find = "\r\n";
    with = "\\r\\n";
  } else if (mode == PCL_TO_CODE) {
    find = "\\r\\n";
    with = "\r\n";
  } else {
    throw VelError(1000, "clsSetup, ProcessCrLf", "Invalid mode number, " + std::to_string(mode));
  }
  return rt::Replace(text, find, with);
}

std::string SetupFileTitle(const std::string& fullPath) {
  if (fullPath.empty()) return "Untitled";
  const std::string title = clsIniFile().ExtractName(fullPath, 1);
  return title.empty() ? "Untitled" : title;
}

}  // namespace vel::process
