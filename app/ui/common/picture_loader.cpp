/*
 * Fetches pictures from an address and shows them in a fixed-size rounded box. loadPicture()
 * fetches the body through the app's API client and decodes it upright, shrunk only as far as it
 * still covers the requested size. PictureBox calls it from showAddress(), which raises a
 * generation counter so that a result arriving after a newer call is dropped; showImage() and
 * showEmpty() raise it too. paintEvent() draws the picture cropped to the box, or a tinted fill
 * with the icon that the state selects.
 */
#include "ui/common/picture_loader.h"

#include "core/app_state.h"
#include "ui/common/icons.h"
#include "ui/common/picture_picker.h"
#include "ui/common/theme.h"
#include "ui/common/wait.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace velmora {

namespace {

// The tint of a box without a picture: the brand blue at 8 %.
QColor tint()
{
    QColor colour = QColor::fromRgb(BrandColors::blue);
    colour.setAlphaF(0.08);
    return colour;
}

} // namespace

QCoro::Task<QImage> loadPicture(QString address, QSize cover)
{
    AppState *state = AppState::instance();
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Without app state or with an empty address, no request is made and the result is a null
    // image.
    if (!state || url.isEmpty())
        co_return QImage();
    const std::optional<QByteArray> body = co_await state->api.fetch(url, kPictureBytes);
    if (!body)
        co_return QImage();
    QBuffer buffer;
    buffer.setData(*body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    co_return readUpright(reader, [cover](QSize upright) {
        if (cover.isEmpty())
            return upright;
        // Takes the larger of the two ratios so both sides still cover: cover 200x100 over 800x200
        // gives 0.25 and 0.5, so 0.5, which is 400x100.
        const double scale = std::max(double(cover.width()) / upright.width(), double(cover.height()) / upright.height());
        // Never scaled up; a picture smaller than the cover keeps its own size.
        if (scale >= 1)
            return upright;
        // Rounded up so neither side falls a pixel short of the cover.
        return QSize(int(std::ceil(upright.width() * scale)), int(std::ceil(upright.height() * scale)));
    });
}

PictureBox::PictureBox(QSize size, int radius, QString emptyIcon, int iconSize, QWidget *parent)
    : QWidget(parent), _size(size), _radius(radius), _emptyIcon(emptyIcon), _brokenIcon(std::move(emptyIcon)),
      _iconSize(iconSize)
{
    setFixedSize(size);
}

void PictureBox::setBrokenIcon(const QString &icon)
{
    _brokenIcon = icon;
    update();
}

void PictureBox::showAddress(const QString &address)
{
    if (address.isEmpty()) {
        showEmpty();
        return;
    }
    // Any result of an earlier load now carries a stale generation.
    ++_generation;
    _address = address;
    _image = QImage();
    _state = State::loading;
    update();
    _load(address, _generation);
}

QCoro::Task<> PictureBox::_load(QString address, int generation)
{
    const qreal ratio = devicePixelRatioF();
    // The cover is in device pixels: a 100x100 box at a ratio of 1.5 asks for 150x150.
    const QSize cover(int(std::ceil(_size.width() * ratio)), int(std::ceil(_size.height() * ratio)));
    const std::optional<QImage> image = co_await whileAlive(this, loadPicture(address, cover));
    // With no result, or when a later call has changed the generation, the box is left as it is.
    if (!image || generation != _generation)
        co_return;
    _image = *image;
    // A load that yields no image counts as broken, which shows the broken icon.
    _state = _image.isNull() ? State::broken : State::shown;
    update();
}

void PictureBox::showImage(const QImage &image)
{
    ++_generation;
    _address.clear();
    _image = image;
    _state = image.isNull() ? State::empty : State::shown;
    update();
}

void PictureBox::showEmpty()
{
    showImage(QImage());
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.setClipPath(shape);
    if (_state == State::shown && !_image.isNull()) {
        // Covering: the picture scaled to fill the box, its middle shown.
        const QSizeF image = _image.size();
        // For a 100x100 box and a 400x200 image, the scale is max(0.25, 0.5) = 0.5, so 200x200
        // source pixels are shown, starting at x 100, y 0.
        const qreal scale = std::max(width() / image.width(), height() / image.height());
        const QSizeF shown(width() / scale, height() / scale);
        const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
        painter.drawImage(QRectF(rect()), _image, source);
        return;
    }
    // Every state other than a shown picture (empty, loading, broken) paints the tint with an
    // icon.
    painter.fillPath(shape, tint());
    paintIcon(&painter, QRectF(rect()), _state == State::broken ? _brokenIcon : _emptyIcon, _iconSize,
              toneColor(Tone::muted));
}

} // namespace velmora
