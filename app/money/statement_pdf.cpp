#include "money/statement_pdf.h"

#include "build_config.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/fonts.h"
#include "ui/common/pdf_document.h"
#include "ui/common/text_lines.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QMarginsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

namespace {

constexpr QRgb kNavy = 0xFF082433;
constexpr QRgb kMuted = 0xFF5A7A92;
constexpr QRgb kGreen = 0xFF177D48;
constexpr QRgb kRed = 0xFFC0392B;
constexpr QRgb kBlue = 0xFF1A7AB5;
constexpr QRgb kGold = 0xFFD4A62A;
constexpr QRgb kFill = 0xFFF0F6FC;
constexpr QRgb kRule = 0xFFDCE8F2;

// The table's fixed columns, in points; the description takes the rest.
constexpr qreal kDateWidth = 66;
constexpr qreal kFeeWidth = 62;
constexpr qreal kAmountWidth = 66;
constexpr qreal kBalanceWidth = 70;
constexpr qreal kCellAcross = 4;
constexpr qreal kCellDown = 5;

QString tsh(double amount)
{
    return money(amount);
}

QFont pdfFont(const QString &family, qreal points, bool bold)
{
    QFont font(family);
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    font.setPointSizeF(points);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Shaping would swap "+" and "-" for Inter's contextual forms, which have
    // no character of their own: copied or searched, the signs came out as
    // private-use characters.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

using Glyphs = QHash<char16_t, std::pair<quint32, qreal>>; // a character's glyph and advance

// Texts the document writes into its pages itself (PdfPageText), in the
// font file of a type: the movements' cells, most of the file's glyphs.
struct DirectText {
    DirectText(const QPdfWriter &writer, QByteArray file, QByteArray name, qreal points)
        : design(file, 1000, QFont::PreferNoHinting), unit(writer.resolution() / 72.0),
          left(writer.pageLayout().paintRectPoints().left()), top(writer.pageLayout().paintRectPoints().top()),
          height(writer.pageLayout().fullRectPoints().height()), size(QByteArray::number(points))
    {
        text.fontFile = std::move(file);
        text.fontName = std::move(name);
        text.ascent = design.ascent();
        text.descent = design.descent();
        text.capHeight = design.capHeight();
    }

    // `line` with its baseline's start at `at` (device units) on the current page.
    void add(QPointF at, QColor color, const QString &line, const Glyphs &glyphs)
    {
        while (text.pages.size() <= page)
            text.pages.append(QByteArray());
        QByteArray &ops = text.pages[page];
        if (ops.isEmpty()) {
            ops = "/VelmoraText " + size + " Tf\n";
            colour = QColor();
        }
        if (color != colour) {
            colour = color;
            ops += QByteArray::number(color.redF(), 'f', 3) + ' ' + QByteArray::number(color.greenF(), 'f', 3) + ' ' +
                   QByteArray::number(color.blueF(), 'f', 3) + " rg\n";
        }
        ops += "1 0 0 1 ";
        hundredths(ops, left + at.x() / unit);
        ops += ' ';
        hundredths(ops, height - top - at.y() / unit);
        ops += " Tm <";
        static constexpr char digits[] = "0123456789abcdef";
        for (const QChar c : line) {
            const quint32 id = glyphs.value(c.unicode()).first;
            if (id >= quint32(seen.size()))
                seen.resize(id + 1, false);
            if (!seen[id]) {
                seen[id] = true;
                const QPointF advance = design.advancesForGlyphIndexes({id}, QRawFont::UseDesignMetrics).value(0);
                text.glyphs.insert(id, {qRound(advance.x()), char32_t(c.unicode())});
            }
            const char hex[4] = {digits[(id >> 12) & 15], digits[(id >> 8) & 15], digits[(id >> 4) & 15], digits[id & 15]};
            ops.append(hex, 4);
        }
        ops += "> Tj\n";
    }

    // `value` with two decimals: QByteArray::number is slow for the many places.
    static void hundredths(QByteArray &out, qreal value)
    {
        qint64 cents = qRound64(value * 100);
        if (cents < 0) {
            out += '-';
            cents = -cents;
        }
        out += QByteArray::number(cents / 100);
        const char fraction[3] = {'.', char('0' + cents % 100 / 10), char('0' + cents % 10)};
        out.append(fraction, 3);
    }

    QRawFont design; // at 1000 pixels: widths in 1/1000 em
    qreal unit, left, top, height;
    QByteArray size;
    int page = 0;
    QColor colour;
    PdfPageText text;
    std::vector<bool> seen; // by glyph: in text.glyphs already
};

struct Type;
std::shared_ptr<DirectText> directText(const QPdfWriter &writer, const Type &type, qreal points);

// A font with its metrics on the writer, made once for all the texts set in
// it, and the glyph and advance of each character it has met.
struct Type {
    Type(const QFont &typeFont, const QPaintDevice *device)
        : font(typeFont), metrics(typeFont, device), raw(QRawFont::fromFont(QFont(typeFont, device))),
          glyphs(std::make_shared<Glyphs>())
    {
    }

    // The glyphs of `text` at their places from its start (whole device
    // units, which keeps the page streams short; blanks left out, since the
    // PDF writer spends a move and a glyph on each) and the text's width;
    // nothing when a character has no glyph of its own in the font or may
    // need shaping: such a text is set by the painter.
    std::optional<std::pair<QGlyphRun, qreal>> run(const QString &text) const
    {
        if (!raw.isValid())
            return std::nullopt;
        QList<quint32> indexes;
        QList<QPointF> places;
        if (!direct) {
            indexes.reserve(text.size());
            places.reserve(text.size());
        }
        qreal x = 0;
        for (const QChar c : text) {
            auto known = glyphs->constFind(c.unicode());
            if (known == glyphs->constEnd()) {
                const QChar::Script script = c.script();
                if (c.isSurrogate() || (script != QChar::Script_Latin && script != QChar::Script_Common))
                    return std::nullopt;
                const QList<quint32> found = raw.glyphIndexesForString(QString(c));
                if (found.size() != 1 || found.first() == 0)
                    return std::nullopt;
                const QList<QPointF> advance = raw.advancesForGlyphIndexes(found);
                known = glyphs->insert(c.unicode(), {found.first(), advance.value(0).x()});
            }
            // A blank paints nothing: it is left out of the page, its room kept.
            if (!direct && !c.isSpace()) {
                indexes.append(known->first);
                places.append(QPointF(qRound(x), 0));
            }
            x += known->second;
        }
        QGlyphRun run;
        if (direct) // the document writes the text itself: only the width is needed
            return std::pair<QGlyphRun, qreal>(run, x);
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(places);
        return std::pair<QGlyphRun, qreal>(run, x);
    }

    QFont font;
    QFontMetricsF metrics;
    QRawFont raw;
    // Shared by the copies the blocks keep.
    std::shared_ptr<Glyphs> glyphs;
    // Where its glyph runs go instead of the painter, when set.
    std::shared_ptr<DirectText> direct;
};

// The cells' texts written by the document itself, in the medium weight's
// file; nothing when the painter's font is not that file (another font of
// the family found first), whose glyphs would not match.
std::shared_ptr<DirectText> directText(const QPdfWriter &writer, const Type &type, qreal points)
{
    QFile file(QStringLiteral(":/assets/fonts/Inter-500.ttf"));
    if (!file.open(QIODevice::ReadOnly) || type.font.weight() != QFont::Medium)
        return nullptr;
    auto direct = std::make_shared<DirectText>(writer, file.readAll(), QByteArrayLiteral("Inter-Medium"), points);
    if (!direct->design.isValid() || direct->design.fontTable("cmap") != type.raw.fontTable("cmap") ||
        direct->design.fontTable("hmtx") != type.raw.fontTable("hmtx"))
        return nullptr;
    return direct;
}

// A text set in lines at most `width` wide (device units), broken at "\n",
// at blanks and, for a word longer than the width, inside it.
struct Lines {
    Lines(const QString &text, const Type &type, QColor textColor, qreal width, const QPaintDevice *device,
          Qt::Alignment alignment = Qt::AlignLeft)
        : font(type.font), color(textColor), lineHeight(type.metrics.height()), ascent(type.metrics.ascent()),
          direct(type.direct), glyphs(type.glyphs)
    {
        if (text.isEmpty())
            return;
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (const QString &paragraph : paragraphs) {
            std::optional<std::pair<QGlyphRun, qreal>> run = type.run(paragraph);
            const qreal advance = run ? run->second : type.metrics.horizontalAdvance(paragraph);
            // Most cells fit their column: only a longer text is laid out.
            if (advance <= width) {
                add(paragraph, advance, std::move(run), width, alignment);
                continue;
            }
            const QStringList set = textLines(paragraph, font, width, device);
            for (const QString &line : set.isEmpty() ? QStringList{QString()} : set) {
                std::optional<std::pair<QGlyphRun, qreal>> lineRun = type.run(line);
                add(line, lineRun ? lineRun->second : type.metrics.horizontalAdvance(line), std::move(lineRun), width,
                    alignment);
            }
        }
    }

    qreal height() const { return lineHeight * qreal(lines.size()); }

    void draw(QPainter &painter, QPointF topLeft) const
    {
        painter.setPen(color);
        qreal y = topLeft.y() + ascent;
        for (const Line &line : lines) {
            if (line.glyphs && direct) {
                direct->add(QPointF(topLeft.x() + line.offset, y), color, line.text, *glyphs);
            } else if (line.glyphs) {
                painter.drawGlyphRun(QPointF(qRound(topLeft.x() + line.offset), y), line.run);
            } else {
                painter.setFont(font);
                painter.drawText(QPointF(topLeft.x() + line.offset, y), line.text);
            }
            y += lineHeight;
        }
    }

    struct Line {
        QString text;
        qreal offset; // from the left
        bool glyphs;  // set from `run`, else as text
        QGlyphRun run;
    };

    QFont font;
    QColor color;
    qreal lineHeight = 0;
    qreal ascent = 0;
    QList<Line> lines;
    std::shared_ptr<DirectText> direct;
    std::shared_ptr<Glyphs> glyphs;

private:
    void add(const QString &text, qreal used, std::optional<std::pair<QGlyphRun, qreal>> run, qreal width,
             Qt::Alignment alignment)
    {
        const qreal offset = alignment & Qt::AlignRight ? width - used : 0;
        lines.append({text, offset, run.has_value(), run ? std::move(run->first) : QGlyphRun()});
    }
};

// One piece of the flowing content: its height, whether it is a row of the
// movements table, and how it paints at a top edge.
struct Block {
    qreal height = 0;
    bool tableRow = false;
    bool space = false;
    std::function<void(QPainter &, qreal)> paint;
};

// What the painting needs: the device, its units per point and the size of
// the area inside the margins.
struct Area {
    QPdfWriter *writer;
    qreal unit;
    qreal width;
    qreal height;
    QString family;

    qreal pt(qreal points) const { return points * unit; }
};

struct FigureBox {
    QString label;
    QString value;
    QColor color;
};

FigureBox box(const QString &label, const QString &value, QColor color = QColor::fromRgb(kNavy))
{
    return {label, value, color};
}

bool isNumber(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).isDouble();
}

bool absentOrNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() || value.isDouble();
}

