#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace velmora {

// The most a picture's body may weigh when it is read from an address.
inline constexpr qint64 kPictureBytes = 8 * 1024 * 1024;

// The picture at `address` (http or https with a host; anything else is not
// read), fetched by a plain GET through the API client without the service's
// headers (VelmoraApi::fetch), at most kPictureBytes, upright by its
// orientation tag. Decoded just large enough to cover `cover` when given
// (device pixels), else at its own size. A null image when it cannot be had.
QCoro::Task<QImage> loadPicture(QString address, QSize cover = {});

// A fixed-size box with rounded corners that shows a picture covering it
// (cut to the box, centred), or else an icon on a light blue tint: the
// empty icon while there is no picture or while one loads, the broken icon
// when an address gave none.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    enum class State { empty, loading, shown, broken };
    Q_ENUM(State)

    PictureBox(QSize size, int radius, QString emptyIcon, int iconSize, QWidget *parent = nullptr);

    // The icon shown when an address gave no picture; the empty icon until set.
    void setBrokenIcon(const QString &icon);

    // Loads the picture at `address` and shows it; an empty address shows
    // the empty icon. A later call wins over a load still on its way.
    void showAddress(const QString &address);
    // Shows `image` (a null one: the empty icon).
    void showImage(const QImage &image);
    void showEmpty();

    State state() const { return _state; }
    QString address() const { return _address; }
    QImage image() const { return _image; }

    QSize sizeHint() const override { return _size; }
    QSize minimumSizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _load(QString address, int generation);

    QSize _size;
    int _radius;
    QString _emptyIcon;
    QString _brokenIcon;
    int _iconSize;
    State _state = State::empty;
    QString _address;
    QImage _image;
    int _generation = 0;
};

} // namespace velmora
