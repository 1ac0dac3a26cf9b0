#include "process/core/SetupFileStore.h"

#include "common/clsIniFile.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Profile.h"

namespace vel::process {

namespace {

// The INI-file class's reads and writes over one batch of the profile functions: the file
// is parsed once and written once. Section and key calls keep the class's rules.
class BatchStore : public SetupFileStore {
 public:
  explicit BatchStore(const std::string& path) : mIni(Normalised(path)), mBatch(mIni.FullPath()) {}

  void SectionName(const std::string& name) override { mSection = name; }
  std::string GetString(const std::string& key, const std::string& def) override {
    return mBatch.GetString(mSection, key, def);
  }
  int16_t GetInt(const std::string& key, int16_t def) override {
    const int32_t v = mBatch.GetInt(mSection, key, def);
    if (v < INT16_MIN || v > INT16_MAX) RaiseRuntime(rt::Overflow, "clsIniFile.GetInt");
    return static_cast<int16_t>(v);
  }
  bool GetTF(const std::string& key, bool def) override {
    const std::string v = rt::Trim(rt::UCase(GetString(key, def ? "True" : "False")));
    return v == "YES" || v == "Y" || v == "TRUE" || v == "T" || v == "ON" || v == "1" || v == "-1";
  }
  bool PutString(const std::string& key, const std::string& value) override {
    return mBatch.Write(mSection, key, value);
  }
  bool PutInt(const std::string& key, int16_t value) override {
    return PutString(key, std::to_string(value));
  }
  bool PutTF(const std::string& key, bool value) override {
    return PutString(key, value ? "True" : "False");
  }
  void DeleteNumEntry(const std::string& key) override { mBatch.Write(mSection, key, std::nullopt); }
  // From the parse the batch holds: a second reading of the whole file would cost as much
  // as the parse itself.
  bool SectExist(const std::string& name) override { return mBatch.HasSection(name); }
  bool Commit() override { return mBatch.Commit(); }

 private:
  // The class reads a "\" in a path (one stored by the Windows program) as "/".
  static clsIniFile Normalised(const std::string& path) {
    clsIniFile ini;
    ini.setFullPath(path);
    return ini;
  }

  clsIniFile mIni;
  ProfileBatch mBatch;
  std::string mSection;
};

}  // namespace

std::unique_ptr<SetupFileStore> OpenSetupFileStore(const std::string& path) {
  return std::make_unique<BatchStore>(path);
}

}  // namespace vel::process
