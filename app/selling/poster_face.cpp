/*
 * Paints the payment-link poster: the brand, the business name, a heading in one or two languages,
 * the QR code of the link's url and its address, network chips, on a full face three numbered
 * steps and an own line, and a footer at the bottom. `paintPosterFace` collects each piece as a
 * height and a draw callback in top-to-bottom order, then runs them from a top margin, so every
 * height is fixed before anything is drawn. Sizes are counted in u, a hundredth of the box width,
 * times `kPer`. `paintPosterSheet` paints one face or, for "a6", four in a grid; both report
 * whether the QR code could be made.
 */
#include "selling/poster_face.h"

#include "ui/common/qr_view.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <functional>

namespace velmora {

namespace {

// Faces are laid out at 20 of their own units to one `u`, so that every
// font size is a whole number of pixels, and scaled into the box.
constexpr qreal kPer = 20;

// The navy of text on the white face, of the QR modules and of the outlines.
constexpr QRgb kNavy = 0xFF082433;

// One palette per background and medium; `chipLineWidth` is in the box's units and converted
// later, `chipRadius` is in u.
struct Colours {
    QColor main, accent, second, logoEnd, stepNumber;
    QColor chipFill, chipLine;
    qreal chipLineWidth; // the box's own units
    qreal chipRadius;    // u
};

// On the blue face, a PDF gets opaque chip colours and the screen translucent white ones; on the
// white face the accent is the main navy. Both faces use 0.8 line width and a 2.2u radius in a
// PDF, 0.6 and 5 on screen.
Colours coloursOf(bool blue, PosterMedium medium)
{
    const bool pdf = medium == PosterMedium::pdf;
    if (blue)
        return {Qt::white,
                QColor::fromRgb(0xFFFFD23F),
                pdf ? QColor(238, 238, 238) : QColor::fromRgb(0xFFE5EEF5),
                QColor::fromRgb(0xFF4AB3F4),
                QColor::fromRgb(kNavy),
                pdf ? QColor(31, 76, 108) : QColor(255, 255, 255, 36),
                pdf ? QColor(111, 148, 175) : QColor(255, 255, 255, 89),
                pdf ? 0.8 : 0.6,
                pdf ? 2.2 : 5};
    return {QColor::fromRgb(kNavy),
            QColor::fromRgb(kNavy),
            QColor::fromRgb(0xFF4A6A85),
            QColor::fromRgb(0xFF1A7AB5),
            Qt::white,
            QColor::fromRgb(0xFFEEF5FB),
            QColor::fromRgb(0xFFC8DCED),
            pdf ? 0.8 : 0.6,
            pdf ? 2.2 : 5};
}

// A text laid out at a width: centred lines, or lines that start at the
// left of a block centred as a whole.
struct Block {
    // `lines` centres each line by its own width; `block` centres the widest line and starts every
    // line at its left.
    enum class Align { lines, block };

