#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// "TSh 25,000", "-TSh 250.50", "USD 100".
QString money(double amount, const QString &currency = QStringLiteral("TZS"));

// money() of a whole amount of shillings written as its decimal digits, exact
// however many there are ("99999999980000000001" gives "TSh 99,999,999,980,000,000,001").
QString moneyOfDigits(const QString &digits);

// A date-time text of the service (ISO 8601: a date alone, or a date and a
// time separated by T or a space, optional seconds and fraction, optional Z
// or offset) as local time. Texts without a zone are local already.
std::optional<QDateTime> parseDateTime(const QString &text);

// "Leo, 09:05", "13 Mac, 21:40", "28 Des 2024"; "" for a missing or unreadable text.
// `now` is the current local time; tests pass their own.
QString when(const QString &lang, const std::optional<QString> &text,
             const QDateTime &now = QDateTime::currentDateTime());

// "4 Jul 2025\n08:03"; "" for a missing or unreadable text.
QString dateTime(const QString &lang, const std::optional<QString> &text);

// Short month name; the month is clamped to 1..12.
QString monthShort(const QString &lang, int month);

} // namespace velmora
