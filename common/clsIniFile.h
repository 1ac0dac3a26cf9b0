#pragma once
// Typed access to one INI file (setup files, the program settings file) over the
// private-profile functions of platform/win. One object addresses one file (FullPath)
// and one section (SectionName) at a time.
//
// Paths use "/", and a "\" is a character of a name, as the file system has it. Only a
// path the Windows program stored (a drive or a "\" first, and no "/": "C:\data\a.vms")
// has its "\" read as "/". There are no drive letters: a path without "/" is a name in the
// current folder.
//
// A key operation while no section is set (SectionName empty or blanks only) shows the
// message box "[Section] and FileName Not Registered in Private.Ini!" and returns its
// empty result without touching the file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class clsIniFile {
 public:
  // Bound to "<program folder>/<Module name>.ini" (the running module's base name in
  // proper case), section "General" -- which takes effect only with the next assignment
  // of FullPath or SectionName.
  clsIniFile();
  // The same, with `title` in place of the module's base name for the file name (the
  // main program names its settings file after its title).
  explicit clsIniFile(std::string_view title);

  // ---- properties ----
  const std::string& FullPath() const { return mFullPath; }
  void setFullPath(const std::string& path);
  const std::string& SectionName() const { return mSectionName; }
  void setSectionName(const std::string& name);
  bool UseWinINI() const { return mUseWinINI; }
  void setUseWinINI(bool value);
  const std::string& FilePath() const { return mFilePath; }
  const std::string& FileName() const { return mFileName; }
  const std::string& FileExt() const { return mFileExt; }
  const std::string& PrivPath() const { return mPrivPath; }

  // ---- path helpers (an empty path stands for FullPath) ----
  // kind 1: the name before its first "."; kind 2: the text after that "."; any other
  // kind, or a name without ".", the whole name.
  std::string ExtractName(const std::string& path, int32_t kind) const;
  // The folder part without a trailing "/"; the current folder for a bare name.
  std::string ExtractPath(const std::string& path) const;
  // True when an ordinary, not hidden file matches; a name without any "." matches that
  // name with any extension.
  bool Exists(const std::string& fileName) const;

  // ---- keys of the current section ----
  std::string GetString(const std::string& key, const std::string& defaultValue);
  // Raises the runtime's overflow error (6) for a value outside -32768..32767.
  int16_t GetInt(const std::string& key, int16_t defaultValue);
  // True for "YES", "Y", "TRUE", "T", "ON", "1", "-1" (any case, blanks around).
  bool GetTF(const std::string& key, bool defaultValue);
  // Non-zero on success, 0 when the write failed or was refused.
  int16_t PutString(const std::string& key, const std::string& value);
  int16_t PutInt(const std::string& key, int16_t value);
  bool PutTF(const std::string& key, bool value);
  // Keeps the key with an empty value ("key=").
  void DeleteStrEntry(const std::string& key);
  // Removes the key.
  void DeleteNumEntry(const std::string& key);
  // Removes the section with its keys; afterwards no section is set.
  void DeleteSection();
  void FlushCache();

  // ---- any file, any section (never refused) ----
  void IniWrite(const std::string& section, const std::string& key, const std::string& value,
                const std::string& file);
  // Reads the key into `result`: its text, or with `readNumber` its integer as decimal
  // text (the defaults when missing).
  void IniRead(const std::string& section, const std::string& key, int16_t defaultNumber,
               const std::string& defaultText, std::string& result, bool readNumber,
               const std::string& file);

  // ---- listing ----
  // Each section name followed by a NUL, and one more NUL; two NULs for a file without
  // sections. Reads the file itself; raises 53 (file not found) or 75 when it cannot.
  std::string GetSections();
  // The names into `names` (from index 0); the count. 0 leaves `names` as it was.
  int16_t GetSectionsEx(std::vector<std::string>& names);
  // True when the file has a section of that name, compared without case.
  bool SectExist(const std::string& name);
  // Each entry of the current section ("key=value") followed by a NUL, and one more
  // NUL; a single NUL for a missing or empty section.
  std::string GetSectEntries();
  // entries[0][i] the key, entries[1][i] the value of entry i; the count.
  int16_t GetSectEntriesEx(std::array<std::vector<std::string>, 2>& entries);

 private:
  void Init(std::string_view title);
  bool Refused();  // shows the refusal when no section is set
  static std::string StripIniComment(const std::string& line);

  std::string mFullPath;
  std::string mPrivPath;
  std::string mFilePath;
  std::string mFileName;
  std::string mFileExt;
  std::string mSectionName;
  bool mSectionSet = false;
  bool mUseWinINI = false;
};

}  // namespace vel
