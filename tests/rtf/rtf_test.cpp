#include "platform/rtf/Rtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <time.h>

#include "rtf/WindowsTemplate.h"

namespace vel {
namespace {

RtfCharFormat Fmt(std::string font, double size) {
  RtfCharFormat f;
  f.fontName = std::move(font);
  f.sizePt = size;
  return f;
}

std::string Texts(const RtfDocument& doc) { return PlainText(doc, "|"); }

// The processor time this thread has had. The time that a busy machine gives to other
// work while the thread waits for its turn does not count in it.
double ThreadSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(RtfRead, WindowsTemplateKeepsTextAndFormats) {
  const RtfDocument doc = ReadRtf(kWindowsTemplate);
  ASSERT_EQ(doc.paragraphs.size(), 6u);

  // Title: bold, red, Arial 10.
  RtfCharFormat title = Fmt("Arial", 10);
  title.bold = true;
  title.color = RtfColor{255, 0, 0};
  EXPECT_EQ(doc.paragraphs[0].runs, (std::vector<RtfRun>{{"Title", title}}));

  // \'xx in Windows-1252, \u with its fallback character skipped, a tab.
  EXPECT_EQ(doc.paragraphs[1].runs,
            (std::vector<RtfRun>{{"Caf\u00e9 \u03bc-meter\t25\u00b0C", Fmt("Arial", 10)}}));

  RtfCharFormat italic = Fmt("Arial", 10);
  italic.italic = true;
  RtfCharFormat underline = Fmt("Arial", 10);
  underline.underline = true;
  EXPECT_EQ(doc.paragraphs[2].runs,
            (std::vector<RtfRun>{{"Operator:", italic}, {" ", Fmt("Arial", 10)}, {"name", underline}}));

  RtfCharFormat locked = Fmt("Arial", 10);
  locked.protect = true;
  locked.color = RtfColor{0, 0, 128};
  EXPECT_EQ(doc.paragraphs[3].runs, (std::vector<RtfRun>{{"Do not edit", locked}}));

  // A centred paragraph; the Central European font decodes its bytes as Windows-1250.
  EXPECT_EQ(doc.paragraphs[4].align, RtfAlign::Center);
  EXPECT_EQ(doc.paragraphs[4].runs, (std::vector<RtfRun>{{"Centred ", Fmt("Times New Roman", 12)},
                                                         {"\u0161\u0107", Fmt("Arial CE", 12)}}));

  // \pard returns to left; the empty line stays, the final \par before "}" adds nothing.
  EXPECT_EQ(doc.paragraphs[5].align, RtfAlign::Left);
  EXPECT_TRUE(doc.paragraphs[5].runs.empty());
}

TEST(RtfRead, PlainTextForResultsFiles) {
  EXPECT_EQ(RtfToPlainText(kWindowsTemplate),
            "Title\r\nCaf\u00e9 \u03bc-meter\t25\u00b0C\r\nOperator: name\r\nDo not edit\r\n"
            "Centred \u0161\u0107\r\n");
  EXPECT_EQ(RtfToPlainText("{\\rtf1 one\\line two\\par three}", "\n"), "one\ntwo\nthree");
  EXPECT_EQ(RtfToPlainText("{\\rtf1 one\\line two\\par three}"), "one\r\ntwo\r\nthree");
}

TEST(RtfRead, ParagraphEnds) {
  struct Case {
    const char* rtf;
    size_t paragraphs;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1}", 0, ""},
      {"{\\rtf1 abc}", 1, "abc"},
      {"{\\rtf1 abc\\par}", 1, "abc"},
      {"{\\rtf1 abc\\par\r\n\\par\r\n}", 2, "abc|"},
      {"{\\rtf1 \\par}", 1, ""},
      {"{\\rtf1 a\\\r\nb}", 2, "a|b"},  // backslash before a line end
      {"{\\rtf1 a\r\nb\rc\nd}", 1, "abcd"},  // line ends in RTF are not text
      {"{\\rtf1 a\\sect b\\page c}", 3, "a|b|c"},
  };
  for (const Case& c : cases) {
    const RtfDocument doc = ReadRtf(c.rtf);
    EXPECT_EQ(doc.paragraphs.size(), c.paragraphs) << c.rtf;
    EXPECT_EQ(Texts(doc), c.text) << c.rtf;
  }
}

TEST(RtfRead, PlainTextInputIsLines) {
  // Notes kept as plain text are shown in the rich-text box again after the run.
  EXPECT_FALSE(IsRtf("Line A\r\n{\\rtf1}"));
  EXPECT_TRUE(IsRtf("\xEF\xBB\xBF \r\n{\\rtf1 x}"));
  const RtfDocument doc = ReadRtf("Line A\r\n\r\nLine B\tend\r\n");
  ASSERT_EQ(doc.paragraphs.size(), 4u);
  EXPECT_EQ(doc.paragraphs[0].runs, (std::vector<RtfRun>{{"Line A", {}}}));
  EXPECT_EQ(PlainText(doc), "Line A\r\n\r\nLine B\tend\r\n");
  EXPECT_EQ(RtfToPlainText("a\nb\rc"), "a\r\nb\r\nc");
  EXPECT_TRUE(ReadRtf("").paragraphs.empty());
  // Plain text is not parsed as RTF: braces and backslashes are text.
  EXPECT_EQ(RtfToPlainText("C:\\temp\\{x}"), "C:\\temp\\{x}");
}

TEST(RtfRead, CharactersAndCodePages) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi \\'80\\'93x\\'94}", "\u20ac\u201cx\u201d"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1}", "\u0430\u0431"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial Cyr;}}\\f0 \\'e0}", "\u0430"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", "\u3042"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0}", "\u3042"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82}", "\ufffd"},         // cut inside a character
      {"{\\rtf1\\ansicpg99999 \\'e9}", "\u00e9"},             // unknown code page: Windows-1252
      {"{\\rtf1\\uc1\\u956?x}", "\u03bcx"},
      {"{\\rtf1\\uc0\\u956 x}", "\u03bcx"},
      {"{\\rtf1\\uc2\\u956\\'b5\\'b5x}", "\u03bcx"},
      {"{\\rtf1\\uc2\\u956 ?}x}", "\u03bc"},                   // a group end stops the skip
      {"{\\rtf1{\\uc3\\u956}abc}", "\u03bcabc"},
      {"{\\rtf1\\u-10179?\\u-8704?}", "\U0001F600"},          // a surrogate pair
      {"{\\rtf1\\u-10179?x}", "\ufffdx"},                      // an unpaired half
      {"{\\rtf1\\u8364?\\u0?}", "\u20ac"},
      {"{\\rtf1 \\{\\}\\\\ \\~\\_\\-\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
       "{}\\ \u00a0\u2011\u2014\u2013\u2022\u2018\u2019\u201c\u201d"},
      {"{\\rtf1 caf\xc3\xa9 \xe9}", "caf\u00e9 \u00e9"},  // already UTF-8, else the code page
  };
  for (const Case& c : cases) EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.rtf;
}

