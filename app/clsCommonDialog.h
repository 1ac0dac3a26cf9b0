#pragma once
// The main window's common file dialog: one object that keeps its title, initial folder,
// file name and filter from one use to the next. Tests answer it through a handler.
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace vel {

class clsCommonDialog {
 public:
  std::string DialogTitle;
  std::string InitDir;
  std::string FileName;
  std::string Filter;      // "Setup Files (*.vms)|*.vms": description | pattern pairs
  std::string DefaultExt;  // "*.vms": given to a chosen name that has no extension
  bool OverwritePrompt = true;  // the save dialog asks before an existing file is replaced

  // Shows the open or the save dialog; false when cancelled. On OK, FileName holds the
  // chosen file.
  bool ShowOpen(QWidget* parent);
  bool ShowSave(QWidget* parent);

  // Test seam: answers the dialog with a file name, or nothing for Cancel.
  using Handler = std::function<std::optional<std::string>(const clsCommonDialog& dialog, bool save)>;
  static void SetHandler(Handler handler);

 private:
  bool Show(QWidget* parent, bool save);
};

}  // namespace vel
