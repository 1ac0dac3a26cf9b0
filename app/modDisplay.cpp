#include "app/modDisplay.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QString>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "app/clsApp.h"

// GLib's logging, through which GTK's GDK reports its own display connection's loss.
#include <glib.h>

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace vel {
namespace {

std::atomic<bool> gOpening{false};
// The status a display that cannot be opened ends the process with; -1: 1, with what the
// program needs said.
std::atomic<int> gOpeningStatus{-1};
std::atomic<bool> gGone{false};
std::atomic<bool> gClosing{false};
bool gDrawnNowhere = false;
std::atomic<std::function<void()>*> gClose{nullptr};
// The status the program ends with, once its end is decided (-1 until then).
std::atomic<int> gDecided{-1};
// The loss is said once, by whichever part of the program reports it first; the program's own
// line follows it. DisplayGone() turns true only once both have been said.
std::mutex gSaying;
bool gLossSaid = false;
QtMessageHandler gPrevious = nullptr;

// Whether the user's logging rules let the default category's warnings and criticals out: the
// watch keeps them coming to its handler, which prints only what these allow.
QLoggingCategory::CategoryFilter gPreviousFilter = nullptr;
std::atomic<bool> gUserWarnings{true};
std::atomic<bool> gUserCriticals{true};
bool gXlibTaken = false;
XIOErrorHandler gPreviousXlibHandler = nullptr;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool IsDefaultCategory(const char* name) { return name && std::strcmp(name, "default") == 0; }

// Also called, for every category, while it is being installed and before the filter it
// replaces is known: the category is then as the rules have made it.
void FilterCategory(QLoggingCategory* category) {
  if (gPreviousFilter) gPreviousFilter(category);
  if (!IsDefaultCategory(category->categoryName())) return;
  // The plug-ins report the loss in the default category (qWarning), which rules such as
  // "*.warning=false" would silence before any handler saw it.
  gUserWarnings = category->isWarningEnabled();
  gUserCriticals = category->isCriticalEnabled();
  category->setEnabled(QtWarningMsg, true);
  category->setEnabled(QtCriticalMsg, true);
}

bool UserAllows(QtMsgType type, const QMessageLogContext& context) {
  if (!IsDefaultCategory(context.category)) return true;
  if (type == QtWarningMsg) return gUserWarnings;
  if (type == QtCriticalMsg) return gUserCriticals;
  return true;
}

// The loss reported on a thread that is not the main thread (the Wayland plug-in's event
// thread): the main thread makes the close, woken if it waits for events (a wait of the
// program's own pumps events every few milliseconds, and so finds the loss itself). This
// thread never returns into the plug-in, whose exit would end the process under the close.
[[noreturn]] void LeaveTheCloseToTheMainThread(QCoreApplication& app) {
  QMetaObject::invokeMethod(&app, [] { CloseForLostDisplay(); }, Qt::QueuedConnection);
  for (;;) ::pause();
}

// The first report of the loss is said by `say`; later ones are not.
void SayTheLossOnce(const std::function<void()>& say) {
  const std::lock_guard<std::mutex> lock(gSaying);
  if (gLossSaid) return;
  gLossSaid = true;
  say();
}

void DisplayLost() {
  {
    const std::lock_guard<std::mutex> lock(gSaying);
    if (!gGone) {
      std::fprintf(stderr, "velmar: the display has gone: the program closes as for SIGTERM\n");
      gGone = true;
    }
  }
  // The window has closed and the program's end is decided (also while the watch is still in
  // place): the close has been made, and the loss ends the process with the status it gave.
  if (gDecided >= 0) EndProcess(gDecided);
  QCoreApplication* app = QCoreApplication::instance();
  // Before the watch the reporter ends the program as it would.
  if (!gClose || !app) return;
  if (!OnMainThread()) LeaveTheCloseToTheMainThread(*app);
  CloseForLostDisplay();
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool lost = type != QtDebugMsg && type != QtInfoMsg && IsDisplayLostMessage(message);
  // Each of the Wayland plug-in's threads that finds the connection broken warns before it
  // would end the process; with the first held here, the others would say it again.
  const auto say = [&] {
    if (gPrevious && UserAllows(type, context)) gPrevious(type, context, message);
  };
  if (lost)
    SayTheLossOnce(say);
  else
    say();
  if (type == QtFatalMsg && gOpening) {
    if (gOpeningStatus >= 0) EndProcess(gOpeningStatus);
    // Qt has said why in the lines before; its closing advice to reinstall does not apply.
    const bool wayland = PlatformPluginInstalled(QStringLiteral("wayland"));
    std::fprintf(stderr, "velmar: the display cannot be opened\n%s\n", DisplayHelpText(wayland).c_str());
    EndProcess(1);
  }
  if (lost) DisplayLost();
}

// Xlib's I/O error handler, which Xlib calls when a connection of the process has failed
// (Qt's own on X11, or GTK's for the GTK platform theme, on X11 also under Qt on Wayland when
// GDK_BACKEND keeps GTK on Xwayland) and which must not return: Xlib would exit(1). Xlib's
// own words for the loss are reported as the plug-ins report theirs.
extern "C" int OnXlibIoError(Display* display) {
  const int number = errno;
  const char* name = display ? DisplayString(display) : "";
  if (number == EPIPE)
    qWarning("X connection to %s broken (explicit kill or server shutdown).", name);
  else
    qWarning("XIO:  fatal IO error %d (%s) on X server \"%s\"", number, std::strerror(number), name);
  // No close could be made here (one is being made already): the status decided, if any.
  EndProcess(gDecided >= 0 ? gDecided.load() : 1);
}

std::string FieldText(const GLogField& field) {
  const char* text = static_cast<const char*>(field.value);
  if (!text) return {};
  return field.length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(field.length));
}

// GLib's log writer. GTK's GDK (loaded with Qt's GTK platform theme) keeps a display
// connection of its own; its Wayland back-end reports that connection's loss as a message of
// its domain "Gdk" and then calls _exit(1), from its event source on the main thread, and so
// does its X11 back-end from its Xlib I/O error handler, where that handler is GDK's. That
// message is taken as the plug-ins' warnings are, and the close it makes never returns.
GLogWriterOutput OnGLibLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  std::string domain, message;
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = FieldText(fields[i]);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = FieldText(fields[i]);
  }
  if (domain != "Gdk" || !IsDisplayLostMessage(QString::fromStdString(message)))
    return g_log_writer_default(level, fields, count, data);
  SayTheLossOnce([&] { g_log_writer_default(level, fields, count, data); });
  DisplayLost();
  return G_LOG_WRITER_HANDLED;
}

