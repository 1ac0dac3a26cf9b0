/*
 * Converts notes between RTF text and a document of paragraphs made of formatted runs. RtfReader
 * walks the input once: code page bytes gather in mBytes, are decoded and passed through Emit into
 * mText, and Flush moves that text into the current paragraph with the format then in force. A
 * flush therefore has to come before a change of format or group. WriteRtf first collects the
 * fonts and colours in use, then writes just the differences between one run and the next. Input
 * that does not open as RTF is read as plain lines.
 */
#include "platform/rtf/Rtf.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "platform/win/TextEncoding.h"

namespace vel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The caller must pass a real code point: surrogate halves and values above 0x10FFFF are not
// checked here and would give invalid UTF-8. U+20AC takes the third branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at s[i] (0 when there is none), its code point in cp.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  // The ranges leave out C0, C1 and F5 to FF, which begin no valid sequence, and the continuation
  // bytes 80 to BF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so the loop below cannot read
  // past the end.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 has the right shape but yields 0, below 0x800.
  // Surrogate halves encoded as UTF-8 are refused too. On a result of 0, cp may hold a partial
  // value and must not be used.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// One byte of Windows-1252 as a code point (the five unassigned bytes become the C1
// controls, as Windows converts them).
char32_t Cp1252ToUnicode(unsigned char b) {
  if (b < 0x80) return b;
  const std::string utf8 = Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
  char32_t cp = kReplacement;
  DecodeUtf8(utf8, 0, cp);
  return cp;
}

// The Windows-1252 byte of a code point, or -1.
int UnicodeToCp1252(char32_t cp) {
  // These two ranges have the same numbers in Windows-1252 and Unicode; just the 32 bytes from
  // 0x80 to 0x9F need a lookup.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // The reverse table is built once, on first use, from the forward conversion, so the two
  // directions cannot disagree. U+20AC is found at index 0 and gives the byte 0x80.
  static const auto high = [] {
    std::array<char32_t, 32> table{};
    for (int k = 0; k < 32; ++k) table[k] = Cp1252ToUnicode(static_cast<unsigned char>(0x80 + k));
    return table;
  }();
  for (int k = 0; k < 32; ++k) {
    if (high[k] == cp) return 0x80 + k;
  }
  return -1;
}

// Text that should be UTF-8 but is not is taken as Windows-1252, as text files are.
std::string AsUtf8(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
}

// The code page that a font's \fcharset stands for; the document's own for ANSI,
// default and symbol fonts and for numbers we do not know.
int CharsetCodePage(int charset, int documentCodePage) {
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return documentCodePage;
  }
}

// Bytes of a code page to UTF-8: Windows-1252 from our own table (the common case, and
// the fallback), UTF-8 as it is, every other code page through the C library's iconv.
class CodePageDecoder {
 public:
  CodePageDecoder() = default;
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;
  ~CodePageDecoder() {
    // The map also holds failed openings as kNone, and those must not be handed to iconv_close.
    for (auto& [codePage, cd] : mConverters) {
      if (cd != kNone) iconv_close(cd);
    }
  }

  void Decode(int codePage, std::string_view bytes, std::string& out) {
    if (codePage == 65001) {
      out += AsUtf8(bytes);
      return;
    }
    // A code page that iconv does not know ends up with kNone as well, so its bytes are read as
    // Windows-1252 instead of being lost.
    iconv_t cd = codePage == 1252 ? kNone : Converter(codePage);
    if (cd == kNone) {
      out += Windows1252ToUtf8(bytes);
      return;
    }
    // The converter is kept between calls, so a state left by an earlier text is reset before this
    // one starts.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[256];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      // The output is taken over before the result is looked at, because iconv may have converted
      // a part before it stopped.
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (rc != static_cast<size_t>(-1)) break;
      // The buffer was full: inPtr and inLeft already stand behind the converted part, so the next
      // round goes on from there with an empty buffer.
      if (errno == E2BIG) continue;
      AppendUtf8(out, kReplacement);
      // One invalid byte costs one replacement character. The input then moves on by one byte and
      // the state is reset, so the rest of the text is still converted.
      if (errno == EILSEQ) {
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      } else {
        break;  // EINVAL: the text ends inside a character
      }
    }
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

  // Each code page is opened once per decoder and the outcome is remembered, a failure included,
  // so an unsupported page is not tried again for every stretch of bytes.
  iconv_t Converter(int codePage) {
    auto it = mConverters.find(codePage);
    if (it != mConverters.end()) return it->second;
    const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    mConverters.emplace(codePage, cd);
    return cd;
  }

  std::map<int, iconv_t> mConverters;
};

