/*
 * Draws icon font glyphs by name. A name is looked up in a code point table read once from the
 * font's codepoints list, and the glyph is then drawn as one character of the icon family at the
 * asked pixel size. iconPixmap renders a glyph once at the screen's pixel ratio. icon() instead
 * wraps it in GlyphEngine, which paints again for each size and mode and resolves a Tone through
 * toneColor every time.
 */
#include "ui/common/icons.h"

#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <variant>

namespace velmora {

namespace {

// Name to code point, read once from the icon font's own list.
const QHash<QString, char32_t> &codepoints()
{
    // Built on first use and kept for the program's life; if the resource cannot be opened the
    // table stays empty and every name maps to 0.
    static const QHash<QString, char32_t> table = [] {
        ensureAssets();
        QHash<QString, char32_t> map;
        QFile file(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.codepoints"));
        if (!file.open(QIODevice::ReadOnly))
            return map;
        const QList<QByteArray> lines = file.readAll().split('\n');
        map.reserve(lines.size());
        for (const QByteArray &line : lines) {
            // Each line is a name, one space and a hexadecimal code point; a line with no name
            // before a space is skipped.
            const int space = line.indexOf(' ');
            if (space <= 0)
                continue;
            bool ok = false;
            const uint point = line.mid(space + 1).trimmed().toUInt(&ok, 16);
            // Zero is kept out of the table, since 0 marks an unknown name.
            if (ok && point > 0)
                map.insert(QString::fromLatin1(line.left(space)), char32_t(point));
        }
        return map;
    }();
    return table;
}

using Colour = std::variant<QColor, Tone>;

QColor resolve(const Colour &colour)
{
    if (const QColor *fixed = std::get_if<QColor>(&colour))
        return *fixed;
    return toneColor(std::get<Tone>(colour));
}

// Paints the glyph each time it is asked, so that a toned icon follows the theme.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString name, int size, Colour colour, bool outlined)
        : _name(std::move(name)), _size(size), _colour(colour), _outlined(outlined)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The glyph is as high as the rect's shorter side, centred in it.
        const qreal side = qMin(rect.width(), rect.height());
        paintIcon(painter, rect, _name, side, _colourFor(mode), _outlined);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            const qreal side = qMin(size.width(), size.height());
            paintIcon(&painter, QRectF(QPointF(0, 0), QSizeF(size)), _name, side, _colourFor(mode), _outlined);
        }
        // Painted at `size` in device pixels, then tagged with `scale`, so a 48-pixel picture at
        // scale 2 shows at 24 logical pixels.
        picture.setDevicePixelRatio(scale);
        return picture;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    // Only the size given at creation is reported, though the glyph paints at any size.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }

    QIconEngine *clone() const override { return new GlyphEngine(_name, _size, _colour, _outlined); }

    QString key() const override { return QStringLiteral("velmora-glyph"); }

private:
    QColor _colourFor(QIcon::Mode mode) const
    {
        QColor colour = resolve(_colour);
        // A disabled icon keeps 38% of its colour's alpha.
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.38f);
        return colour;
    }

    QString _name;
    int _size;
    Colour _colour;
    bool _outlined;
};

} // namespace

QColor toneColor(Tone tone)
{
    const ThemeColors colours = currentColors();
    // Tone::text falls through to the text colour, which is also the answer for any value the
    // switch does not list.
    switch (tone) {
    case Tone::muted:
        return colours.muted;
    case Tone::primary:
        return colours.primary;
    case Tone::onPrimary:
        return colours.onPrimary;
    case Tone::text:
        break;
    }
    return colours.text;
}

char32_t iconCodepoint(const QString &name)
{
    return codepoints().value(name, 0);
}

void paintIcon(QPainter *painter, const QRectF &box, const QString &name, qreal size, const QColor &color,
               bool outlined)
{
    const char32_t point = iconCodepoint(name);
    // An unknown name, a null painter or a non-positive size draws nothing.
    if (!painter || point == 0 || size <= 0)
        return;
    loadFonts();
    QFont font(iconFamily(outlined));
    // Rounded to whole pixels with a floor of 1, so a size of 0.4 still draws at 1 pixel.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setHintingPreference(QFont::PreferNoHinting);
    // The painter's state is restored afterwards, so the caller keeps its font, pen and hints.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(box, Qt::AlignCenter, QString::fromUcs4(&point, 1));
    painter->restore();
}

QPixmap iconPixmap(const QString &name, int size, const QColor &color, bool outlined)
{
    // Without an application the ratio is 1; size 24 at ratio 2 gives a 48-pixel picture shown at
    // 24.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = qMax(1, qRound(size * ratio));
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        paintIcon(&painter, QRectF(0, 0, side, side), name, side, color, outlined);
    }
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QIcon icon(const QString &name, int size, const QColor &color, bool outlined)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(name, size, color, outlined));
}

QIcon icon(const QString &name, int size, Tone tone, bool outlined)
{
    return QIcon(new GlyphEngine(name, size, tone, outlined));
}

} // namespace velmora