void InstallHandler() { gPrevious = qInstallMessageHandler(OnMessage); }
void RemoveHandler() { qInstallMessageHandler(gPrevious); }

}  // namespace

std::string DisplayHelpText(bool waylandPlugin) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool wantsWayland = platform && *platform ? std::strstr(platform, "wayland") != nullptr
                                                  : IsSet("WAYLAND_DISPLAY");
  std::string text;
  if (wantsWayland && !waylandPlugin)
    text = "velmar: Qt's Wayland platform plug-in is not installed (Debian package qt6-wayland): it is needed for "
           "the Wayland display (WAYLAND_DISPLAY)\n";
  return text + "velmar: it needs an X11 (DISPLAY) or Wayland (WAYLAND_DISPLAY) display; to run it without a screen, "
                "set QT_QPA_PLATFORM=offscreen";
}

std::string NoDisplayMessage() {
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return {};
  return "velmar: no display is set\n" + DisplayHelpText(true);
}

bool PlatformPluginInstalled(const QString& key) {
  QStringList folders;
  if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) folders << own;
  for (const QString& path : QCoreApplication::libraryPaths()) folders << path + QStringLiteral("/platforms");
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files)) {
      // What Qt itself reads of a plug-in before it loads it: the keys it offers.
      const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
      const QJsonObject plugin = meta.value(QStringLiteral("MetaData")).toObject();
      for (const QJsonValue offered : plugin.value(QStringLiteral("Keys")).toArray())
        if (offered.toString().compare(key, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

bool DisplayGone() { return gGone; }

bool DrawnNowhere() { return gDrawnNowhere; }

void DecideDrawnNowhere() {
  const QString platform = QGuiApplication::platformName();
  gDrawnNowhere = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void DecideEndStatus(int status) { gDecided = status; }

bool IsDisplayLostMessage(const QString& message) {
  static const char* const kOpenings[] = {
      "The X11 connection broke",                          // Qt's X11 plug-in: its events, its Xlib handler
      "The Wayland connection broke",                      // Qt's Wayland plug-in: the compositor gone
      "The Wayland connection experienced a fatal error",  // and any other fault of the connection
      "XIO:  fatal IO error ",                             // Xlib
      "Error reading events from display: ",               // GDK's Wayland back-end: its connection
      "Error flushing display: ",                          //
      "Lost connection to Wayland compositor.",            //
  };
  for (const char* opening : kOpenings)
    if (message.startsWith(QLatin1String(opening))) return true;
  if (message.startsWith(QLatin1String("Error ")) && message.endsWith(QLatin1String(" dispatching to Wayland display.")))
    return true;  // GDK's Wayland back-end
  // GDK's X11 back-end, its Xlib I/O error handler: "<program>: Fatal IO error 32 (Broken
  // pipe) on X server :1."
  if (message.indexOf(QLatin1String(": Fatal IO error ")) > 0 && message.contains(QLatin1String(" on X server ")))
    return true;
  return message.startsWith(QLatin1String("X connection to ")) &&
         message.contains(QLatin1String(" broken (explicit kill or server shutdown)"));
}

void CloseForLostDisplay() {
  std::function<void()>* close = gClose;
  if (!close || !OnMainThread() || gClosing.exchange(true)) return;
  (*close)();
}

DisplayOpening::DisplayOpening() : DisplayOpening(-1) {}

DisplayOpening::DisplayOpening(int status) {
  gOpeningStatus = status;
  gOpening = true;
  InstallHandler();
}

DisplayOpening::~DisplayOpening() {
  RemoveHandler();
  gOpening = false;
  gOpeningStatus = -1;
}

DisplayEndWatch::DisplayEndWatch(std::function<void()> close) {
  gClosing = false;
  gDecided = -1;
  gClose = new std::function<void()>(std::move(close));
  InstallHandler();
  gPreviousFilter = QLoggingCategory::installFilter(FilterCategory);
  // Xlib's handler is the process's, for every connection: Qt's on X11, and GTK's of the GTK
  // theme, which may be on X11 whatever Qt's platform is (GDK_BACKEND=x11 under Qt on
  // Wayland). Taken whatever the platform: with no connection it is never called.
  gPreviousXlibHandler = XSetIOErrorHandler(OnXlibIoError);
  gXlibTaken = true;
  // GLib takes one writer for the life of the process; without a watch it passes the loss on
  // as it would.
  static std::once_flag writer;
  std::call_once(writer, [] { g_log_set_writer_func(OnGLibLog, nullptr, nullptr); });
}

DisplayEndWatch::~DisplayEndWatch() {
  delete gClose.exchange(nullptr);
  // With the program's end decided, a loss in its last steps (the windows' and the platform's
  // teardown) still ends it with the decided status: the handlers stay.
  if (gDecided >= 0) return;
  if (gXlibTaken) XSetIOErrorHandler(gPreviousXlibHandler);
  gXlibTaken = false;
  QLoggingCategory::installFilter(gPreviousFilter);
  gPreviousFilter = nullptr;
  RemoveHandler();
}

}  // namespace vel