// Where Emit sends characters. The destination belongs to the group state, so the closing brace
// brings the outer one back.
enum class Dest { Text, FontTable, ColorTable, Skip };

// The defaults are what \plain returns to. The values -1 and 0 mean "not given" and are resolved
// in Format, when the text is flushed.
struct CharState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool protect = false;
  int font = -1;        // -1: the default font (\deff)
  int halfPoints = 0;   // 0: not given
  int color = -1;       // -1: automatic
};

// What an opening brace saves and the matching closing brace restores. The code page, the default
// font and the two tables are not in here and so outlive the group that set them.
struct GroupState {
  CharState chr;
  RtfAlign align = RtfAlign::Left;
  int uc = 1;
  Dest dest = Dest::Text;
};

struct FontEntry {
  std::string name;
  int charset = -1;
};

enum class Word {
  Unknown, Skip, Ansi, AnsiCpg, Mac, Pc, Pca, Deff, FontTable, ColorTable, Font, Charset,
  Red, Green, Blue, Par, Line, Tab, Pard, Ql, Qc, Qr, Qj, Plain, Bold, Italic, Underline,
  UnderlineNone, Protect, FontSize, Color, U, Uc, Bin, Char
};

struct WordInfo {
  Word word;
  char32_t ch = 0;  // for Word::Char
};

// The keys are views of string literals, which live as long as the program, so the table owns no
// key text. The lookup is case-sensitive, as RTF control words are.
const std::unordered_map<std::string_view, WordInfo>& Words() {
  static const std::unordered_map<std::string_view, WordInfo> table = [] {
    std::unordered_map<std::string_view, WordInfo> t{
        {"ansi", {Word::Ansi}}, {"ansicpg", {Word::AnsiCpg}}, {"mac", {Word::Mac}},
        {"pc", {Word::Pc}}, {"pca", {Word::Pca}}, {"deff", {Word::Deff}},
        {"fonttbl", {Word::FontTable}}, {"colortbl", {Word::ColorTable}},
        {"f", {Word::Font}}, {"fcharset", {Word::Charset}}, {"red", {Word::Red}},
        {"green", {Word::Green}}, {"blue", {Word::Blue}}, {"par", {Word::Par}},
        {"sect", {Word::Par}}, {"page", {Word::Par}}, {"row", {Word::Par}},
        {"line", {Word::Line}}, {"tab", {Word::Tab}}, {"cell", {Word::Tab}},
        {"nestcell", {Word::Tab}}, {"pard", {Word::Pard}}, {"ql", {Word::Ql}},
        {"qc", {Word::Qc}}, {"qr", {Word::Qr}}, {"qj", {Word::Qj}}, {"plain", {Word::Plain}},
        {"b", {Word::Bold}}, {"i", {Word::Italic}}, {"ulnone", {Word::UnderlineNone}},
        {"protect", {Word::Protect}}, {"fs", {Word::FontSize}}, {"cf", {Word::Color}},
        {"u", {Word::U}}, {"uc", {Word::Uc}}, {"bin", {Word::Bin}},
        {"emdash", {Word::Char, 0x2014}}, {"endash", {Word::Char, 0x2013}},
        {"bullet", {Word::Char, 0x2022}}, {"lquote", {Word::Char, 0x2018}},
        {"rquote", {Word::Char, 0x2019}}, {"ldblquote", {Word::Char, 0x201C}},
        {"rdblquote", {Word::Char, 0x201D}}, {"emspace", {Word::Char, 0x2003}},
        {"enspace", {Word::Char, 0x2002}}, {"qmspace", {Word::Char, 0x2005}},
        {"zwj", {Word::Char, 0x200D}}, {"zwnj", {Word::Char, 0x200C}},
        {"ltrmark", {Word::Char, 0x200E}}, {"rtlmark", {Word::Char, 0x200F}},
    };
    // Every underline style is underline to the notes.
    for (const char* w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                          "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                          "ulthldash", "ululdbwave", "ulw", "ulwave"}) {
      t.emplace(w, WordInfo{Word::Underline});
    }
    // Destinations whose text is not part of the notes.
    for (const char* w :
         {"annotation", "atnauthor", "atndate", "atnid", "atnref", "atntime", "atrfend",
          "atrfstart", "author", "bkmkend", "bkmkstart", "buptim", "colorschememapping",
          "comment", "company", "creatim", "datastore", "do", "doccomm", "docvar",
          "dptxbxtext", "falt", "filetbl", "fldinst", "fontemb", "fontfile", "footer",
          "footerf", "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc",
          "generator", "header", "headerf", "headerl", "headerr", "info", "keywords",
          "latentstyles", "listoverridetable", "listtable", "listtext", "mmathPr",
          "nonshppict", "object", "operator", "panose", "pgdsctbl", "pict", "pn", "pntext",
          "printim", "private", "revtbl", "rsidtbl", "rxe", "shp", "shpinst", "stylesheet",
          "subject", "tc", "template", "themedata", "title", "txe", "userprops",
          "wgrffmtfilter", "xe", "xmlnstbl"}) {
      t.emplace(w, WordInfo{Word::Skip});
    }
    return t;
  }();
  return table;
}

