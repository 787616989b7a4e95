/*
 * Checks the translation table and the two functions over it: tr, which looks a key up in a
 * language, and fill, which puts values into {name} placeholders. Each entry must have a
 * lower-case key used only once, non-empty Swahili and English text, and the same placeholders in
 * both.
 */
#include "core/translations.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace velmora;

namespace {

// Returns each {name} token with its braces; as a set, order and repeats do not count, so sw and
// en may use a placeholder a different number of times.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression brace(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    QSet<QString> found;
    for (auto it = brace.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void everyEntryIsComplete()
    {
        static const QRegularExpression keyShape(QStringLiteral("^[a-z0-9_]+$"));
        QSet<QString> keys;
        for (std::size_t i = 0; i < kTranslationCount; ++i) {
            const TranslationEntry &e = kTranslations[i];
            const QString key = QString::fromUtf8(e.key);
            QVERIFY2(keyShape.match(key).hasMatch(), e.key);
            QVERIFY2(!keys.contains(key), e.key);
            keys.insert(key);
            // A null pointer and an empty string both fail.
            QVERIFY2(e.sw && *e.sw, e.key);
            QVERIFY2(e.en && *e.en, e.key);
            QVERIFY2(placeholders(QString::fromUtf8(e.sw)) == placeholders(QString::fromUtf8(e.en)), e.key);
        }
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("swahili") << "sw" << "try_again" << "Jaribu tena";
        QTest::newRow("english") << "en" << "try_again" << "Try again";
        // Any language other than sw falls back to English, and an unknown key comes back
        // unchanged in either language.
        QTest::newRow("other language gives english") << "fr" << "try_again" << "Try again";
        QTest::newRow("unknown key sw") << "sw" << "no_such_key" << "no_such_key";
        QTest::newRow("unknown key en") << "en" << "no_such_key" << "no_such_key";
        QTest::newRow("family member") << "en" << "role_cashier" << "Cashier";
        QTest::newRow("family value not a member") << "sw" << "cat_refunds" << "cat_refunds";
    }
    void lookup()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(velmora::tr(lang, key), expected);
    }

    void fillReplacesInOnePass()
    {
        // One pass: the value {b} put in for {a} is not itself replaced with 7.
        QCOMPARE(fill(velmora::tr("en", "network_through"), {{"a", "{b}"}, {"b", "7"}, {"p", "70%"}}),
                 QStringLiteral("{b} of 7 went through (70%)"));
        // A repeated placeholder is replaced each time; an unknown one and a lone brace stay as
        // written.
        QCOMPARE(fill(QStringLiteral("{n} and {n}, {missing} {"), {{"n", "3"}}),
                 QStringLiteral("3 and 3, {missing} {"));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
