#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class QImageReader;
class QObject;

namespace velmora {

// The picture that `reader` reads, upright by its orientation tag, decoded
// at the size `fit` gives for its upright size when that is smaller, else at
// its own size (also when the reader cannot tell the size beforehand).
QImage readUpright(QImageReader &reader, const std::function<QSize(QSize)> &fit);

// The picture in the file at `path`, upright by its orientation tag, decoded
// at most `width` pixels wide (a narrower one keeps its size); a null image
// when the file holds no picture the reader takes.
QImage readPicture(const QString &path, int width);

// A JPEG copy of the picture at `source` as readPicture gives it, drawn anew
// from its pixels alone (none of the source's metadata goes with it) and
// written at `quality` (0 to 100), under the source's name with ".jpg", in a
// temporary folder that is removed when `owner` is destroyed. Transparent
// parts turn white. The copy's path, or an empty text when the source holds
// no picture or the copy cannot be written.
QString pictureCopy(const QString &source, int width, int quality, QObject *owner);

// Asks the member for pictures from the gallery, one or at most `most`, and
// yields the copies pictureCopy makes of them (`width`, `quality`, removed
// with `owner`), in the order chosen. A file that holds no picture gives no
// copy; when `owner` is a view, a red toast on it names such files
// ("not_a_picture"). Nothing when the member cancels or `owner` is gone meanwhile.
QCoro::Task<QStringList> pickPictures(QObject *owner, int most, int width, int quality);

} // namespace velmora
