#pragma once
// The notes template and the notes of a run are rich text: the Windows program keeps them
// as the RTF text of its rich-text box, inside setup files and run backups. This is our own
// small reader and writer for what those notes use: paragraphs (with their alignment),
// bold, italic, underline, protection, font name and size, colour, tabs and line breaks,
// and text in any code page through \'xx and \uN escapes. Everything else in an RTF text
// (pictures, tables' geometry, style sheets, document information) is read past.
//
// The same functions take plain text: notes saved as plain text are shown again in the
// rich-text box, so anything that does not start with "{\rtf" is read as lines of text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct RtfColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const RtfColor&) const = default;
};

struct RtfCharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // Text locked by the setup dialog's "Protect" (RTF \protect); it travels with the notes.
  bool protect = false;
  std::string fontName;           // empty: the document's default font
  double sizePt = 0;              // in points, whole or half; 0: not given (editor default)
  std::optional<RtfColor> color;  // none: the automatic text colour
  bool operator==(const RtfCharFormat&) const = default;
};

// A piece of a paragraph in one format. The text is UTF-8; a tab is '\t' and a line
// break inside the paragraph (RTF \line) is '\n'. Never holds '\r'.
struct RtfRun {
  std::string text;
  RtfCharFormat format;
  bool operator==(const RtfRun&) const = default;
};

enum class RtfAlign { Left, Center, Right, Justify };

struct RtfParagraph {
  RtfAlign align = RtfAlign::Left;
  std::vector<RtfRun> runs;

  // Appends text in a format, joining it to the last run when the format is the same.
  void Append(std::string_view text, const RtfCharFormat& format);
  // The paragraph's text without formats.
  std::string Text() const;
  bool operator==(const RtfParagraph&) const = default;
};

// An empty document has no paragraphs; "one line" is one paragraph, and a text that ends
// with a line break ends with an empty paragraph.
struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
  bool operator==(const RtfDocument&) const = default;
};

// True when the text is RTF (starts with "{\rtf", blanks and a UTF-8 byte-order mark
// before it allowed).
bool IsRtf(std::string_view text);

// Reads RTF, or plain text when IsRtf is false (lines split at CR LF, CR or LF). Never
// fails: unknown control words and destinations are skipped, unbalanced braces and cut-off
// text end the document where they are, and the time taken grows with the input's length.
// The final \par that every RTF writer puts before the closing brace ends the last
// paragraph rather than starting an empty one. \'xx is decoded by the code page of the
// font in use (\fcharset) or else of the document (\ansicpg, Windows-1252 by default).
// Bytes above 127 that are not escaped are taken as UTF-8 (the setup file has already
// been decoded to UTF-8), or by the code page where they are not valid UTF-8.
RtfDocument ReadRtf(std::string_view text);

// Writes RTF that the Windows rich-text box reads: 7-bit ASCII only,
// {\rtf1\ansi\ansicpg1252\deff0 with a font table and a colour table, text in
// Windows-1252 as \'xx and the rest as \uN?, CR LF after each \par. Runs without a font
// name are written in font 0 (the first font named in the document, else "Arial").
std::string WriteRtf(const RtfDocument& document);

// The text with paragraph breaks and line breaks as `lineBreak` (the notes lines of a
// results file are split at CR LF); no break after the last paragraph.
std::string PlainText(const RtfDocument& document, std::string_view lineBreak = "\r\n");

// PlainText(ReadRtf(text), lineBreak).
std::string RtfToPlainText(std::string_view text, std::string_view lineBreak = "\r\n");

// The font name that runs without one are written in when the document names none.
inline constexpr std::string_view kRtfDefaultFontName = "Arial";

}  // namespace vel
