/*
 * Tests the payment announcer: it turns a received payment into one spoken sentence through a fake
 * speech engine. It also tests the free functions swahiliNumber and paymentTies. Each test gets a
 * fresh FakePlatform, a SafeStorage over the platform's store, and a Voice over both. The Voice's
 * clock is replaced by _now, so time windows can be crossed without waiting. Tests drive Voice's
 * coroutines with await and then check what the fake engine recorded: sentences, language, rate,
 * volume, and a journal of engine and store calls. Cleanup releases any speech the engine is
 * holding, then destroys the objects in reverse order of construction.
 */
#include "alerts/voice.h"
#include "core/safe_storage.h"
#include "support/await.h"
#include "support/fakes.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using velmora::test::await;
using velmora::test::FakePlatform;

// Qt Test runs each private slot as one test, with init before it and cleanup after it; a slot
// named X_data supplies the rows that X runs once each.
class TestVoice : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePlatform> _platform;
    // Built over the fake platform's key-value store, so the "voice" setting read and written by
    // Voice shows up in _platform->store.values.
    std::unique_ptr<SafeStorage> _storage;
    // Holds the storage and the engine, so it must go before them; cleanup resets the three in
    // that order explicitly.
    std::unique_ptr<Voice> _voice;
    // The fake monotonic clock in milliseconds. Tests step it forward to cross the repeat windows,
    // and Voice reads it only through monotonicNow.
    milliseconds _now{1000000};