    // Wraps at word boundaries, or anywhere when a word is too long. With `maxLines` above zero,
    // layout stops at the first line past the limit and marks the text cut; with `ellipsis` the
    // last kept line is then drawn as the rest of the text elided to one width.
    Block(const QString &text, const QFont &font, qreal width, PosterMedium medium, Align align, int maxLines = 0,
          bool ellipsis = false, const QList<QTextLayout::FormatRange> &formats = {})
        : _font(font), _align(align), _width(width)
    {
        const QFontMetricsF metrics(font);
        // On screen the line box is 1.15 times the pixel size: a 4.2u font is 84 px, so its lines
        // are 96.6 apart. Other media use the font's own height.
        _line = medium == PosterMedium::screen ? font.pixelSize() * 1.15 : metrics.height();
        _layout.setText(text);
        _layout.setFont(font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _layout.setTextOption(option);
        _layout.setFormats(formats);
        _layout.beginLayout();
        while (true) {
            QTextLine line = _layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // The line past the limit has been created and counts in `lineCount()`, which is why
            // the kept count is clamped below.
            if (maxLines > 0 && _layout.lineCount() > maxLines) {
                _cut = true;
                break;
            }
        }
        _layout.endLayout();
        _lines = maxLines > 0 ? qMin(_layout.lineCount(), maxLines) : _layout.lineCount();
        if (_cut && ellipsis) {
            const QTextLine last = _layout.lineAt(_lines - 1);
            // The text from the kept last line's start to the end, elided at the right.
            _elided = metrics.elidedText(text.mid(last.textStart()), Qt::ElideRight, width);
        }
        // The widest kept line is what `block` alignment centres.
        for (int i = 0; i < _lines; ++i)
            _natural = qMax(_natural, _layout.lineAt(i).naturalTextWidth());
    }

    // Two lines of an 84 px font on screen are 193.2 high.
    qreal height() const { return _lines * _line; }

    void draw(QPainter &painter, qreal left, qreal top, const QColor &colour) const
    {
        painter.setPen(colour);
        painter.setFont(_font);
        // The widest line is centred, and every `block` line starts at its left.
        const qreal blockLeft = left + (_width - _natural) / 2;
        for (int i = 0; i < _lines; ++i) {
            const QTextLine line = _layout.lineAt(i);
            const qreal x = _align == Align::lines ? left + (_width - line.naturalTextWidth()) / 2 : blockLeft;
            // The line's own height centred in the line box.
            const qreal y = top + i * _line + (_line - line.height()) / 2;
            // The elided last line is drawn as plain text on its baseline, centred by its own
            // width for `lines` alignment.
            if (i == _lines - 1 && !_elided.isEmpty()) {
                const qreal w = QFontMetricsF(_font).horizontalAdvance(_elided);
                const qreal ex = _align == Align::lines ? left + (_width - w) / 2 : blockLeft;
                painter.drawText(QPointF(ex, y + line.ascent()), _elided);
            } else {
                // The layout placed each line at its own x and y; subtracting them draws the line
                // exactly at the computed point.
                line.draw(&painter, QPointF(x - line.x(), y - line.y()));
            }
        }
    }

private:
    QTextLayout _layout;
    QFont _font;
    Align _align;
    qreal _width;
    qreal _line = 0;
    qreal _natural = 0;
    int _lines = 0;
    bool _cut = false;
    QString _elided;
};

// The size in u becomes whole pixels: 3.8u is 76 px, 2.05u is 41 px.
QFont fontOf(const QString &family, qreal sizeInU, int weight)
{
    QFont font(family);
    font.setPixelSize(qRound(sizeInU * kPer));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    // Shaping would set the hyphen of "M-Pesa" in Inter's contextual form,
    // which has no character of its own: the PDF's text would copy out with
    // a private-use character there. The picture is set the same way.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

// "en" gives the English texts, any other code the Swahili ones: the head, the sub, three steps
// and the foot.
PosterTexts posterTexts(const QString &lang)
{
    if (lang == QLatin1String("en"))
        return {QStringLiteral("PAY HERE"),
                QStringLiteral("with your phone"),
                {QStringLiteral("Scan the QR or open the address"), QStringLiteral("Enter the amount"),
                 QStringLiteral("Confirm with your PIN")},
                QStringLiteral("Secure payment · SMS receipt")};
    return {QStringLiteral("LIPA HAPA"),
            QStringLiteral("kwa simu yako"),
            {QStringLiteral("Skani QR au fungua anwani"), QStringLiteral("Weka kiasi"),
             QStringLiteral("Thibitisha kwa PIN yako")},
            QStringLiteral("Malipo salama · Risiti kwa SMS")};
}

// Only "en" maps to English; every other language, "both" too, takes Swahili as the main texts.
PosterTexts PosterContent::main() const
{
    return posterTexts(language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("sw"));
}

// "both" adds English as the second language; any other value adds none.
std::optional<PosterTexts> PosterContent::second() const
{
    if (language == QLatin1String("both"))
        return posterTexts(QStringLiteral("en"));
    return std::nullopt;
}

QString PosterContent::address() const
{
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")})
        if (url.startsWith(scheme))
            return url.mid(scheme.size());
    return url;
}

// A 30-character address is set at 4.2u, one of 31 or more at 3.1u.
qreal posterAddressSize(const QString &address)
{
    return address.size() < 31 ? 4.2 : 3.1;
}

// Returns whether the QR code was made; the painter's state is saved and restored around the face,
// and drawing is clipped to the box.
bool paintPosterFace(QPainter &painter, const QRectF &box, const PosterContent &content, bool a6,
                     PosterMedium medium, const PosterFonts &fonts)
{
    const Colours c = coloursOf(content.blue, medium);
    // A box 400 wide gives u = 4, a scale of 0.2 and a face 2000 units wide.
    const qreal u = box.width() / 100;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(box);

    if (content.blue) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, QColor::fromRgb(kNavy));
        fill.setColorAt(0.55, QColor::fromRgb(0xFF0D3B5C));
        fill.setColorAt(1, QColor::fromRgb(0xFF1A7AB5));
        painter.fillRect(box, fill);
    } else {
        painter.fillRect(box, Qt::white);
    }