// Good for one Read, which moves the document out. It keeps a view of the input, so the text must
// outlive the reader.
class RtfReader {
 public:
  explicit RtfReader(std::string_view in) : mIn(in) {}

  RtfDocument Read() {
    while (mPos < mIn.size()) {
      const auto c = static_cast<unsigned char>(mIn[mPos]);
      if (c == '{') {
        ++mPos;
        OpenGroup();
      } else if (c == '}') {
        ++mPos;
        // Whatever follows the brace that closes the outermost group is not read.
        if (CloseGroup()) break;
      } else if (c == '\\') {
        ++mPos;
        Control();
      } else if (c == '\r' || c == '\n') {
        // Bare line ends in RTF merely break up the source; a paragraph ends at \par or its
        // relatives.
        ++mPos;
      } else {
        RawText();
      }
    }
    Flush();
    DropHighSurrogate();
    // Text after the last \par still makes a paragraph, but an empty rest does not. Output of
    // WriteRtf, where every paragraph ends in \par, therefore reads back without an extra one.
    if (!mPara.runs.empty()) mDoc.paragraphs.push_back(std::move(mPara));
    return std::move(mDoc);
  }

 private:
  // Nesting beyond this is counted but not kept: the notes never go deep, and a text of
  // nothing but braces must not cost memory for every one of them.
  static constexpr size_t kMaxDepth = 256;

  void OpenGroup() {
    Flush();
    mSkip = 0;
    if (mStack.size() >= kMaxDepth) {
      ++mOverflow;
      return;
    }
    mStack.push_back(mCur);
  }

  // True when the outermost group has closed: the document ends there.
  bool CloseGroup() {
    Flush();
    mSkip = 0;
    // Closing braces are first set off against the uncounted depth, so the kept levels still pair
    // with their own braces. Such a deep group neither saves nor restores a format.
    if (mOverflow > 0) {
      --mOverflow;
      return false;
    }
    // A name without its closing ";" is stored here, while mCur still shows the font table. After
    // a ";" the name is empty, and the check keeps that from wiping the name already stored.
    if (mCur.dest == Dest::FontTable && !mFontName.empty()) CommitFont();
    if (mStack.empty()) return true;
    mCur = mStack.back();
    mStack.pop_back();
    return mStack.empty();
  }

  // Input that is valid UTF-8 is taken as it is, though RTF is meant to be ASCII; any other byte
  // goes the way of \'xx.
  void RawText() {
    char32_t cp;
    const size_t len = DecodeUtf8(mIn, mPos, cp);
    if (len == 0) {
      // Not UTF-8: a byte of the code page, as if it had been written \'xx.
      const auto b = static_cast<unsigned char>(mIn[mPos++]);
      Byte(b);
      return;
    }
    mPos += len;
    if (mSkip > 0) {
      // A whole character counts as one towards the fallback, however many bytes it has.
      --mSkip;
      return;
    }
    // Bytes still waiting for decoding came earlier in the text, so they must go out before this
    // character.
    FlushBytes();
    Emit(cp);
  }

  void Control() {
    if (mPos >= mIn.size()) return;
    const auto c = static_cast<unsigned char>(mIn[mPos]);
    if (IsLetter(c)) {
      ControlWord();
    } else if (c == '\'') {
      ++mPos;
      int value = 0;
      int digits = 0;
      // One or two hex digits are accepted: \'e9 gives 14 * 16 + 9 = 233. With no digit at all the
      // sequence yields nothing.
      while (digits < 2 && mPos < mIn.size() && HexValue(mIn[mPos]) >= 0) {
        value = value * 16 + HexValue(mIn[mPos++]);
        ++digits;
      }
      if (digits > 0) Byte(static_cast<unsigned char>(value));
    } else {
      char32_t cp = c;
      size_t len = DecodeUtf8(mIn, mPos, cp);
      // A character of several bytes after the backslash is passed over whole, so its remaining
      // bytes do not turn up as text.
      mPos += len == 0 ? 1 : len;
      Symbol(cp);
    }
  }

