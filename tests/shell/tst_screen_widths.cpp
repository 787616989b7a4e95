// Every screen of the screen table against the sample business, in the
// windows a member has (the narrowest, a laptop's with the payment's side
// panel open, a wide monitor's) and in both languages, once with the
// sample's texts and once with every free text of the sample as long as it
// may be and without a blank: no money amount, status, button text or row
// label is cut, no figure breaks across lines, no text is wider than the
// space it is painted in, no two visible widgets lie over each other, and a
// message shown over the page is in front of it and whole.
//
// With VELMORA_SCREENS_DIR set, it also saves a picture of every screen it
// opens into that folder (scripts/screens), for a member's eye.
//
// A walk over the same screens presses every button of each and its lists' first
// rows, and closes what they opened: sheets, dialogs, detail pages.

#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "support/await.h"
#include "support/layout_faults.h"
#include "support/screen_fixture.h"
#include "support/write_pass.h"
#include "ui/common/desk.h"
#include "ui/common/model_rows.h"
#include "ui/common/overlays.h"
#include "ui/common/toast.h"
#include "getpaid/payments_table.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <map>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The windows: the narrowest the app lays out for, a laptop's, a wide monitor's.
struct Window {
    int width;
    int height;
};
constexpr Window kWindows[] = {{900, 720}, {1366, 768}, {1920, 1080}};

// What a screen needs after it opened before it is looked at: the payments
// open the first payment's side panel where there is room for one.
const std::map<QString, std::function<void(QWidget *screen)>> &afterOpen()
{
    static const std::map<QString, std::function<void(QWidget *)>> steps{
        {QStringLiteral("payments"),
         [](QWidget *screen) {
             if (!Desk::wide)
                 return;
             if (auto *table = screen->findChild<PaymentsView *>(QStringLiteral("paymentTable")))
                 emit table->tapped(0);
         }},
    };
    return steps;
}

// Free texts of the sample: names, titles, descriptions, references, notes
// and messages, as long as a form lets a member write them; a file's name as
// long as a file system keeps one, an e-mail as long as the service takes.
int longestOf(const QString &key)
{
    static const QRegularExpression fileNames(QStringLiteral("(^|_)(file_name|filename|file)$"));
    static const QRegularExpression emails(QStringLiteral("(^|_)email$"));
    if (fileNames.match(key).hasMatch())
        return 255;
    if (emails.match(key).hasMatch())
        return 80;
    static const QRegularExpression longTexts(QStringLiteral(
        "^(subject|description|message|note|notes|reason|body|text|details|address|location|venue|question|answer)$"));
    static const QRegularExpression names(QStringLiteral(
        "(^|_)(name|title|reference|product|item|email)$|^(origin|role|type|who|frequency)_label$"));
    if (longTexts.match(key).hasMatch())
        return 200;
    if (names.match(key).hasMatch())
        return 120;
    return 0;
}

QString unbroken(const QString &was, int length)
{
    if (was.isEmpty())
        return was;
    QString out;
    const QString letters = QStringLiteral("Mwanaidi%1Kilimanjaro").arg(was.size());
    while (out.size() < length)
        out += letters;
    if (was.contains(QLatin1Char('@')))
        return out.left(length - 12) + QStringLiteral("@example.com");
    return out.left(length);
}

QJsonValue lengthened(const QJsonValue &value, const QString &key = {})
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = lengthened(it.value(), it.key());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = lengthened(*it, key);
        return array;
    }
    if (value.isString() && longestOf(key) > 0)
        return unbroken(value.toString(), longestOf(key));
    return value;
}

// Controls a walk over the screens leaves alone: they end the session or
// leave the app.
bool walkSkips(const QAbstractButton *button)
{
    static const QRegularExpression skipped(QStringLiteral("sign_?out|signOut|logout|lock|back|quit|^segment_(sw|en)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return skipped.match(button->objectName()).hasMatch();
}

// The sample business with its free texts at their longest.
local::Fallback longTexts(local::Fallback sample)
{
    return [sample](const local::Request &request) {
        local::Reply reply = sample(request);
        if (reply.contentType != "application/json")
            return reply;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body));
        if (!doc.isObject())
            return reply;
        reply.body = QJsonDocument(lengthened(doc.object()).toObject()).toJson(QJsonDocument::Compact).toStdString();
        return reply;
    };
}

} // namespace

class TestScreenWidths : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QString _pictures = qEnvironmentVariable("VELMORA_SCREENS_DIR");