    // From here on in the face's own units: 20 to one u, the face 2000 wide.
    painter.translate(box.topLeft());
    painter.scale(u / kPer, u / kPer);
    const qreal per = kPer; // one u
    const qreal width = 100 * per;
    // The height follows the box's proportion: a 400 by 600 box gives a face 3000 high.
    const qreal height = box.height() / u * per;
    const qreal inner = width - 12 * per;
    const qreal left = 6 * per;

    // The callbacks run in order, each from the top where the previous item ended, so each item's
    // height must be known when it is added.
    std::vector<std::pair<qreal, std::function<void(qreal)>>> items; // height, draw at a top
    const auto gap = [&items](qreal h) { items.emplace_back(h, [](qreal) {}); };
    const auto text = [&](const QString &s, const QFont &font, const QColor &colour, Block::Align align, int maxLines = 0,
                          const QList<QTextLayout::FormatRange> &formats = {}) {
        // On screen a text cut at its line limit ends in an ellipsis; in a PDF the extra lines are
        // dropped. Only the business name, at two lines, has a limit.
        auto block = std::make_shared<Block>(s, font, inner, medium, align, maxLines,
                                             medium == PosterMedium::screen, formats);
        items.emplace_back(block->height(), [&painter, block, left, colour](qreal top) {
            block->draw(painter, left, top, colour);
        });
    };

    const PosterTexts main = content.main();
    const std::optional<PosterTexts> second = content.second();

    // Characters 4 to 6 of "Velmora" take the logo's second colour.
    QTextLayout::FormatRange ora;
    ora.start = 4;
    ora.length = 3;
    ora.format.setForeground(c.logoEnd);
    text(QStringLiteral("Velmora"), fontOf(fonts.heading, 3.8, 800), c.main, Block::Align::block, 0, {ora});
    gap(1.8 * per);
    text(content.businessName, fontOf(fonts.body, 4.2, 700), c.main, Block::Align::lines, 2);
    gap(1.5 * per);
    text(main.head, fontOf(fonts.heading, 9.5, 800), c.accent, Block::Align::block);
    gap(0.8 * per);
    text(main.sub, fontOf(fonts.body, 3.2, 600), c.main, Block::Align::block);
    // A second language adds one smaller line, its head and sub joined with " · ".
    if (second)
        text(second->head + QStringLiteral(" · ") + second->sub, fontOf(fonts.body, 2.4, 500), c.second,
             Block::Align::block);
    gap(3 * per);