TEST(RtfRead, SkipsWhatIsNotNotesText) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1{\\*\\generator Riched20 10.0;}{\\*\\unknown{x}y}a}", "a"},
      {"{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}a}", "a"},
      {"{\\rtf1 a{\\pict\\wmetafile8 0102ff}b}", "ab"},
      {"{\\rtf1 a{\\pict\\bin4 }{}\\}b}", "ab"},  // binary data is not parsed
      {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
      {"{\\rtf1{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}item}", "item"},
      {"{\\rtf1 a\\unknownword123 b\\xyz-5c}", "abc"},
      {"{\\rtf1 a\\cell b\\row c}", "a\tb|c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(ReadRtf(c.rtf)), c.text) << c.rtf;
}

TEST(RtfRead, GroupsSaveAndRestoreFormat) {
  const RtfDocument doc = ReadRtf(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red0\\green128\\blue0;}"
      "\\fs20 a{\\b\\i\\ul\\f1\\fs30\\cf1 b{\\b0 c}d}e\\b f\\plain g\\ul h\\ul0 i\\ulw j\\ulnone k}");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const auto& runs = doc.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 11u);
  RtfCharFormat inner = Fmt("Courier New", 15);
  inner.bold = inner.italic = inner.underline = true;
  inner.color = RtfColor{0, 128, 0};
  RtfCharFormat c = inner;
  c.bold = false;
  RtfCharFormat bold = Fmt("Arial", 10);
  bold.bold = true;
  RtfCharFormat ul = Fmt("Arial", 0);
  ul.underline = true;
  const std::vector<RtfRun> expected = {
      {"a", Fmt("Arial", 10)}, {"b", inner},        {"c", c},
      {"d", inner},            {"e", Fmt("Arial", 10)}, {"f", bold},
      {"g", Fmt("Arial", 0)},  {"h", ul},           {"i", Fmt("Arial", 0)},
      {"j", ul},               {"k", Fmt("Arial", 0)}};
  EXPECT_EQ(std::vector<RtfRun>(runs.begin(), runs.end()), expected);
  EXPECT_EQ(Texts(doc), "abcdefghijk");
}

