/*
 * Opens links by starting xdg-open, or a configured program, with the URL as its only argument,
 * and reports through a Completion whether it worked. The first of four events decides the answer:
 * the program's exit, a failure to start, the answer limit (counted as success), or the process
 * object's destruction (counted as failure). Each process is a child of _running, so the
 * destructor can find and kill any that are still running. Opening links inside the app is not
 * offered.
 */
#include "platform/linux/desktop_url_opener.h"

#include "platform/linux/completion.h"

#include <QDebug>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace velmora::platform_linux {

DesktopUrlOpener::DesktopUrlOpener(QString program, std::chrono::milliseconds answerLimit)
    : _program(std::move(program)), _answerLimit(answerLimit), _running(std::make_unique<QObject>())
{
}

DesktopUrlOpener::~DesktopUrlOpener()
{
    for (QProcess *process : _running->findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        // The destroyed connection stays, so waiting coroutines still get false when _running
        // deletes these processes after this body.
        QObject::disconnect(process, &QProcess::finished, nullptr, nullptr);
        QObject::disconnect(process, &QProcess::errorOccurred, nullptr, nullptr);
        process->kill();
        // The wait is at most one second per process.
        process->waitForFinished(1000);
    }
}

QCoro::Task<bool> DesktopUrlOpener::openExternal(QString url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    // A string without a scheme, such as "example.org", is refused rather than guessed at.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        co_return false;
    const QString program =
        _program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : _program;
    if (program.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Links: not opened (no xdg-open)");
        co_return false;
    }

    const Completion<bool> opened;
    auto *process = new QProcess(_running.get());
    process->setProgram(program);
    // The link is one argument, never read by a shell.
    process->setArguments({parsed.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [opened, process](int code, QProcess::ExitStatus status) {
                         const bool ok = status == QProcess::NormalExit && code == 0;
                         // Success needs a normal exit with code 0; a failure after the time limit
                         // has already answered true is not logged.
                         if (!ok && !opened.isDone())
                             qDebug().noquote()
                                 << QStringLiteral("Links: not opened (xdg-open ended with %1)").arg(code);
                         opened.complete(ok);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [opened, process](QProcess::ProcessError error) {
        // Other errors, such as a crash, also end in finished, which is handled above.
        if (error != QProcess::FailedToStart)
            return;
        qDebug().noquote() << QStringLiteral("Links: not opened (") + process->errorString() + QLatin1Char(')');
        opened.complete(false);
        process->deleteLater();
    });
    // Ended with the opener: nothing came back.
    QObject::connect(process, &QObject::destroyed, [opened] { opened.complete(false); });
    // A program still running at the limit without having failed counts as having opened the link;
    // the timer is tied to the process, so it is dropped if the process is deleted first.
    QTimer::singleShot(_answerLimit, process, [opened] { opened.complete(true); });
    process->start();
    // Completion resumes the coroutine from the event loop, never from inside a process signal
    // handler that is about to call deleteLater.
    co_return co_await opened;
}

QCoro::Task<bool> DesktopUrlOpener::openInApp(QString)
{
    co_return false;
}

} // namespace velmora::platform_linux