    // The code of the url exactly as given, in square modules.
    const qreal side = (a6 ? 58 : 42) * per;
    // At low error correction; without a code the white square is still drawn, empty, and the face
    // reports false.
    const std::optional<QrModules> code = qrModules(content.url, QrLevel::Low);
    items.emplace_back(side, [&, side](qreal top) {
        const QRectF square((width - side) / 2, top, side, side);
        // On the blue face the white square needs no border; on the white face it gets a navy 0.5u
        // one.
        painter.setPen(content.blue ? QPen(Qt::NoPen) : QPen(QColor::fromRgb(kNavy), 0.5 * per));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(square, 3 * per, 3 * per);
        if (!code)
            return;
        const qreal pad = 2.5 * per;
        // The square less 2.5u of padding on each side, shared by the modules: 840 units minus
        // 100, over 25 modules, is 29.6 each.
        const qreal module = (side - 2 * pad) / code->size;
        QPainterPath dark;
        // Winding fill keeps the areas where module rectangles overlap filled, as even-odd filling
        // would leave them empty.
        dark.setFillRule(Qt::WindingFill);
        for (int y = 0; y < code->size; ++y)
            for (int x = 0; x < code->size; ++x)
                if (code->at(x, y))
                    dark.addRect(square.left() + pad + x * module, square.top() + pad + y * module, module, module);
        painter.fillPath(dark, QColor::fromRgb(kNavy));
    });
    gap(2.5 * per);
    const QString address = content.address();
    text(address, fontOf(fonts.heading, posterAddressSize(address), 800), c.accent, Block::Align::lines);
    gap(2.5 * per);

    // The networks as chips, centred rows that wrap.
    {
        const QFont font = fontOf(fonts.body, 2.4, 700);
        const QFontMetricsF metrics(font);
        const qreal line = medium == PosterMedium::screen ? font.pixelSize() * 1.15 : metrics.height();
        const qreal chipHeight = line + 2 * 0.9 * per;
        const qreal spacing = 1.2 * per;
        struct Chip {
            QString name;
            qreal width;
        };
        QList<QList<Chip>> rows{{}};
        qreal used = 0;
        // Each chip is its text plus 2.2u on each side; a new row starts when the spacing and the
        // chip would pass the inner width, though a row's first chip is always placed.
        for (const char *network : {"M-Pesa", "Mixx by Yas", "Airtel Money", "HaloPesa"}) {
            const QString name = QString::fromUtf8(network);
            const qreal w = metrics.horizontalAdvance(name) + 2 * 2.2 * per;
            if (!rows.last().isEmpty() && used + spacing + w > inner) {
                rows.append(QList<Chip>());
                used = 0;
            }
            used += (rows.last().isEmpty() ? 0 : spacing) + w;
            rows.last().append({name, w});
        }
        const qreal total = rows.size() * chipHeight + (rows.size() - 1) * spacing;
        // The palette's width is meant in the box's units: 0.6 with u = 4 becomes 3 face units,
        // which the 0.2 scale draws 0.6 wide.
        const qreal lineWidth = c.chipLineWidth * kPer / u; // the box's units into the face's
        items.emplace_back(total, [&painter, rows, font, c, chipHeight, spacing, left, inner, line, lineWidth,
                                   per](qreal top) {
            painter.setFont(font);
            for (qsizetype r = 0; r < rows.size(); ++r) {
                qreal across = 0;
                for (const Chip &chip : rows[r])
                    across += chip.width;
                across += spacing * (rows[r].size() - 1);
                qreal x = left + (inner - across) / 2;
                const qreal y = top + r * (chipHeight + spacing);
                for (const Chip &chip : rows[r]) {
                    const QRectF shape(x, y, chip.width, chipHeight);
                    // The radius is capped at half the height, so a chip is at most a pill.
                    const qreal radius = qMin(c.chipRadius * per, chipHeight / 2);
                    painter.setPen(QPen(c.chipLine, lineWidth));
                    painter.setBrush(c.chipFill);
                    painter.drawRoundedRect(shape, radius, radius);
                    painter.setPen(c.main);
                    // The name sits in a line-high box below the chip's top padding.
                    painter.drawText(QRectF(x, y + 0.9 * per, chip.width, line), Qt::AlignCenter, chip.name);
                    x += chip.width + spacing;
                }
            }
        });
    }

