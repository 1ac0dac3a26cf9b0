/*
 * Turns the dialog's stored fields into a Qt file dialog, or into a question to the test handler,
 * and writes the answer back. ShowOpen and ShowSave both go through Show, where FileName is input
 * and result at once: it proposes the start file and is replaced only when a name was chosen.
 */
#include "app/clsCommonDialog.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

// Shared by all dialog objects; while it is empty, Show uses the real Qt dialogs.
clsCommonDialog::Handler gHandler;

// "Setup Files (*.vms)|*.vms|All Files (*.*)|*.*" as Qt's filter text.
QString QtFilter(const std::string& filter) {
  const auto parts = rt::Split(filter, "|");
  QStringList out;
  // Takes the parts two by two; a last description without a pattern is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = QString::fromStdString(parts[i + 1]).replace(';', ' ');
    QString description = QString::fromStdString(parts[i]);
    // Qt reads the patterns from the parentheses, so "Setup|*.a;*.b" becomes "Setup (*.a *.b)". A
    // description that already has a parenthesis is passed on unchanged.
    out << (description.contains('(') ? description : description + " (" + patterns + ")");
  }
  return out.join(QStringLiteral(";;"));
}

std::string WithDefaultExtension(std::string name, const std::string& defaultExt) {
  const size_t slash = name.rfind('/');
  // Only the part after the last slash is searched for a dot, so with "*.vms" the name "/a.b/run"
  // still becomes "/a.b/run.vms".
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string ext = defaultExt;
  if (ext.rfind("*", 0) == 0) ext.erase(0, 1);
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  // "*.*" has been cut to ".*" by now and adds nothing.
  if (!base.empty() && base.find('.') == std::string::npos && !ext.empty() && ext != ".*") name += ext;
  return name;
}

}  // namespace

void clsCommonDialog::SetHandler(Handler handler) { gHandler = std::move(handler); }

bool clsCommonDialog::ShowOpen(QWidget* parent) { return Show(parent, false); }
bool clsCommonDialog::ShowSave(QWidget* parent) { return Show(parent, true); }

bool clsCommonDialog::Show(QWidget* parent, bool save) {
  std::optional<std::string> chosen;
  if (gHandler) {
    chosen = gHandler(*this, save);
  } else {
    QString start = QString::fromStdString(FileName.empty() ? InitDir : FileName);
    // A bare file name is put into InitDir; one that holds a slash is used as it is.
    if (!FileName.empty() && FileName.find('/') == std::string::npos && !InitDir.empty())
      start = QString::fromStdString(InitDir + "/" + FileName);
    const QString title = QString::fromStdString(DialogTitle);
    const QString filter = QtFilter(Filter);
    const QString name = save ? QFileDialog::getSaveFileName(parent, title, start, filter, nullptr,
                                                             OverwritePrompt ? QFileDialog::Options()
                                                                             : QFileDialog::DontConfirmOverwrite)
                              : QFileDialog::getOpenFileName(parent, title, start, filter);
    if (!name.isEmpty()) chosen = name.toStdString();
  }
  // An empty name from the handler counts as Cancel too, and FileName keeps its old value.
  if (!chosen || chosen->empty()) return false;
  // The open dialog returns existing files only; a typed save name gets the extension.
  FileName = save ? WithDefaultExtension(*chosen, DefaultExt) : *chosen;
  return true;
}

}  // namespace vel