TEST(RtfRead, AlignmentIsThatAtTheParagraphEnd) {
  const RtfDocument doc =
      ReadRtf("{\\rtf1\\pard\\qr right\\par\\qj just\\par{\\qc centre\\par}left\\par\\pard\\qc c}");
  ASSERT_EQ(doc.paragraphs.size(), 5u);
  EXPECT_EQ(doc.paragraphs[0].align, RtfAlign::Right);
  EXPECT_EQ(doc.paragraphs[1].align, RtfAlign::Justify);
  EXPECT_EQ(doc.paragraphs[2].align, RtfAlign::Center);
  EXPECT_EQ(doc.paragraphs[3].align, RtfAlign::Justify);  // restored by the group end
  EXPECT_EQ(doc.paragraphs[4].align, RtfAlign::Center);
}

TEST(RtfRead, MalformedInputEndsWhereItBreaks) {
  struct Case {
    std::string rtf;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"{\\rtf1 abc", "abc"},
      {"{\\rtf1 abc}}}} def", "abc"},
      {"{\\rtf1 {{{ abc", " abc"},
      {"{\\rtf1 a\\", "a"},
      {"{\\rtf1 a\\'", "a"},
      {"{\\rtf1 a\\'4", "a"},          // a control character
      {"{\\rtf1 a\\'zz}", "azz"},
      {"{\\rtf1 a\\u", "a"},
      {"{\\rtf1 a\\u-", "a"},
      {"{\\rtf1 a\\u99999999999999999999 xy}", "a\ufffdy"},
      {"{\\rtf1 a\\u-99999999999999999999 xy}", "a\ufffdy"},
      {"{\\rtf1\\uc99999999999 \\u956 abc}", "\u03bc"},
      {"{\\rtf1\\uc-4\\u956 abc}", "\u03bcabc"},
      {"{\\rtf1 a\\bin99999999999 xyz}", "a"},
      {"{\\rtf1 a\\bin-5 b}", "ab"},
      {"{\\rtf1 a\\fs99999999999999999 b\\fs-4 c\\f-1 d\\f99999999999 e\\cf-3 f\\cf99999 g}",
       "abcdefg"},
      {"{\\rtf1{\\fonttbl{\\f0 Ari", ""},
      {"{\\rtf1{\\colortbl;\\red999\\green-5\\blue99999999999;}\\cf1 x}", "x"},
      {"{\\rtf1 " + std::string(100, 'a') + "\\" + std::string(5000, 'z') + " b}",
       std::string(100, 'a') + "b"},
      {"{\\rtf1 " + std::string(100000, '{') + "deep" + std::string(100000, '}') + " after}",
       "deep after"},
      {"{\\rtf1 " + std::string(200000, '{') + "x", "x"},
      {std::string("{\\rtf1 a\0b}", 11), "ab"},
  };
  for (const Case& c : cases) {
    const double start = ThreadSeconds();
    EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.rtf.substr(0, 60);
    EXPECT_LT(ThreadSeconds() - start, 2.0);
  }
  // Out-of-range sizes and colours give a usable format.
  const RtfDocument sizes = ReadRtf(cases[15].rtf);
  const auto& runs = sizes.paragraphs.at(0).runs;
  EXPECT_EQ(runs.at(1).format.sizePt, 1638);
  EXPECT_EQ(runs.at(2).format.sizePt, 0);
  const RtfDocument colour = ReadRtf(cases[17].rtf);
  EXPECT_EQ(colour.paragraphs.at(0).runs.at(0).format.color, (RtfColor{255, 0, 255}));
}