    // Only full-size faces carry the steps and the own line.
    if (!a6) {
        gap(3 * per);
        // Three columns of equal width, aligned at their tops.
        const qreal column = inner / 3;
        const qreal textWidth = column - 2 * 1.2 * per;
        struct Step {
            std::shared_ptr<Block> main, second;
        };
        QList<Step> steps;
        qreal tallest = 0;
        for (int i = 0; i < 3; ++i) {
            Step step;
            // `value(i)` gives an empty step when fewer than three were set.
            step.main = std::make_shared<Block>(main.steps.value(i), fontOf(fonts.body, 2.5, 600), textWidth, medium,
                                                Block::Align::lines);
            // The 6u circle, a 1u gap, then the texts; the tallest column is the item's height, so
            // the three columns share one top.
            qreal h = 6 * per + 1 * per + step.main->height();
            if (second) {
                step.second = std::make_shared<Block>(second->steps.value(i), fontOf(fonts.body, 2.05, 500),
                                                      textWidth, medium, Block::Align::lines);
                h += step.second->height();
            }
            tallest = qMax(tallest, h);
            steps.append(step);
        }
        const QFont numberFont = fontOf(fonts.body, 3.4, 700);
        items.emplace_back(tallest, [&painter, steps, c, left, column, per, numberFont](qreal top) {
            for (qsizetype i = 0; i < steps.size(); ++i) {
                const qreal x = left + i * column;
                const QRectF circle(x + (column - 6 * per) / 2, top, 6 * per, 6 * per);
                painter.setPen(Qt::NoPen);
                painter.setBrush(c.accent);
                painter.drawEllipse(circle);
                painter.setPen(c.stepNumber);
                painter.setFont(numberFont);
                painter.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
                // 7u below the top, the circle and the gap counted in the height.
                qreal y = top + 7 * per;
                steps[i].main->draw(painter, x + 1.2 * per, y, c.main);
                y += steps[i].main->height();
                if (steps[i].second)
                    steps[i].second->draw(painter, x + 1.2 * per, y, c.second);
            }
        });
        const QString own = content.ownLine.trimmed();
        if (!own.isEmpty()) {
            gap(2 * per);
            text(own, fontOf(fonts.body, 3.2, 700), c.main, Block::Align::lines);
        }
    }

    QString foot = main.foot;
    if (second)
        foot += QStringLiteral(" / ") + second->foot;
    const Block footer(foot, fontOf(fonts.body, 2.3, 500), inner, medium, Block::Align::lines);

    // Drawing starts 5u below the face's top.
    qreal y = 5 * per;
    for (const auto &[h, draw] : items) {
        draw(y);
        y += h;
    }
    // The flexible space takes what is left, so the footer sits at the bottom.
    y = qMax(y, height - 4 * per - footer.height());
    footer.draw(painter, left, y, c.main);

    // The outline, inside the edge.
    QPen outline(Qt::NoPen);
    // The white face gets a navy 0.6u outline, a blue small face a thin light one given in the
    // box's units, a blue full face none.
    if (!content.blue)
        outline = QPen(QColor::fromRgb(kNavy), 0.6 * per);
    else if (a6)
        outline = QPen(QColor::fromRgb(0xFFB6CADB), (medium == PosterMedium::pdf ? 0.6 : 0.5) * kPer / u);
    if (outline.style() != Qt::NoPen) {
        // Inset by half the pen width so the whole stroke stays inside the clip.
        const qreal half = outline.widthF() / 2;
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(half, half, width - 2 * half, height - 2 * half));
    }
    painter.restore();
    return code.has_value();
}

bool paintPosterSheet(QPainter &painter, const QRectF &box, const PosterContent &content, const QString &size,
                      PosterMedium medium, const PosterFonts &fonts)
{
    // Any size but "a6" paints one full face over the whole box.
    if (size != QLatin1String("a6"))
        return paintPosterFace(painter, box, content, false, medium, fonts);
    // Four small faces, each half the width and half the height, each with its own u.
    painter.fillRect(box, Qt::white);
    const QSizeF face(box.width() / 2, box.height() / 2);
    bool drawn = true;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            drawn = paintPosterFace(painter, QRectF(box.topLeft() + QPointF(col * face.width(), row * face.height()), face),
                                    content, true, medium, fonts) &&
                    drawn;
    return drawn;
}

} // namespace velmora
