/*
 * Builds the pieces of the payments report: figure cards, trend lines, per-network rows with a
 * success-rate bar, bar charts of amounts, reason lines and section titles. It also has the
 * formatting helpers they share: percentages, period keys of the form "YYYY-MM" or "YYYY-Qn", day
 * numbers, and numbers that may be missing from the reply. Each builder returns a new parentless
 * widget unless it is given a parent, and the caller places it in a layout. Texts go through
 * uiText keys and fill(), so labels follow the app's language at build time.
 */
#include "getpaid/report_views.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "getpaid/bar_chart.h"
#include "ui/common/basic_views.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/section_title.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// The share of finished payments that went through, on a pale track.
class RateBar : public QWidget {
public:
    // The rate comes in as a percentage. It is divided by 100 and clamped, so 87.5 gives 0.875,
    // 120 gives 1 and a negative rate gives 0.
    explicit RateBar(double rate) : _share(std::clamp(rate / 100, 0.0, 1.0))
    {
        setObjectName(QStringLiteral("rateBar"));
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double share() const { return _share; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The full-width track is painted first in a theme-dependent colour, and the filled part
        // is then drawn over it with the same 4-pixel rounding.
        const QRectF track(rect());
        painter.setBrush(QColor::fromRgb(isDarkTheme() ? 0xFF1A3348 : 0xFFE4EEF8));
        painter.drawRoundedRect(track, 4, 4);
        // A zero share draws only the track.
        if (_share <= 0)
            return;
        painter.setBrush(QColor::fromRgb(BrandColors::blue));
        // The fill width is the track width times the share: a 200-pixel track at 0.875 fills 175
        // pixels from the left.
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * _share, track.height()), 4, 4);
    }

private:
    double _share;
};

} // namespace

QString _pct(double value)
{
    // Whole values print without decimals and others with one: 40 gives "40%" and 12.345 gives
    // "12.3%". Because rounding happens only in the second branch, 12.96 gives "13.0%".
    if (value == std::round(value))
        return QString::number(std::round(value), 'f', 0) + QLatin1Char('%');
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

QString _periodLabel(const QString &key)
{
    // The anchored patterns must match the whole key. "YYYY-Q3" becomes "Q3 YY", using the year's
    // last two digits. A month key becomes the short month name for its number, for example "03"
    // gives 3. Any other key comes back unchanged.
    static const QRegularExpression quarter(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-Q([0-9])")));
    static const QRegularExpression month(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})")));
    if (const QRegularExpressionMatch q = quarter.match(key); q.hasMatch())
        return QStringLiteral("Q") + q.captured(2) + QLatin1Char(' ') + q.captured(1).right(2);
    if (const QRegularExpressionMatch m = month.match(key); m.hasMatch())
        return monthShort(uiLang(), m.captured(2).toInt());
    return key;
}

QString _periodLong(const QString &key)
{
    // Month keys get their four-digit year after the short name. Everything else, quarters
    // included, falls back to _periodLabel's short form.
    static const QRegularExpression month(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})")));
    if (const QRegularExpressionMatch m = month.match(key); m.hasMatch())
        return monthShort(uiLang(), m.captured(2).toInt()) + QLatin1Char(' ') + m.captured(1);
    return _periodLabel(key);
}

// A number that the reply holds (a JSON number or a numeric text); nothing
// for an absent, null or unreadable field.
std::optional<double> reportNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent or null field yields nothing. Other values go through fieldNumber with NaN as the
    // fallback, so a text it cannot read is told apart from a real 0.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const double read = fieldNumber(object, key, none);
    if (std::isnan(read))
        return std::nullopt;
    return read;
}

// A value placed into a text as sent; "0" when the service left it out.
QString asSent(const QJsonObject &object, const char *key)
{
    // The value is placed as textForm renders it, with no reformatting. Only an empty result is
    // replaced by "0".
    const QString text = textForm(object.value(QLatin1String(key)));
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString signedPct(double value)
{
    // Zero and positive values get a leading "+", so 0 gives "+0%". Negative values take their
    // minus sign from the number itself, so -3.5 gives "-3.5%".
    return (value >= 0 ? QStringLiteral("+") : QString()) + _pct(value);
}

// The day of the month of a "YYYY-MM-DD" text, without leading zeros; "" when not a number.
QString dayOfMonth(const QString &date)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    // The text after the last '-' is taken, or the whole text when there is no '-'. "YYYY-MM-07"
    // gives "07", which toLongLong turns into "7".
    const QString day = date.mid(date.lastIndexOf(QLatin1Char('-')) + 1);
    if (!digits.match(day).hasMatch())
        return QString();
    return QString::number(day.toLongLong());
}

QLabel *plainText(const QString &value, const QFont &font, QWidget *parent)
{
    return textLabel(value, font, parent);
}

QLabel *mutedText(const QString &value, qreal size)
{
    QLabel *label = plainText(value, bodyFont(size));
    setMuted(label);
    return label;
}

QFrame *reportCard(QWidget *parent)
{
    return columnCard(parent, QMargins(16, 14, 16, 14), 6);
}

QVBoxLayout *columnOf(QWidget *widget)
{
    // static_cast does no check, so the widget's layout must already be a QVBoxLayout.
    return static_cast<QVBoxLayout *>(widget->layout());
}