// The four figure boxes side by side, 8 points apart.
Block boxRow(const Area &sheet, const QList<FigureBox> &boxes)
{
    const qreal gap = sheet.pt(8);
    const qreal width = (sheet.width - gap * qreal(boxes.size() - 1)) / qreal(boxes.size());
    const qreal padding = sheet.pt(10);
    QList<std::pair<Lines, Lines>> texts;
    qreal height = 0;
    for (const FigureBox &figure : boxes) {
        Lines label(figure.label, Type(pdfFont(sheet.family, 8, false), sheet.writer), QColor::fromRgb(kMuted), width - 2 * padding, sheet.writer);
        Lines value(figure.value, Type(pdfFont(sheet.family, 12, true), sheet.writer), figure.color, width - 2 * padding, sheet.writer);
        height = qMax(height, 2 * padding + label.height() + sheet.pt(3) + value.height());
        texts.append({std::move(label), std::move(value)});
    }
    Block block;
    block.height = height;
    block.paint = [texts, width, gap, padding, height, sheet](QPainter &painter, qreal top) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const qreal left = qreal(i) * (width + gap);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(kFill));
            painter.drawRoundedRect(QRectF(left, top, width, height), sheet.pt(8), sheet.pt(8));
            texts[i].first.draw(painter, QPointF(left + padding, top + padding));
            texts[i].second.draw(painter, QPointF(left + padding, top + padding + texts[i].first.height() + sheet.pt(3)));
        }
    };
    return block;
}

