/*
 * Turns amounts and the service's ISO 8601 date-time texts into display strings. money and
 * moneyOfDigits share grouped for the thousands commas. when and dateTime first pass the text
 * through parseDateTime, which yields local time, then build the day and month with monthShort and
 * the time with clock. A missing or unreadable date text gives an empty string, never an error.
 */
#include "core/formats.h"

#include "core/translations.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// "1234567" gives "1,234,567".
QString grouped(const QString &integer)
{
    QString out;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits, itself included, is a
        // multiple of three: for "1234567" (size 7) that is before index 1 and index 4. A text of
        // three digits or fewer gets none.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += integer.at(i);
    }
    return out;
}

} // namespace

QString money(double amount, const QString &currency)
{
    // A whole amount prints with no decimals and any other with exactly two, so 250.5 gives
    // "250.50". The sign is taken off here and put back in front of the currency.
    const bool whole = amount == std::nearbyint(amount);
    const QString fixed = QString::number(std::fabs(amount), 'f', whole ? 0 : 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    // Only the part before the point is grouped; the point and its decimals are appended
    // unchanged.
    QString digits = grouped(point < 0 ? fixed : fixed.left(point));
    if (point >= 0)
        digits += fixed.mid(point);

    const QString code = currency == QLatin1String("TZS") ? QStringLiteral("TSh") : currency;
    return (amount < 0 ? QStringLiteral("-") : QString()) + code + QLatin1Char(' ') + digits;
}

QString moneyOfDigits(const QString &digits)
{
    qsizetype lead = 0;
    // Leading zeros are skipped but the last character always stays, so "000" gives "0" and "007"
    // gives "7".
    while (lead + 1 < digits.size() && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    const QString integer = digits.isEmpty() ? QStringLiteral("0") : digits.mid(lead);
    return QStringLiteral("TSh ") + grouped(integer);
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (m.hasCaptured(7))
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time = m.hasCaptured(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms)
                                        : QTime(0, 0);
    // The pattern checks only digit counts, so month 13 or hour 25 is rejected here by Qt's own
    // validity rules.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    if (!m.hasCaptured(8)) {
        const QDateTime local(date, time, Qt::LocalTime);
        // A local time that does not exist, as in a daylight-saving gap, is invalid and gives no
        // result.
        return local.isValid() ? std::optional(local) : std::nullopt;
    }
    const QString zone = m.captured(8);
    int offset = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        // The colon is optional, so "+03:00", "+0300" and "+03" all give three hours.
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 18 || minutes > 59)
            return std::nullopt;
        // For "-05:30" the offset is -(5*3600 + 30*60) = -19800 seconds; "Z" keeps 0.
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime zoned(date, time, QTimeZone(offset));
    if (!zoned.isValid())
        return std::nullopt;
    return zoned.toLocalTime();
}

QString monthShort(const QString &lang, int month)
{
    static const char *const english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const swahili[] = {"Jan", "Feb", "Mac", "Apr", "Mei", "Jun",
                                          "Jul", "Ago", "Sep", "Okt", "Nov", "Des"};
    // A month out of range is clamped, not rejected: 0 gives January and 13 gives December. Every
    // language but "en" gets the Swahili names.
    const int index = std::clamp(month, 1, 12) - 1;
    return QString::fromLatin1(lang == QLatin1String("en") ? english[index] : swahili[index]);
}

namespace {

QString clock(const QDateTime &at)
{
    return at.time().toString(QStringLiteral("HH:mm"));
}

} // namespace

QString when(const QString &lang, const std::optional<QString> &text, const QDateTime &now)
{
    if (!text)
        return QString();
    const auto at = parseDateTime(*text);
    if (!at)
        return QString();
    const QDate day = at->date();
    // Both dates are local, because parseDateTime already converted the parsed time and now is
    // converted here.
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return tr(lang, QStringLiteral("today")) + QStringLiteral(", ") + clock(*at);
    const QString dayMonth = QString::number(day.day()) + QLatin1Char(' ') + monthShort(lang, day.month());
    // A date in this year shows its time; a date in any other year shows the year instead.
    if (day.year() == today.year())
        return dayMonth + QStringLiteral(", ") + clock(*at);
    return dayMonth + QLatin1Char(' ') + QString::number(day.year());
}

QString dateTime(const QString &lang, const std::optional<QString> &text)
{
    if (!text)
        return QString();
    const auto at = parseDateTime(*text);
    if (!at)
        return QString();
    const QDate day = at->date();
    return QString::number(day.day()) + QLatin1Char(' ') + monthShort(lang, day.month()) + QLatin1Char(' ') +
           QString::number(day.year()) + QLatin1Char('\n') + clock(*at);
}

} // namespace velmora
