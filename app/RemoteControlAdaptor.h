#pragma once
// The automation class on the session bus: service "Velmar.RemoteControl", object
// "/RemoteControl", interface "Velmar.RemoteControl". Every client (a unique bus name) gets
// its own RemoteControl object at its first call; the object ends when its client leaves
// the bus, and once no client holds one the program ends if it was started for automation.
// ScanState, Status and Visible are announced by org.freedesktop.DBus.Properties'
// PropertiesChanged when they change.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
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

class RemoteControlAdaptor : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Velmar.RemoteControl")
  Q_PROPERTY(int ScanState READ ScanState SCRIPTABLE true)
  Q_PROPERTY(QString Status READ Status SCRIPTABLE true)
  Q_PROPERTY(bool Visible READ Visible WRITE setVisible SCRIPTABLE true)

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

  int ScanState();
  QString Status();
  bool Visible();
  void setVisible(bool blnNewValue);

 public Q_SLOTS:
  Q_SCRIPTABLE bool OpenInterface();
  Q_SCRIPTABLE void CloseInterface();
  Q_SCRIPTABLE int FileOpen(const QString& strFileName);
  // The file name is not used and may be empty; one signature each, so that stock bus
  // tools find one method of the name.
  Q_SCRIPTABLE int ScanSnapshot(const QString& strFileName);
  Q_SCRIPTABLE int ScanRun(const QString& strFileName);
  Q_SCRIPTABLE int ScanStop();

 Q_SIGNALS:
  // Declared for the interface's description only: Change is sent to the one client that
  // holds the automation client reference, never broadcast.
  Q_SCRIPTABLE void Change(double dblFrequency, const QDBusVariant& varData);

 private:
  // The calling client's object, created at its first call; a call from outside the bus
  // gets a passing object.
  std::shared_ptr<RemoteControl> Caller();
  void ClientLeft(const QString& name);
  void SendChange(const QString& client, double dblFrequency, const Variant& varData);
  void LastClientGone();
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