// One figure card: a small muted label, the value in bold shrunk to fit, a small muted line.
QFrame *statCard(const QString &labelKey, const QString &value, const QString &line)
{
    QFrame *frame = reportCard();
    frame->setProperty("stat", labelKey);
    columnOf(frame)->addWidget(mutedText(uiText(labelKey)));
    // FitLabel keeps the figure on one line by shrinking its font rather than wrapping it.
    QLabel *shown = fitLabel(value, bodyFont(20, QFont::Bold));
    shown->setObjectName(QStringLiteral("value"));
    columnOf(frame)->addWidget(shown);
    QLabel *under = mutedText(line);
    under->setObjectName(QStringLiteral("line"));
    columnOf(frame)->addWidget(under);
    return frame;
}

QWidget *cardPair(QWidget *first, QWidget *second)
{
    auto *row = new QWidget;
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    // Both children get stretch 1, so the two cards share the row's width equally.
    box->addWidget(first, 1);
    box->addWidget(second, 1);
    return row;
}

// A signed percentage in green from 0 up, in red below, with its trend
// icon; `before` and `after` stand on the same line.
QWidget *trendLine(double value, const QString &name, QLabel *before, QLabel *after)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    // before and after are optional. Each one given is reparented into the row, and a null one is
    // skipped.
    if (before) {
        before->setParent(row);
        box->addWidget(before);
    }
    // Zero counts as upward, matching signedPct's "+0%".
    const bool up = value >= 0;
    auto *mark = new GlyphView(up ? QStringLiteral("trending_up") : QStringLiteral("trending_down"), 18,
                               QColor::fromRgb(up ? StatusColors::done : StatusColors::failed), row);
    mark->setObjectName(QStringLiteral("trendIcon"));
    box->addWidget(mark);
    QLabel *figure = plainText(signedPct(value), bodyFont(13.5, QFont::Bold), row);
    figure->setObjectName(QStringLiteral("trendText"));
    figure->setWordWrap(false);
    setTextTone(figure, up ? TextTone::done : TextTone::failed);
    box->addWidget(figure);
    if (after) {
        after->setParent(row);
        // after takes the remaining width. Without it, a stretch keeps the icon and figure at the
        // left.
        box->addWidget(after, 1);
    } else {
        box->addStretch(1);
    }
    return row;
}

QWidget *networkRow(const QJsonObject &network)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("networkRow"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    QLabel *name = plainText(fieldText(network, "name"), bodyFont(14, QFont::Bold));
    head->addWidget(name, 1);
    QLabel *received = plainText(money(fieldNumber(network, "received")), bodyFont(14, QFont::Bold));
    received->setWordWrap(false);
    head->addWidget(received);
    column->addLayout(head);
    // The same rate drives both the bar and the "p" placeholder. "a" and "b" take the completed
    // and finished counts as sent, or "0" when they are absent.
    const double rate = fieldNumber(network, "rate");
    column->addWidget(new RateBar(rate));
    QLabel *through = mutedText(fill(uiText(QStringLiteral("network_through")),
                                     {{QStringLiteral("a"), asSent(network, "completed")},
                                      {QStringLiteral("b"), asSent(network, "finished")},
                                      {QStringLiteral("p"), _pct(rate)}}));
    through->setObjectName(QStringLiteral("through"));
    column->addWidget(through);
    return row;
}

BarChart *amountChart(const QList<QJsonObject> &entries, const char *amountKey, const char *countKey,
                      const std::function<QString(const QJsonObject &)> &label,
                      const std::function<QString(const QJsonObject &)> &name, qreal height, int labelEvery)
{
    QList<double> values;
    QStringList labels;
    QStringList tips;
    // Each entry gives one bar, its axis label from `label`, and a tip "name: amount · count".
    // labelEvery and height are passed to BarChart unchanged.
    for (const QJsonObject &entry : entries) {
        const double amount = fieldNumber(entry, amountKey);
        values << amount;
        labels << label(entry);
        tips << name(entry) + QStringLiteral(": ") + money(amount) + QStringLiteral(" · ") +
                    countLabel(entry.value(QLatin1String(countKey)));
    }
    return new BarChart(values, labels, tips, height, labelEvery);
}

QWidget *thinDivider()
{
    // The frame is 1 pixel high. Its inner rule starts 16 pixels from the left and is filled with
    // the palette's Mid role, so it follows the theme.
    auto *line = new QFrame;
    line->setFixedHeight(1);
    auto *box = new QHBoxLayout(line);
    box->setContentsMargins(16, 0, 0, 0);
    auto *rule = new QWidget(line);
    rule->setBackgroundRole(QPalette::Mid);
    rule->setAutoFillBackground(true);
    box->addWidget(rule);
    return line;
}

QWidget *reasonLine(const QJsonObject &reason)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("reasonRow"));
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 6, 0, 6);
    box->addWidget(plainText(fieldText(reason, "label"), bodyFont(13.5)), 1);
    // The count is shown as sent, with "0" when missing, and does not wrap, so a long label wraps
    // instead.
    QLabel *count = plainText(asSent(reason, "count"), bodyFont(13.5, QFont::Bold));
    count->setWordWrap(false);
    box->addWidget(count);
    return row;
}

QWidget *sectionTitle(const QString &key)
{
    auto *title = new SectionTitle(uiText(key));
    // The object name is "section_" plus the translation key, so each section title can be found
    // by its key.
    title->setObjectName(QStringLiteral("section_") + key);
    return title;
}

QLabel *fitLabel(const QString &value, const QFont &font)
{
    // The font is given before the text, so the first fit is measured with it.
    auto *label = new FitLabel(font);
    label->setText(value);
    return label;
}

} // namespace velmora
