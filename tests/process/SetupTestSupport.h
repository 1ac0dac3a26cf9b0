#pragma once
// Helpers of the setup tests: a temporary folder, the fixture files, and a text that holds
// everything a setup keeps, to compare a setup before and after a call.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/Profile.h"
#include "process/Cx/CxSetupFile.h"
#include "process/Cx/CxSetupModel.h"

namespace setuptest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "proccx-XXXXXX").string();
    mPath = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

inline std::string DataPath(const std::string& name) {
  return std::string(VELMAR_PROCESS_DATA) + "/" + name;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A copy of a fixture in `dir`; returns its path.
inline std::string CopyFixture(const TempDir& dir, const std::string& name) {
  const std::string to = dir / name;
  std::filesystem::copy_file(DataPath(name), to, std::filesystem::copy_options::overwrite_existing);
  return to;
}

// A copy of the file `from` as `name` in `dir`, with each `first` replaced by `second` (the
// first occurrence; a text not found fails the test); returns its path.
inline std::string Edited(const TempDir& dir, const std::string& name, const std::string& from,
                          const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string bytes = ReadBytes(from);
  for (const auto& [a, b] : edits) {
    const size_t at = bytes.find(a);
    EXPECT_NE(at, std::string::npos) << a;
    if (at != std::string::npos) bytes.replace(at, a.size(), b);
  }
  WriteBytes(dir / name, bytes);
  return dir / name;
}

// A key's value in a written file, "<missing>" when the file has no such key.
inline std::string Key(const std::string& file, const std::string& section, const std::string& key) {
  return vel::GetPrivateProfileString(section, key, "<missing>", file);
}

// Everything a setup holds apart from its product name and version, as text: the rows and
// static settings as the family's file layout reads them, then the shared parts.
inline std::string Describe(const vel::process::SetupModel& m, const vel::process::SetupFileLayout& layout) {
  std::ostringstream s;
  s.precision(17);
  s << "rows " << m.ListSize() << "\n";
  for (int32_t i = 1; i <= m.ListSize(); ++i) {
    for (const auto& k : layout.RowKeys) s << k.Get(m, i).ToString() << "|";
    s << m.Frequency(i) << "\n";  // the frequency to the last bit
  }
  for (const auto& k : layout.StaticKeys) s << k.Key << "=" << k.Get(m).ToString() << "\n";
  s << "types " << m.Count() << "\n";
  for (int16_t t = 1; t <= m.Count(); ++t)
    s << t << ":" << m.Parameter(0, t) << m.Parameter(1, t) << m.Parameter(2, t) << " @" << m.Order(t) << " "
      << m.StoredCaption(t) << "\n";
  s << "notes " << m.Notes() << "|" << m.ShowNotesBefore() << m.ShowNotesAfter() << "\n";
  s << "axes " << m.XAxis(0) << m.XAxis(1) << "\n";
  s << "file " << m.FilePathName() << " dirty " << m.Dirty() << " backup " << m.BackupFlag() << "\n";
  s << "run " << m.RunNotes() << "|" << m.RunShowNotesAfter() << " mode " << m.ModeValue() << "\n";
  return s.str();
}

inline std::string Describe(const vel::process::cx::CxSetupModel& m) {
  return Describe(m, vel::process::cx::CxFileLayout());
}

}  // namespace setuptest