TEST(RtfRead, LargeInputInLinearTime) {
  auto input = [](size_t size) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    while (rtf.size() < size) rtf += "{\\b\\fs20 x\\'e9\\u956?}\\par ";
    return rtf + "}";
  };
  // 32 times the input: about 32 times the time when the reader is linear, about a thousand
  // times when it is quadratic. The bound of 128 leaves a linear reader four times its
  // ratio, and catches a reader whose quadratic part at the large size is about three
  // times its linear part.
  const std::string small = input(62'500), large = input(2'000'000);
  // The time of the read alone: the document read before is let go outside it.
  auto read = [](const std::string& rtf, RtfDocument& doc) {
    doc = {};
    const double start = ThreadSeconds();
    RtfDocument read = ReadRtf(rtf);
    const double seconds = ThreadSeconds() - start;
    doc = std::move(read);
    return seconds;
  };
  // The fastest of a few reads of each, taken in turn, so that neither size alone meets a
  // stretch of a loaded machine where every read is slower (caches shared, the clock
  // rate lowered).
  RtfDocument doc;
  double smallTime = 1e9, largeTime = 1e9;
  for (int i = 0; i < 3; ++i) {
    smallTime = std::min(smallTime, read(small, doc));
    largeTime = std::min(largeTime, read(large, doc));
  }
  EXPECT_GT(doc.paragraphs.size(), 50'000u);
  EXPECT_EQ(doc.paragraphs.back().Text(), "x\u00e9\u03bc");
  EXPECT_LT(largeTime / smallTime, 128.0) << smallTime << " s, then " << largeTime << " s";
}

TEST(RtfWrite, WindowsTemplateRoundTrips) {
  const RtfDocument doc = ReadRtf(kWindowsTemplate);
  const std::string rtf = WriteRtf(doc);
  EXPECT_EQ(ReadRtf(rtf), doc);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Times New "
                     "Roman;}{\\f2\\fnil\\fcharset0 Arial CE;}}"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("\\protect Do not edit"), std::string::npos) << rtf;
  // The rich-text box is given ASCII, whatever the text; line ends only as CR LF, so that
  // the setup file's line-break escaping keeps the value on one line.
  for (size_t i = 0; i < rtf.size(); ++i) {
    const auto c = static_cast<unsigned char>(rtf[i]);
    EXPECT_LT(c, 0x80u);
    if (c == '\n') {
      EXPECT_TRUE(i > 0 && rtf[i - 1] == '\r');
    }
    if (c == '\r') {
      EXPECT_TRUE(i + 1 < rtf.size() && rtf[i + 1] == '\n');
    }
  }
}

TEST(RtfWrite, EscapesText) {
  RtfDocument doc;
  RtfParagraph p;
  p.Append("a{b}\\c \u00e9\u20ac \u03bc \U0001F600\tx\ny 9", Fmt("Arial", 8.25));
  doc.paragraphs.push_back(p);
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\fs17 a\\{b\\}\\\\c \\'e9\\'80 \\u956? \\u-10179?\\u-8704?\\tab x\\line y 9\\par"),
            std::string::npos)
      << rtf;
  const RtfDocument back = ReadRtf(rtf);
  EXPECT_EQ(back.paragraphs.at(0).Text(), p.Text());
  EXPECT_EQ(back.paragraphs.at(0).runs.at(0).format.sizePt, 8.5);  // whole half points
}

