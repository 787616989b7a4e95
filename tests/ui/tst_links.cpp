/*
 * Checks the link helpers against a fake platform that records what it is asked to open. The tests
 * cover which schemes openUri lets through, how openInApp falls back to the browser, how a failed
 * open is reported as a toast, how phone numbers become chat numbers and call links, how chat
 * links are encoded, and how openSite adds the language to the site URL. initTestCase installs the
 * fake services and an AppState, and init resets the fake's records and the language before each
 * test. Each test then awaits a helper and compares what the fake saw.
 */
#include "core/app_state.h"
#include "support/await.h"
#include "support/fakes.h"
#include "ui/common/links.h"
#include "ui/common/services.h"
#include "ui/common/toast.h"

#include <QTest>

#include <memory>

using namespace velmora;

class LinksTest : public QObject {
    Q_OBJECT

    test::FakePlatform _platform;
    // The tests set api.lang on this state to choose the language the helpers use for site links
    // and messages.
    std::unique_ptr<AppState> _state;

private slots:
    void initTestCase()
    {
        // The services are installed before the AppState exists and removed in cleanupTestCase
        // only after it is destroyed, so the state never outlives the installed services.
        setServices(&_platform.services);
        // Every openSite result starts with this base URL, as the openSite rows show.
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
    }

    void cleanupTestCase()
    {
        // Teardown runs in the reverse order of setup: the state goes first, then the services.
        _state.reset();
        setServices(nullptr);
    }

    void init()
    {
        // init runs before every test function and every data row. The journal lists each open
        // attempt and opened lists the recorded opens; both start empty so each comparison sees
        // only its own row. externalWorks and the gate are not reset here, so the test that
        // changes them puts them back itself.
        _platform.journal.clear();
        _platform.urls.opened.clear();
        // With in-app opening refused by default, openInApp falls back to the browser unless a
        // test says otherwise.
        _platform.urls.inAppWorks = false;
        _state->api.lang = QStringLiteral("sw");
    }

    void openUriOpensOnlyAllowedSchemes_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // empty: nothing may be opened