  void ControlWord() {
    const size_t start = mPos;
    while (mPos < mIn.size() && IsLetter(static_cast<unsigned char>(mIn[mPos]))) ++mPos;
    // Longer words than any RTF defines are read past whole and match nothing.
    std::string_view word = mIn.substr(start, std::min<size_t>(mPos - start, 32));
    if (mPos - start > 32) word = {};
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    // A minus sign belongs to the word only when a digit follows; otherwise it stays in the input
    // as text.
    if (mPos + 1 < mIn.size() && mIn[mPos] == '-' && IsDigit(mIn[mPos + 1])) {
      negative = true;
      ++mPos;
    }
    while (mPos < mIn.size() && IsDigit(mIn[mPos])) {
      hasParam = true;
      // The value stops growing once it is past the 32-bit limit, so a long row of digits cannot
      // overflow. For 99999999999 it stops at 9999999999 and is then cut to 2147483647, which can
      // also be negated.
      if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (mIn[mPos] - '0');
      ++mPos;
    }
    value = std::min<int64_t>(value, std::numeric_limits<int32_t>::max());
    const int param = static_cast<int>(negative ? -value : value);
    // A single space ends the word and is part of it; a second one is text.
    if (mPos < mIn.size() && mIn[mPos] == ' ') ++mPos;
    // The waiting text was written under the old format, so it has to be stored before Apply
    // changes anything.
    Flush();
    if (mSkip > 0) {
      --mSkip;
      return;
    }
    const auto it = Words().find(word);
    // An unknown word is ignored by itself, so the text of its group is kept unless \* or a known
    // Skip word came first.
    if (it == Words().end()) return;
    Apply(it->second, hasParam, param);
  }

  void Apply(const WordInfo& info, bool hasParam, int n) {
    // A switch word without a number turns on: \b and \b1 mean bold, \b0 ends it.
    const bool on = !hasParam || n != 0;
    CharState& chr = mCur.chr;
    switch (info.word) {
      case Word::Unknown: break;
      // No word leads out of Skip again; just the closing of the group does.
      case Word::Skip: mCur.dest = Dest::Skip; break;
      case Word::Ansi: mCodePage = 1252; break;
      case Word::AnsiCpg:
        if (n > 0 && n <= 65535) mCodePage = n;
        break;
      case Word::Mac: mCodePage = 10000; break;
      case Word::Pc: mCodePage = 437; break;
      case Word::Pca: mCodePage = 850; break;
      case Word::Deff:
        if (hasParam) mDeff = n;
        break;
      case Word::FontTable:
        // A table inside a skipped group stays skipped, so it cannot alter the fonts of the notes.
        // The colour table below follows the same rule.
        if (mCur.dest != Dest::Skip) mCur.dest = Dest::FontTable;
        break;
      case Word::ColorTable:
        if (mCur.dest != Dest::Skip) {
          mCur.dest = Dest::ColorTable;
          mColor = {};
          mColorGiven = false;
        }
        break;
      case Word::Font:
        if (mCur.dest == Dest::FontTable) {
          // The name gathered so far belongs to the previous index and must be stored before
          // mFontIndex changes.
          if (!mFontName.empty()) CommitFont();
          mFontIndex = n;
          mFonts[n];
        } else {
          chr.font = n;
        }
        break;
      case Word::Charset:
        // The charset takes effect at once: the bytes of the font's own name, which follow, are
        // already decoded with it.
        if (mCur.dest == Dest::FontTable && mFontIndex >= 0) mFonts[mFontIndex].charset = n;
        break;
      case Word::Red:
      case Word::Green:
      case Word::Blue:
        if (mCur.dest == Dest::ColorTable) {
          const auto v = static_cast<uint8_t>(std::clamp(n, 0, 255));
          (info.word == Word::Red ? mColor.red : info.word == Word::Green ? mColor.green
                                                                          : mColor.blue) = v;
          // Any one component makes the entry a real colour; the components not named stay as
          // RtfColor starts them.
          mColorGiven = true;
        }
        break;
      case Word::Par: Paragraph(); break;
      case Word::Line:
        if (mCur.dest == Dest::Text) {
          DropHighSurrogate();
          // Added directly, because Emit drops a line feed as a control character. A pending
          // surrogate half is settled first to keep the order.
          mText += '\n';
        }
        break;
      case Word::Tab: Emit('\t'); break;
      // Resets the alignment and leaves the character format alone; \plain does the opposite.
      case Word::Pard: mCur.align = RtfAlign::Left; break;
      case Word::Ql: mCur.align = RtfAlign::Left; break;
      case Word::Qc: mCur.align = RtfAlign::Center; break;
      case Word::Qr: mCur.align = RtfAlign::Right; break;
      case Word::Qj: mCur.align = RtfAlign::Justify; break;
      case Word::Plain: chr = CharState{}; break;
      case Word::Bold: chr.bold = on; break;
      case Word::Italic: chr.italic = on; break;
      case Word::Underline: chr.underline = on; break;
      case Word::UnderlineNone: chr.underline = false; break;
      case Word::Protect: chr.protect = on; break;
      case Word::FontSize:
        // RichEdit's largest size is 1638 points.
        chr.halfPoints = hasParam && n > 0 ? std::min(n, 3276) : 0;
        break;
      case Word::Color: chr.color = hasParam && n >= 0 ? n : -1; break;
      case Word::U: Unicode(n); break;
      // The count is part of the group state, so it returns to the outer value at the closing
      // brace.
      case Word::Uc: mCur.uc = std::clamp(n, 0, 255); break;
      case Word::Bin:
        // Binary data of the given length follows (it only occurs inside pictures).
        if (n > 0) mPos += std::min<size_t>(static_cast<size_t>(n), mIn.size() - mPos);
        break;
      case Word::Char: Emit(info.ch); break;
    }
  }