private slots:
    void init()
    {
        _platform = std::make_unique<FakePlatform>();
        // By default only the Tanzanian Swahili voice is offered, so Swahili sentences get sw-TZ
        // unless a test replaces the list.
        _platform->speech.languages = {QStringLiteral("sw-TZ")};
        _storage = std::make_unique<SafeStorage>(&_platform->store);
        _voice = std::make_unique<Voice>(*_storage, &_platform->speech);
        // The lambda reads _now at each call rather than copying it, so moving _now in a test
        // moves Voice's clock at once.
        _voice->monotonicNow = [this] { return _now; };
        // init runs before every test, so a clock advanced by the previous test is put back here.
        _now = milliseconds(1000000);
    }
    void cleanup()
    {
        // Ends any sentence the fake engine was told never to finish while the Voice still exists,
        // so the Voice's pending waits end before it is destroyed.
        _platform->speech.finishAll();
        _voice.reset();
        _storage.reset();
        _platform.reset();
    }

    void swahiliNumber_data()
    {
        // Rows step through each scale word: units, tens joined with "na", hundreds "mia",
        // thousands "elfu", hundred thousands "laki" and millions "milioni".
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << "sifuri";
        // Negative amounts read as zero, the same as 0 itself.
        QTest::newRow("negative") << qint64(-40) << "sifuri";
        QTest::newRow("1") << qint64(1) << "moja";
        QTest::newRow("10") << qint64(10) << "kumi";
        QTest::newRow("11") << qint64(11) << "kumi na moja";
        QTest::newRow("20") << qint64(20) << "ishirini";
        QTest::newRow("25") << qint64(25) << "ishirini na tano";
        QTest::newRow("100") << qint64(100) << "mia moja";
        QTest::newRow("101") << qint64(101) << "mia moja na moja";
        QTest::newRow("250") << qint64(250) << "mia mbili na hamsini";
        QTest::newRow("999") << qint64(999) << "mia tisa na tisini na tisa";
        QTest::newRow("1000") << qint64(1000) << "elfu moja";
        // 1250 splits into 1 thousand, 2 hundreds and 50: "elfu moja", "mia mbili" and "hamsini",
        // joined by "na".
        QTest::newRow("1250") << qint64(1250) << "elfu moja na mia mbili na hamsini";
        QTest::newRow("1500") << qint64(1500) << "elfu moja na mia tano";
        QTest::newRow("10500") << qint64(10500) << "elfu kumi na mia tano";
        // 25000 is 25 thousands, and the count 25 is itself worded with "na" inside: "elfu
        // ishirini na tano".
        QTest::newRow("25000") << qint64(25000) << "elfu ishirini na tano";
        QTest::newRow("100000") << qint64(100000) << "laki moja";
        // 150000 is 1 laki and 50 thousands; the empty hundreds and units are left out rather than
        // said as zero.
        QTest::newRow("150000") << qint64(150000) << "laki moja na elfu hamsini";
        QTest::newRow("999999") << qint64(999999)
                                << "laki tisa na elfu tisini na tisa na mia tisa na tisini na tisa";
        QTest::newRow("1000000") << qint64(1000000) << "milioni moja";
        // 1234567 splits into 1 milioni, 2 laki, 34 elfu, 5 mia and 67, each part worded and
        // joined by "na".
        QTest::newRow("1234567") << qint64(1234567)
                                 << "milioni moja na laki mbili na elfu thelathini na nne na mia tano na sitini na saba";
        QTest::newRow("2500000") << qint64(2500000) << "milioni mbili na laki tano";
        // 999000001: the million count 999 is worded like any number under a thousand, the zero
        // thousands and hundreds are skipped, and the final 1 follows with "na".
        QTest::newRow("999 millions") << qint64(999000001) << "milioni mia tisa na tisini na tisa na moja";
        // From a thousand millions on, the count after "milioni" is written in digits instead of
        // words.
        QTest::newRow("thousand millions") << qint64(1000000000) << "milioni 1000";
    }
    void swahiliNumber()
    {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        // The comparison is on the whole string, so every space and every "na" must match.
        QCOMPARE(velmora::swahiliNumber(n), words);
    }

    void sentence_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("language");
        const QStringList tz{"sw-TZ"};
        // With a name, the Swahili sentence ends with "kutoka kwa" and the name.
        QTest::newRow("sw with name") << "sw" << 25000.0 << "Asha Juma" << tz
                                      << "Velmora. Umepokea shilingi elfu ishirini na tano kutoka kwa Asha Juma."
                                      << "sw-TZ";
        QTest::newRow("sw without name") << "sw" << 1500.0 << "" << tz
                                         << "Velmora. Umepokea shilingi elfu moja na mia tano." << "sw-TZ";
        // 100.5 rounds up to 101, "mia moja na moja". A name of only spaces counts as no name.
        QTest::newRow("sw blank name, half rounds up") << "sw" << 100.5 << "   " << tz
                                                       << "Velmora. Umepokea shilingi mia moja na moja." << "sw-TZ";
        QTest::newRow("sw zero") << "sw" << 0.0 << "" << tz << "Velmora. Umepokea shilingi sifuri." << "sw-TZ";
        // The name's outer spaces are trimmed in the English sentence too; English gives the
        // amount in plain digits.
        QTest::newRow("en with name") << "en" << 25000.0 << " Asha Juma " << tz
                                      << "Velmora. Payment received: 25000 shillings from Asha Juma." << "en-US";
        QTest::newRow("en without name, no grouping") << "en" << 1234567.0 << "" << tz
                                                      << "Velmora. Payment received: 1234567 shillings." << "en-US";
        QTest::newRow("en zero") << "en" << 0.0 << "" << tz << "Velmora. Payment received: 0 shillings." << "en-US";
        // Voice preference is sw-TZ, then sw-KE, then plain sw. With only "sw" and "sw-KE"
        // offered, sw-KE wins even though it is listed second.
        QTest::newRow("sw-KE when no sw-TZ") << "sw" << 20.0 << "" << QStringList{"sw", "sw-KE"}
                                             << "Velmora. Umepokea shilingi ishirini." << "sw-KE";
        QTest::newRow("plain sw last") << "sw" << 20.0 << "" << QStringList{"sw"}
                                       << "Velmora. Umepokea shilingi ishirini." << "sw";
        // A Swahili request with no Swahili voice at all falls back to the English sentence and
        // en-US.
        QTest::newRow("no Swahili voice: English") << "sw" << 5000.0 << "Juma" << QStringList{"en-US"}
                                                   << "Velmora. Payment received: 5000 shillings from Juma." << "en-US";
    }
    void sentence()
    {
        QFETCH(QString, lang);
        QFETCH(double, amount);
        QFETCH(QString, name);
        QFETCH(QStringList, voices);
        QFETCH(QString, spoken);
        QFETCH(QString, language);
        _platform->speech.languages = voices;
        // Each row runs in a fresh Voice, so the fixed id "p1" never meets a repeat rule here.
        await(_voice->payment(amount, name, lang, QStringLiteral("p1")));
        QCOMPARE(_platform->speech.spoken, QStringList{spoken});
        QCOMPARE(_platform->speech.language, language);
        // Rate 0.45 and full volume are checked in every row, whatever the language.
        QCOMPARE(_platform->speech.rate, 0.45);
        QCOMPARE(_platform->speech.volume, 1.0);
    }

    void swahiliVoiceIsChosenOnce_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QStringList>("failing");
        // Questions is the number of "speech.available" journal entries. One is asked per
        // language, in the order sw-TZ, sw-KE, sw, and the asking stops at the first voice found.
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("language");
        // sw-TZ is found at once, so one question is asked.
        QTest::newRow("sw-TZ") << QStringList{"sw-TZ", "sw"} << QStringList() << 1 << "sw-TZ";
        // A question that fails counts as "not there".
        QTest::newRow("sw-TZ unanswered") << QStringList{"sw-TZ", "sw-KE"} << QStringList{"sw-TZ"} << 2 << "sw-KE";
        // The empty choice is kept too.
        QTest::newRow("none") << QStringList{"en-US"} << QStringList{"sw"} << 3 << "en-US";
    }
    void swahiliVoiceIsChosenOnce()
    {
        QFETCH(QStringList, voices);
        QFETCH(QStringList, failing);
        QFETCH(int, questions);
        QFETCH(QString, language);
        _platform->speech.languages = voices;
        _platform->speech.failingQueries = failing;
        // The first Swahili payment makes the choice of voice.
        await(_voice->payment(1000, QString(), QStringLiteral("sw"), QStringLiteral("a")));
        QCOMPARE(_platform->journal.with("speech.available").size(), questions);
        QCOMPARE(_platform->speech.language, language);

        // Every Swahili voice is now available and no query fails. Asking again would pick sw-TZ
        // and add journal entries, so unchanged counts show the first choice is reused.
        _platform->speech.languages = {"sw-TZ", "sw-KE", "sw"};
        _platform->speech.failingQueries.clear();
        // 60 s, a new id and a new amount keep the repeat rules from silencing the second payment,
        // which the final count of two confirms.
        _now += 60s;
        await(_voice->payment(2000, QString(), QStringLiteral("sw"), QStringLiteral("b")));
        QCOMPARE(_platform->journal.with("speech.available").size(), questions);
        QCOMPARE(_platform->speech.language, language);
        QCOMPARE(_platform->speech.spoken.size(), 2);
    }

    void repeatRules_data()
    {
        QTest::addColumn<double>("firstAmount");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("spoken");
        // The same id is held back for under 10 minutes: 540000 ms is silent, 600000 ms is spoken.
        QTest::newRow("same id after 30 s") << 1000.0 << "p1" << 30000 << 2000.0 << "p1" << false;
        QTest::newRow("same id after 9 min") << 1000.0 << "p1" << 540000 << 2000.0 << "p1" << false;
        QTest::newRow("same id after 10 min") << 1000.0 << "p1" << 600000 << 2000.0 << "p1" << true;
        // Another id with the same amount is held back below 45 s: 44900 ms is silent, 45000 ms is
        // spoken.
        QTest::newRow("same amount after 30 s") << 1000.0 << "p1" << 30000 << 1000.0 << "p2" << false;
        QTest::newRow("same amount after 44.9 s") << 1000.0 << "p1" << 44900 << 1000.0 << "p2" << false;
        QTest::newRow("same amount after 45 s") << 1000.0 << "p1" << 45000 << 1000.0 << "p2" << true;
        // 1000.4 and 999.6 both round to 1000, so they count as the same amount.
        QTest::newRow("same rounded amount") << 1000.4 << "p1" << 10000 << 999.6 << "p2" << false;
        QTest::newRow("two sales of 1000, 20 s apart") << 1000.0 << "sale:1" << 20000 << 1000.0 << "sale:2" << false;
        // A till sale and a poll payment with different id forms but equal amounts 30 s apart are
        // heard once.
        QTest::newRow("till sale, then the poll") << 5000.0 << "sale:9" << 30000 << 5000.0 << "4101" << false;
        QTest::newRow("different amounts") << 1000.0 << "p1" << 1000 << 1500.0 << "p2" << true;
        // Two empty ids are not taken as the same id. Otherwise the 10-minute id rule would
        // silence this different amount at 5 s.
        QTest::newRow("empty ids, other amount") << 1000.0 << "" << 5000 << 2000.0 << "" << true;
        QTest::newRow("empty ids, same amount, 20 s") << 1000.0 << "" << 20000 << 1000.0 << "" << false;
        QTest::newRow("empty ids, same amount, 50 s") << 1000.0 << "" << 50000 << 1000.0 << "" << true;
    }
    void repeatRules()
    {
        QFETCH(double, firstAmount);
        QFETCH(QString, firstId);
        QFETCH(int, afterMs);
        QFETCH(double, amount);
        QFETCH(QString, id);
        QFETCH(bool, spoken);
        await(_voice->payment(firstAmount, QString(), QStringLiteral("en"), firstId));
        // The first payment of each row is always spoken.
        QCOMPARE(_platform->speech.spoken.size(), 1);
        _now += milliseconds(afterMs);
        await(_voice->payment(amount, QString(), QStringLiteral("en"), id));
        QCOMPARE(_platform->speech.spoken.size(), spoken ? 2 : 1);
    }

    // What the till's sale and the payment the poll lists for it have in
    // common is what keeps the sale from being heard twice, whatever came
    // between; payments that differ in any of it are each heard. A report:
    // "<second> <id> <amount> [ref:R] [code:C] [url:U] [phone:P]".
    void aPaymentIsHeardOnce_data()
    {
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QStringList>("heard"); // the amounts spoken, in order
        // The sale and the polled payment share reference and receipt code, so the poll is held
        // even though another payment was heard in between.
        QTest::newRow("till, another payment, the poll")
            << QStringList{"0 sale:S1 2000 ref:VM1 code:RC1", "10 p7 5000 ref:VM7", "11 p8 2000 ref:VM1 code:RC1"}
            << QStringList{"2000", "5000"};
        QTest::newRow("the poll first, then the till")
            << QStringList{"0 p8 2000 ref:VM1", "1 p7 5000 ref:VM7", "4 sale:S1 2000 ref:VM1"}
            << QStringList{"2000", "5000"};
        QTest::newRow("tied by the receipt's code")
            << QStringList{"0 sale:S1 2000 code:RC1", "10 p7 5000", "11 p8 2000 ref:VM1 code:RC1"}
            << QStringList{"2000", "5000"};
        QTest::newRow("tied by the receipt's page")
            << QStringList{"0 sale:S1 2000 url:http://r/1", "10 p7 5000", "11 p8 2000 url:http://r/1"}
            << QStringList{"2000", "5000"};
        // A shared tie holds the payment back at 540 s, long after the 45 s window of a bare
        // amount.
        QTest::newRow("tied after 9 minutes")
            << QStringList{"0 sale:S1 2000 ref:VM1", "60 p7 5000", "540 p8 2000 ref:VM1"}
            << QStringList{"2000", "5000"};
        // Equal phone and amount are enough to tie them, even though only the poll carries a
        // reference.
        QTest::newRow("nothing but the phone and the amount")
            << QStringList{"0 sale:S1 2000 phone:255712345678", "10 p7 5000 phone:255755000111",
                           "11 p8 2000 ref:VM1 phone:255712345678"}
            << QStringList{"2000", "5000"};
        // The sale has no ties, so nothing tells it apart from the poll's 2000, and the poll is
        // held.
        QTest::newRow("nothing but the amount")
            << QStringList{"0 sale:S1 2000", "10 p7 5000 ref:VM7", "11 p8 2000 ref:VM1"}
            << QStringList{"2000", "5000"};
        // Different phones on the two sides tell the equal amounts apart, so both are heard.
        QTest::newRow("the same amount from another phone")
            << QStringList{"0 sale:S1 2000 phone:255712345678", "10 p7 5000", "11 p8 2000 phone:255755000111"}
            << QStringList{"2000", "5000", "2000"};
        QTest::newRow("the same amount, another reference")
            << QStringList{"0 sale:S1 2000 ref:VM1", "10 p7 5000", "11 p8 2000 ref:VM2"}
            << QStringList{"2000", "5000", "2000"};
        QTest::newRow("the same amount, another receipt")
            << QStringList{"0 sale:S1 2000 code:RC1", "10 p7 5000", "11 p8 2000 code:RC2"}
            << QStringList{"2000", "5000", "2000"};
        // Two sales of 2000, 50 s apart, are both heard. The polled 2000s at 60 s and 61 s are
        // each taken by one sale and held. The fourth 2000 at 110 s has no sale left to match it,
        // so it is heard.
        QTest::newRow("each sale takes one payment")
            << QStringList{"0 sale:S1 2000", "50 sale:S2 2000", "55 p7 5000", "60 p8 2000", "61 p9 2000",
                           "110 p10 2000"}
            << QStringList{"2000", "2000", "5000", "2000"};
        // Without ties, a sale and a payment 120 s apart are not matched, so both are heard.
        QTest::newRow("a sale and a payment 2 minutes apart are two")
            << QStringList{"0 sale:S1 2000", "100 p7 5000", "120 p8 2000"}
            << QStringList{"2000", "5000", "2000"};
        QTest::newRow("two sales are two, the same amount 45 s apart")
            << QStringList{"0 sale:S1 2000", "45 sale:S2 2000"} << QStringList{"2000", "2000"};
        QTest::newRow("two payments are two, the same amount 45 s apart")
            << QStringList{"0 p1 2000", "45 p2 2000"} << QStringList{"2000", "2000"};
        // Within 45 seconds the same amount is held back only when no tie
        // tells the two apart.
        QTest::newRow("the amount again within 45 s, without ties")
            << QStringList{"0 p7 2000", "20 p8 2000"} << QStringList{"2000"};
        QTest::newRow("the amount again within 45 s, ties on one side only")
            << QStringList{"0 p7 2000 ref:VM1", "20 p8 2000"} << QStringList{"2000"};
        QTest::newRow("the amount again within 45 s, another reference")
            << QStringList{"0 sale:S1 2000 ref:VM1", "20 p8 2000 ref:VM2"} << QStringList{"2000", "2000"};
        QTest::newRow("the amount again within 45 s, another phone")
            << QStringList{"0 p7 2000 phone:255712345678", "5 p8 2000 phone:255755000111"}
            << QStringList{"2000", "2000"};
        // The repeat of p7 at 60 s is held by the id rule. The sale arriving later with the same
        // amount is held as well.
        QTest::newRow("the speaker display and the poll")
            << QStringList{"0 p7 5000", "60 p7 5000", "61 sale:S1 5000 ref:VM7"} << QStringList{"5000"};
        // The sample is no payment: a sale right after it is heard, and its
        // payment is still tied to it.
        QTest::newRow("a sale after the sample")
            << QStringList{"0 sample 25000", "50 sale:S1 25000 ref:VM1", "51 p1 25000 ref:VM1"}
            << QStringList{"25000", "25000"};
    }
    void aPaymentIsHeardOnce()
    {
        QFETCH(QStringList, reports);
        QFETCH(QStringList, heard);
        // The seconds in each report are offsets from this starting clock.
        const milliseconds start = _now;
        for (const QString &report : reports) {
            const QStringList parts = report.split(QLatin1Char(' '));
            // The clock is set from the start for each report, not added on, so the offsets are
            // absolute.
            _now = start + std::chrono::seconds(parts.at(0).toInt());
            // A "sample" report plays the sample instead of a payment; its amount token is not
            // read.
            if (parts.at(1) == QLatin1String("sample")) {
                QVERIFY(await(_voice->sample(QStringLiteral("en"))));
                continue;
            }
            PaymentTies ties;
            for (const QString &tie : parts.mid(3)) {
                const QString value = tie.section(QLatin1Char(':'), 1);
                // A token that is not ref, code or url is stored as the phone.
                QString &field = tie.startsWith(QLatin1String("ref:"))    ? ties.reference
                                 : tie.startsWith(QLatin1String("code:")) ? ties.receiptCode
                                 : tie.startsWith(QLatin1String("url:"))  ? ties.receiptUrl
                                                                          : ties.phone;
                field = value;
            }
            // Every payment is announced in English with no name, and the second token is its id.
            await(_voice->payment(parts.at(2).toDouble(), QString(), QStringLiteral("en"), parts.at(1), ties));
        }
        QStringList amounts;
        for (const QString &sentence : std::as_const(_platform->speech.spoken))
            amounts << sentence.section(QLatin1Char(' '), 3, 3);
        QCOMPARE(amounts, heard);
    }

    // What ties a paid sale to its payment record: the two shapes the service sends.
    void tiesOfASaleAndOfAPayment()
    {
        // Sale records carry "phone", while payment records carry "phone_number". The loop checks
        // that both shapes give the same ties.
        const QJsonObject sale{{"id", "S1"},
                               {"state", "paid"},
                               {"phone", "0712 345 678"},
                               {"reference", "VMAB12CD34"},
                               {"receipt", QJsonObject{{"url", "http://127.0.0.1/r/RC000001"}, {"code", "RC000001"}}}};
        // The reference has outer spaces, and the phone is in the international form with a plus.
        // The sale's phone is local, with a leading 0 and spaces. All of these must read as the
        // same values.
        const QJsonObject payment{{"id", "1000001"},
                                  {"phone_number", "+255712345678"},
                                  {"reference", " VMAB12CD34 "},
                                  {"receipt", sale.value(QLatin1String("receipt"))}};
        for (const QJsonObject &record : {sale, payment}) {
            const PaymentTies ties = paymentTies(record);
            QCOMPARE(ties.reference, QStringLiteral("VMAB12CD34"));
            QCOMPARE(ties.receiptCode, QStringLiteral("RC000001"));
            QCOMPARE(ties.receiptUrl, QStringLiteral("http://127.0.0.1/r/RC000001"));
            QCOMPARE(ties.phone, QStringLiteral("255712345678"));
        }
        // A sale paid by its QR code carries no phone; fields of another type read as none.
        const PaymentTies bare = paymentTies(QJsonObject{{"phone", ""}, {"reference", 7}, {"receipt", "RC1"}});
        QVERIFY(bare.reference.isEmpty() && bare.receiptCode.isEmpty() && bare.receiptUrl.isEmpty()
                && bare.phone.isEmpty());
    }

    // The engine is made at the start (by the question the first Swahili
    // announcement asks) only when the announcements are wanted.
    void prepareOnlyWhenWanted_data()
    {
        QTest::addColumn<QString>("setting"); // "" for none stored
        QTest::addColumn<bool>("prepared");
        QTest::newRow("on") << "1" << true;
        // With no setting stored, announcements count as wanted.
        QTest::newRow("absent") << "" << true;
        QTest::newRow("off") << "0" << false;
    }
    void prepareOnlyWhenWanted()
    {
        QFETCH(QString, setting);
        QFETCH(bool, prepared);
        // The setting lives under the store key "voice"; "0" turns announcements off.
        if (!setting.isEmpty())
            _platform->store.values.insert(QStringLiteral("voice"), setting);
        // When wanted, prepare asks the engine one language question, and sw-TZ answers it.
        await(_voice->prepare());
        QCOMPARE(_platform->journal.with("speech.available").size(), prepared ? 1 : 0);
        // Turning them on makes it ready too, once.
        await(_voice->setWanted(true));
        await(_voice->setWanted(true));
        // The count is one in every row. In the "off" row the first setWanted prepares the engine,
        // and in the other rows prepare already did, so setWanted asks nothing more.
        QCOMPARE(_platform->journal.with("speech.available").size(), 1);
        // The first announcement still asks for itself.
        await(_voice->payment(1000, QString(), QStringLiteral("sw"), QStringLiteral("p1")));
        QCOMPARE(_platform->journal.with("speech.available").size(), 2);
        // 1000 in Swahili is "elfu moja".
        QCOMPARE(_platform->speech.spoken, QStringList{"Velmora. Umepokea shilingi elfu moja."});
    }

    void switchedOff()
    {
        _platform->store.values.insert(QStringLiteral("voice"), QStringLiteral("0"));
        QVERIFY(!await(_voice->wanted()));
        // While switched off, the payment produces no sentence.
        await(_voice->payment(1000, QString(), QStringLiteral("sw"), QStringLiteral("p1")));
        QVERIFY(_platform->speech.spoken.isEmpty());

        await(_voice->setWanted(true));
        // setWanted stores "1" under the same key.
        QCOMPARE(_platform->store.values.value(QStringLiteral("voice")), QStringLiteral("1"));
        // The same id and amount at the same moment is spoken now, so the muted payment left no
        // mark for the repeat rules.
        await(_voice->payment(1000, QString(), QStringLiteral("sw"), QStringLiteral("p1")));
        QCOMPARE(_platform->speech.spoken.size(), 1);
    }

    void sample_data()
    {
        QTest::addColumn<QString>("setting"); // "" for none stored
        QTest::newRow("on") << "1";
        QTest::newRow("off") << "0";
        QTest::newRow("absent") << "";
    }
    void sample()
    {
        QFETCH(QString, setting);
        if (!setting.isEmpty())
            _platform->store.values.insert(QStringLiteral("voice"), setting);
        // Snapshot of the store as the row set it, to prove later that the sample writes nothing.
        const auto before = _platform->store.values;

        // Right after a real announcement of the same amount.
        await(_voice->setWanted(true));
        // A real announcement of 25000 just before; the sample must still play despite the repeat
        // rules.
        await(_voice->payment(25000, QString(), QStringLiteral("en"), QStringLiteral("p9")));
        // setWanted stored "1", so the store is put back to the snapshot, and the journal is
        // cleared so only the sample's own writes are counted.
        _platform->store.values = before;
        _platform->journal.clear();

        // The sample is heard in every row, even with announcements switched off. Its sentence is
        // fixed: 25000 with a name.
        QVERIFY(await(_voice->sample(QStringLiteral("sw"))));
        QCOMPARE(_platform->speech.spoken.last(),
                 QStringLiteral("Velmora. Umepokea shilingi elfu ishirini na tano kutoka kwa Asha Juma."));
        QVERIFY(await(_voice->sample(QStringLiteral("en"))));
        QCOMPARE(_platform->speech.spoken.last(),
                 QStringLiteral("Velmora. Payment received: 25000 shillings from Asha Juma."));
        QCOMPARE(_platform->store.values, before);
        QVERIFY(_platform->journal.with("store.write").isEmpty());
    }

    void waitEndsOnError()
    {
        _platform->speech.failSpeak = true;
        // The test expects exactly this debug line and keeps it out of the output.
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (engine down)");
        await(_voice->payment(1000, QString(), QStringLiteral("en"), QStringLiteral("p1")));
        // The failed announcement still counts.
        _platform->speech.failSpeak = false;
        // 60 s is past the 45 s amount window, so only the id rule can hold the second payment
        // back.
        _now += 60s;
        await(_voice->payment(1000, QString(), QStringLiteral("en"), QStringLiteral("p1")));
        QCOMPARE(_platform->speech.spoken.size(), 1);
    }

    // Payments that go unheard are known: silent from a failed sentence (or
    // an engine that gives no answer at the start) until one is spoken.
    void silentUntilASentenceIsSpoken()
    {
        QSignalSpy changed(_voice.get(), &Voice::silentChanged);
        // The sw-TZ question fails during prepare, which marks the Voice silent.
        _platform->speech.failingQueries = {QStringLiteral("sw-TZ")};
        await(_voice->prepare());
        // Polls, as the silent flag may be set only after prepare's await has returned.
        QTRY_VERIFY(_voice->silent());
        _platform->speech.failSpeak = true;
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (engine down)");
        // A failed sentence keeps the Voice silent and sends no further change.
        await(_voice->payment(1000, QString(), QStringLiteral("en"), QStringLiteral("p1")));
        QVERIFY(_voice->silent());
        _platform->speech.failSpeak = false;
        await(_voice->payment(2000, QString(), QStringLiteral("en"), QStringLiteral("p2")));
        QVERIFY(!_voice->silent());
        // Two changes: on at prepare and off at the first spoken sentence.
        QCOMPARE(changed.count(), 2);
    }

    void waitEndsAtTheLimit()
    {
        _platform->speech.neverFinish = true;
        // The engine never reports an end, so each sentence hits the 50 ms limit.
        _voice->speechLimit = 50ms;
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (the speech did not end in time)");
        await(_voice->payment(1000, QString(), QStringLiteral("en"), QStringLiteral("p1")));
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (the speech did not end in time)");
        await(_voice->payment(2000, QString(), QStringLiteral("en"), QStringLiteral("p2")));
        // Both sentences reach the engine, so the first one's timeout did not block the second.
        QCOMPARE(_platform->speech.spoken.size(), 2);
        // Each sentence that ran out of time is stopped before the next sets its language.
        const QStringList order = _platform->journal.with(QStringLiteral("speech."));
        const qsizetype firstSpoken = order.indexOf(QStringLiteral("speech.speak Velmora. Payment received: 1000 shillings."));
        const qsizetype stopped = order.indexOf(QStringLiteral("speech.stop"), firstSpoken);
        QVERIFY(firstSpoken >= 0 && stopped > firstSpoken);
        // The second sentence sets en-US only after the first was stopped.
        QVERIFY(order.indexOf(QStringLiteral("speech.language en-US"), firstSpoken) > stopped);
        // One stop per sentence that ran out of time.
        QCOMPARE(order.count(QStringLiteral("speech.stop")), 2);

        // The engine's late answers land nowhere.
        _platform->speech.finishAll();
        // Gives the engine's delayed finish callbacks time to run while the Voice still exists.
        QTest::qWait(20);
    }

    void announcementsTakeTurns()
    {
        // A Swahili sentence still being read when an English one arrives:
        // the English one sets its language and starts only afterwards.
        _platform->speech.neverFinish = true;
        // Each is set when its payment coroutine finishes.
        std::optional<bool> first, second;
        // Connected rather than awaited, so both payments are in flight at once.
        QCoro::connect(_voice->payment(1000, QString(), QStringLiteral("sw"), QStringLiteral("p1")), this,
                       [&] { first = true; });
        QCoro::connect(_voice->payment(2000, QString(), QStringLiteral("en"), QStringLiteral("p2")), this,
                       [&] { second = true; });
        QTRY_COMPARE(_platform->speech.spoken.size(), 1);
        QTest::qWait(50);
        // After 50 ms the English sentence is still waiting behind the unfinished Swahili one.
        QCOMPARE(_platform->speech.spoken.size(), 1);
        // The English sentence has not yet set its language.
        QCOMPARE(_platform->speech.language, QStringLiteral("sw-TZ"));

        _platform->speech.neverFinish = false;
        // Finishing the held Swahili sentence lets the English one run; later sentences end on
        // their own.
        _platform->speech.finishAll();
        QTRY_VERIFY(first && second);
        const QStringList order = _platform->journal.with(QStringLiteral("speech."));
        const qsizetype swahili = order.indexOf(QStringLiteral("speech.speak Velmora. Umepokea shilingi elfu moja."));
        QVERIFY(swahili >= 0);
        // The English language is set only after the Swahili sentence was spoken.
        QVERIFY(order.indexOf(QStringLiteral("speech.language en-US")) > swahili);
        QCOMPARE(_platform->speech.spoken.size(), 2);
    }

    void noEngine()
    {
        // A Voice with no engine; payments log the reason and speak nothing.
        Voice mute(*_storage, nullptr);
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (no speech engine)");
        await(mute.payment(1000, QString(), QStringLiteral("sw"), QStringLiteral("p1")));
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (no speech engine)");
        // Without an engine, sample returns false.
        QVERIFY(!await(mute.sample(QStringLiteral("sw"))));
    }

    // The sample says whether it was heard, whatever stopped it.
    void sampleNotSpoken()
    {
        _platform->speech.failSpeak = true;
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (engine down)");
        // A failed speak makes sample return false.
        QVERIFY(!await(_voice->sample(QStringLiteral("sw"))));
        _platform->speech.failSpeak = false;
        _platform->speech.neverFinish = true;
        _voice->speechLimit = 50ms;
        QTest::ignoreMessage(QtDebugMsg, "Voice: not spoken (the speech did not end in time)");
        // A sentence that never ends within the limit also makes sample return false.
        QVERIFY(!await(_voice->sample(QStringLiteral("en"))));
        _platform->speech.finishAll();
        QTest::qWait(20); // the engine's late answer lands nowhere
    }
};

// QTEST_MAIN creates the application object and runs every slot. The moc include is needed because
// a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVoice)
#include "tst_voice.moc"
