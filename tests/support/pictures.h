#pragma once

// Pictures for tests: a plain one of a size in a format, as bytes or as a file.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QString>

namespace velmora::test {

inline QImage plainPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1a, 0x7a, 0xb5));
    return image;
}

inline QByteArray pictureBytes(QSize size, const char *format = "png")
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(plainPicture(size));
    return buffer.data();
}

// The path written, or an empty text when it could not be.
inline QString writePicture(const QString &path, QSize size, const char *format = "jpeg")
{
    return QImageWriter(path, format).write(plainPicture(size)) ? path : QString();
}

} // namespace velmora::test