TEST(RtfWrite, FormatChangesAndDefaults) {
  RtfDocument doc;
  RtfParagraph p1;
  RtfCharFormat big = Fmt("Verdana", 14);
  big.bold = big.italic = big.underline = true;
  big.color = RtfColor{1, 2, 3};
  p1.Append("big", big);
  p1.Append("plain", {});  // no font, no size, automatic colour
  p1.Append("sized", Fmt("", 9));
  doc.paragraphs.push_back(p1);
  RtfParagraph p2;
  p2.align = RtfAlign::Right;
  doc.paragraphs.push_back(p2);
  RtfParagraph p3;
  p3.align = RtfAlign::Right;
  p3.Append("r", {});
  doc.paragraphs.push_back(p3);

  const RtfDocument back = ReadRtf(WriteRtf(doc));
  ASSERT_EQ(back.paragraphs.size(), 3u);
  ASSERT_EQ(back.paragraphs[0].runs.size(), 3u);
  EXPECT_EQ(back.paragraphs[0].runs[0], p1.runs[0]);
  // Runs without a font are written in font 0, the first font the document names.
  EXPECT_EQ(back.paragraphs[0].runs[1], (RtfRun{"plain", Fmt("Verdana", 0)}));
  EXPECT_EQ(back.paragraphs[0].runs[2], (RtfRun{"sized", Fmt("Verdana", 9)}));
  EXPECT_TRUE(back.paragraphs[1].runs.empty());
  EXPECT_EQ(back.paragraphs[1].align, RtfAlign::Right);
  EXPECT_EQ(back.paragraphs[2].align, RtfAlign::Right);

  // A document that names no font gets the default one, and an empty one stays empty.
  RtfDocument bare;
  bare.paragraphs.push_back({});
  bare.paragraphs[0].Append("x", {});
  EXPECT_EQ(ReadRtf(WriteRtf(bare)).paragraphs.at(0).runs.at(0).format.fontName,
            kRtfDefaultFontName);
  EXPECT_TRUE(ReadRtf(WriteRtf(RtfDocument{})).paragraphs.empty());
}

// Whatever the reader makes of any input, the writer writes it so that it reads back the
// same (runs without a font taking font 0, as documented).
TEST(RtfWrite, ReadWriteReadIsStable) {
  const std::vector<std::string> pieces = {
      "{", "}", "\\", "\\b ", "\\b0 ", "\\i ", "\\ul ", "\\ulnone ", "\\protect ", "\\par ",
      "\\line ", "\\tab ", "\\'e9", "\\'8", "\\'82\\'a0", "\\u956?", "\\u-10179?", "\\u-8704?",
      "\\uc0 ", "\\uc2 ", "\\f0 ", "\\f1 ", "\\f7 ", "\\fs20 ", "\\fs-3 ", "\\cf1 ", "\\cf9 ",
      "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Times {x};}}", "{\\fonttbl\\f0 A\\'e9;\\f1 ;}",
      "{\\colortbl ;\\red255\\green0\\blue0;}", "{\\*\\x ", "\\plain ", "\\pard ", "\\qc ",
      "\\qr ", "a", "b", " ", ";", "\xc3\xa9", "\xff", "\r\n", "\\bin3 ", "\\~", "\\\\", "\\{",
      "\\ansicpg932 ", "\\ansicpg1251 "};
  std::mt19937 rng(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::string rtf = "{\\rtf1 ";
    const int n = static_cast<int>(rng() % 60);
    for (int k = 0; k < n; ++k) rtf += pieces[rng() % pieces.size()];
    const RtfDocument doc = ReadRtf(rtf);
    std::string font0;
    for (const auto& p : doc.paragraphs)
      for (const auto& r : p.runs)
        if (font0.empty()) font0 = r.format.fontName;
    if (font0.empty()) font0 = kRtfDefaultFontName;
    RtfDocument expected;
    for (const auto& p : doc.paragraphs) {
      RtfParagraph q;
      q.align = p.align;
      for (RtfRun r : p.runs) {
        if (r.format.fontName.empty()) r.format.fontName = font0;
        q.Append(r.text, r.format);
      }
      expected.paragraphs.push_back(q);
    }
    const std::string written = WriteRtf(doc);
    ASSERT_EQ(ReadRtf(written), expected) << rtf << "\n" << written;
  }
}

}  // namespace
}  // namespace vel
