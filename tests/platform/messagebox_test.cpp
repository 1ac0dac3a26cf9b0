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

// Each cut of a long line (kBoxLineLength) and of a long text of short lines
// (kBoxTextLength) tried at every byte of a 2-, 3- and 4-byte character and of a CR LF:
// the beginning kept ends before the character the cut falls in, the end kept begins after
// it, and a character or line break the cut misses stays whole.
TEST(BoxText, EveryCutInsideACharacterOrALineBreakMovesOutOfIt) {
  struct Level {
    const char* what;
    size_t size;   // of the text
    size_t limit;  // what it is shortened to
    bool lines;    // short lines, so that only the whole text is cut
  } levels[] = {{"one long line", 1000, kBoxLineLength, false}, {"many short lines", 4000, kBoxTextLength, true}};
  struct Piece {
    const char* what;
    std::string bytes;
    bool lineBreak;
  } pieces[] = {{"2-byte character", "\xC3\xA4", false},      // ä
                {"3-byte character", "\xE2\x82\xAC", false},  // €
                {"4-byte character", "\xF0\x9F\x93\xA1", false},
                {"CR LF", "\r\n", true}};
  for (const Level& level : levels) {
    // Where the middle is cut out when no character is in the way.
    const size_t head = (level.limit - 3) / 2;
    const size_t tail = level.size - (level.limit - 3 - head);
    for (const Piece& piece : pieces) {
      if (piece.lineBreak && !level.lines) continue;  // a line holds no line break
      const size_t width = piece.bytes.size();
      for (size_t offset = 0; offset <= width; ++offset) {
        SCOPED_TRACE(std::string(level.what) + ", " + piece.what + ", cut " + std::to_string(offset) +
                     " bytes into it");
        // Filler, with a CR LF every 100 bytes well away from both cuts where lines are wanted.
        std::string text(level.size, 'a');
        if (level.lines) {
          for (size_t at = 98; at + 2 <= level.size; at += 100) {
            if (at + 10 > head && at < head + 10) continue;
            if (at + 10 > tail && at < tail + 10) continue;
            text.replace(at, 2, "\r\n");
          }
        }
        const size_t first = head - offset, second = tail - offset;
        text.replace(first, width, piece.bytes);
        text.replace(second, width, piece.bytes);
        const bool inside = offset > 0 && offset < width;
        const size_t kept = inside ? first : head;
        const size_t resumes = inside ? second + width : tail;
        const std::string expected = text.substr(0, kept) + "..." + text.substr(resumes);
        const std::string shown = BoxText(text);
        EXPECT_EQ(shown, expected) << "kept " << shown.find("...") << " bytes, expected " << kept;
        EXPECT_LE(shown.size(), level.limit);
      }
    }
  }
}

TEST(MsgBox, TheHandlerIsHandedTheShortenedTextAndCaption) {
  std::vector<std::string> seen;
  ScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, int) {
    seen = {text, caption};
    return vbOK;
  });
  const std::string path = std::string(1'000'000, 'p');
  EXPECT_EQ(MsgBox(path + "\r\n\r\nx", vbExclamation, std::string(5000, 'c')), vbOK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], BoxText(path + "\r\n\r\nx"));
  EXPECT_LE(seen[0].size(), kBoxLineLength + 5);
  EXPECT_LE(seen[1].size(), kBoxLineLength);
}

}  // namespace
}  // namespace vel