Block textBlock(const Area &sheet, const QString &text, qreal points, bool bold, QRgb color)
{
    const Lines lines(text, Type(pdfFont(sheet.family, points, bold), sheet.writer), QColor::fromRgb(color), sheet.width, sheet.writer);
    Block block;
    block.height = lines.height();
    block.paint = [lines](QPainter &painter, qreal top) { lines.draw(painter, QPointF(0, top)); };
    return block;
}

Block space(const Area &sheet, qreal points)
{
    Block block;
    block.height = sheet.pt(points);
    block.space = true;
    return block;
}

// The movements table's columns: left edges and widths, in device units.
struct Columns {
    qreal left[5];
    qreal width[5];
};

Columns columns(const Area &sheet)
{
    const qreal fixed[] = {kDateWidth, 0, kFeeWidth, kAmountWidth, kBalanceWidth};
    Columns out{};
    const qreal description = sheet.width - sheet.pt(kDateWidth + kFeeWidth + kAmountWidth + kBalanceWidth);
    qreal x = 0;
    for (int i = 0; i < 5; ++i) {
        out.left[i] = x;
        out.width[i] = i == 1 ? description : sheet.pt(fixed[i]);
        x += out.width[i];
    }
    return out;
}

// A row of the table: date and description at the top left of their cells,
// the three amounts right-aligned and centred from top to bottom.
Block tableRow(const Area &sheet, const Columns &grid, const QStringList &texts, const Type &type, bool header)
{
    const QColor color = QColor::fromRgb(header ? kMuted : kNavy);
    QList<Lines> cells;
    qreal content = 0;
    for (int i = 0; i < 5; ++i) {
        cells.append(Lines(texts.value(i), type, color, grid.width[i] - sheet.pt(2 * kCellAcross), sheet.writer,
                           i < 2 ? Qt::AlignLeft : Qt::AlignRight));
        content = qMax(content, cells.last().height());
    }
    Block block;
    block.height = content + sheet.pt(2 * kCellDown);
    block.tableRow = !header;
    const qreal height = block.height;
    block.paint = [cells, grid, sheet, header, height](QPainter &painter, qreal top) {
        if (header)
            painter.fillRect(QRectF(0, top, sheet.width, height), QColor::fromRgb(kFill));
        else
            painter.fillRect(QRectF(0, top + height - sheet.pt(0.5), sheet.width, sheet.pt(0.5)),
                             QColor::fromRgb(kRule));
        for (int i = 0; i < 5; ++i) {
            const bool atTop = !header && i < 2;
            const qreal y = atTop ? top + sheet.pt(kCellDown) : top + (height - cells[i].height()) / 2;
            cells[i].draw(painter, QPointF(grid.left[i] + sheet.pt(kCellAcross), y));
        }
    };
    return block;
}