private slots:
    void initTestCase()
    {
        QVERIFY(_f.startService());
        if (!_pictures.isEmpty())
            QVERIFY(QDir().mkpath(_pictures));
    }
    void cleanup()
    {
        _f.tearDown();
        _f.service.setFallback(nullptr);
    }

    void everyScreenReadsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("longest");
        for (const bool longest : {false, true})
            for (const Window &window : kWindows)
                for (const char *lang : {"en", "sw"})
                    QTest::addRow("%d %s%s", window.width, lang, longest ? " longest" : "")
                        << window.width << window.height << QString::fromLatin1(lang) << longest;
    }
    void everyScreenReadsWhole()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, lang);
        QFETCH(bool, longest);

        _f.setUp();
        const local::Fallback sample = local::sampleBusiness(std::chrono::hours(24));
        _f.service.setFallback(longest ? longTexts(sample) : sample);
        _f.state->api.lang = lang;
        // The pay address is chosen, so that the shop and the events show.
        test::await(_f.state->api.post(test::TestPass(), QStringLiteral("qr/save"), {{QStringLiteral("handle"), QStringLiteral("mama.neema")}}));
        const ApiResult home = test::await(_f.state->api.get(QStringLiteral("home")));
        QVERIFY(home.ok());
        _f.state->signedInAs(home.value().value(QStringLiteral("user")).toObject());
        QVERIFY(_f.state->user);

        _f.window()->resize(width, height);
        _f.root->replaceAll(newTabs(*_f.state));
        QTest::qWait(0);

        QStringList faults;
        test::CutRecorder cut;
        for (const QString &id : screenIds()) {
            QWidget *screen = newScreen(id);
            Navigator *navigator = Desk::wide && Desk::navigator() ? Desk::navigator() : _f.root;
            navigator->push(screen);
            _f.waitLoaded(screen);
            // The page slides in; it is looked at where it comes to rest.
            QTRY_COMPARE_WITH_TIMEOUT(screen->pos(), QPoint(0, 0), 10000);
            if (const auto step = afterOpen().find(id); step != afterOpen().end())
                step->second(screen);
            _f.settle();
            QTest::qWait(0);
            for (Toast *toast : _f.window()->findChildren<Toast *>())
                toast->hide();

            cut.take();
            const QPixmap picture = _f.window()->grab();
            if (!_pictures.isEmpty())
                picture.save(QDir(_pictures).filePath(
                    QStringLiteral("%1-%2-%3%4.png").arg(id).arg(width).arg(lang, longest ? QStringLiteral("-long") : QString())));
            QStringList here = test::layoutFaults(screen) + cut.take();
            // A message over the page stands in front of it, whole: the
            // longest the app shows, and one long unbroken name.
            toastUnknown(screen);
            here << test::toastFaults(_f.window());
            toast(screen, QStringLiteral("Mwanaidi") + QString(100, QLatin1Char('K')) + QStringLiteral(" was added."), true);
            here << test::toastFaults(_f.window());
            Toast::hideAll(_f.window());
            for (const QString &fault : std::as_const(here))
                faults << id + QStringLiteral(": ") + fault;

            navigator->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        for (const QString &fault : std::as_const(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, each above").arg(faults.size())));
    }

    // Every screen of the table and, on each, what every one of its buttons
    // and the first row of each of its lists opens (a sheet, a dialog, a
    // detail page), one after the other and each closed again, against the
    // sample business, narrow and wide: the app survives them all (the suite
    // runs under the sanitizers).
    void everySheetAndPageOpens_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("900") << 900;
        QTest::addRow("1366") << 1366;
    }
    void everySheetAndPageOpens()
    {
        QFETCH(int, width);
        _f.setUp();
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        test::await(_f.state->api.post(test::TestPass(), QStringLiteral("qr/save"), {{QStringLiteral("handle"), QStringLiteral("mama.neema")}}));
        const ApiResult home = test::await(_f.state->api.get(QStringLiteral("home")));
        QVERIFY(home.ok());
        _f.state->signedInAs(home.value().value(QStringLiteral("user")).toObject());
        _f.window()->resize(width, 768);
        _f.root->replaceAll(newTabs(*_f.state));
        QTest::qWait(0);
        QWidget *shell = _f.root->top();

        for (const QString &id : screenIds()) {
            QPointer<QWidget> screen;
            Navigator *navigator = nullptr;
            // What opened goes again, the member back on the screen.
            const auto close = [&] {
                _f.settle();
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible())
                        closeOverlays(top);
                while (screen && navigator->top() != screen && navigator->pop())
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                while (_f.root->top() != shell && _f.root->pop())
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                _f.settle();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            // The screen, made again when what a button did took it away (a
            // link to another screen).
            const auto shown = [&] {
                if (screen && navigator->top() == screen)
                    return true;
                if (screen)
                    close();
                if (!_f.state->user || _f.root->top() != shell)
                    return false;
                screen = newScreen(id);
                navigator = Desk::wide && Desk::navigator() ? Desk::navigator() : _f.root;
                navigator->push(screen);
                _f.waitLoaded(screen);
                _f.settle();
                return navigator->top() == screen;
            };
            const auto buttons = [&] {
                QList<QAbstractButton *> found;
                for (QAbstractButton *button : screen->findChildren<QAbstractButton *>())
                    if (button->isVisible() && button->isEnabled() && !walkSkips(button))
                        found << button;
                return found;
            };
            QVERIFY2(shown(), qPrintable(id));
            for (qsizetype i = 0; i < buttons().size(); ++i) {
                QAbstractButton *button = buttons().at(i);
                const QString pressed = id + QLatin1Char(' ') + button->objectName() + QLatin1Char(' ') + button->text();
                QTest::mouseClick(button, Qt::LeftButton);
                close();
                QVERIFY2(shown(), qPrintable(pressed));
            }
            const auto firstRows = [&] {
                QList<QPair<QPointer<QWidget>, QRect>> rows;
                for (QAbstractItemView *view : screen->findChildren<QAbstractItemView *>())
                    if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                        rows.append({view->viewport(), view->visualRect(view->model()->index(0, 0))});
                for (ModelRows *list : screen->findChildren<ModelRows *>())
                    if (list->isVisible() && !list->rowRect(0).isEmpty())
                        rows.append({list, list->rowRect(0)});
                return rows;
            };
            for (qsizetype i = 0; i < firstRows().size(); ++i) {
                const auto [where, rect] = firstRows().at(i);
                if (!where || rect.isEmpty())
                    continue;
                QTest::mouseClick(where, Qt::LeftButton, {}, rect.center());
                close();
                QVERIFY2(shown(), qPrintable(id));
            }
            navigator->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(_f.state->user);
    }
};

QTEST_MAIN(TestScreenWidths)
#include "tst_screen_widths.moc"
