/*
 * Checks the bridge between RTF and QTextDocument in both directions. A QGuiApplication is created
 * by a global test environment before the tests touch fonts and destroyed after them. The tests
 * load RTF or plain text with RtfToDocument, or build a document through a cursor, then inspect
 * blocks and their fragments. They convert back with DocumentToRtf and DocumentToPlainText and
 * compare the result with what ReadRtf and RtfToPlainText give, or with literal text.
 */
#include "platform/rtf/qt/RtfQt.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "rtf/WindowsTemplate.h"

namespace vel {
namespace {

// Fonts need a GUI application (offscreen in the tests).
class QtEnvironment : public ::testing::Environment {
 public:
  // QGuiApplication keeps a reference to argc and uses argv for its whole life, so all three are
  // static and outlive this call. A platform already chosen in the environment wins over
  // offscreen.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "rtf_qt_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    mApp = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Ends the application while main is still running, not during static destruction.
  void TearDown() override { mApp.reset(); }

 private:
  std::unique_ptr<QGuiApplication> mApp;
};
// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A fragment is a stretch of text with one character format, so the count shows where formats
// change. An empty block gives an empty vector.
std::vector<QTextFragment> Fragments(const QTextBlock& block) {
  std::vector<QTextFragment> fragments;
  for (auto it = block.begin(); !it.atEnd(); ++it) fragments.push_back(it.fragment());
  return fragments;
}

// The property holds a list of families; value(0) gives an empty string when none is set, where an
// index would assert.
QString Family(const QTextCharFormat& f) {
  return f.property(QTextFormat::FontFamilies).toStringList().value(0);
}

TEST(RtfQt, WindowsTemplateShowsItsFormats) {
  QTextDocument doc;
  RtfToDocument(kWindowsTemplate, doc);
  // Six \par end six paragraphs, the last of them empty; the closing brace adds no seventh.
  ASSERT_EQ(doc.blockCount(), 6);

  const auto title = Fragments(doc.findBlockByNumber(0));
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].text(), "Title");
  EXPECT_EQ(title[0].charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(title[0].charFormat().foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(Family(title[0].charFormat()), "Arial");
  // \fs counts half points: \fs20 is 10 points.
  EXPECT_EQ(title[0].charFormat().fontPointSize(), 10);

  EXPECT_EQ(doc.findBlockByNumber(1).text(), QString::fromUtf8("Caf\u00e9 \u03bc-meter\t25\u00b0C"));
  const auto operatorLine = Fragments(doc.findBlockByNumber(2));
  // "Operator:", a space and "name". The first space after \i0 only ends the control word; the
  // second is text and forms the unformatted middle fragment.
  ASSERT_EQ(operatorLine.size(), 3u);
  EXPECT_TRUE(operatorLine[0].charFormat().fontItalic());
  EXPECT_TRUE(operatorLine[2].charFormat().fontUnderline());
  EXPECT_FALSE(operatorLine[1].charFormat().fontItalic());

  const auto locked = Fragments(doc.findBlockByNumber(3));
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_TRUE(locked[0].charFormat().boolProperty(kRtfProtectedProperty));
  EXPECT_EQ(locked[0].charFormat().foreground().color(), QColor(0, 0, 128));

  const QTextBlock centred = doc.findBlockByNumber(4);
  EXPECT_EQ(centred.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  const auto fonts = Fragments(centred);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(Family(fonts[0].charFormat()), "Times New Roman");
  EXPECT_EQ(Family(fonts[1].charFormat()), "Arial CE");
  // \fs24 stands before \f2, so the size must survive the change of font.
  EXPECT_EQ(fonts[1].charFormat().fontPointSize(), 12);
  EXPECT_TRUE(doc.findBlockByNumber(5).text().isEmpty());

  // Back to RTF and to plain text without losing anything.
  EXPECT_EQ(ReadRtf(DocumentToRtf(doc)), ReadRtf(kWindowsTemplate));
  EXPECT_EQ(DocumentToPlainText(doc), RtfToPlainText(kWindowsTemplate));
}

// What the user formats in the editor reaches the setup file and comes back.
TEST(RtfQt, EditorFormatsRoundTrip) {
  QTextDocument doc;
  // Text inserted without a font is expected to come back with this family and size.
  doc.setDefaultFont(QFont("Sans Serif", 9));
  QTextCursor cursor(&doc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setFontFamilies({"Verdana"});
  bold.setFontPointSize(14);
  cursor.insertText("Bold", bold);
  QTextCharFormat italicRed;
  italicRed.setFontItalic(true);
  italicRed.setForeground(QColor(200, 10, 20));
  cursor.insertText(" italic", italicRed);
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  underline.setFontFamilies({"Courier New"});
  underline.setFontPointSize(8.5);
  underline.setProperty(kRtfProtectedProperty, true);
  // The line separator breaks the line within the block, so it must not add to the block count.
  cursor.insertText(QString::fromUtf8(" \u03bc\u00e9") + QChar(QChar::LineSeparator) + "next",
                    underline);
  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  cursor.insertBlock(right);
  cursor.insertText("plain", QTextCharFormat());
  // A new block format drops the right alignment. This empty third block accounts for the line end
  // after "plain" in the text expected below.
  cursor.insertBlock(QTextBlockFormat());

  const std::string rtf = DocumentToRtf(doc);
  QTextDocument back;
  RtfToDocument(rtf, back);
  ASSERT_EQ(back.blockCount(), 3) << rtf;

  const auto first = Fragments(back.firstBlock());
  ASSERT_EQ(first.size(), 3u) << rtf;
  EXPECT_EQ(first[0].text(), "Bold");
  EXPECT_EQ(first[0].charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(Family(first[0].charFormat()), "Verdana");
  EXPECT_EQ(first[0].charFormat().fontPointSize(), 14);
  EXPECT_FALSE(first[0].charFormat().fontItalic());

  EXPECT_EQ(first[1].text(), " italic");
  EXPECT_TRUE(first[1].charFormat().fontItalic());
  EXPECT_NE(first[1].charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(first[1].charFormat().foreground().color(), QColor(200, 10, 20));
  // Unformatted text takes the editor's default font, so that it looks the same elsewhere.
  EXPECT_EQ(Family(first[1].charFormat()), "Sans Serif");
  EXPECT_EQ(first[1].charFormat().fontPointSize(), 9);

  EXPECT_EQ(first[2].text(), QString::fromUtf8(" \u03bc\u00e9") + QChar(QChar::LineSeparator) + "next");
  EXPECT_TRUE(first[2].charFormat().fontUnderline());
  EXPECT_TRUE(first[2].charFormat().boolProperty(kRtfProtectedProperty));
  EXPECT_EQ(Family(first[2].charFormat()), "Courier New");
  EXPECT_EQ(first[2].charFormat().fontPointSize(), 8.5);

  const QTextBlock second = back.firstBlock().next();
  EXPECT_EQ(second.text(), "plain");
  EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // A text colour never set must stay unset, not come back as explicit black.
  EXPECT_FALSE(Fragments(second).at(0).charFormat().hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_TRUE(back.lastBlock().text().isEmpty());

  EXPECT_EQ(DocumentToPlainText(back),
            "Bold italic \xce\xbc\xc3\xa9\r\nnext\r\nplain\r\n");
  // Writing the reloaded document gives the same bytes, so repeated saving does not change the
  // notes.
  EXPECT_EQ(DocumentToRtf(back), rtf);
}

TEST(RtfQt, EmptyAndPlainNotes) {
  QTextDocument doc;
  // An empty QTextDocument still has one block, which must not turn into a paragraph.
  EXPECT_TRUE(ReadRtf(DocumentToRtf(doc)).paragraphs.empty());
  EXPECT_EQ(DocumentToPlainText(doc), "");

  // Notes kept as plain text come back into the editor as lines, and out unchanged.
  RtfToDocument("Line A\r\n\r\nLine B", doc);
  // The empty middle line counts as a block of its own.
  EXPECT_EQ(doc.blockCount(), 3);
  EXPECT_EQ(DocumentToPlainText(doc), "Line A\r\n\r\nLine B");

  // Loading replaces what was there.
  RtfToDocument("{\\rtf1 x}", doc);
  EXPECT_EQ(doc.toPlainText(), "x");
}

}  // namespace
}  // namespace vel