QStringList rowTexts(const QJsonObject &row, const QString &lang)
{
    const QJsonValue at = row.value(QLatin1String("at"));
    QString description = fieldText(row, "type_label") + QStringLiteral(": ") + fieldText(row, "description");
    const QString reference = fieldText(row, "reference");
    if (!reference.isEmpty())
        description += QLatin1Char('\n') + reference;
    const double amount = fieldNumber(row, "amount");
    const QJsonValue fee = row.value(QLatin1String("fee"));
    return {dateTime(lang, at.isString() ? std::optional<QString>(at.toString()) : std::nullopt), description,
            fee.isDouble() ? tsh(fee.toDouble()) : QString(),
            (amount > 0 ? QStringLiteral("+") : QString()) + tsh(amount), tsh(fieldNumber(row, "balance"))};
}

// The brand row, the blue and gold rule and the space under them.
struct Header {
    Header(const Area &sheet, const QImage &logo, const QString &label, const QString &lang)
        : _sheet(sheet), _logo(logo),
          _brand(pdfFont(sheet.family, 16, true)),
          _title(tr(lang, QStringLiteral("statement")).toUpper(), Type(pdfFont(sheet.family, 9, true), sheet.writer), QColor::fromRgb(kMuted),
                 sheet.width / 2, sheet.writer, Qt::AlignRight),
          _label(label, Type(pdfFont(sheet.family, 13, true), sheet.writer), QColor::fromRgb(kNavy), sheet.width / 2, sheet.writer, Qt::AlignRight)
    {
        const QFontMetricsF brand(_brand, sheet.writer);
        _row = std::max({sheet.pt(26), brand.height(), _title.height() + _label.height()});
    }