        // The second column is the link as it reaches the platform: the scheme is lower-cased and
        // surrounding blanks are trimmed, as the capitals and blanks rows show.
        QTest::newRow("https page") << "https://velmora.co.tz/help" << "https://velmora.co.tz/help";
        QTest::newRow("http page") << "http://127.0.0.1:1/x" << "http://127.0.0.1:1/x";
        QTest::newRow("scheme in capitals") << "HTTPS://velmora.co.tz/" << "https://velmora.co.tz/";
        QTest::newRow("surrounding blanks") << "  https://velmora.co.tz/a  " << "https://velmora.co.tz/a";
        QTest::newRow("phone number") << "tel:+255712345678" << "tel:+255712345678";
        QTest::newRow("mail address") << "mailto:help@velmora.co.tz" << "mailto:help@velmora.co.tz";
        // file, javascript, custom and data schemes are refused, as are a link with no scheme, an
        // https link with no host and a tel link with nothing after it.
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("custom scheme") << "velmora://pay?amount=1" << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << "";
        QTest::newRow("no scheme") << "velmora.co.tz/help" << "";
        QTest::newRow("page without host") << "https:///help" << "";
        QTest::newRow("empty phone") << "tel:" << "";
        QTest::newRow("empty text") << "" << "";
    }

    void openUriOpensOnlyAllowedSchemes()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        // It says whether the link went to the browser.
        QCOMPARE(test::await(openUri(link)), !opened.isEmpty());
        // inAppWorks is false, so openInApp tries in-app first and then the browser, giving the
        // second and third journal entries; a refused link must reach neither helper's platform
        // call.
        test::await(openInApp(link));
        if (opened.isEmpty()) {
            // The joined journal is the failure message, so any unexpected open shows in the log.
            QVERIFY2(_platform.journal.entries.isEmpty(), qPrintable(_platform.journal.entries.join(u'\n')));
        } else {
            QCOMPARE(_platform.journal.entries,
                     QStringList({"urls.external " + opened, "urls.inapp " + opened, "urls.external " + opened}));
        }
    }

    // Nothing opened an allowed link: the caller's window says so in red, in
    // the member's language; a caller gone meanwhile, or none, hears nothing.
    void aLinkThatOpenedNothingIsTold_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("caller"); // "window", "gone" or "none"
        QTest::addColumn<bool>("told");
        // Every helper runs with each kind of caller; only a caller that is still shown expects a
        // toast.
        for (const char *helper : {"openUri", "openSite", "openInApp"}) {
            QTest::addRow("%s, caller shown", helper) << helper << "window" << true;
            QTest::addRow("%s, caller closed meanwhile", helper) << helper << "gone" << false;
            QTest::addRow("%s, no caller", helper) << helper << "none" << false;
        }
    }
    void aLinkThatOpenedNothingIsTold()
    {
        QFETCH(QString, helper);
        QFETCH(QString, caller);
        QFETCH(bool, told);
        // externalWorks false makes every browser open fail, and with inAppWorks false openInApp's
        // fallback fails too. gate.holding keeps the open pending until release, so the gone case
        // can delete the caller while the helper waits.
        _platform.urls.externalWorks = false;
        _platform.urls.gate.holding = true;
        // English, so the toast text can be compared as written below.
        _state->api.lang = QStringLiteral("en");
        QWidget window;
        window.resize(400, 300);
        window.show();
        // screen is a child of the shown window; toasts are looked for under window, and
        // findChildren searches recursively.
        auto *screen = new QWidget(&window);
        QWidget *context = caller == QLatin1String("none") ? nullptr : screen;
        const QString link = QStringLiteral("https://velmora.co.tz/help");
        // openUri yields whether it opened, so its task is kept apart from the helpers that yield
        // nothing.
        std::optional<QCoro::Task<bool>> uri;
        std::optional<QCoro::Task<>> other;
        if (helper == QLatin1String("openUri"))
            uri.emplace(openUri(link, context));
        else if (helper == QLatin1String("openSite"))
            other.emplace(openSite(QStringLiteral("help"), context));
        else
            other.emplace(openInApp(link, context));
        // The caller is deleted while the open is still held, so the helper resumes with its
        // caller gone.
        if (caller == QLatin1String("gone"))
            delete screen;
        _platform.urls.gate.release();
        if (uri)
            QVERIFY(!test::await(std::move(*uri)));
        else
            test::await(std::move(*other));
        const QList<Toast *> toasts = window.findChildren<Toast *>();
        QCOMPARE(toasts.size(), told ? 1 : 0);
        if (told) {
            QVERIFY(toasts.first()->isError());
            QCOMPARE(toasts.first()->message(), QStringLiteral("No program on this computer opened the link."));
        }
        // These are restored so later tests see a working browser and no gate.
        _platform.urls.externalWorks = true;
        _platform.urls.gate.holding = false;
    }

    void aLinkThatOpenedIsNotTold()
    {
        QWidget window;
        window.show();
        // externalWorks is true again, so the open succeeds and no toast is made.
        QVERIFY(test::await(openUri(QStringLiteral("https://velmora.co.tz/help"), &window)));
        QVERIFY(window.findChildren<Toast *>().isEmpty());
    }

    void openInAppFallsBackToTheBrowserOnlyWhenRefused()
    {
        _platform.urls.inAppWorks = true;
        test::await(openInApp(QStringLiteral("https://velmora.co.tz/terms")));
        // Only the in-app entry is expected: the browser is not tried when in-app succeeds.
        QCOMPARE(_platform.urls.opened, QStringList{"inapp https://velmora.co.tz/terms"});

        _platform.urls.opened.clear();
        _platform.urls.inAppWorks = false;
        test::await(openInApp(QStringLiteral("https://velmora.co.tz/terms")));
        // When in-app is refused, opened expects only the browser entry, while the first test's
        // journal also lists the refused in-app attempt.
        QCOMPARE(_platform.urls.opened, QStringList{"external https://velmora.co.tz/terms"});
    }

    // A phone as members write it, read for a chat link and for a call.
    void aPhoneIsReadAsWritten_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("chat"); // chatNumber
        QTest::addColumn<QString>("call"); // callLink
        // These are the chat and call forms of one number written many ways: a leading 0, +255,
        // 00255 or 255 is reduced to 255 plus the nine digits after it, and blanks, dashes, dots
        // and brackets are dropped.
        const QString tz = QStringLiteral("255712345678");
        const QString dial = QStringLiteral("tel:+255712345678");
        QTest::newRow("local, in threes") << "0712 345 678" << tz << dial;
        QTest::newRow("local, with dashes") << "0712-345-678" << tz << dial;
        QTest::newRow("local, with dots") << "0712.345.678" << tz << dial;
        QTest::newRow("local, brackets") << "(0712) 345 678" << tz << dial;
        QTest::newRow("+255") << "+255 712 345 678" << tz << dial;
        QTest::newRow("+255, brackets and dashes") << "+255 (712) 345-678" << tz << dial;
        QTest::newRow("00255") << "00255 712 345 678" << tz << dial;
        QTest::newRow("255") << "255712345678" << tz << dial;
        QTest::newRow("without the 0") << "712 345 678" << tz << dial;
        // Nine digits starting with 6 or 7, and a landline after its 0, also get 255; nine digits
        // starting with 5 are left as they are.
        QTest::newRow("without the 0, a 6 first") << "622-345-678" << "255622345678" << "tel:+255622345678";
        QTest::newRow("a landline") << "022 290 0100" << "255222900100" << "tel:+255222900100";
        // Other countries keep their + or 00 prefix and lose only the separators.
        QTest::newRow("another country's") << "+44 20 7946 0958" << "+442079460958" << "tel:+442079460958";
        QTest::newRow("another country's by 00") << "0044 20 7946 0958" << "00442079460958" << "tel:00442079460958";
        QTest::newRow("nine digits, a 5 first") << "512 345 678" << "512345678" << "tel:512345678";
        QTest::newRow("short") << "112" << "112" << "tel:112";
        // Text with letters is returned as sent. In the call link it is percent-encoded, and ?
        // becomes %3F so it stays in the tel path instead of starting a query, while = is kept.
        QTest::newRow("no phone, as sent") << "piga 0712" << "piga 0712" << "tel:piga%200712";
        QTest::newRow("a question mark stays in the path") << "0712?x=1" << "0712?x=1" << "tel:0712%3Fx=1";
    }
    void aPhoneIsReadAsWritten()
    {
        QFETCH(QString, written);
        QFETCH(QString, chat);
        QFETCH(QString, call);
        QCOMPARE(chatNumber(written), chat);
        QCOMPARE(callLink(written), call);
    }

    void chatLinkKeepsTheNumberInItsSegment_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");

        // The number is read as chatNumber reads it, then percent-encoded as one path segment. So
        // +, /, #, ? and = become %2B, %2F, %23, %3F and %3D and cannot leave the segment.
        QTest::newRow("digits, no text") << "255712345678" << "" << "https://wa.me/255712345678";
        QTest::newRow("a local number with blanks") << "0719 919 331" << "" << "https://wa.me/255719919331";
        QTest::newRow("a local number's digits") << "0719919331" << "Hi" << "https://wa.me/255719919331?text=Hi";
        QTest::newRow("+255") << "+255 719 919 331" << "" << "https://wa.me/255719919331";
        QTest::newRow("another country's number, as sent") << "+44 20 7946" << "" << "https://wa.me/%2B44207946";
        QTest::newRow("nine digits without the 0") << "719919331" << "" << "https://wa.me/255719919331";
        QTest::newRow("query in the number") << "255712?text=x" << "Habari" << "https://wa.me/255712%3Ftext%3Dx?text=Habari";
        QTest::newRow("path and fragment in the number") << "12/../x#y" << "" << "https://wa.me/12%2F..%2Fx%23y";
        // An empty number leaves the segment empty, and empty text adds no query.
        QTest::newRow("no number") << "" << "Hi" << "https://wa.me/?text=Hi";
        // The text is encoded as a URI component: blank, &, :, % and ü are escaped, while ( ) and
        // ! are kept.
        QTest::newRow("text as a URI component")
            << "255712" << "Duka & Co: ü 100% (ok)!" << "https://wa.me/255712?text=Duka%20%26%20Co%3A%20%C3%BC%20100%25%20(ok)!";
        QTest::newRow("link in the text") << "1" << "TV: https://p.co/a?b=1#c"
                                          << "https://wa.me/1?text=TV%3A%20https%3A%2F%2Fp.co%2Fa%3Fb%3D1%23c";
    }

    void chatLinkKeepsTheNumberInItsSegment()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QCOMPARE(chatLink(number, text), opened);
        // What reaches the system's handler is the same link, not a re-parsed one.
        QVERIFY(test::await(openUri(chatLink(number, text))));
        QCOMPARE(_platform.urls.opened, QStringList{"external " + opened});
    }

    void openSiteSetsTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("opened");

        // openSite joins the path to the base URL and sets lang to the member's language. It is
        // appended last when absent, replaced at its first place when present, and any later lang
        // is dropped.
        QTest::newRow("plain path") << "sw" << "help" << "http://127.0.0.1:1/help?lang=sw";
        QTest::newRow("own query kept, lang last") << "en" << "merchant/events?new=1&tab=2"
                                                   << "http://127.0.0.1:1/merchant/events?new=1&tab=2&lang=en";
        QTest::newRow("lang replaced in place") << "sw" << "help?lang=en&x=1" << "http://127.0.0.1:1/help?lang=sw&x=1";
        QTest::newRow("repeated lang once") << "sw" << "help?a=1&lang=en&lang=fr&b=2"
                                            << "http://127.0.0.1:1/help?a=1&lang=sw&b=2";
        // Other parameters are copied as written: encoded values and + are not decoded, and
        // repeated keys other than lang stay.
        QTest::newRow("encoded values untouched") << "en" << "search?q=a%26b%3Dc&r=x+y"
                                                  << "http://127.0.0.1:1/search?q=a%26b%3Dc&r=x+y&lang=en";
        QTest::newRow("repeated other keys kept") << "sw" << "p?k=1&k=2" << "http://127.0.0.1:1/p?k=1&k=2&lang=sw";
    }

    void openSiteSetsTheLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, path);
        QFETCH(QString, opened);
        _state->api.lang = lang;
        test::await(openSite(path));
        QCOMPARE(_platform.urls.opened, QStringList{"external " + opened});
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(LinksTest)
#include "tst_links.moc"
