#pragma once
// Save, Load and Backup of a setup file, for any family: the family hands in its layout
// (SetupFileLayout.h) and its model (SetupModel.h).
//
// The sections, in the order Save writes them into a new file: [Application] "Name" and
// "Version"; [Hardware] "Model" and "Mode"; [Frequency List] "Count" and the row keys;
// [Static Settings]; [Parameters] "Count"; [Parameters to Display], [Parameters to Save]
// ("Parameter " + NN, -1 or 0), [Parameters Display Order] ("Position " + NN) and
// [Parameter Captions] ("Parameter " + NN); [Notes] "Template", "Show Before", "Show After";
// [X-Axis] "Display Grid", "Result File". A run backup adds [Backup]. NN is the number with
// at least two digits.
#include <cstdint>
#include <optional>
#include <string>

#include "process/core/SetupFileLayout.h"

namespace vel::process {

class SetupModel;

class SetupFile {
 public:
  explicit SetupFile(const SetupFileLayout& layout) : mLayout(layout) {}

  // Writes the setup to `sFullPath`, or without it to the setup's own file (false at once
  // when the setup is untitled). True when the whole file was written; the setup then
  // names that file and is not dirty. The product name and version are the setup's from
  // here on, also when the write fails. `writeError`, when given, receives the errno of a
  // file write that failed, 0 otherwise (also for a setup that no file could hold).
  bool Save(SetupModel& model, const std::string& sProductName, const std::string& sAppVersion,
            const std::optional<std::string>& sFullPath, int* writeError = nullptr) const;

  // Reads a setup file into the setup. False, with the setup's settings unchanged, for a
  // missing file, another product's file (the setup then reports that product name and
  // version) and a file of another family (strModel and udtMode then name it). An error
  // raised while reading (13 for a whole-number key that holds no number, 6 for a value
  // too large) reaches the caller and leaves the setup as it was.
  bool Load(SetupModel& model, const std::string& sProductName, const std::string& sFullPath,
            std::string& strModel, int32_t& udtMode) const;

  // Writes the setup to `sFullPath` as Save writes it, with [Backup] holding what the setup
  // was before (its product name, version, path and changed flag) and the run notes, in one
  // write; afterwards the setup is as it was before the call. True when the whole file was
  // written; otherwise the file at `sFullPath` is as it was.
  bool Backup(SetupModel& model, const std::string& sProductName, const std::string& sAppVersion,
              const std::string& sFullPath) const;

 private:
  // Every section of Save into `file`, not yet committed; false at the first key refused.
  bool Write(SetupModel& model, SetupFileStore& file, const std::string& sProductName,
             const std::string& sAppVersion) const;
  void ReadInto(SetupModel& work, SetupFileStore& file, const std::string& joinedPath,
                const LegacyImport* legacy) const;

  const SetupFileLayout& mLayout;
};

// Notes texts kept on one line of the file: mode 0 (PCL_TO_TEXT) turns each CR LF into the
// four characters "\r\n", mode 1 (PCL_TO_CODE) turns them back; any other mode raises 1000.
std::string ProcessCrLf(const std::string& text, int32_t mode);

// The setup file's title as the setup reports it: the file name before its first ".",
// "Untitled" when that is empty.
std::string SetupFileTitle(const std::string& fullPath);

}  // namespace vel::process
