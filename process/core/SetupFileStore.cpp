#include "process/core/SetupFileStore.h"

#include <optional>
#include <vector>

#include "common/clsIniFile.h"

namespace vel::process {

namespace {

class IniFileStore : public SetupFileStore {
 public:
  explicit IniFileStore(const std::string& path) { mIni.setFullPath(path); }

  void SectionName(const std::string& name) override { mIni.setSectionName(name); }
  std::string GetString(const std::string& key, const std::string& def) override {
    return mIni.GetString(key, def);
  }
  int16_t GetInt(const std::string& key, int16_t def) override { return mIni.GetInt(key, def); }
  bool GetTF(const std::string& key, bool def) override { return mIni.GetTF(key, def); }
  bool PutString(const std::string& key, const std::string& value) override {
    return Queue(key, value);
  }
  bool PutInt(const std::string& key, int16_t value) override {
    return Queue(key, std::to_string(value));
  }
  bool PutTF(const std::string& key, bool value) override {
    return Queue(key, value ? "True" : "False");
  }
  void DeleteNumEntry(const std::string& key) override { Queue(key, std::nullopt); }
  bool SectExist(const std::string& name) override { return mIni.SectExist(name); }

  bool Commit() override {
    for (const Change& c : mChanges) {
      mIni.setSectionName(c.section);
      if (!c.value) {
        mIni.DeleteNumEntry(c.key);
      } else if (mIni.PutString(c.key, *c.value) == 0) {
        return false;
      }
    }
    mChanges.clear();
    return true;
  }

 private:
  struct Change {
    std::string section, key;
    std::optional<std::string> value;
  };
  bool Queue(const std::string& key, std::optional<std::string> value) {
    mChanges.push_back({mIni.SectionName(), key, std::move(value)});
    return true;
  }

  clsIniFile mIni;
  std::vector<Change> mChanges;
};

}  // namespace

std::unique_ptr<SetupFileStore> OpenSetupFileStore(const std::string& path) {
  return std::make_unique<IniFileStore>(path);
}

}  // namespace vel::process