    qreal height() const { return _row + _sheet.pt(6 + 2 + 12); }

    void paint(QPainter &painter) const
    {
        const qreal logoSide = _sheet.pt(26);
        QSizeF logoSize = QSizeF(_logo.size()).scaled(logoSide, logoSide, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((logoSide - logoSize.width()) / 2, (_row - logoSize.height()) / 2), logoSize),
                          _logo);
        const QFontMetricsF brand(_brand, painter.device());
        painter.setFont(_brand);
        const qreal baseline = (_row - brand.height()) / 2 + brand.ascent();
        const qreal x = logoSide + _sheet.pt(8);
        painter.setPen(QColor::fromRgb(kNavy));
        painter.drawText(QPointF(x, baseline), QStringLiteral("Velm"));
        painter.setPen(QColor::fromRgb(kBlue));
        painter.drawText(QPointF(x + brand.horizontalAdvance(QStringLiteral("Velm")), baseline), QStringLiteral("ora"));
        const qreal columnTop = (_row - _title.height() - _label.height()) / 2;
        drawSpaced(painter, columnTop);
        _label.draw(painter, QPointF(_sheet.width / 2, columnTop + _title.height()));
        const qreal rule = _row + _sheet.pt(6);
        const qreal gold = _sheet.pt(30);
        painter.fillRect(QRectF(0, rule, _sheet.width - gold, _sheet.pt(2)), QColor::fromRgb(kBlue));
        painter.fillRect(QRectF(_sheet.width - gold, rule, gold, _sheet.pt(2)), QColor::fromRgb(kGold));
    }

private:
    // The title's letters one by one, 1 point apart, right-aligned: the
    // writer's own letter spacing came out far wider than it measured.
    void drawSpaced(QPainter &painter, qreal top) const
    {
        QStringList words;
        for (const auto &line : _title.lines)
            words << line.text;
        const QString text = words.join(QLatin1Char(' '));
        const QFontMetricsF metrics(_title.font, painter.device());
        const qreal spacing = _sheet.pt(1);
        qreal width = -spacing;
        for (const QChar letter : text)
            width += metrics.horizontalAdvance(letter) + spacing;
        qreal x = _sheet.width - width;
        painter.setFont(_title.font);
        painter.setPen(_title.color);
        for (const QChar letter : text) {
            painter.drawText(QPointF(x, top + _title.ascent), QString(letter));
            x += metrics.horizontalAdvance(letter) + spacing;
        }
    }

    Area _sheet;
    QImage _logo;
    QFont _brand;
    Lines _title;
    Lines _label;
    qreal _row = 0;
};

} // namespace

std::optional<QByteArray> statementPdf(const QJsonObject &month, const QString &lang)
{
    if (!loadFonts())
        return std::nullopt;
    return statementPdf(month, lang, bodyFamily());
}

