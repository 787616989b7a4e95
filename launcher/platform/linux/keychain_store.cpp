#include "platform/linux/keychain_store.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace velmora::platform_linux {

using platform::Status;

namespace {

// Starts the job from the event loop, after the caller has begun to wait for
// its finished signal: QtKeychain may report some failures (no backend, a
// locked store) from inside start() itself, which a wait that begins only
// afterwards would miss for good.
//
// The job has no parent and deletes itself after finished (auto-delete), so
// nothing can destroy it while the coroutine waits; its deleteLater() is
// posted after the queued delivery that resumes the coroutine, so the job is
// still alive when its results are read. The QPointer check only guards
// against a future change of that order.
template <typename Job>
QCoro::Task<QPointer<Job>> run(Job *job)
{
    QPointer<Job> guard(job);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(static_cast<QKeychain::Job *>(job), &QKeychain::Job::finished);
    co_return guard;
}

Status statusOf(const QKeychain::Job *job)
{
    if (!job)
        return Status::failure(QStringLiteral("the keychain job ended unseen"));
    if (job->error() == QKeychain::NoError)
        return Status::success();
    const QString why = job->errorString();
    return Status::failure(why.isEmpty() ? QStringLiteral("keychain error %1").arg(int(job->error())) : why);
}

} // namespace

QCoro::Task<platform::SecureStore::ReadResult> KeychainStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    const QPointer<QKeychain::ReadPasswordJob> done = co_await run(job);
    if (done && done->error() == QKeychain::EntryNotFound)
        co_return ReadResult{Status::success(), std::nullopt};
    const Status status = statusOf(done);
    if (!status.ok)
        co_return ReadResult{status, std::nullopt};
    co_return ReadResult{status, done->textData()};
}

QCoro::Task<Status> KeychainStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    job->setTextData(value);
    const QPointer<QKeychain::WritePasswordJob> done = co_await run(job);
    co_return statusOf(done);
}

QCoro::Task<Status> KeychainStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    const QPointer<QKeychain::DeletePasswordJob> done = co_await run(job);
    // Removing a key that is not there leaves the store as asked.
    if (done && done->error() == QKeychain::EntryNotFound)
        co_return Status::success();
    co_return statusOf(done);
}

} // namespace velmora::platform_linux
