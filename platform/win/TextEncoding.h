#pragma once
// Text files written by the Windows program hold 8-bit Windows-1252 text; ours hold
// UTF-8 or, for the files that program must read, Windows-1252 too. A file is read as
// UTF-8 when its bytes are valid UTF-8 and as Windows-1252 otherwise.
#include <cstddef>
#include <string>
#include <string_view>

struct stat;

namespace vel {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8. The five bytes that code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, as the
// Windows conversion does.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes; false when the text is not valid UTF-8 or holds a
// character that code page lacks (`out` then holds no meaningful text). The five
// control characters the reading side gives the undefined bytes go back to them.
bool Utf8ToWindows1252(std::string_view text, std::string& out);

// The bytes of a text file as UTF-8: unchanged when valid UTF-8, else converted from
// Windows-1252. A leading UTF-8 byte-order mark is removed; `hadBom` (when given) says
// whether there was one.
std::string DecodeText(std::string_view bytes, bool* hadBom = nullptr);

// Number of characters (code points) in UTF-8 text.
size_t Utf8Length(std::string_view text);

// The first `count` characters of UTF-8 text (all of it when shorter), never cutting a
// character in two.
std::string_view Utf8Prefix(std::string_view text, size_t count);

// Reads a whole file as bytes; false when it cannot be opened or read (or is a folder),
// errno then telling why (EISDIR for a folder).
// `info`, when given, receives the file's status as it was opened.
bool ReadFileBytes(const std::string& path, std::string& bytes, struct stat* info = nullptr);

}  // namespace vel
