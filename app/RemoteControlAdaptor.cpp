/*
 * Answers D-Bus calls on a virtual object by reading each message itself. handleMessage finds or
 * creates the sender's RemoteControl through Caller, lets MethodCall or PropertyCall build the
 * reply, and sends it. In the other direction SendChange carries data to one client, and
 * AnnounceChanges compares the current properties with mAnnounced and signals the difference.
 * mClients ties each object to its client's presence on the bus: the watcher reports a departure
 * to ClientLeft, which drops the entry and, after the last one, runs LastClientGone. Nothing is
 * announced until Register has succeeded.
 */
#include "app/RemoteControlAdaptor.h"

#include <QByteArray>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>

#include <cstdio>

#include "app/frmMain.h"

namespace vel {

// Qt chooses the D-Bus type from the C++ type inside the QVariant, so the types here decide what
// the client receives: a qint16 travels as n, a qint32 as i, a QByteArray as ay. A short passed to
// the plain QVariant constructor would be promoted to int and arrive as i, hence fromValue.
QVariant ToDBusValue(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::Boolean: return QVariant(value.ToBool());
    case Variant::Type::Integer: return QVariant::fromValue<qint16>(value.ToInteger());
    case Variant::Type::Long: return QVariant::fromValue<qint32>(value.ToLong());
    case Variant::Type::Double: return QVariant(value.ToDouble());
    case Variant::Type::String: return QVariant(QString::fromStdString(value.ToString()));
    case Variant::Type::Bytes: {
      const ByteArray bytes = value.ToBytes();
      // The explicit length keeps zero bytes inside the data, and this constructor copies, so the
      // result outlives the local array.
      return QVariant(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    case Variant::Type::Empty: break;
  }
  // A D-Bus variant cannot be empty: an empty datum goes as an empty text.
  return QVariant(QString());
}

// The main window should exist by now: without one, neither the status text nor the visibility is
// followed, and only a run state change leads to an announcement. The watcher starts without
// names; Caller adds one for each client.
RemoteControlAdaptor::RemoteControlAdaptor(QDBusConnection connection, std::function<void()> lastClientGone,
                                           QString serviceName, QObject* parent)
    : QDBusVirtualObject(parent),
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
    // Qt drops the filter by itself when either object is destroyed, so the destructor need not
    // remove it.
    window->installEventFilter(this);
  }
}

// The change callback of each client's object captures this adaptor. The global reference could
// keep such an object alive past mClients, and a later Change would then call into a destroyed
// adaptor, so the reference is let go first.
RemoteControlAdaptor::~RemoteControlAdaptor() {
  for (const auto& [name, object] : mClients)
    if (HeldRemoteControl() == object) SetRemoteControl(nullptr);
  // Only a completed Register is undone here; its failure paths leave nothing registered.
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
  // The object is exported before the name is taken, so a client that sees the name appear already
  // finds the object behind it.
  if (!mConnection.registerVirtualObject(QString::fromLatin1(kRemoteControlPath), this)) {
    std::fprintf(stderr, "velmar: the object %s cannot be exported\n", kRemoteControlPath);
    return false;
  }
  if (!mConnection.registerService(mServiceName)) {
    std::fprintf(stderr, "velmar: the bus name %s is taken: %s\n", mServiceName.toLocal8Bit().constData(),
                 NameRefusal().toLocal8Bit().constData());
    mConnection.unregisterObject(QString::fromLatin1(kRemoteControlPath));
    return false;
  }
  // The present values become the baseline: the first PropertiesChanged carries only what has
  // moved since registration, not the whole set.
  mRegistered = true;
  mAnnounced = Properties();
  return true;
}

