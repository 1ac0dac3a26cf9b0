#pragma once
// The display the windows are shown on, from its opening to its end, as Qt's platform plug-in
// reports them.
//
// The opening: QApplication opens the display, and a platform plug-in that cannot start ends
// the program with a message that says what is missing, and status 1, not with abort().
//
// The end: the X server gone (a logout ends it with the session, often with no signal at all),
// or the Wayland compositor. The platform then ends the process at once, which would lose what
// a scan has measured and leave the receiver in remote: Qt's X11 plug-in warns and calls exit(1)
// on the main thread, the Wayland plug-in warns and calls _exit(1) on the thread that found the
// loss (its event thread as often as the main thread), and Xlib calls the I/O error handler of
// whoever set the last one (GTK's, loaded with Qt's GTK platform theme, calls _exit(1), also
// under Qt on Wayland when GTK is on Xwayland); on Wayland that theme's GDK reports its own
// connection's loss through GLib's log and calls _exit(1). The watch sees each of them, the warnings whatever the logging rules say, and makes
// the close a signal makes as far as it can without a window: once, on the main thread, never
// returning into the plug-in's exit. Whichever reports first says the loss; the others are not
// printed. From the loss on nothing may pump events, touch a window or wait for a dialog.
#include <QtGlobal>

#include <functional>
#include <string>

class QString;

namespace vel {

// Empty when the program has somewhere to show its windows: QT_QPA_PLATFORM names a
// platform, or DISPLAY (X11) or WAYLAND_DISPLAY is set. Otherwise the message to print
// before ending with a failure status.
std::string NoDisplayMessage();
// What the program needs to show its windows, and how to run it without a screen; first,
// when only WAYLAND_DISPLAY is set and `waylandPlugin` is false, that Qt's Wayland platform
// plug-in is what is missing.
std::string DisplayHelpText(bool waylandPlugin);
// Whether Qt finds a platform plug-in for `key` ("wayland", "xcb") in its plug-in folders.
bool PlatformPluginInstalled(const QString& key);

// True once the display has gone (and the loss has been said on stderr).
bool DisplayGone();

// True when the windows are drawn nowhere: Qt's offscreen and minimal platforms show no window
// to anyone, so nobody reads a box or dialog, let alone answers it, and none may wait for an
// answer. The program's start decides it once from the platform, as soon as QApplication has
// opened it (DecideDrawnNowhere); until then, and in code run without that start (tests that
// answer the boxes and dialogs themselves), the windows are taken to be seen.
bool DrawnNowhere();
void DecideDrawnNowhere();

// The program's end is decided, with `status`: a loss of the display reported from now on,
// where no close is left to make (the window has unloaded), ends the process with it, also
// in its last steps after the watch.
void DecideEndStatus(int status);

// The words in which the display's loss is reported: the warnings of Qt's X11 and Wayland
// plug-ins, Xlib's I/O error texts, and GDK's for its Wayland and X11 connections.
bool IsDisplayLostMessage(const QString& message);

// The display has gone: on the main thread, the close of the watch is made now and never
// returns, unless it is being made already (a wait inside it pumps events), when this
// returns at once. Whatever would pump the window's events calls this instead.
void CloseForLostDisplay();

// While QApplication opens the display; one object at a time, not beside a DisplayEndWatch.
// A display that cannot be opened ends the process with status 1 and what the program needs;
// with `status`, a start refused already, with that status and Qt's own lines alone.
class DisplayOpening {
 public:
  DisplayOpening();
  explicit DisplayOpening(int status);
  ~DisplayOpening();
  DisplayOpening(const DisplayOpening&) = delete;
  DisplayOpening& operator=(const DisplayOpening&) = delete;
};

class DisplayEndWatch {
 public:
  // `close` ends the process; it runs on the main thread, once, when the display has gone,
  // reported on whichever thread. The watch takes Xlib's I/O error handler over from the
  // platform and its theme, which have been loaded (Qt on X11, GTK on X11 under any platform).
  // One object at a time.
  explicit DisplayEndWatch(std::function<void()> close);
  ~DisplayEndWatch();
  DisplayEndWatch(const DisplayEndWatch&) = delete;
  DisplayEndWatch& operator=(const DisplayEndWatch&) = delete;
};

}  // namespace vel
