/*
 * Turns a month's statement reply into CSV text. statementCsv walks the reply's "rows" in order
 * and builds every line from cell, which prefers the number text found at the same place in the
 * parallel "written" object, so amounts keep the form the service wrote. A malformed "rows" value
 * or row gives nothing at all, never a partial file.
 */
#include "money/statement_csv.h"

#include "core/json_fields.h"
#include "core/translations.h"

#include <QJsonArray>
#include <QStringList>

namespace velmora {

namespace {

// An "at" shorter than this rejects the whole statement; a longer stamp, such as one with seconds,
// is cut to this length.
constexpr qsizetype kMinute = 16; // "2026-03-05 14:22"

// The form of a number as written: the digits of a whole one, the shortest
// form with a fraction digit of one written with a decimal point.
QString numberText(const QJsonValue &value, const QString &written)
{
    // The fallback whenever `written` is not a plain run of digits, for example one with an
    // exponent.
    const QString shortest = textForm(value);
    if (!written.contains(QLatin1Char('.'))) {
        // Digits alone are exact however many there are.
        const qsizetype start = written.startsWith(QLatin1Char('-')) ? 1 : 0;
        // A lone "-" or an empty string fails here, so it falls back to the shortest form.
        bool digits = written.size() > start;
        for (qsizetype i = start; i < written.size() && digits; ++i)
            digits = written.at(i).isDigit();
        return digits ? written : shortest;
    }
    // If the shortest form comes back as "12" for a value written "12.00", the cell reads "12.0",
    // so the fraction stays visible.
    if (shortest.contains(QLatin1Char('.')) || shortest.contains(QLatin1Char('e')))
        return shortest;
    return shortest + QStringLiteral(".0");
}

QString joined(const QStringList &cells)
{
    return cells.join(QLatin1Char(','));
}

} // namespace

QString cell(const QJsonValue &value, const QJsonValue &written, bool text)
{
    QString out;
    // Only a written string is used as the number's text; anything else there falls back to
    // textForm.
    if (value.isDouble() && written.isString())
        out = numberText(value, written.toString());
    else
        out = textForm(value);
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Only string values get the guard, so a negative amount such as -5 stays a number in the
    // spreadsheet.
    if (text && value.isString() && !out.isEmpty() && formulaStarts.contains(out.front()))
        out.prepend(QLatin1Char('\''));
    // A lone carriage return splits a row in spreadsheets as a line feed does.
    if (out.contains(QLatin1Char('"')) || out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('\n')) ||
        out.contains(QLatin1Char('\r'))) {
        // Doubling comes before wrapping, so the text say "hi" becomes "say ""hi""" inside its
        // outer quotes.
        out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

std::optional<QString> statementCsv(const StatementMonth &month, const QString &lang)
{
    const QJsonObject &reply = month.reply;
    const QJsonObject &written = month.written;
    const QJsonValue rows = reply.value(QLatin1String("rows"));
    // Absent or null "rows" reads as an empty list, and the output then holds only the header,
    // opening and closing lines.
    if (!rows.isUndefined() && !rows.isNull() && !rows.isArray())
        return std::nullopt;
    const auto key = [&lang](const char *name) { return cell(tr(lang, QLatin1String(name))); };
    const auto field = [](const QJsonObject &object, const QJsonObject &numbers, const char *name, bool text = false) {
        return cell(object.value(QLatin1String(name)), numbers.value(QLatin1String(name)), text);
    };

    QStringList lines;
    lines << joined({key("date"), key("type"), key("description"), key("reference"), key("amount_paid"), key("fee"),
                     key("amount"), key("balance")});
    const QString blank;
    const QString monthKey = field(reply, written, "month");
    lines << joined({monthKey, key("opening_balance"), blank, blank, blank, blank, blank,
                     field(reply, written, "opening")});
    const QJsonArray list = rows.toArray();
    const QJsonArray writtenList = written.value(QLatin1String("rows")).toArray();
    // The three extra lines are the header, the opening line and the closing line.
    lines.reserve(list.size() + 3);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return std::nullopt;
        const QJsonObject row = list.at(i).toObject();
        // A missing written row converts to an empty object, so that row's numbers fall back to
        // their text form.
        const QJsonObject numbers = writtenList.at(i).toObject();
        const QJsonValue at = row.value(QLatin1String("at"));
        if (!at.isString() || at.toString().size() < kMinute)
            return std::nullopt;
        QString time = at.toString();
        // The ISO "T" between date and time becomes a blank before the cut, so the cell reads as a
        // date, a blank and a time.
        const qsizetype t = time.indexOf(QLatin1Char('T'));
        if (t >= 0)
            time[t] = QLatin1Char(' ');
        lines << joined({cell(QJsonValue(time.left(kMinute))), field(row, numbers, "type_label", true),
                         field(row, numbers, "description", true), field(row, numbers, "reference", true),
                         field(row, numbers, "gross"), field(row, numbers, "fee"), field(row, numbers, "amount"),
                         field(row, numbers, "balance")});
    }
    lines << joined({monthKey, key("closing_balance"), blank, blank, blank, blank, blank,
                     field(reply, written, "closing")});
    // The mark marks the text as Unicode, and CR LF also ends the last line.
    return QChar(0xFEFF) + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace velmora