  void Symbol(char32_t c) {
    // The three escaped characters are text, yet the flush is still needed for them: bytes waiting
    // in mBytes must come out ahead.
    Flush();
    if (mSkip > 0) {
      --mSkip;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}': Emit(c); break;
      case '~': Emit(0x00A0); break;
      case '_': Emit(0x2011); break;
      case '\t': Emit('\t'); break;
      case '\r':
      case '\n': Paragraph(); break;  // a backslash before a line end is a \par
      // Marks a destination that a reader may ignore. Everything in the group is dropped, even
      // when a known word such as \fonttbl follows.
      case '*': mCur.dest = Dest::Skip; break;
      default: break;  // \- optional hyphen, \| \: index marks, unknown symbols
    }
  }

  // \uN: a UTF-16 code unit, signed 16-bit as RTF writes it, then \ucN characters of
  // fallback text for readers without Unicode, which we skip.
  void Unicode(int n) {
    if (n < 0) n += 65536;
    char32_t cp = (n >= 0 && n <= 0xFFFF) ? static_cast<char32_t>(n) : kReplacement;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      DropHighSurrogate();
      // The first half waits here for its partner. Its fallback characters are skipped without
      // reaching Emit, so they do not break up the pair.
      mHighSurrogate = cp;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (mHighSurrogate != 0) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
        const char32_t full = 0x10000 + ((mHighSurrogate - 0xD800) << 10) + (cp - 0xDC00);
        // Cleared before Emit, which would otherwise take the half for a lone one and put a
        // replacement character in front.
        mHighSurrogate = 0;
        Emit(full);
      } else {
        Emit(kReplacement);
      }
    } else {
      Emit(cp);
    }
    mSkip = mCur.uc;
  }

  // Bytes are gathered and not decoded singly, because a character of an East Asian code page can
  // be spread over two \'xx sequences.
  void Byte(unsigned char b) {
    if (mSkip > 0) {
      --mSkip;
      return;
    }
    const int codePage = CurrentCodePage();
    // One stretch of bytes is decoded with one code page, so a change of page closes the stretch
    // before the new byte is added.
    if (!mBytes.empty() && codePage != mBytesCodePage) FlushBytes();
    mBytesCodePage = codePage;
    mBytes += static_cast<char>(b);
  }

  int CurrentCodePage() const {
    // Inside the font table the font being defined decides; in text it is the selected font, or
    // the \deff font when none is selected. An index not in the table leads to the document's code
    // page.
    const int font = mCur.dest == Dest::FontTable ? mFontIndex
                     : mCur.chr.font >= 0         ? mCur.chr.font
                                                  : mDeff;
    const auto it = mFonts.find(font);
    return CharsetCodePage(it == mFonts.end() ? -1 : it->second.charset, mCodePage);
  }

  void FlushBytes() {
    if (mBytes.empty()) return;
    std::string utf8;
    mDecoder.Decode(mBytesCodePage, mBytes, utf8);
    mBytes.clear();
    for (size_t i = 0; i < utf8.size();) {
      char32_t cp;
      const size_t len = DecodeUtf8(utf8, i, cp);
      // The decoded text goes through Emit character by character, so the filters and the current
      // destination apply to it as to any other text.
      Emit(len == 0 ? kReplacement : cp);
      i += len == 0 ? 1 : len;
    }
  }

  void DropHighSurrogate() {
    if (mHighSurrogate == 0) return;
    // Cleared before Emit is called, because Emit calls this method again and the two would never
    // come to an end.
    mHighSurrogate = 0;
    Emit(kReplacement);
  }

  // One character of text, to wherever the current destination sends it.
  void Emit(char32_t cp) {
    DropHighSurrogate();
    // The tab is the one control character below 0x20 that is kept.
    if ((cp < 0x20 && cp != '\t') || cp == 0x7F) return;
    switch (mCur.dest) {
      case Dest::Text:
        // Unicode's line and paragraph separators become a line break inside the paragraph, the
        // same as \line.
        if (cp == 0x2028 || cp == 0x2029) {
          mText += '\n';
        } else {
          AppendUtf8(mText, cp);
        }
        break;
      case Dest::FontTable:
        if (cp == ';') {
          // The ";" ends the name and is not part of it.
          CommitFont();
        } else if (cp != '\t' && mFontName.size() < 256) {
          AppendUtf8(mFontName, cp);
        }
        break;
      case Dest::ColorTable:
        if (cp == ';') {
          // An entry without components means the automatic colour. From "\colortbl ;\red255;"
          // come an empty entry 0 and a red entry 1, so \cf1 is red and \cf0 automatic.
          mColors.push_back(mColorGiven ? std::optional<RtfColor>(mColor) : std::nullopt);
          mColor = {};
          mColorGiven = false;
        }
        break;
      case Dest::Skip: break;
    }
  }

  void CommitFont() {
    const size_t first = mFontName.find_first_not_of(' ');
    const size_t last = mFontName.find_last_not_of(' ');
    // With no \fN seen yet there is no entry to name, and the text is just discarded.
    if (mFontIndex >= 0) {
      mFonts[mFontIndex].name =
          first == std::string::npos ? std::string() : mFontName.substr(first, last - first + 1);
    }
    mFontName.clear();
  }

  // Text gathered so far goes into the paragraph in the format it was written in; called
  // before anything that may change the format.
  void Flush() {
    // Decoding comes first, since it adds to mText what is stored right after.
    FlushBytes();
    if (mText.empty()) return;
    mPara.Append(mText, Format());
    mPara.align = mCur.align;
    mText.clear();
  }

  void Paragraph() {
    // A \par in a table or a skipped group has no meaning for the notes.
    if (mCur.dest != Dest::Text) return;
    Flush();
    // A surrogate half still waiting becomes a replacement character of this paragraph; the second
    // Flush stores it before the paragraph is closed.
    DropHighSurrogate();
    Flush();
    // The alignment in force at the paragraph's end decides, and it is set here again because an
    // empty paragraph gets none from Flush.
    mPara.align = mCur.align;
    mDoc.paragraphs.push_back(std::move(mPara));
    // A moved-from object has no dependable content, so the next paragraph starts from a fresh
    // one.
    mPara = {};
  }

  // Looks up font and colour in the tables as read so far, so it depends on their standing ahead
  // of the text, as RTF requires.
  RtfCharFormat Format() const {
    const CharState& chr = mCur.chr;
    RtfCharFormat f;
    f.bold = chr.bold;
    f.italic = chr.italic;
    f.underline = chr.underline;
    f.protect = chr.protect;
    const auto font = mFonts.find(chr.font >= 0 ? chr.font : mDeff);
    if (font != mFonts.end()) f.fontName = font->second.name;
    // RTF counts in half points: \fs21 is 10.5 points, and 0 stays 0 for "not given".
    f.sizePt = chr.halfPoints / 2.0;
    // A colour number beyond the table leaves the run without a colour, as the automatic entry
    // does.
    if (chr.color >= 0 && static_cast<size_t>(chr.color) < mColors.size()) {
      f.color = mColors[static_cast<size_t>(chr.color)];
    }
    return f;
  }

  static bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view mIn;
  size_t mPos = 0;
  // The state of the innermost open group; mStack holds those of the groups around it.
  GroupState mCur;
  std::vector<GroupState> mStack;
  // Open groups beyond kMaxDepth that have no entry in mStack.
  size_t mOverflow = 0;
  int mSkip = 0;  // fallback characters still to skip after \uN
  // First half of a surrogate pair waiting for the second; 0 for none, which is no valid half.
  char32_t mHighSurrogate = 0;

  int mCodePage = 1252;
  int mDeff = 0;
  std::map<int, FontEntry> mFonts;
  // The font being defined in the font table, -1 before the first; not the font of the text.
  int mFontIndex = -1;
  std::string mFontName;
  std::vector<std::optional<RtfColor>> mColors;
  RtfColor mColor;
  bool mColorGiven = false;

  CodePageDecoder mDecoder;
  // Bytes not yet decoded, all of the code page in mBytesCodePage.
  std::string mBytes;
  int mBytesCodePage = 1252;
  // UTF-8 text not yet in a run, all of one format.
  std::string mText;
  RtfParagraph mPara;
  RtfDocument mDoc;
};

