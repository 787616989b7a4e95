#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

// A month's statement as the service sent it (GET "statements/month"): the
// reply, and the same reply with its numbers as the service wrote them.
struct StatementMonth {
    QJsonObject reply;
    QJsonObject written;
};

// One cell of the statement's CSV. An absent or null value is empty; a number
// is written as the service wrote it (`written`): without a decimal point as
// its digits, with one in its shortest form that keeps a digit after the
// point (12.0, 12.5); anything else in its text form. A `text` cell (what
// payers and the service typed) that starts with "=", "+", "-", "@", a tab or
// a carriage return gets a "'" in front, so that no spreadsheet runs it. A
// cell holding a double quote, a comma, a line feed or a carriage return is
// quoted, each double quote doubled.
QString cell(const QJsonValue &value, const QJsonValue &written = {}, bool text = false);

// The month as CSV in `lang`: the byte-order mark, then the header, the
// opening line, one line per row in the reply's order and the closing line,
// eight cells each, every line ended by CR LF. Nothing when a row's "at" is
// absent or shorter than a date and a time to the minute, or "rows" is no list.
std::optional<QString> statementCsv(const StatementMonth &month, const QString &lang);

} // namespace velmora
