#include "ui/common/picture_picker.h"

#include "ui/common/services.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <cmath>

namespace velmora {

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
    QImage image = readPicture(source, width);
    if (image.isNull())
        return {};
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    auto *file = new QTemporaryFile(QDir::temp().filePath(QStringLiteral("velmora-picture-XXXXXX.jpg")), owner);
    if (!file->open()) {
        delete file;
        return {};
    }
    QImageWriter writer(file, "jpeg");
    writer.setQuality(quality);
    const bool written = writer.write(image);
    file->close();
    if (!written) {
        delete file;
        return {};
    }
    return file->fileName();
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
    for (const QString &path : chosen->mid(0, qMax(1, most))) {
        const QString copy = pictureCopy(path, width, quality, owner);
        if (!copy.isEmpty())
            copies << copy;
    }
    co_return copies;
}

} // namespace velmora
