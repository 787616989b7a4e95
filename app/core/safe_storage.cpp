/*
 * Wraps each platform::SecureStore call in a coroutine that logs and swallows failures. Every call
 * that reaches the store holds a Pending while it awaits, so busy() reports true until the last of
 * them has finished.
 */
#include "core/safe_storage.h"

#include <QDebug>

namespace velmora {

QCoro::Task<std::optional<QString>> SafeStorage::read(QString key) const
{
    if (!_store) {
        qDebug().noquote() << "Storage: not read (no store)";
        co_return std::nullopt;
    }
    // Pending keeps its own copy of the shared counter, so the counter stays alive through the
    // await even if this SafeStorage is gone. The count drops when the coroutine ends, on any
    // path.
    const Pending pending(_pending);
    const platform::SecureStore::ReadResult result = co_await _store->read(key);
    if (!result.status.ok) {
        qDebug().noquote() << QStringLiteral("Storage: not read (") + result.status.error + QLatin1Char(')');
        co_return std::nullopt;
    }
    co_return result.value;
}

QCoro::Task<> SafeStorage::write(QString key, QString value) const
{
    if (!_store) {
        qDebug().noquote() << "Storage: not kept (no store)";
        co_return;
    }
    const Pending pending(_pending);
    const platform::Status status = co_await _store->write(key, value);
    if (!status.ok)
        qDebug().noquote() << QStringLiteral("Storage: not kept (") + status.error + QLatin1Char(')');
}

QCoro::Task<> SafeStorage::remove(QString key) const
{
    if (!_store) {
        qDebug().noquote() << "Storage: not removed (no store)";
        co_return;
    }
    const Pending pending(_pending);
    const platform::Status status = co_await _store->remove(key);
    if (!status.ok)
        qDebug().noquote() << QStringLiteral("Storage: not removed (") + status.error + QLatin1Char(')');
}

QCoro::Task<bool> SafeStorage::readSwitch(QString key) const
{
    const std::optional<QString> value = co_await read(key);
    // An absent key or a failed read gives nullopt, which differs from "0", so the switch counts
    // as on; any other stored text is on too.
    co_return value != QStringLiteral("0");
}

} // namespace velmora