// Steps over a UTF-8 byte order mark and then blanks and line ends, so RTF is recognised behind
// them. The result is at most the text's length and so a valid start for substr.
size_t SkipLead(std::string_view text) {
  size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i;
}

// Line ends separate paragraphs here: "a" gives one, "a" with a line end gives "a" and an empty
// one, and empty input gives none. All text gets the default format.
RtfDocument ReadPlain(std::string_view bytes) {
  RtfDocument doc;
  if (bytes.empty()) return doc;
  const std::string text = AsUtf8(bytes);
  RtfParagraph para;
  std::string line;
  auto endLine = [&] {
    para.Append(line, {});
    line.clear();
    doc.paragraphs.push_back(std::move(para));
    para = {};
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, while a lone CR or LF is one by itself.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      endLine();
      continue;
    }
    char32_t cp = kReplacement;
    const size_t len = DecodeUtf8(text, i, cp);
    i += len == 0 ? 1 : len;
    if ((cp < 0x20 && cp != '\t') || cp == 0x7F) continue;
    AppendUtf8(line, cp);
  }
  endLine();
  return doc;
}

// Writes no delimiter after the number; the caller must see to it that no digit or space of the
// text follows directly.
void AppendNumber(std::string& out, std::string_view word, int n) {
  out += '\\';
  out += word;
  out += std::to_string(n);
}

