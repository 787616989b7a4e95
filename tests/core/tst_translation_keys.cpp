/*
 * Checks that every translation key the app's sources pass as a literal to a text lookup exists in
 * the translation table. keysIn scans source text with one regular expression. keysIn_data pins
 * down by example what that expression picks up and what it leaves out.
 * everyKeyTheAppUsesIsInTheTable runs keysIn over every .cpp and .h file under the sources root
 * and compares the keys with kTranslations.
 */
#include "core/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace velmora;

namespace {

// Every literal key the source passes to the text lookup: uiText, the state's
// t, tr with a language, bindText, bindToolTip, page and tab bars and
// the tooltip of a flat icon button.
QStringList keysIn(const QString &source)
{
    // A text literal as the sources spell one, ending its argument: a literal
    // followed by "+ value" is a family built from a prefix, not a key.
    // (Plain literals: moc misreads raw ones that hold quotes.)
    const QString key = QStringLiteral("(?:QStringLiteral\\(\\s*\"([^\"\\\\]*)\"\\s*\\)"
                                       "|QLatin1String(?:View)?\\(\\s*\"([^\"\\\\]*)\"\\s*\\)"
                                       "|\"([^\"\\\\]*)\")\\s*[,)]");
    // A language argument is a dotted, scoped or arrow-chained name such as _state.api.lang, or a
    // literal; any other expression leaves the tr call unmatched.
    const QString lang = QStringLiteral("(?:[\\w.:>-]+|QStringLiteral\\(\"[^\"]*\"\\)|\"[^\"]*\")");
    // The one call may not nest parentheses: actions->bell() passes, but a call that takes a call
    // as its argument does not.
    const QString widget = QStringLiteral("[^,;()]+(?:\\([^()]*\\))?"); // a name, or one call
    // Each alternative ends in its own copy of key, so groups 1 to 3, 4 to 6 and 7 to 9 hold the
    // literal for the plain lookups, for tr and for the widget binders. The lookbehind keeps t(
    // from matching inside at( or after a scope such as Foo::t(. For flatIconButton the widget
    // slot takes the whole first argument, so only the second literal counts: "close", "back"
    // yields back.
    const QRegularExpression calls(QStringLiteral("(?:\\buiText|(?<![\\w:])t|\\b[pP]ageBar|\\btabBar)\\(\\s*") + key +
                                   QStringLiteral("|\\btr\\(\\s*") + lang + QStringLiteral("\\s*,\\s*") + key +
                                   QStringLiteral("|\\b(?:bind(?:Text|ToolTip)|flatIconButton)\\(\\s*") + widget +
                                   QStringLiteral("\\s*,\\s*") + key);
    QStringList keys;
    for (auto it = calls.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // lastCapturedIndex is the highest group that took part, so the loop stops there; only one
        // alternative can match, and the first group with a start of 0 or more holds its key.
        for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
            if (match.capturedStart(group) >= 0) {
                keys << match.captured(group);
                break;
            }
        }
    }
    return keys;
}

} // namespace

class TestTranslationKeys : public QObject {
    Q_OBJECT

private slots:
    void keysIn_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("uiText") << "title->setText(uiText(QStringLiteral(\"tab_home\")));" << QStringList{"tab_home"};
        QTest::newRow("the state's t") << "_state.t(QStringLiteral(\"tray_open\")), state->t(QLatin1String(\"unlock\"))"
                                       << QStringList{"tray_open", "unlock"};
        QTest::newRow("tr with a language")
            << "tr(lang, QStringLiteral(\"today\")) + velmora::tr(_state.api.lang, \"copied\")"
            << QStringList{"today", "copied"};
        QTest::newRow("bindText and bindToolTip")
            << "bindText(_title, QStringLiteral(\"locked_title\"));\n"
               "bindToolTip(actions->bell(),\n    QStringLiteral(\"notifications\"));"
            << QStringList{"locked_title", "notifications"};
        QTest::newRow("page bars and icon buttons")
            << "pageBar(QStringLiteral(\"notifications\"), {_markAll}); new PageBar(QStringLiteral(\"profile\"));\n"
               "tabBar(QStringLiteral(\"tab_home\"));\n"
               "flatIconButton(QStringLiteral(\"close\"), QStringLiteral(\"back\"), this)"
            << QStringList{"notifications", "profile", "tab_home", "back"};
        // Each literal is followed by a plus sign rather than a comma or closing parenthesis, so
        // neither call yields a key.
        QTest::newRow("a family from a prefix")
            << "uiText(QStringLiteral(\"theme_\") + theme); tr(lang, QStringLiteral(\"r_\") + range)" << QStringList{};
        QTest::newRow("a key that is not literal") << "velmora::tr(QStringLiteral(\"sw\"), key); uiText(look.labelKey)"
                                                   << QStringList{};
        // setText and at are not lookups, and QObject::tr("y") has no language and comma before
        // its literal, so nothing matches.
        QTest::newRow("other calls") << "setText(QStringLiteral(\"x\")); QObject::tr(\"y\"); at(QStringLiteral(\"z\"))"
                                     << QStringList{};
    }

    void keysIn()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, keys);
        QCOMPARE(::keysIn(source), keys);
    }

    void everyKeyTheAppUsesIsInTheTable()
    {
        QSet<QString> table;
        for (std::size_t i = 0; i < kTranslationCount; ++i)
            table.insert(QString::fromUtf8(kTranslations[i].key));

        const QString root = QStringLiteral(VELMORA_APP_SOURCES);
        QSet<QString> found;
        QStringList missing;
        QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1String("/translation_table.cpp")))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            // A key used in several files is reported once per use with that file's path, while
            // found counts each key once for the floor check below.
            for (const QString &key : ::keysIn(QString::fromUtf8(file.readAll()))) {
                found.insert(key);
                if (!table.contains(key))
                    missing << path.mid(root.size() + 1) + QStringLiteral(": ") + key;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the table:\n") + missing.join(QLatin1Char('\n'))));
        // Far fewer would mean the search no longer sees how the sources look keys up.
        QVERIFY2(found.size() >= 25, qPrintable(QString::number(found.size())));
    }
};

QTEST_MAIN(TestTranslationKeys)
#include "tst_translation_keys.moc"
