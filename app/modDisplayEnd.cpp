/*
 * Listens to Qt's messages while a watch exists and answers a lost-display warning on the main
 * thread with the watch's close. The state is global because a Qt message handler is a plain
 * function with no object of its own.
 */
#include "app/modDisplayEnd.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <utility>

namespace vel {
namespace {

std::atomic<bool> gGone{false};
std::atomic<bool> gClosing{false};
std::function<void()>* gClose = nullptr;
QtMessageHandler gPrevious = nullptr;

bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void Close() {
  // The exchange lets one call through: a second loss warning during the close must not start it
  // again.
  if (!gClose || gClosing.exchange(true)) return;
  (*gClose)();
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Passed on first, since the close below ends the process and the message would go unprinted.
  if (gPrevious)
    gPrevious(type, context, message);
  else
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  if (type == QtDebugMsg || type == QtInfoMsg || !IsDisplayLostMessage(message) || !OnMainThread()) return;
  if (!gGone.exchange(true))
    std::fprintf(stderr, "velmar: the display has gone: the program closes as for SIGTERM\n");
  Close();
}

}  // namespace

bool DisplayGone() { return gGone; }

bool IsDisplayLostMessage(const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke")) ||
         message.startsWith(QLatin1String("The Wayland connection broke")) ||
         message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

DisplayEndWatch::DisplayEndWatch(std::function<void()> close) {
  // Set before the handler goes in, as a message may arrive at once.
  gClose = new std::function<void()>(std::move(close));
  gClosing = false;
  mPrevious = qInstallMessageHandler(OnMessage);
  gPrevious = mPrevious;
}

DisplayEndWatch::~DisplayEndWatch() {
  qInstallMessageHandler(mPrevious);
  gPrevious = nullptr;
  delete gClose;
  gClose = nullptr;
}

}  // namespace vel
