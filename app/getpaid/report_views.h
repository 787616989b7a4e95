#pragma once

// The formats and the small views of the reports screen.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QFont;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace velmora {

class BarChart;

// A percentage: a whole number as it is ("12%"), else with one decimal ("12.3%").
QString _pct(double value);
// "+" before the percentage from 0 up ("+0%"); a negative one keeps its minus.
QString signedPct(double value);
// The short label of a period key: "Q3 26" for 2026-Q3, the month's short
// name for 2026-03, any other key as it is.
QString _periodLabel(const QString &key);
// The long label: "Mar 2026" for 2026-03, else the short label.
QString _periodLong(const QString &key);

// A number the reply holds (a JSON number or a numeric text); nothing for
// an absent, null or unreadable field.
std::optional<double> reportNumber(const QJsonObject &object, const char *key);
// A value placed into a text as sent; "0" when the service left it out.
QString asSent(const QJsonObject &object, const char *key);
// The day of the month of a "YYYY-MM-DD" text without leading zeros; "" when it is no number.
QString dayOfMonth(const QString &date);

// Plain-text labels, wrapping; the muted one small.
QLabel *plainText(const QString &value, const QFont &font, QWidget *parent = nullptr);
QLabel *mutedText(const QString &value, qreal size = 12.5);
// A one-line label whose text shrinks to fit its width rather than being cut.
QLabel *fitLabel(const QString &value, const QFont &font);

// A card of the theme with a column inside, and that column.
QFrame *reportCard(QWidget *parent = nullptr);
QVBoxLayout *columnOf(QWidget *widget);
// A figure card: the small muted label of `labelKey`, the value in bold
// shrunk to fit, a small muted line (its "stat" property the key; parts "value", "line").
QFrame *statCard(const QString &labelKey, const QString &value, const QString &line);
// Two views side by side in equal shares.
QWidget *cardPair(QWidget *first, QWidget *second);
// A signed percentage in green from 0 up and in red below, with its trend
// icon; `before` and `after` stand on the same line.
QWidget *trendLine(double value, const QString &name, QLabel *before, QLabel *after);
// One network: its name and money, the share that went through as a bar,
// and the counts in words.
QWidget *networkRow(const QJsonObject &network);
// One reason a payment failed: the label, and the count in bold.
QWidget *reasonLine(const QJsonObject &reason);
// A bar chart of `entries`, one bar per entry: its `amountKey`, the label
// `label` makes of it, and as tip the text `name` makes of it, ": ", the
// amount as money, " · " and its `countKey` as a count of payments.
BarChart *amountChart(const QList<QJsonObject> &entries, const char *amountKey, const char *countKey,
                      const std::function<QString(const QJsonObject &)> &label,
                      const std::function<QString(const QJsonObject &)> &name, qreal height, int labelEvery);
// A thin line between the lines of a card, indented 16.
QWidget *thinDivider();
// A section title with the text of `key`.
QWidget *sectionTitle(const QString &key);

} // namespace velmora
