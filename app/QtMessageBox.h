#pragma once
// Message boxes of the program: the plain-C++ seam of platform/win (MsgBox) answered by a
// real, modal Qt box. Tests replace the handler with ScopedMessageBoxHandler.
namespace vel {

// Installs the Qt handler (the program calls it once after creating the application).
void InstallQtMessageBoxes();

}  // namespace vel
