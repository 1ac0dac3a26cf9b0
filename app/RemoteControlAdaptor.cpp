#include "app/RemoteControlAdaptor.h"

#include <QByteArray>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>

#include <cstdio>

#include "app/frmMain.h"

namespace vel {

QVariant ToDBusValue(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::Boolean: return QVariant(value.ToBool());
    case Variant::Type::Integer: return QVariant::fromValue<qint16>(value.ToInteger());
    case Variant::Type::Long: return QVariant::fromValue<qint32>(value.ToLong());
    case Variant::Type::Double: return QVariant(value.ToDouble());
    case Variant::Type::String: return QVariant(QString::fromStdString(value.ToString()));
    case Variant::Type::Bytes: {
      const ByteArray bytes = value.ToBytes();
      return QVariant(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    case Variant::Type::Empty: break;
  }
  // A D-Bus variant cannot be empty: an empty datum goes as an empty text.
  return QVariant(QString());
}

RemoteControlAdaptor::RemoteControlAdaptor(QDBusConnection connection, std::function<void()> lastClientGone,
                                           QString serviceName, QObject* parent)
    : QObject(parent),
      mConnection(std::move(connection)),
      mLastClientGone(std::move(lastClientGone)),
      mServiceName(std::move(serviceName)) {
  mWatcher = new QDBusServiceWatcher(this);
  mWatcher->setConnection(mConnection);
  mWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(mWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
          [this](const QString& name) { ClientLeft(name); });
  // The run state changes inside the calls that change it; the status text with the
  // window's status bar; the visibility with the window's show and hide.
  mRunState.setChangedHandler([this] { AnnounceChanges(); });
  if (frmMain* window = MainWindow()) {
    connect(window, &frmMain::StatusChanged, this, [this] { AnnounceChanges(); });
    window->installEventFilter(this);
  }
}

RemoteControlAdaptor::~RemoteControlAdaptor() {
  for (const auto& [name, object] : mClients)
    if (HeldRemoteControl() == object) SetRemoteControl(nullptr);
  if (mRegistered) {
    mConnection.unregisterService(mServiceName);
    mConnection.unregisterObject(QString::fromLatin1(kRemoteControlPath));
  }
}

bool RemoteControlAdaptor::Register() {
  if (!mConnection.isConnected()) {
    std::fprintf(stderr, "velmar: no session bus: the automation class is not offered\n");
    return false;
  }
  if (!mConnection.registerObject(QString::fromLatin1(kRemoteControlPath), this,
                                  QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableProperties |
                                      QDBusConnection::ExportScriptableSignals)) {
    std::fprintf(stderr, "velmar: the object %s cannot be exported\n", kRemoteControlPath);
    return false;
  }
  if (!mConnection.registerService(mServiceName)) {
    std::fprintf(stderr, "velmar: the bus name %s is taken: %s\n", mServiceName.toLocal8Bit().constData(),
                 mConnection.lastError().message().toLocal8Bit().constData());
    mConnection.unregisterObject(QString::fromLatin1(kRemoteControlPath));
    return false;
  }
  mRegistered = true;
  mAnnounced = Properties();
  return true;
}

void RemoteControlAdaptor::EndUnlessHeldWithin(int milliseconds) {
  QTimer::singleShot(milliseconds, this, [this] {
    if (mClients.empty() && !mEnded) LastClientGone();
  });
}

void RemoteControlAdaptor::LastClientGone() {
  mEnded = true;
  if (mLastClientGone) mLastClientGone();
}

QVariantMap RemoteControlAdaptor::Properties() const {
  const frmMain* window = MainWindow();
  QVariantMap now;
  now.insert(QStringLiteral("ScanState"), static_cast<int>(mRunState.State()));
  now.insert(QStringLiteral("Status"), window ? QString::fromStdString(window->StatusPanel(1)) : QString());
  now.insert(QStringLiteral("Visible"), window && window->isVisible());
  return now;
}

void RemoteControlAdaptor::AnnounceChanges() {
  if (!mRegistered) return;
  const QVariantMap now = Properties();
  QVariantMap changed;
  for (auto it = now.constBegin(); it != now.constEnd(); ++it)
    if (mAnnounced.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  if (changed.isEmpty()) return;
  mAnnounced = now;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kRemoteControlPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << QString::fromLatin1(kRemoteControlInterface) << changed << QStringList();
  mConnection.send(signal);
}

bool RemoteControlAdaptor::eventFilter(QObject* watched, QEvent* event) {
  // The window's visible flag is settled once the show or hide has been handled.
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
    QMetaObject::invokeMethod(this, [this] { AnnounceChanges(); }, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}

std::shared_ptr<RemoteControl> RemoteControlAdaptor::Caller() {
  if (!calledFromDBus()) return std::make_shared<RemoteControl>();
  const QString client = message().service();
  auto it = mClients.find(client);
  if (it != mClients.end()) return it->second;
  auto object = std::make_shared<RemoteControl>(
      [this, client](double f, const Variant& v) { SendChange(client, f, v); });
  mClients.emplace(client, object);
  mWatcher->addWatchedService(client);
  // A client that left between its call and the watch would never be reported.
  if (auto* bus = mConnection.interface(); bus && !bus->isServiceRegistered(client).value())
    QMetaObject::invokeMethod(this, [this, client] { ClientLeft(client); }, Qt::QueuedConnection);
  return object;
}

void RemoteControlAdaptor::ClientLeft(const QString& name) {
  auto it = mClients.find(name);
  if (it == mClients.end()) return;
  mWatcher->removeWatchedService(name);
  // A client gone from the bus can neither receive Change nor call CloseInterface: its
  // object lets go of the reference, so that the program does not stay up for nobody.
  if (HeldRemoteControl() == it->second) SetRemoteControl(nullptr);
  mClients.erase(it);
  if (mClients.empty()) LastClientGone();
}

void RemoteControlAdaptor::SendChange(const QString& client, double dblFrequency, const Variant& varData) {
  QDBusMessage signal = QDBusMessage::createTargetedSignal(
      client, QString::fromLatin1(kRemoteControlPath), QString::fromLatin1(kRemoteControlInterface),
      QStringLiteral("Change"));
  signal << dblFrequency << QVariant::fromValue(QDBusVariant(ToDBusValue(varData)));
  mConnection.send(signal);
}

bool RemoteControlAdaptor::OpenInterface() { return Caller()->OpenInterface(); }
void RemoteControlAdaptor::CloseInterface() { Caller()->CloseInterface(); }

int RemoteControlAdaptor::FileOpen(const QString& strFileName) {
  auto object = Caller();
  return object->FileOpen(strFileName.toStdString());
}

int RemoteControlAdaptor::ScanSnapshot(const QString& strFileName) {
  return Caller()->ScanSnapshot(strFileName.toStdString());
}
int RemoteControlAdaptor::ScanRun(const QString& strFileName) { return Caller()->ScanRun(strFileName.toStdString()); }
int RemoteControlAdaptor::ScanStop() { return Caller()->ScanStop(); }

int RemoteControlAdaptor::ScanState() { return Caller()->ScanState(); }
QString RemoteControlAdaptor::Status() { return QString::fromStdString(Caller()->Status()); }
bool RemoteControlAdaptor::Visible() { return Caller()->Visible(); }
void RemoteControlAdaptor::setVisible(bool blnNewValue) { Caller()->setVisible(blnNewValue); }

}  // namespace vel