// Goes from the most direct reason to the least: the connection's own error, then the owner of the
// name, with the process number added only if the bus tells it. A full answer reads like "it is
// owned by the connection :1.42, process 1234". The owner may itself leave before it is asked for,
// which gives the text with the bus's error.
QString RemoteControlAdaptor::NameRefusal() const {
  // The bus refuses a name that another connection owns without an error: the request
  // just is not granted, so the owner is what tells the user why.
  if (mConnection.lastError().isValid()) return mConnection.lastError().message();
  QDBusConnectionInterface* bus = mConnection.interface();
  if (!bus) return QStringLiteral("the bus gave no reason");
  const QDBusReply<QString> owner = bus->serviceOwner(mServiceName);
  if (!owner.isValid()) return QStringLiteral("the bus gave no reason (%1)").arg(owner.error().message());
  QString why = QStringLiteral("it is owned by the connection %1").arg(owner.value());
  const QDBusReply<uint> pid = bus->servicePid(owner.value());
  if (pid.isValid()) why += QStringLiteral(", process %1").arg(pid.value());
  return why;
}

// The timer has this adaptor as its context, so it does not fire after the adaptor is gone. With
// 5000, a client that comes after one second and leaves after two has already led to
// LastClientGone; at five seconds the map is empty again, and mEnded prevents a second run.
void RemoteControlAdaptor::EndUnlessHeldWithin(int milliseconds) {
  QTimer::singleShot(milliseconds, this, [this] {
    if (mClients.empty() && !mEnded) LastClientGone();
  });
}

// The flag is set before the callback so that a pending timer finds it whatever the callback does.
// ClientLeft does not look at it: a client that comes later and leaves again runs the callback
// once more.
void RemoteControlAdaptor::LastClientGone() {
  mEnded = true;
  if (mLastClientGone) mLastClientGone();
}

// Without a main window the status reads as empty and the visibility as false. The names and value
// types have to match those PropertyCall returns, or a client would see one property in two forms.
QVariantMap RemoteControlAdaptor::Properties() const {
  const frmMain* window = MainWindow();
  QVariantMap now;
  now.insert(QStringLiteral("ScanState"), static_cast<int>(mRunState.State()));
  now.insert(QStringLiteral("Status"), window ? QString::fromStdString(window->StatusPanel(1)) : QString());
  now.insert(QStringLiteral("Visible"), window && window->isVisible());
  return now;
}

