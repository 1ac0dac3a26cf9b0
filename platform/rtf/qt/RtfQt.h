#pragma once
// The notes editors (the setup dialog's template, the notes dialog) are QTextEdits; their
// documents go to and from the RTF text that setup files and run backups hold.
#include <QTextFormat>
#include <string>
#include <string_view>

#include "platform/rtf/Rtf.h"

class QTextDocument;

namespace vel {

// Character-format property (bool) of protected text; the editor refuses to change text
// that carries it.
inline constexpr int kRtfProtectedProperty = QTextFormat::UserProperty + 1;

// Replaces the document's content with the RTF (or plain) text.
void RtfToDocument(const std::string& rtf, QTextDocument& document);
// The document as RTF for the Windows rich-text box (see WriteRtf).
std::string DocumentToRtf(const QTextDocument& document);
// The document's text with its paragraph and line breaks as `lineBreak`.
std::string DocumentToPlainText(const QTextDocument& document,
                                std::string_view lineBreak = "\r\n");

// The two halves of the above, for callers that hold the model.
void RtfModelToDocument(const RtfDocument& model, QTextDocument& document);
// Runs without their own font or size take the document's default font and size, so that
// the RTF shows the text as the editor did.
RtfDocument DocumentToRtfModel(const QTextDocument& document);

}  // namespace vel
