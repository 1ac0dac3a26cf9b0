/*
 * Carries rich text between RtfDocument and QTextDocument in both directions, leaving the RTF
 * syntax to ReadRtf and WriteRtf. On the way in, a run sets just the properties it has, so the
 * document's default font supplies the rest. On the way out those gaps are filled from that same
 * font, so a run that named no font comes back with one. Protection travels as
 * kRtfProtectedProperty on the character format.
 */
#include "platform/rtf/qt/RtfQt.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/com/PluginContract.h"

// The measurement plug-ins bring in libVelRtfQt.so with their setup dialogs.
VELMAR_CONTRACT_STAMP()

namespace vel {
namespace {

Qt::Alignment ToQt(RtfAlign align) {
  switch (align) {
    case RtfAlign::Center: return Qt::AlignHCenter;
    case RtfAlign::Right: return Qt::AlignRight;
    case RtfAlign::Justify: return Qt::AlignJustify;
    case RtfAlign::Left: break;
  }
  return Qt::AlignLeft;
}

RtfAlign FromQt(Qt::Alignment align) {
  // The mask drops the vertical bits; a value with no horizontal bit ends up as Left.
  const Qt::Alignment h = align & Qt::AlignHorizontal_Mask;
  if (h & Qt::AlignHCenter) return RtfAlign::Center;
  if (h & Qt::AlignJustify) return RtfAlign::Justify;
  if (h & Qt::AlignRight) return RtfAlign::Right;
  return RtfAlign::Left;
}

QTextCharFormat ToQt(const RtfCharFormat& f) {
  QTextCharFormat format;
  if (f.bold) format.setFontWeight(QFont::Bold);
  if (f.italic) format.setFontItalic(true);
  if (f.underline) format.setFontUnderline(true);
  if (f.protect) format.setProperty(kRtfProtectedProperty, true);
  if (!f.fontName.empty()) format.setFontFamilies({QString::fromStdString(f.fontName)});
  if (f.sizePt > 0) format.setFontPointSize(f.sizePt);
  if (f.color) format.setForeground(QColor(f.color->red, f.color->green, f.color->blue));
  return format;
}

RtfCharFormat FromQt(const QTextCharFormat& format, const QFont& defaultFont) {
  RtfCharFormat f;
  // The model has a single bold step: DemiBold and heavier count, Medium does not. A weight set on
  // the text wins over the default font, even when it says not bold.
  f.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                        : defaultFont.bold();
  f.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic()
                                                         : defaultFont.italic();
  f.underline = format.hasProperty(QTextFormat::TextUnderlineStyle) ||
                        format.hasProperty(QTextFormat::FontUnderline)
                    ? format.fontUnderline()
                    : defaultFont.underline();
  f.protect = format.boolProperty(kRtfProtectedProperty);
  QString family;
  if (format.hasProperty(QTextFormat::FontFamilies)) {
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty()) family = families.front();
  }
  if (family.isEmpty() && format.hasProperty(QTextFormat::FontFamily)) {
    family = format.stringProperty(QTextFormat::FontFamily);
  }
  if (family.isEmpty()) family = defaultFont.family();
  f.fontName = family.toStdString();
  if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
    f.sizePt = format.fontPointSize();
  } else if (defaultFont.pointSizeF() > 0) {
    // pointSizeF() is -1 for a font sized in pixels; sizePt then stays 0, meaning not given.
    f.sizePt = defaultFont.pointSizeF();
  }
  // Text without a brush of its own keeps no colour, so it stays automatic instead of being fixed
  // to black.
  if (format.hasProperty(QTextFormat::ForegroundBrush) &&
      format.foreground().style() != Qt::NoBrush) {
    const QColor c = format.foreground().color();
    f.color = RtfColor{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                       static_cast<uint8_t>(c.blue())};
  }
  return f;
}

}  // namespace

void RtfModelToDocument(const RtfDocument& model, QTextDocument& document) {
  document.clear();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  for (size_t p = 0; p < model.paragraphs.size(); ++p) {
    const RtfParagraph& para = model.paragraphs[p];
    QTextBlockFormat block;
    if (para.align != RtfAlign::Left) block.setAlignment(ToQt(para.align));
    // A cleared document still has one block, and the first paragraph takes it over; inserting
    // there too would leave an empty line on top. Three paragraphs thus need two insertBlock
    // calls.
    if (p == 0) {
      cursor.setBlockFormat(block);
    } else {
      // The empty character format keeps the new block from inheriting the format of the previous
      // paragraph's last run.
      cursor.insertBlock(block, QTextCharFormat());
    }
    for (const RtfRun& run : para.runs) {
      QString text = QString::fromStdString(run.text);
      text.remove(QChar('\r'));
      // A line break inside a paragraph is Qt's line separator; '\n' would start a block.
      text.replace(QChar('\n'), QChar(QChar::LineSeparator));
      cursor.insertText(text, ToQt(run.format));
    }
  }
  cursor.endEditBlock();
}

RtfDocument DocumentToRtfModel(const QTextDocument& document) {
  RtfDocument model;
  // Qt's empty document still holds one block, which the loop would turn into an empty paragraph.
  // A model of one empty paragraph therefore comes back with none.
  if (document.isEmpty()) return model;
  const QFont defaultFont = document.defaultFont();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    RtfParagraph para;
    para.align = FromQt(block.blockFormat().alignment());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      QString text = fragment.text();
      text.replace(QChar(QChar::LineSeparator), QChar('\n'));
      text.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
      // This character stands for an embedded object such as an image, which the model cannot
      // hold.
      text.remove(QChar(QChar::ObjectReplacementCharacter));
      // Fragments that differ just in properties the model lacks get equal formats here, and
      // Append joins them into one run.
      para.Append(text.toStdString(), FromQt(fragment.charFormat(), defaultFont));
    }
    model.paragraphs.push_back(std::move(para));
  }
  return model;
}

void RtfToDocument(const std::string& rtf, QTextDocument& document) {
  RtfModelToDocument(ReadRtf(rtf), document);
}

std::string DocumentToRtf(const QTextDocument& document) {
  return WriteRtf(DocumentToRtfModel(document));
}

// Going through the model turns Qt's line separators into `lineBreak` as well.
std::string DocumentToPlainText(const QTextDocument& document, std::string_view lineBreak) {
  return PlainText(DocumentToRtfModel(document), lineBreak);
}

}  // namespace vel