// Text as RTF: 7-bit ASCII, so that neither the setup file's encoding nor the code page
// of the reading computer matters.
void AppendEscaped(std::string& out, std::string_view utf8, bool& needSpace) {
  // needSpace tells that a control word was written last. The space that ends it is put out just
  // before the next character, so none is wasted when another control word follows.
  const std::string text = AsUtf8(utf8);
  for (size_t i = 0; i < text.size();) {
    char32_t cp = kReplacement;
    const size_t len = DecodeUtf8(text, i, cp);
    i += len == 0 ? 1 : len;
    if (cp == '\t' || cp == '\n') {
      out += cp == '\t' ? "\\tab" : "\\line";
      needSpace = true;
      continue;
    }
    // These characters have no place in the output and are dropped without using up the pending
    // space.
    if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) continue;
    if (needSpace) {
      out += ' ';
      needSpace = false;
    }
    if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (const int b = UnicodeToCp1252(cp); b >= 0) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      auto unit = [&](char32_t u) {
        AppendNumber(out, "u", static_cast<int16_t>(static_cast<uint16_t>(u)));
        out += '?';
      };
      if (cp >= 0x10000) {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
}

int HalfPoints(double sizePt) {
  // Written as a negation so that a NaN also counts as "not given".
  if (!(sizePt > 0)) return 0;
  // Rounds to the nearest half point, so 10.3 becomes 21, which is 10.5 points. The lower bound of
  // 1 keeps a tiny size from turning into 0, "not given".
  return static_cast<int>(std::clamp(std::lround(sizePt * 2), 1L, 3276L));
}

}  // namespace

// Neighbouring text of equal format joins the last run and empty text adds none, so the reader's
// many small flushes do not split up a line.
void RtfParagraph::Append(std::string_view text, const RtfCharFormat& format) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().format == format) {
    runs.back().text += text;
  } else {
    runs.push_back({std::string(text), format});
  }
}

std::string RtfParagraph::Text() const {
  std::string text;
  for (const RtfRun& run : runs) text += run.text;
  return text;
}

bool IsRtf(std::string_view text) { return text.substr(SkipLead(text), 5) == "{\\rtf"; }

RtfDocument ReadRtf(std::string_view text) {
  if (!IsRtf(text)) return ReadPlain(text);
  return RtfReader(text.substr(SkipLead(text))).Read();
}

