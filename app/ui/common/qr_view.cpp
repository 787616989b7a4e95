/*
 * Turns text into QR modules with the qrcodegen library and paints them as square blocks of whole
 * pixels on white. qrModules encodes the text once and copies out the module grid, and both
 * qrImage and QrView pass that grid to paintModules. The view keeps its grid and encodes again
 * only when its text changes, while a change of colour or margin only repaints.
 */
#include "ui/common/qr_view.h"

#include <QPainter>

#include <qrcodegen.hpp>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Maps each level to the library's level one to one; the return after the switch only serves a
// value outside the enum.
qrcodegen::QrCode::Ecc eccOf(QrLevel level)
{
    switch (level) {
    case QrLevel::Low:
        return qrcodegen::QrCode::Ecc::LOW;
    case QrLevel::Medium:
        return qrcodegen::QrCode::Ecc::MEDIUM;
    case QrLevel::Quartile:
        return qrcodegen::QrCode::Ecc::QUARTILE;
    case QrLevel::High:
        return qrcodegen::QrCode::Ecc::HIGH;
    }
    return qrcodegen::QrCode::Ecc::LOW;
}

QImage paintModules(const QrModules &code, int side, QColor dark, int quiet)
{
    // The code plus the quiet zone on both sides, in modules; a negative quiet counts as none.
    const int span = code.size + 2 * std::max(quiet, 0);
    // The module size is the largest whole pixel count that fits. For side 200 and a 25-module
    // code with quiet 2, span is 29 and module is 6. It is at least one pixel, so a side below the
    // span still paints.
    const int module = std::max(side / span, 1);
    // When even one-pixel modules do not fit, the image grows past `side` instead of cutting the
    // code.
    const int extent = std::max(side, span * module);
    QImage image(extent, extent, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Centres the code alone, so leftover pixels become extra light margin around it. With the
    // numbers above, extent is 200 and origin is (200 - 150) / 2 = 25.
    const int origin = (extent - code.size * module) / 2;
    QPainter painter(&image);
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size; ++x) {
            if (code.at(x, y))
                painter.fillRect(origin + x * module, origin + y * module, module, module, dark);
        }
    }
    return image;
}

} // namespace

std::optional<QrModules> qrModules(const QString &text, QrLevel level)
{
    const QByteArray utf8 = text.toUtf8();
    // A NUL would end the library's C text early, so such a text goes as bytes.
    const std::vector<qrcodegen::QrSegment> segments =
        utf8.contains('\0') ? std::vector{qrcodegen::QrSegment::makeBytes({utf8.begin(), utf8.end()})}
                            : qrcodegen::QrSegment::makeSegments(utf8.constData());
    // Any version from the smallest up is allowed, and -1 lets the library choose the mask.
    try {
        // No boost of the level: the level asked for is the one drawn.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            segments, eccOf(level), qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
        QrModules modules;
        modules.version = code.getVersion();
        modules.size = code.getSize();
        // Holds size × size entries, row by row, so at() can index y × size + x.
        modules.dark.reserve(modules.size * modules.size);
        for (int y = 0; y < modules.size; ++y) {
            for (int x = 0; x < modules.size; ++x)
                modules.dark.append(code.getModule(x, y));
        }
        return modules;
    } catch (const qrcodegen::data_too_long &) {
        // The library reports a text no version holds only by throwing.
        return std::nullopt;
    }
}

QImage qrImage(const QString &text, int side, QrLevel level, QColor dark, int quiet)
{
    const std::optional<QrModules> code = qrModules(text, level);
    if (!code)
        return {};
    return paintModules(*code, side, dark, quiet);
}

QrView::QrView(QString text, int side, QrLevel level, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _side(side), _level(level), _modules(qrModules(_text, _level))
{
    // The widget is fixed at side × side logical pixels.
    setFixedSize(side, side);
}

void QrView::setText(QString text)
{
    _text = std::move(text);
    // Only a text change encodes again; the level is fixed at construction.
    _modules = qrModules(_text, _level);
    update();
}

void QrView::setDark(QColor dark)
{
    _dark = dark;
    update();
}

void QrView::setMargin(int margin)
{
    // A negative margin becomes zero. Once a margin is set, even to zero, it replaces the quiet
    // zone, and zero draws the modules out to the edge.
    _margin = std::max(margin, 0);
    update();
}

QSize QrView::sizeHint() const
{
    return QSize(_side, _side);
}

void QrView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The device pixels the widget covers, so modules are laid out in physical pixels. For side
    // 100 at ratio 1.5, that is 150.
    const int side = int(std::lround(_side * ratio));
    // A text that no code holds shows only the white square.
    if (!_modules) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // With no margin set, qrQuiet light modules frame the code.
    if (!_margin) {
        QImage image = paintModules(*_modules, side, _dark, qrQuiet);
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), image);
        return;
    }
    // The margin in whole device pixels, so that the modules stay whole too.
    const int margin = std::min(int(std::lround(*_margin * ratio)), side / 2);
    // Capping the margin at half the side keeps the space left for the modules from going
    // negative. The fill paints the margin white.
    painter.fillRect(rect(), Qt::white);
    // Quiet is zero here because the margin takes the place of the quiet zone. The image is drawn
    // at margin / ratio logical pixels, so it starts on a whole device pixel.
    QImage image = paintModules(*_modules, side - 2 * margin, _dark, 0);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(margin / ratio, margin / ratio), image);
}

} // namespace velmora
