/*
 * Checks that texts bound to a translation key, or to a function that composes one, follow the
 * application's language. Each case builds a small widget tree, binds a label's text, a button's
 * text or a tooltip, then changes the shared AppState's language and sends one LanguageChange
 * event to the top widget, as the root view does. The AppState lives for the whole binary and
 * every case starts in Swahili, so each comparison runs sw, then en, then sw again.
 */
#include "core/app_state.h"
#include "core/translations.h"
#include "ui/common/bind_text.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace velmora;

class TestBindText : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> _state;

    // As the root does: one event to the top, passed on to every child.
    void switchTo(const QString &lang, QWidget *top)
    {
        // The language is set before the event goes out, so the texts remade while the event is
        // handled read the new language and not the old one.
        _state->api.lang = lang;
        // Qt passes LanguageChange on from a widget to its children, so one event sent to the top
        // reaches every bound widget below it.
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(top, &event);
    }

private slots:
    void initTestCase()
    {
        // The state is made once for the binary, with empty platform services and a loopback
        // address; the text lookups below read its api.lang.
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
    }

    void cleanupTestCase() { _state.reset(); }

    // Every case starts from Swahili, whatever language the case before left, so the first
    // comparison of each case checks the sw column.
    void init() { _state->api.lang = QStringLiteral("sw"); }

    void followsEachLanguageChange_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sw");
        QTest::addColumn<QString>("en");
        QTest::newRow("label") << "label" << "locked_title" << "Velmora imefungwa" << "Velmora is locked";
        QTest::newRow("button") << "button" << "try_again" << "Jaribu tena" << "Try again";
        // The English text holds an ampersand, which the button check below expects to be doubled
        // so that Qt draws it rather than making a shortcut letter.
        QTest::newRow("button with an ampersand") << "button" << "customers_reports" << "Wateja na ripoti"
                                                  << "Customers & reports";
        QTest::newRow("tooltip") << "toolTip" << "notifications" << "Taarifa" << "Notifications";
        // A key with no translation shows as the key itself in both languages.
        QTest::newRow("unknown key") << "label" << "no_such_key" << "no_such_key" << "no_such_key";
    }

    void followsEachLanguageChange()
    {
        QFETCH(QString, place);
        QFETCH(QString, key);
        QFETCH(QString, sw);
        QFETCH(QString, en);
        QWidget top;
        auto *inner = new QWidget(&top); // the event reaches it through its parents
        auto *label = new QLabel(inner);
        auto *button = new QPushButton(inner);
        std::function<QString()> shown;
        if (place == QLatin1String("label")) {
            bindText(label, key);
            shown = [label] { return label->text(); };
        } else if (place == QLatin1String("button")) {
            bindText(button, key);
            shown = [button] {
                // No letter of it becomes a shortcut.
                if (!QKeySequence::mnemonic(button->text()).isEmpty())
                    return QStringLiteral("(a shortcut)");
                return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
            };
        } else {
            bindToolTip(button, key);
            shown = [button] { return button->toolTip(); };
        }
        QCOMPARE(shown(), sw);
        switchTo(QStringLiteral("en"), &top);
        QCOMPARE(shown(), en);
        switchTo(QStringLiteral("sw"), &top);
        QCOMPARE(shown(), sw);
    }

    // A composed text is made again on each change, and replaces a key bound before.
    void aComposedTextFollowsTheLanguage()
    {
        QWidget top;
        auto *label = new QLabel(&top);
        auto *button = new QPushButton(&top);
        bindText(button, QStringLiteral("unlock"));
        const auto days = [] { return fill(uiText(QStringLiteral("days_n")), {{QStringLiteral("n"), QStringLiteral("3")}}); };
        // Binding a function after a key replaces the key: after the switch the button shows "3
        // days" and not the English for "unlock".
        bindText(label, days);
        bindText(button, days);
        QCOMPARE(label->text(), QStringLiteral("Siku 3"));
        QCOMPARE(button->text(), QStringLiteral("Siku 3"));
        switchTo(QStringLiteral("en"), &top);
        QCOMPARE(label->text(), QStringLiteral("3 days"));
        QCOMPARE(button->text(), QStringLiteral("3 days"));
    }

    void aWidgetKeepsOneKeyForEachPlace()
    {
        QWidget top;
        auto *button = new QPushButton(&top);
        bindText(button, QStringLiteral("unlock"));
        // Text and tooltip are separate places on one widget: a second key for the text replaces
        // the first, while the tooltip binding stands beside it and also follows the switch.
        bindText(button, QStringLiteral("try_again")); // replaces "unlock"
        bindToolTip(button, QStringLiteral("lock_reason"));
        QCOMPARE(button->text(), QStringLiteral("Jaribu tena"));

        switchTo(QStringLiteral("en"), &top);
        QCOMPARE(button->text(), QStringLiteral("Try again"));
        QCOMPARE(button->toolTip(), QStringLiteral("Unlock Velmora"));
    }
};

QTEST_MAIN(TestBindText)
#include "tst_bind_text.moc"
