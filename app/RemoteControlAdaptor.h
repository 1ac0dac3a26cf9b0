#pragma once
// The automation class on the session bus: service "Velmar.RemoteControl", object
// "/RemoteControl", interface "Velmar.RemoteControl". Every client (a unique bus name) gets
// its own RemoteControl object at its first call; the object ends when its client leaves
// the bus, and once no client holds one the program ends if it was started for automation.
// ScanState, Status and Visible are announced by org.freedesktop.DBus.Properties'
// PropertiesChanged when they change.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QObject>
#include <QVariantMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "app/RemoteControl.h"

class QDBusServiceWatcher;

namespace vel {

constexpr const char* kRemoteControlService = "Velmar.RemoteControl";
constexpr const char* kRemoteControlPath = "/RemoteControl";
constexpr const char* kRemoteControlInterface = "Velmar.RemoteControl";

// The object answers its messages itself (a virtual object), so that every call, a
// property read or write included, is known by its client.
class RemoteControlAdaptor : public QDBusVirtualObject {
  Q_OBJECT

 public:
  // `lastClientGone` runs once no client holds an object any more (UnloadIfAutomation).
  // `serviceName` is the bus name to take (another one only where several programs share
  // one bus, as parallel tests do).
  explicit RemoteControlAdaptor(QDBusConnection connection, std::function<void()> lastClientGone = {},
                                QString serviceName = QString::fromLatin1(kRemoteControlService),
                                QObject* parent = nullptr);
  ~RemoteControlAdaptor() override;

  // Exports the object and takes the service name; false (with the reason on stderr) when
  // the bus is not reachable or the name is taken.
  bool Register();
  // The number of clients that hold an object.
  int ClientCount() const { return static_cast<int>(mClients.size()); }
  // For a start that no client may ever hold (the bus started the program for a client
  // that then only introspected, or left before its first call): unless a client holds
  // an object `milliseconds` from now, `lastClientGone` runs then.
  void EndUnlessHeldWithin(int milliseconds);

  // The interface: methods OpenInterface, CloseInterface, FileOpen(s), ScanSnapshot(s),
  // ScanRun(s) (the file name is not used and may be empty), ScanStop; properties
  // ScanState, Status, Visible (read and write); signal Change(d, v), sent to the one
  // client that holds the automation client reference, never broadcast.
  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  // The client's object, created at its first call.
  std::shared_ptr<RemoteControl> Caller(const QString& client);
  // Properties.Get, Set and GetAll; the reply to send.
  QDBusMessage PropertyCall(const QDBusMessage& message, RemoteControl& object);
  QDBusMessage MethodCall(const QDBusMessage& message, RemoteControl& object);
  void ClientLeft(const QString& name);
  void SendChange(const QString& client, double dblFrequency, const Variant& varData);
  void LastClientGone();
  // Why the service name was not granted, for the message on stderr.
  QString NameRefusal() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The properties as they stand now.
  QVariantMap Properties() const;
  // Sends PropertiesChanged with those that differ from what was last announced.
  void AnnounceChanges();

  QDBusConnection mConnection;
  std::function<void()> mLastClientGone;
  QDBusServiceWatcher* mWatcher = nullptr;
  std::map<QString, std::shared_ptr<RemoteControl>> mClients;
  QString mServiceName;
  bool mRegistered = false;
  bool mEnded = false;
  // Its own view of the program's run state, for the change events.
  IPaceletState mRunState;
  QVariantMap mAnnounced;
};

// The Variant as a D-Bus variant's value.
QVariant ToDBusValue(const Variant& value);

}  // namespace vel
