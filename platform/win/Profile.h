#pragma once
// The private-profile (INI file) functions that setup files and the settings file are
// read and written with, with the Windows rules those files were written under:
//
// - section and key names are matched without regard to case; blanks around a name are
//   not part of it, blanks inside it are ("Frequency   01", "Unit (s,m,h,d)", "TCP/IP");
// - a value is read with the blanks around it removed and one pair of matching quotes
//   ('...' or "...") taken off; a ";" after a value is part of the value; a key that is
//   present with an empty value reads as the empty text, not as the default;
// - a missing file, section or key reads as the default;
// - a written key replaces its line in place; a new key goes after the last entry of
//   its section, a new section at the end of the file;
// - lines may end in LF or CR LF; a file keeps its own line ends, a new one (or one
//   without a line break) is written with CR LF, as the Windows program reads them;
// - a file is read as UTF-8 when it is valid UTF-8, else as Windows-1252, and written
//   as Windows-1252 when every character fits (and the bytes cannot be mistaken for
//   UTF-8), else as UTF-8; a file that begins with a UTF-8 byte-order mark stays UTF-8.
//   Comments, blank lines and lines we do not touch are written back as they were.
//
// Every write replaces the whole file atomically: the new contents go to a temporary
// file in the same folder, are flushed to disk and renamed over the old file, so a crash
// or a full disk leaves the old file or the new one, never a torn one. Parsed files are
// cached per path until the file's modification time, size or identity changes; the
// cache holds at most kProfileCacheFiles parses and kProfileCacheBytes of memory, the
// least recently used making room, and never a parse larger than that budget.
//
// Texts longer than a call's buffer size are cut to size - 1 characters, as the Windows
// buffers cut them. All functions are safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vel {

// The buffer size the program's callers pass (so at most 32766 characters come back).
constexpr size_t kProfileBufferSize = 32767;

// The value of `key` in `section` of `file`, or `defaultValue` (without its trailing
// blanks) when the file, the section or the key is missing. A line holding a name but
// no "=" is no key.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file,
                                    size_t bufferSize = kProfileBufferSize);

// The value read as a decimal integer: blanks, then an optional sign and digits up to the
// first other character (0 when there are none, also for an empty value); `defaultValue`
// when the file, section or key is missing. Wraps at 32 bits as the Windows function does.
int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                             int32_t defaultValue, const std::string& file);

// The entries of `section`, each "key=value" (the value as stored, quotes kept) or the
// bare line for a line without "=", each followed by one NUL; comments and blank lines
// are left out. The empty text for a missing file or section. The closing NUL of the
// Windows list is not part of the result. A list that needs more than bufferSize - 1
// characters is cut.
std::string GetPrivateProfileSection(const std::string& section, const std::string& file,
                                     size_t bufferSize = kProfileBufferSize);

// Writes `value` under `key` (creating the file, the section and the key as needed).
// No value: removes the key. No key (and no value): removes every section of that name
// with its keys. No section, key and value: writes any cached data of the file (here:
// forgets the cached parse, since every write already went to disk) and succeeds.
// Returns false, leaving the file as it was, when the file cannot be read or written
// (missing folder, read-only file, full disk), when a key is given without a section,
// or when a name or value would change the file's structure: a line break or NUL in any
// of them, "=" in a key, "]" in a section name, a key beginning with "[" whose line would
// hold a "]" (it would read back as a section header).
bool WritePrivateProfileString(const std::optional<std::string>& section,
                               const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& file);

// Many reads and writes of one file made as one, for a caller that reads or writes a whole
// file key by key (a setup file of 10,000 channels is 30,000 keys; one rewrite per key
// would take minutes, and a failure half-way would leave half a file).
//
// Reads see the file as it was when the batch was made, with the rules of
// GetPrivateProfileString and GetPrivateProfileInt. Writes are queued and applied by
// Commit() to the file as it is then, in order, with the rules of WritePrivateProfileString
// (a new key after the last entry of its section, a new section at the end), and the file
// is replaced once. A write that function would refuse is refused here at once and not
// queued.
class ProfileBatch {
 public:
  explicit ProfileBatch(const std::string& file);
  ~ProfileBatch();
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;

  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue,
                        size_t bufferSize = kProfileBufferSize) const;
  int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
  // Whether the file has a section of that name (without regard to case).
  bool HasSection(const std::string& section) const;
  // Queues writing `value` under `key`; no value removes the key.
  bool Write(const std::string& section, const std::string& key,
             const std::optional<std::string>& value);
  // Applies the queued writes and replaces the file; false, leaving the file as it was, when
  // it cannot be read or written, errno then telling why (EACCES for a read-only file, ENOSPC
  // where the write hook stopped it). The queue is empty afterwards either way.
  bool Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// The bounds of the cache of parsed files: how many, and how much memory (as the cache
// reckons a parse: its lines, texts and index; a file takes several times its size).
constexpr size_t kProfileCacheFiles = 64;
constexpr size_t kProfileCacheBytes = size_t{32} << 20;

// The memory the cache reckons for the parse of `file` (0 when none is kept), and for
// all it keeps.
size_t ProfileCacheBytes(const std::string& file);
size_t ProfileCacheBytes();

// The folder that stands in for the Windows folder, home of the system-wide WIN.INI:
// the program's folder (ProgramFolder(), which VELMAR_HOME replaces).
std::string GetWindowsDirectory();

// Replaces `file` by a file holding `bytes`, whole or not at all, as every write above
// replaces its file (a symbolic link is followed to the file it names, whose mode is kept;
// a new file has the mode 0666 less the umask). False, with errno saying why and the file
// as it was, when it cannot be written.
bool ReplaceWholeFile(const std::string& file, const std::string& bytes);

// Test seam: called after each chunk of a file's new contents has been written to its
// temporary file, with the bytes written so far and the total. Returning false makes the
// write fail there, as a full disk would (errno ENOSPC). An empty hook removes it. It
// applies to ReplaceWholeFile too.
using ProfileWriteHook = std::function<bool(size_t written, size_t total)>;
void SetProfileWriteHook(ProfileWriteHook hook);

}  // namespace vel
