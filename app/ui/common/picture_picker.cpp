#include "ui/common/picture_picker.h"

#include "core/translations.h"
#include "ui/common/services.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

namespace velmora {

namespace {

// The temporary folder of one copy, removed with its owner.
class CopyFolder : public QObject {
public:
    using QObject::QObject;
    QTemporaryDir dir{QDir::temp().filePath(QStringLiteral("velmora-picture-XXXXXX"))};
};

} // namespace

QImage readUpright(QImageReader &reader, const std::function<QSize(QSize)> &fit)
{
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The scaled size applies to the picture as stored, before it is turned upright.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize scaled = fit(upright);
        if (scaled.isValid() && scaled.width() <= upright.width() && scaled.height() <= upright.height()
            && scaled != upright)
            reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    return reader.read();
}

QImage readPicture(const QString &path, int width)
{
    QImageReader reader(path);
    QImage image = readUpright(reader, [width](QSize upright) {
        if (width <= 0 || upright.width() <= width)
            return upright;
        return QSize(width, qMax(1, int(std::lround(double(upright.height()) * width / upright.width()))));
    });
    // A reader that cannot tell the size before reading gets scaled afterwards.
    if (!image.isNull() && width > 0 && image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

QString pictureCopy(const QString &source, int width, int quality, QObject *owner)
{
    const QImage read = readPicture(source, width);
    if (read.isNull())
        return {};
    // Drawn anew from the pixels alone: the source's texts (a JPEG comment,
    // a PNG's text chunks) and its other metadata stay behind. Transparent
    // parts turn white.
    QImage image(read.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, read);
    }
    // In a folder of its own, named as the member's file, so that its lines,
    // its messages and the upload name the file chosen.
    auto *folder = new CopyFolder(owner);
    if (!folder->dir.isValid()) {
        delete folder;
        return {};
    }
    QString name = QFileInfo(source).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("picture");
    const QString path = folder->dir.filePath(name + QStringLiteral(".jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        delete folder;
        return {};
    }
    return path;
}

QCoro::Task<QStringList> pickPictures(QObject *owner, int most, int width, int quality)
{
    platform::FileDialogs *dialogs = services().files;
    if (!dialogs || !owner)
        co_return QStringList();
    const std::optional<QStringList> chosen =
        co_await whileAlive(owner, dialogs->openPictures(uiText(QStringLiteral("choose_photo")), most));
    if (!chosen)
        co_return QStringList();
    QStringList copies;
    QStringList refused;
    for (const QString &path : chosen->mid(0, qMax(1, most))) {
        const QString copy = pictureCopy(path, width, quality, owner);
        if (copy.isEmpty())
            refused << QFileInfo(path).fileName();
        else
            copies << copy;
    }
    auto *context = qobject_cast<QWidget *>(owner);
    if (!refused.isEmpty() && context) {
        const QString names = refused.join(QStringLiteral(", "));
        toast(context, fill(uiText(QStringLiteral("not_a_picture")), {{QStringLiteral("name"), names}}), true);
    }
    co_return copies;
}

} // namespace velmora
