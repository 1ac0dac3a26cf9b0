// What a message box is handed: every text shortened in the middle to what a box can lay out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/MessageBox.h"

namespace vel {
namespace {

TEST(BoxText, LongLinesAndLongTextsKeepTheirBeginningAndEnd) {
  const std::string path = "/" + std::string(4'000'000, 'a') + "/end.vms";
  const std::string report = "Fault Description:         " + std::string(1000, 'x') + "!\r\n\r\nFirmware Version:  4.48";
  const std::string many = [] {
    std::string t;
    for (int i = 0; i < 400; ++i) t += "line " + std::to_string(i) + "\r\n";
    return t;
  }();
  struct Case {
    const char* what;
    std::string text;
    std::string starts, ends;
  } cases[] = {
      {"a path of four million characters", path + "\r\n\r\nVelmar cannot read this file.", "/aaa",
       "a/end.vms\r\n\r\nVelmar cannot read this file."},
      {"one long line among short ones", report, "Fault Description:         xxx",
       "xxx!\r\n\r\nFirmware Version:  4.48"},
      {"many short lines", many, "line 0\r\nline 1\r\n", "line 398\r\nline 399\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = BoxText(c.text);
    EXPECT_LE(shown.size(), kBoxTextLength);
    EXPECT_EQ(shown.rfind(c.starts, 0), 0u) << shown.substr(0, 80);
    ASSERT_GE(shown.size(), c.ends.size());
    EXPECT_EQ(shown.substr(shown.size() - c.ends.size()), c.ends);
    EXPECT_NE(shown.find("..."), std::string::npos);
    for (size_t at = 0, next; at < shown.size(); at = next + 1) {
      next = shown.find('\n', at);
      if (next == std::string::npos) next = shown.size();
      EXPECT_LE(next - at, kBoxLineLength);
    }
    // A line break is never cut into a lone CR or LF.
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == '\r') {
        EXPECT_EQ(shown[i + 1], '\n') << i;
      }
      if (shown[i] == '\n') {
        EXPECT_EQ(shown[i - 1], '\r') << i;
      }
    }
  }
  const std::string shortText = "The settings in the north file have changed.\r\n\r\nDo you want to save the changes?";
  EXPECT_EQ(BoxText(shortText), shortText);
}

TEST(BoxText, TheCutFallsBetweenCharacters) {
  std::string umlauts;
  for (int i = 0; i < 1000; ++i) umlauts += "\xC3\xA4";  // ä
  const std::string shown = BoxText(umlauts);
  EXPECT_LE(shown.size(), kBoxLineLength);
  const size_t dots = shown.find("...");
  ASSERT_NE(dots, std::string::npos);
  EXPECT_EQ(dots % 2, 0u);
  EXPECT_EQ((shown.size() - dots - 3) % 2, 0u);
  EXPECT_EQ(shown.substr(dots + 3, 2), "\xC3\xA4");
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Long texts dense with 2-, 3- and 4-byte characters (and, in texts of short lines, CR LFs),
// shifted byte by byte under both cuts: whatever the bytes at the cut, the text shown fits
// the limit, keeps the text's own beginning and end, and splits no character or CR LF.
TEST(BoxText, NoCutFallsInsideACharacterOrALineBreak) {
  struct Level {
    const char* what;
    size_t size;   // about, of the text
    size_t limit;  // what it is shortened to
    bool lines;    // short lines, so that only the whole text is cut
  } levels[] = {{"one long line", 1000, kBoxLineLength, false}, {"many short lines", 4000, kBoxTextLength, true}};
  const std::string characters[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x93\xA1"};  // ä € and a 4-byte one
  for (const Level& level : levels) {
    for (const std::string& character : characters) {
      const std::string unit = character + "abc" + (level.lines ? "\r\n" : "");
      // Every position of the characters (and line breaks) under the first cut, and under the second.
      for (size_t lead = 0; lead < unit.size(); ++lead) {
        for (size_t extra = 0; extra < unit.size(); ++extra) {
          std::string text(lead, 'z');
          while (text.size() < level.size) text += unit;
          text += std::string(extra, 'y');
          SCOPED_TRACE(std::string(level.what) + ", " + std::to_string(character.size()) + "-byte character, " +
                       std::to_string(lead) + " bytes before the first, " + std::to_string(extra) + " after the last");
          const std::string shown = BoxText(text);
          EXPECT_LE(shown.size(), level.limit);
          const size_t dots = shown.find("...");
          ASSERT_NE(dots, std::string::npos);
          const size_t head = dots, tail = shown.size() - dots - 3;
          // Both ends, each about half of the limit, as the text has them.
          EXPECT_GE(head, level.limit / 2 - 8);
          EXPECT_GE(tail, level.limit / 2 - 8);
          EXPECT_EQ(shown.substr(0, head), text.substr(0, head));
          EXPECT_EQ(shown.substr(dots + 3), text.substr(text.size() - tail));
          // The bytes on either side of each cut.
          const size_t resumes = text.size() - tail;
          EXPECT_FALSE(IsContinuation(text[head])) << "the beginning ends inside a character";
          EXPECT_FALSE(IsContinuation(text[resumes])) << "the end begins inside a character";
          EXPECT_FALSE(text[head - 1] == '\r' && text[head] == '\n') << "the beginning ends in a CR LF";
          EXPECT_FALSE(text[resumes - 1] == '\r' && text[resumes] == '\n') << "the end begins in a CR LF";
        }
      }
    }
  }
}

// The handler is handed the whole text and caption: what it logs or says keeps them whole,
// and a box it shows shortens them (BoxText) itself.
TEST(MsgBox, TheHandlerIsHandedTheWholeTextAndCaption) {
  std::vector<std::string> seen;
  ScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, int) {
    seen = {text, caption};
    return vbOK;
  });
  const std::string path = std::string(1'000'000, 'p');
  const std::string caption(5000, 'c');
  EXPECT_EQ(MsgBox(path + "\r\n\r\nx", vbExclamation, caption), vbOK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], path + "\r\n\r\nx");
  EXPECT_EQ(seen[1], caption);
}

}  // namespace
}  // namespace vel