std::string WriteRtf(const RtfDocument& document) {
  // First pass: fonts and colours are listed in order of first use, because both tables must be
  // written ahead of the text that refers to them by position.
  std::vector<std::string> fonts;
  std::vector<RtfColor> colors;
  for (const RtfParagraph& para : document.paragraphs) {
    for (const RtfRun& run : para.runs) {
      if (!run.format.fontName.empty() &&
          std::find(fonts.begin(), fonts.end(), run.format.fontName) == fonts.end()) {
        fonts.push_back(run.format.fontName);
      }
      if (run.format.color &&
          std::find(colors.begin(), colors.end(), *run.format.color) == colors.end()) {
        colors.push_back(*run.format.color);
      }
    }
  }
  // The header names \deff0, so the table needs an entry 0 even when no run names a font.
  if (fonts.empty()) fonts.emplace_back(kRtfDefaultFontName);

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
  for (size_t k = 0; k < fonts.size(); ++k) {
    out += '{';
    AppendNumber(out, "f", static_cast<int>(k));
    out += "\\fnil\\fcharset0";
    bool needSpace = true;
    std::string name = fonts[k];
    // A ";" would end the table entry early, so it is taken out of the name; the escaping does not
    // cover it.
    name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
    AppendEscaped(out, name, needSpace);
    out += ";}";
  }
  // The lone ";" is entry 0, the automatic colour. That is why the colour numbers further down are
  // the position plus 1.
  out += "}\r\n{\\colortbl ;";
  for (const RtfColor& c : colors) {
    AppendNumber(out, "red", c.red);
    AppendNumber(out, "green", c.green);
    AppendNumber(out, "blue", c.blue);
    out += ';';
  }
  out += "}\r\n\\viewkind4\\uc1";

  // What a reader holds at the start, and after \plain.
  struct State {
    bool bold = false, italic = false, underline = false, protect = false;
    int font = 0, halfPoints = 0, color = 0;
  };
  // The format a reader has at this point of the output. It runs on across paragraphs, since \pard
  // does not touch the character format.
  State cur;
  cur.font = -1;  // so that the first run names its font, as the Windows box does
  bool needSpace = false;
  auto word = [&](std::string_view w) {
    out += '\\';
    out += w;
    needSpace = true;
  };
  auto number = [&](std::string_view w, int n) {
    AppendNumber(out, w, n);
    needSpace = true;
  };
  for (size_t p = 0; p < document.paragraphs.size(); ++p) {
    const RtfParagraph& para = document.paragraphs[p];
    // The alignment is written for the first paragraph and then just where it changes; \pard
    // returns to left first, so Left needs no word of its own.
    if (p == 0 || para.align != document.paragraphs[p - 1].align) {
      word("pard");
      switch (para.align) {
        case RtfAlign::Left: break;
        case RtfAlign::Center: word("qc"); break;
        case RtfAlign::Right: word("qr"); break;
        case RtfAlign::Justify: word("qj"); break;
      }
    }
    for (const RtfRun& run : para.runs) {
      const RtfCharFormat& f = run.format;
      State want;
      want.bold = f.bold;
      want.italic = f.italic;
      want.underline = f.underline;
      want.protect = f.protect;
      want.font = f.fontName.empty() ? 0
                                     : static_cast<int>(std::find(fonts.begin(), fonts.end(),
                                                                  f.fontName) - fonts.begin());
      want.halfPoints = HalfPoints(f.sizePt);
      want.color = f.color ? static_cast<int>(std::find(colors.begin(), colors.end(), *f.color) -
                                              colors.begin()) + 1
                           : 0;
      if (want.halfPoints == 0 && cur.halfPoints != 0) {
        // Only \plain returns the size to "not given".
        word("plain");
        // \plain has also ended bold, colour and the rest, so cur must forget them; the
        // comparisons below then write again what the run still needs. Font 0 fits, being the
        // \deff0 of the header.
        cur = State{};
      }
      if (want.font != cur.font) number("f", want.font);
      if (want.halfPoints != cur.halfPoints) number("fs", want.halfPoints);
      if (want.color != cur.color) number("cf", want.color);
      if (want.bold != cur.bold) word(want.bold ? "b" : "b0");
      if (want.italic != cur.italic) word(want.italic ? "i" : "i0");
      if (want.underline != cur.underline) word(want.underline ? "ul" : "ulnone");
      if (want.protect != cur.protect) word(want.protect ? "protect" : "protect0");
      cur = want;
      AppendEscaped(out, run.text, needSpace);
    }
    // The line end closes the control word and is ignored by the reader, so no space is pending
    // for the next paragraph.
    out += "\\par\r\n";
    needSpace = false;
  }
  out += '}';
  return out;
}

// The break stands between paragraphs and not after the last, so a single paragraph comes out
// without one. Line breaks inside a run are replaced as well, and going byte by byte is sound
// since no byte of a longer UTF-8 character equals a line feed.
std::string PlainText(const RtfDocument& document, std::string_view lineBreak) {
  std::string text;
  for (size_t p = 0; p < document.paragraphs.size(); ++p) {
    if (p > 0) text += lineBreak;
    for (const RtfRun& run : document.paragraphs[p].runs) {
      for (const char c : run.text) {
        if (c == '\n') {
          text += lineBreak;
        } else {
          text += c;
        }
      }
    }
  }
  return text;
}

// Plain input passes through ReadPlain, so its line ends too come out as lineBreak.
std::string RtfToPlainText(std::string_view text, std::string_view lineBreak) {
  return PlainText(ReadRtf(text), lineBreak);
}

}  // namespace vel