std::optional<QByteArray> statementPdf(const QJsonObject &month, const QString &lang, const QString &family)
{
    const QImage logo(QStringLiteral(":/assets/images/logo-mark.png"));
    if (family.isEmpty() || logo.isNull() || !QFile::exists(QStringLiteral(":/assets/fonts/Inter-500.ttf")) ||
        !QFile::exists(QStringLiteral(":/assets/fonts/Inter-700.ttf")))
        return std::nullopt;
    for (const char *figure : {"opening", "closing", "money_in", "money_out"})
        if (!isNumber(month, figure))
            return std::nullopt;
    if (!absentOrNumber(month, "waiting"))
        return std::nullopt;
    const QJsonValue rowsValue = month.value(QLatin1String("rows"));
    if (!rowsValue.isUndefined() && !rowsValue.isNull() && !rowsValue.isArray())
        return std::nullopt;
    const QJsonArray rows = rowsValue.toArray();
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        if (!row.isObject() || !isNumber(object, "amount") || !isNumber(object, "balance") ||
            !absentOrNumber(object, "fee"))
            return std::nullopt;
    }

    const auto t = [&lang](const char *key) { return tr(lang, QLatin1String(key)); };
    const QString label = fieldText(month, "label");
    std::unique_ptr<PdfDocument> document = newPdfDocument(t("statement") + QLatin1Char(' ') + label);
    QPdfWriter &writer = document->writer();
    writer.setPageMargins(QMarginsF(36, 32, 36, 36), QPageLayout::Point);
    const Area sheet{&writer, writer.resolution() / 72.0, qreal(writer.width()), qreal(writer.height()), family};

    // The content, then the pages it flows over, then the painting: the
    // footer needs the page count.
    QList<Block> blocks;
    blocks << textBlock(sheet, fieldText(month, "business_name"), 15, true, kNavy)
           << textBlock(sheet, t("account_code") + QStringLiteral(": ") + fieldText(month, "account_code"), 9, false,
                        kMuted)
           << space(sheet, 12)
           << boxRow(sheet, {box(t("opening_balance"), tsh(fieldNumber(month, "opening"))),
                             box(t("money_in"), tsh(fieldNumber(month, "money_in")), QColor::fromRgb(kGreen)),
                             box(t("money_out"), tsh(fieldNumber(month, "money_out")), QColor::fromRgb(kRed)),
                             box(t("closing_balance"), tsh(fieldNumber(month, "closing")), QColor::fromRgb(kBlue))});
    const double waiting = fieldNumber(month, "waiting");
    if (waiting > 0)
        blocks << space(sheet, 6)
               << textBlock(sheet, fill(t("statement_waiting"), {{QStringLiteral("amount"), tsh(waiting)}}), 8.5, false,
                            kMuted);
    blocks << space(sheet, 14);
    const Columns grid = columns(sheet);
    const Block tableHeader =
        tableRow(sheet, grid, {t("date"), t("description"), t("fee"), t("amount"), t("balance")},
                 Type(pdfFont(sheet.family, 7.5, true), &writer), true);
    std::shared_ptr<DirectText> direct; // the cells' texts
    if (rows.isEmpty()) {
        blocks << textBlock(sheet, t("no_movements"), 10, false, kMuted);
    } else {
        blocks.reserve(blocks.size() + rows.size() + 3);
        Type cell(pdfFont(sheet.family, 8, false), &writer);
        cell.direct = direct = directText(writer, cell, 8);
        for (const QJsonValue &row : rows)
            blocks << tableRow(sheet, grid, rowTexts(row.toObject(), lang), cell, false);
    }
    blocks << space(sheet, 14) << textBlock(sheet, t("statement_note"), 7.5, false, kMuted);

    const Header header(sheet, logo, label, lang);
    const Lines host(QString::fromUtf8(build::payHost), Type(pdfFont(sheet.family, 8, false), &writer), QColor::fromRgb(kMuted), sheet.width / 2,
                     &writer);
    const qreal footerTop = sheet.height - host.lineHeight;
    const qreal top = header.height();
    const qreal bottom = footerTop - sheet.pt(8);

    // Each page: its blocks and their tops; -1 stands for the table's header row.
    QList<QList<std::pair<qsizetype, qreal>>> pages(1);
    qreal y = top;
    bool headed = false; // whether this page shows the table's header row yet
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks.at(i);
        if (block.space) {
            if (y > top)
                y += block.height;
            continue;
        }
        const qreal withHeader = block.tableRow && !headed ? tableHeader.height : 0;
        if (y + withHeader + block.height > bottom && y > top) {
            pages.emplaceBack();
            y = top;
            headed = false;
        }
        if (block.tableRow && !headed) {
            pages.last().append({-1, y});
            y += tableHeader.height;
            headed = true;
        }
        pages.last().append({i, y});
        y += block.height;
    }

    QPainter painter;
    if (!painter.begin(&writer))
        return std::nullopt;
    const QString count = QString::number(pages.size());
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            writer.newPage();
        if (direct)
            direct->page = int(page);
        header.paint(painter);
        host.draw(painter, QPointF(0, footerTop));
        const Lines number(QString::number(page + 1) + QStringLiteral(" / ") + count, Type(pdfFont(sheet.family, 8, true), &writer),
                           QColor::fromRgb(kNavy), sheet.width / 2, &writer, Qt::AlignRight);
        number.draw(painter, QPointF(sheet.width / 2, footerTop));
        for (const auto &[index, blockTop] : pages.at(page))
            (index < 0 ? tableHeader : blocks.at(index)).paint(painter, blockTop);
    }
    painter.end();
    if (direct)
        document->setPageText(std::move(direct->text));
    return document->save();
}

} // namespace velmora
