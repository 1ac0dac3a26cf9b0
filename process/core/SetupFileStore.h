#pragma once
// The setup file as SetupFile reads and writes it: the INI-file class's section/key calls,
// gathered into one object per Save, Load or Backup.
//
// Every change goes to the file in one write at Commit(): the profile functions rewrite the
// whole file on each write, which would make a 10,000-channel setup take 30,000 rewrites,
// and a Save interrupted half-way would leave a mixture of the old and the new setup.
#include <cstdint>
#include <memory>
#include <string>

namespace vel::process {

class SetupFileStore {
 public:
  virtual ~SetupFileStore() = default;

  // The section the following calls use.
  virtual void SectionName(const std::string& name) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
  // A whole number as the profile function reads it, as a 16-bit integer (6 when outside).
  virtual int16_t GetInt(const std::string& key, int16_t defaultValue) = 0;
  // "YES", "Y", "TRUE", "T", "ON", "1", "-1" (any case, trimmed) read as True.
  virtual bool GetTF(const std::string& key, bool defaultValue) = 0;
  virtual bool PutString(const std::string& key, const std::string& value) = 0;
  virtual bool PutInt(const std::string& key, int16_t value) = 0;
  virtual bool PutTF(const std::string& key, bool value) = 0;
  virtual void DeleteNumEntry(const std::string& key) = 0;
  // Whether the file has a section of that name (without regard to case).
  virtual bool SectExist(const std::string& name) = 0;
  // Writes the changes to the file; false when it cannot be written (nothing then changed),
  // errno then telling why.
  virtual bool Commit() = 0;
};

// Opens the file at `path` (it need not exist yet).
std::unique_ptr<SetupFileStore> OpenSetupFileStore(const std::string& path);

}  // namespace vel::process
