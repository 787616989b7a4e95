/*
 * Checks the display formatters money, when, dateTime and monthShort through table-driven cases.
 * when is given a fixed "now", so "today", "this year" and earlier dates can be chosen without the
 * real clock. main sets the process time zone before the application starts, so every conversion
 * from UTC or an offset lands in the same local time.
 */
#include "core/formats.h"

#include <QCoreApplication>
#include <QTest>

#include <ctime>

using namespace velmora;

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("expected");
        // Whole amounts get thousands separators and no decimals, and TZS is written with the
        // "TSh" prefix.
        QTest::newRow("grouped") << 25000.0 << "TZS" << "TSh 25,000";
        QTest::newRow("millions") << 1234567.0 << "TZS" << "TSh 1,234,567";
        QTest::newRow("below a thousand") << 999.0 << "TZS" << "TSh 999";
        QTest::newRow("a thousand") << 1000.0 << "TZS" << "TSh 1,000";
        // Any amount with a fraction shows exactly two decimals.
        QTest::newRow("fraction") << 250.5 << "TZS" << "TSh 250.50";
        // The minus sign goes before the currency prefix, including for amounts between 0 and -1.
        QTest::newRow("negative fraction") << -250.5 << "TZS" << "-TSh 250.50";
        QTest::newRow("negative whole") << -7.0 << "TZS" << "-TSh 7";
        QTest::newRow("negative below one") << -0.5 << "TZS" << "-TSh 0.50";
        QTest::newRow("zero") << 0.0 << "TZS" << "TSh 0";
        // 999.999 rounds to 1000.00, and the grouping is applied to the rounded value, giving
        // "1,000.00".
        QTest::newRow("rounds up across a group") << 999.999 << "TZS" << "TSh 1,000.00";
        // 0.004 is not whole, so it keeps two decimals and shows "0.00" rather than "0".
        QTest::newRow("tiny fraction") << 0.004 << "TZS" << "TSh 0.00";
        // Currencies other than TZS are prefixed with their code as given.
        QTest::newRow("other currency") << 100.0 << "USD" << "USD 100";
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, expected);
        QCOMPARE(velmora::money(amount, currency), expected);
    }

    void when_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // "now" is 10 June 2025, 12:00 local time (UTC+3).
        QTest::newRow("today sw") << "sw" << "2025-06-10 09:05:00" << "Leo, 09:05";
        // Inputs may use a space or "T" between date and time, with or without seconds and
        // fractions.
        QTest::newRow("today en") << "en" << "2025-06-10T09:05" << "Today, 09:05";
        QTest::newRow("this year sw") << "sw" << "2025-03-13 21:40:00" << "13 Mac, 21:40";
        QTest::newRow("this year en") << "en" << "2025-03-13T21:40:00.123456" << "13 Mar, 21:40";
        QTest::newRow("last year sw") << "sw" << "2024-12-28 10:00" << "28 Des 2024";
        // Dates from an earlier year show day, month and year with no time; a date without a time
        // is accepted.
        QTest::newRow("last year en") << "en" << "2024-12-28" << "28 Dec 2024";
        // 21:30 UTC plus three hours is 00:30 on the next day. That day is neither today nor in
        // another year, so it shows as day and month with the time.
        QTest::newRow("utc shown locally") << "en" << "2025-03-01T21:30:00Z" << "2 Mar, 00:30";
        // 06:05 at offset +00:00 is 09:05 local on the fixed day, so it counts as today.
        QTest::newRow("offset shown locally") << "en" << "2025-06-10T06:05:00+00:00" << "Today, 09:05";
        // Empty, unparseable and impossible dates all give an empty string rather than a guess.
        QTest::newRow("empty") << "en" << "" << "";
        QTest::newRow("not a date") << "en" << "yesterday" << "";
        QTest::newRow("impossible date") << "en" << "2025-02-30 10:00" << "";
    }
    void when()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The reference moment is built in local time so it agrees with the zone set in main.
        const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), Qt::LocalTime);
        QCOMPARE(velmora::when(lang, text, now), expected);
    }

    // A missing value gives an empty string; no "now" is passed here, so the result cannot depend
    // on the clock.
    void whenMissing() { QCOMPARE(velmora::when("sw", std::nullopt), QString()); }

    void dateTimeAndMonths()
    {
        // dateTime always includes the year and puts the time on a second line.
        QCOMPARE(velmora::dateTime("en", QStringLiteral("2025-07-04 08:03")), QStringLiteral("4 Jul 2025\n08:03"));
        QCOMPARE(velmora::dateTime("sw", QStringLiteral("2025-08-04T08:03:00+03:00")),
                 QStringLiteral("4 Ago 2025\n08:03"));
        QCOMPARE(velmora::dateTime("sw", std::nullopt), QString());
        QCOMPARE(velmora::monthShort("sw", 3), QStringLiteral("Mac"));
        QCOMPARE(velmora::monthShort("en", 3), QStringLiteral("Mar"));
        // Out-of-range months are clamped: 0 gives the first name and 13 the last.
        QCOMPARE(velmora::monthShort("sw", 0), QStringLiteral("Jan"));
        QCOMPARE(velmora::monthShort("en", 13), QStringLiteral("Dec"));
        // An unknown language falls back to the Swahili month names, as "Mei" shows.
        QCOMPARE(velmora::monthShort("fr", 5), QStringLiteral("Mei"));
    }
};

int main(int argc, char **argv)
{
    // The computer is in East Africa Time for every case here.
    qputenv("TZ", "Africa/Dar_es_Salaam");
    // tzset makes the C library read the TZ just set, so local-time conversions use it from here
    // on.
    tzset();
    QCoreApplication app(argc, argv);
    TestFormats test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formats.moc"
