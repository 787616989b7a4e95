#include "ui/common/share.h"

#include "core/translations.h"
#include "ui/common/off_thread.h"
#include "ui/common/services.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QWidget>

namespace velmora {

namespace {

constexpr int kSavedBarMs = 8000;

// "report.PDF" gives "pdf"; a name without a dot gives "".
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

void openFile(const QString &path)
{
    // The member chose this file and it was just written: it is opened as it
    // is, outside the link rules for service and pasted links.
    if (platform::UrlOpener *opener = services().urls)
        opener->openExternal(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

} // namespace

void shareText(QWidget *context, const QString &text)
{
    QPointer<QWidget> shown(context);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (shown)
        toast(shown, uiText(QStringLiteral("copied_to_paste")));
}

QString safeFileName(const QString &name)
{
    QString bare = name;
    const qsizetype cut = qMax(bare.lastIndexOf(QLatin1Char('/')), bare.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        bare = bare.mid(cut + 1);
    for (QChar &c : bare) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"|?*").contains(c))
            c = QLatin1Char('_');
    }
    // Windows drops trailing dots and spaces; a name of dots alone means a folder.
    while (!bare.isEmpty() && (bare.endsWith(QLatin1Char('.')) || bare.endsWith(QLatin1Char(' '))))
        bare.chop(1);
    bare = bare.trimmed();
    return bare.isEmpty() ? QStringLiteral("file") : bare;
}

QCoro::Task<platform::Status> shareFile(QWidget *context, QByteArray bytes, QString name)
{
    QPointer<QWidget> shown(context);
    const QString proposed = safeFileName(name);
    const QString extension = extensionOf(proposed);
    platform::FileDialogs *dialogs = services().files;
    if (!dialogs)
        co_return platform::Status::failure(QStringLiteral("no save dialog"));

    const std::optional<QString> chosen = co_await dialogs->saveAs(uiText(QStringLiteral("save_as")), proposed, extension);
    if (!chosen || chosen->isEmpty())
        co_return platform::Status::success();

    QString path = *chosen;
    if (!extension.isEmpty() && !path.toLower().endsWith(QLatin1Char('.') + extension))
        path += QLatin1Char('.') + extension;

    // Written beside the target and renamed over it only when complete, so a
    // failure leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        co_return platform::Status::failure(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        co_return platform::Status::failure(why);
    }
    if (!file.commit())
        co_return platform::Status::failure(file.errorString());

    if (shown) {
        Toast::Options options;
        options.floating = false;
        options.actionLabel = uiText(QStringLiteral("open"));
        options.action = [path] { openFile(path); };
        options.duration = kSavedBarMs;
        Toast::open(shown, fill(uiText(QStringLiteral("saved_to")), {{QStringLiteral("f"), path}}), std::move(options));
    }
    co_return platform::Status::success();
}

QCoro::Task<> sharePicture(QWidget *context, std::function<QByteArray()> make, QString name)
{
    const std::optional<QByteArray> made = co_await offThread(context, std::move(make));
    if (!made)
        co_return;
    const QByteArray png = *made;
    if (png.isEmpty()) {
        toast(context, uiText(QStringLiteral("share_failed")), true);
        co_return;
    }
    // A page closed while the dialog is open still gets the chosen file written.
    const std::optional<platform::Status> saved = co_await whileAlive(context, shareFile(context, png, name));
    if (saved && !saved->ok)
        toast(context, uiText(QStringLiteral("share_failed")), true);
}

} // namespace velmora
