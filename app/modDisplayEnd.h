#pragma once
// The end of the display: the X server gone (a logout ends it with the session, often with
// no signal at all), or the Wayland compositor. Qt's platform plug-in then warns, from
// inside its event processing, and ends the process at once (exit(1) under X11), which
// would lose what a scan has measured and leave the receiver in remote. The watch sees the
// warning and makes, right there, the close a signal makes as far as it can without a
// window; that close must not return, for the plug-in ends the process as it returns.
// From then on nothing may pump events, touch a window or wait for a dialog.
#include <QtGlobal>

#include <functional>

class QString;

namespace vel {

// True once the display has gone.
bool DisplayGone();

// The platform plug-in's warning that the display's connection is lost.
bool IsDisplayLostMessage(const QString& message);

class DisplayEndWatch {
 public:
  // `close` runs on the main thread when the display has gone, in the frame of the warning,
  // and ends the process. One object at a time.
  explicit DisplayEndWatch(std::function<void()> close);
  ~DisplayEndWatch();
  DisplayEndWatch(const DisplayEndWatch&) = delete;
  DisplayEndWatch& operator=(const DisplayEndWatch&) = delete;

 private:
  QtMessageHandler mPrevious = nullptr;
};

}  // namespace vel
