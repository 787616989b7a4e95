#include "platform/linux/widget_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>
#include <qcoro/qcorosignal.h>

namespace velmora::platform_linux {

namespace {

// Opens the dialog and waits for its answer: the chosen paths, or none when
// cancelled. The dialog is deleted afterwards (later, since the caller may
// still be inside one of its signals).
QCoro::Task<QStringList> ask(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return QStringList();
    QStringList paths;
    if (result && *result == QDialog::Accepted) {
        for (const QString &path : guard->selectedFiles())
            if (!path.isEmpty())
                paths << path;
    }
    guard->deleteLater();
    co_return paths;
}

// The one path of a dialog that chooses one, or none.
QCoro::Task<std::optional<QString>> askOne(QFileDialog *dialog)
{
    const QStringList paths = co_await ask(dialog);
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.constFirst();
}

// The picture formats the app's image reader is asked to take, as name patterns.
QString picturePatterns()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const char *format : {"jpg", "jpeg", "png", "webp", "gif", "bmp", "heic", "heif", "avif", "tif", "tiff"})
        if (readable.contains(QByteArray(format)))
            patterns << QStringLiteral("*.") + QLatin1String(format);
    return patterns.join(QLatin1Char(' '));
}

// The window a new dialog belongs to. A file dialog that has just been
// closed can still be the active window for a moment; a new dialog must not
// become its child, or it would go when that one is deleted.
QWidget *dialogParent()
{
    QWidget *window = QApplication::activeWindow();
    while (window && qobject_cast<QFileDialog *>(window) && !window->isVisible())
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

QFileDialog *makeDialog(const QString &title, const QString &folder)
{
    auto *dialog = new QFileDialog(dialogParent(), title, folder);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog;
}

} // namespace

QString WidgetFileDialogs::startFolder() const
{
    if (!_lastFolder->isEmpty() && QFileInfo(*_lastFolder).isDir())
        return *_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QCoro::Task<std::optional<QString>> WidgetFileDialogs::saveAs(QString title, QString suggestedName,
                                                              QString extension)
{
    QFileDialog *dialog = makeDialog(title, startFolder());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extension.isEmpty()) {
        // The dialog adds the suffix to a name typed without one before it
        // asks about overwriting, so its question covers the final name.
        dialog->setDefaultSuffix(extension);
        dialog->setNameFilter(QStringLiteral("*.") + extension);
    }
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    const std::shared_ptr<QString> lastFolder = _lastFolder; // `this` may be gone after the wait
    std::optional<QString> path = co_await askOne(dialog);
    if (path)
        *lastFolder = QFileInfo(*path).absolutePath();
    co_return path;
}

QCoro::Task<std::optional<QString>> WidgetFileDialogs::openFile(QString title, QStringList nameFilters)
{
    QFileDialog *dialog = makeDialog(title, startFolder());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    const std::shared_ptr<QString> lastFolder = _lastFolder;
    std::optional<QString> path = co_await askOne(dialog);
    if (path)
        *lastFolder = QFileInfo(*path).absolutePath();
    co_return path;
}

QCoro::Task<QStringList> WidgetFileDialogs::openPictures(QString title, int most)
{
    QString folder = *_pictureFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = startFolder();
    QFileDialog *dialog = makeDialog(title, folder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(most > 1 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(title + QStringLiteral(" (") + picturePatterns() + QLatin1Char(')'));
    const std::shared_ptr<QString> pictureFolder = _pictureFolder;
    QStringList paths = co_await ask(dialog);
    // A dialog cannot hold a selection to a count: what is past it is dropped.
    if (paths.size() > qMax(1, most))
        paths = paths.mid(0, qMax(1, most));
    if (!paths.isEmpty())
        *pictureFolder = QFileInfo(paths.constFirst()).absolutePath();
    co_return paths;
}

} // namespace velmora::platform_linux