// May be called as often as anything might have changed, since equal values send nothing. If
// ScanState goes from 1 to 2 while Status and Visible stay, the signal holds ScanState alone.
void RemoteControlAdaptor::AnnounceChanges() {
  if (!mRegistered) return;
  const QVariantMap now = Properties();
  QVariantMap changed;
  for (auto it = now.constBegin(); it != now.constEnd(); ++it)
    if (mAnnounced.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  if (changed.isEmpty()) return;
  // Stored before sending, so the next comparison starts from what this signal tells.
  mAnnounced = now;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kRemoteControlPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The last argument lists properties whose new value is not included. It stays empty because the
  // changed values themselves are sent.
  signal << QString::fromLatin1(kRemoteControlInterface) << changed << QStringList();
  mConnection.send(signal);
}

// A filter sees the event before the window does, so the reading is queued until control is back
// in the event loop. The event itself is passed on.
bool RemoteControlAdaptor::eventFilter(QObject* watched, QEvent* event) {
  // The window's visible flag is settled once the show or hide has been handled.
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
    QMetaObject::invokeMethod(this, [this] { AnnounceChanges(); }, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}

// The callback keeps the client's name, not the object: a shared pointer to the object inside its
// own callback would keep it alive forever. The map holds one reference, and OpenInterface may add
// the global one.
std::shared_ptr<RemoteControl> RemoteControlAdaptor::Caller(const QString& client) {
  auto it = mClients.find(client);
  if (it != mClients.end()) return it->second;
  auto object = std::make_shared<RemoteControl>(
      [this, client](double f, const Variant& v) { SendChange(client, f, v); });
  mClients.emplace(client, object);
  // Watch first, ask second: a client leaving before the watch is caught by the question, one
  // leaving after it by the watcher. If both report it, the second ClientLeft finds no entry and
  // returns. The call below is queued because the current message still needs the object.
  mWatcher->addWatchedService(client);
  // A client that left between its call and the watch would never be reported.
  if (auto* bus = mConnection.interface(); bus && !bus->isServiceRegistered(client).value())
    QMetaObject::invokeMethod(this, [this, client] { ClientLeft(client); }, Qt::QueuedConnection);
  return object;
}

// Unknown names are ignored, which makes a repeated report harmless.
void RemoteControlAdaptor::ClientLeft(const QString& name) {
  auto it = mClients.find(name);
  if (it == mClients.end()) return;
  mWatcher->removeWatchedService(name);
  // A client gone from the bus can neither receive Change nor call CloseInterface: its
  // object lets go of the reference, so that the program does not stay up for nobody.
  if (HeldRemoteControl() == it->second) SetRemoteControl(nullptr);
  // Erasing ends the object unless handleMessage still holds it for a call in progress.
  mClients.erase(it);
  if (mClients.empty()) LastClientGone();
}

// The signal is addressed to one bus name, so other clients do not receive it. The QDBusVariant
// wrapper gives the second argument the declared type v; without it a Double would go out as a
// bare d and the signature would be dd instead of dv.
void RemoteControlAdaptor::SendChange(const QString& client, double dblFrequency, const Variant& varData) {
  QDBusMessage signal = QDBusMessage::createTargetedSignal(
      client, QString::fromLatin1(kRemoteControlPath), QString::fromLatin1(kRemoteControlInterface),
      QStringLiteral("Change"));
  signal << dblFrequency << QVariant::fromValue(QDBusVariant(ToDBusValue(varData)));
  mConnection.send(signal);
}

// Nothing is generated from this text: a method or property added here must also be handled in
// MethodCall or PropertyCall, and the other way round.
QString RemoteControlAdaptor::introspect(const QString&) const {
  return QStringLiteral(
      "  <interface name=\"Velmar.RemoteControl\">\n"
      "    <property name=\"ScanState\" type=\"i\" access=\"read\"/>\n"
      "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
      "    <property name=\"Visible\" type=\"b\" access=\"readwrite\"/>\n"
      "    <signal name=\"Change\">\n"
      "      <arg name=\"dblFrequency\" type=\"d\" direction=\"out\"/>\n"
      "      <arg name=\"varData\" type=\"v\" direction=\"out\"/>\n"
      "    </signal>\n"
      "    <method name=\"OpenInterface\">\n"
      "      <arg type=\"b\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"CloseInterface\"/>\n"
      "    <method name=\"FileOpen\">\n"
      "      <arg name=\"strFileName\" type=\"s\" direction=\"in\"/>\n"
      "      <arg type=\"i\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"ScanSnapshot\">\n"
      "      <arg name=\"strFileName\" type=\"s\" direction=\"in\"/>\n"
      "      <arg type=\"i\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"ScanRun\">\n"
      "      <arg name=\"strFileName\" type=\"s\" direction=\"in\"/>\n"
      "      <arg type=\"i\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"ScanStop\">\n"
      "      <arg type=\"i\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n");
}

// False leaves the message to the connection; true means it was dealt with, even if the reply is
// an error. D-Bus lets a caller omit the interface, and such a call is treated as one to the class
// itself. Caller comes after these checks, so a client that merely introspects gets no object.
bool RemoteControlAdaptor::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  const QString interface = message.interface();
  const bool properties = interface == QLatin1String("org.freedesktop.DBus.Properties");
  // The bus's own interfaces (introspection, peer) are answered by the connection.
  if (!properties && !interface.isEmpty() && interface != QLatin1String(kRemoteControlInterface)) return false;
  // The object may end inside the call (its client gone meanwhile): hold it until the reply.
  const std::shared_ptr<RemoteControl> object = Caller(message.service());
  const QDBusMessage reply = properties ? PropertyCall(message, *object) : MethodCall(message, *object);
  // A caller can mark its message as wanting no reply; the call has still been carried out.
  if (message.isReplyRequired()) mConnection.send(reply);
  return true;
}

namespace {

QDBusMessage InvalidArgs(const QDBusMessage& message, const QString& why) {
  return message.createErrorReply(QDBusError::InvalidArgs, why);
}

}  // namespace

// Name and argument signature must both match. FileOpen called with an integer therefore ends at
// the bottom as "No method FileOpen(i) in interface Velmar.RemoteControl", and the object is not
// touched.
QDBusMessage RemoteControlAdaptor::MethodCall(const QDBusMessage& message, RemoteControl& object) {
  const QString member = message.member();
  const QString signature = message.signature();
  auto expects = [&](const char* wanted) { return signature == QLatin1String(wanted); };
  auto text = [&] { return message.arguments().value(0).toString().toStdString(); };
  if (member == QLatin1String("OpenInterface") && expects("")) return message.createReply(object.OpenInterface());
  if (member == QLatin1String("CloseInterface") && expects("")) {
    object.CloseInterface();
    return message.createReply();
  }
  // The cast turns the enum into a plain int, which travels as i: success arrives as -1, failure
  // as 0.
  if (member == QLatin1String("FileOpen") && expects("s")) return message.createReply(int(object.FileOpen(text())));
  if (member == QLatin1String("ScanSnapshot") && expects("s"))
    return message.createReply(int(object.ScanSnapshot(text())));
  if (member == QLatin1String("ScanRun") && expects("s")) return message.createReply(int(object.ScanRun(text())));
  if (member == QLatin1String("ScanStop") && expects("")) return message.createReply(int(object.ScanStop()));
  return message.createErrorReply(QDBusError::UnknownMethod,
                                  QStringLiteral("No method %1(%2) in interface %3")
                                      .arg(member, signature, QLatin1String(kRemoteControlInterface)));
}

// Get, Set and GetAll all have the interface name as their first argument, so it is checked once
// before the member is looked at. An empty name is accepted as meaning this interface.
QDBusMessage RemoteControlAdaptor::PropertyCall(const QDBusMessage& message, RemoteControl& object) {
  const QString member = message.member();
  const QString signature = message.signature();
  const QList<QVariant> args = message.arguments();
  if (args.isEmpty() || args[0].typeId() != QMetaType::QString)
    return InvalidArgs(message, QStringLiteral("The interface name is missing"));
  const QString interface = args[0].toString();
  if (!interface.isEmpty() && interface != QLatin1String(kRemoteControlInterface))
    return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
  // An invalid QVariant stands for an unknown name, and Get and Set test for just that. An empty
  // Status is still valid, because it holds a string.
  auto value = [&](const QString& name) -> QVariant {
    if (name == QLatin1String("ScanState")) return static_cast<int>(object.ScanState());
    if (name == QLatin1String("Status")) return QString::fromStdString(object.Status());
    if (name == QLatin1String("Visible")) return object.Visible();
    return {};
  };
  if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
    QVariantMap all;
    for (const char* name : {"ScanState", "Status", "Visible"})
      all.insert(QLatin1String(name), value(QLatin1String(name)));
    // Qt sends a QVariantMap as a{sv} and wraps each value itself, so no QDBusVariant is needed
    // here, unlike in Get.
    return message.createReply(QVariant::fromValue(all));
  }
  if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
    const QVariant v = value(args[1].toString());
    if (!v.isValid())
      return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property ") + args[1].toString());
    return message.createReply(QVariant::fromValue(QDBusVariant(v)));
  }
  if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
    const QString name = args[1].toString();
    // Existence is tested before writability: setting "Status" is refused as read-only, setting an
    // unlisted name as unknown.
    if (!value(name).isValid())
      return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
    if (name != QLatin1String("Visible"))
      return message.createErrorReply(QDBusError::PropertyReadOnly,
                                      QStringLiteral("The property %1 is read-only").arg(name));
    // The value arrives wrapped because its declared type is v. Its type is checked rather than
    // converted, so an integer 1 is refused instead of being read as true.
    const QVariant v = args[2].value<QDBusVariant>().variant();
    if (v.typeId() != QMetaType::Bool) return InvalidArgs(message, QStringLiteral("Visible takes a Boolean (b)"));
    // A real change reaches eventFilter as a show or hide event and is announced from there,
    // queued.
    object.setVisible(v.toBool());
    return message.createReply();
  }
  return message.createErrorReply(QDBusError::UnknownMethod,
                                  QStringLiteral("No method %1(%2) in interface org.freedesktop.DBus.Properties")
                                      .arg(member, signature));
}

}  // namespace vel
