#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace velmora::platform_linux {

// Hands one D-Bus signal to a function. QtDBus delivers signals only to the
// slots of a QObject; the platform classes are plain classes and own one
// relay per signal they follow. The connection is dropped with the relay.
class DbusSignalRelay final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QDBusMessage &)>;

    explicit DbusSignalRelay(Handler handler) : _handler(std::move(handler)) {}
    ~DbusSignalRelay() override;

    // Follows `name` of `interface` at `path`, sent by whoever owns `service`
    // (also when it starts later). False when the bus refused the match.
    bool follow(QDBusConnection bus, const QString &service, const QString &path, const QString &interface,
                const QString &name);

private slots:
    void deliver(const QDBusMessage &message);

private:
    Handler _handler;
    QDBusConnection _bus{QString()};
    QString _service, _path, _interface, _name;
    bool _following = false;
};

} // namespace velmora::platform_linux
