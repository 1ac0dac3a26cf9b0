#pragma once
// The layout of a family's setup file as data: the keys of a channel row, the keys of the
// [Static Settings] section with how each is written and read, the read defaults, and the
// import of an older version's file. SetupFile (SetupFile.h) writes and reads every family's
// file from one of these; a family's folder holds its table, not a copy of the engine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/Variant.h"

namespace vel::process {

class SetupModel;
class SetupFileStore;

// How a value is written into the file and read back.
enum class KeyForm {
  Text,         // PutString / GetString
  Integer,      // PutInt (a 16-bit integer, Booleans as -1 and 0) / GetInt
  WholeNumber,  // general number format / the text converted to a whole number (13 when it is none)
  Number,       // general number format or the key's pattern / ValInvariant of the text
  TrueFalse,    // PutTF ("True", "False") / GetTF
};

// One key of a channel row; the key is Word followed by the row number as "00".
struct RowKey {
  std::string Word;     // "Frequency   " (blanks kept: they are part of the key)
  KeyForm Form;
  std::string Pattern;  // Number: the pattern ("###0.0000000"); empty for general format
  Variant ReadDefault;  // what Load takes when the key is missing
  std::function<Variant(const SetupModel&, int32_t row)> Get;
  std::function<void(SetupModel&, int32_t row, const Variant&)> Set;
  // Save deletes this key of the rows beyond the new count (family Ax keeps user fields).
  bool DeleteStale = true;
};

// One key of [Static Settings].
struct StaticKey {
  std::string Key;
  KeyForm Form;
  std::string Pattern;
  Variant ReadDefault;
  std::function<Variant(const SetupModel&)> Get;
  std::function<void(SetupModel&, const Variant&)> Set;
};

// A family's reading of files written by an older version of the program (Cx: 1.6).
// The parameter sections of such a file number the types by an older index.
class LegacyImport {
 public:
  virtual ~LegacyImport() = default;
  // The version number ([Application] "Version" read as a number) this import reads.
  virtual double Version() const = 0;
  // Decides whether a file of that version is one of this family's. True: it is, and
  // strModel and udtMode are set to the family's. False: it is not; the import may have
  // changed `target`'s product name, and the outputs keep what the caller passed.
  virtual bool Recognise(SetupFileStore& file, SetupModel& target, std::string& strModel,
                         int32_t& udtMode) const = 0;
  // The type count of the setup from the file's [Parameters] "Count".
  virtual int32_t TypeCount(int32_t fileCount) const = 0;
  // The key number under which the file keeps the switches and caption of `type`.
  virtual int32_t ParameterKeyIndex(int32_t type, int32_t fileCount) const = 0;
  // The type at display position `position`; `readPosition(nn, default)` reads the
  // file's "Position " + NN.
  virtual int32_t TypeAtPosition(int32_t position, int32_t fileCount,
                                 const std::function<int32_t(int32_t, int32_t)>& readPosition) const = 0;
  // Called after the keys of a row have been read.
  virtual void AdjustRow(SetupModel& model, int32_t row) const {}
  // Called after the caption of `type` has been read (with the caption now held).
  virtual std::string AdjustCaption(int32_t type, const std::string& caption) const { return caption; }
};

// Everything that tells one family's file from another's.
struct SetupFileLayout {
  std::string FamilyTag;             // [Hardware] "Model"
  int16_t ModeReadDefault = 0;       // [Hardware] "Mode" when missing
  std::vector<RowKey> RowKeys;       // in the order each row's keys are written
  std::vector<StaticKey> StaticKeys; // in the order Save writes them
  // The order Load applies them in, by key name; empty: the order of StaticKeys.
  std::vector<std::string> StaticLoadOrder;
  int16_t TypeCountDefault = 0;      // [Parameters] "Count" when missing
  // A caption key holding this text (or missing, when this is the read default) leaves the
  // caption the setup holds; with KeepCaptionOnDefault false the default text is stored.
  std::string CaptionReadDefault;
  bool KeepCaptionOnDefault = false;
  const LegacyImport* Legacy = nullptr;
};

}  // namespace vel::process
