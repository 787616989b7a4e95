/*
 * Tests the receipt-picture screen by opening it over the fixture window with a canned completed
 * payment and pressing its share button. The fake platform's save dialog answers with a path in a
 * temporary folder, and each test checks the PNG written there, the toast shown and whether the
 * button is enabled again. The static helpers `_fileName`, `_maskPhone` and `_details` are also
 * called directly on data rows. `init` resets the fixture and signs in with only `payments.view`
 * before each test, and `cleanup` tears it down. `initTestCase` starts the service once and
 * requires the temporary folder to be valid.
 */
#include "core/formats.h"
#include "getpaid/receipt_picture.h"
#include "support/screen_fixture.h"
#include "ui/common/toast.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <utility>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object.
QJsonObject object(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// A completed payment carrying every field the card shows, a receipt code and address included; it
// is the default payment for `open` and the expected source of the "all" detail row.
const QString paid = QStringLiteral(
    R"({"id":"p1","status":"completed","amount":15000,"customer_name":"Juma Mwakyusa","phone_number":"255754318062",)"
    R"("description":"Sukari","reference":"VM12","completed_at":"2025-07-04T08:03:00+03:00",)"
    R"("receipt":{"code":"R-0042","url":"https:\/\/velmora.co.tz\/r\/R-0042"}})");

// Sets `*ended` only after `task` has finished, so a test can tell when `openReceiptPicture`
// returns; the flag must outlive the task, and the returned task itself is not kept.
QCoro::Task<> follow(QCoro::Task<> task, bool *ended)
{
    co_await std::move(task);
    *ended = true;
}

} // namespace

class TestReceiptPicture : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Every dialog answer points into this folder; the files of all rows stay there until the test
    // object is destroyed.
    QTemporaryDir _dir;
    // A guarded pointer, so a test can see the screen was destroyed along with its page.
    QPointer<ReceiptPictureScreen> _screen;

    // Waits for the card to have a laid-out width, because the saved picture's scale is taken from
    // that width.
    void open(const QString &payment = paid)
    {
        _screen = _f.open(new ReceiptPictureScreen(object(payment)));
        QTRY_VERIFY(_screen->card()->width() > 0);
    }
    QStringList toasts() const { return _f.toasts(); }
    // Shares the picture, saved as `name` in the temporary folder; the file written.
    QString saved(const QString &name)
    {
        const QString path = _dir.filePath(name);
        // The answer carries no extension, and the test expects the written file to be this path
        // with ".png" added.
        _f.platform->files.answer = path;
        _screen->shareButton()->click();
        // `QTRY_VERIFY` returns from the enclosing function on failure, and this function returns
        // a `QString`, so the check is wrapped in a lambda that returns void.
        [&] { QTRY_VERIFY(QFile::exists(path + QStringLiteral(".png"))); }();
        return path + QStringLiteral(".png");
    }

private slots:
    void initTestCase()
    {
        // The fixture's service must start once, before any test's `init` signs in.
        QVERIFY(_f.startService());
        QVERIFY(_dir.isValid());
    }
    void init()
    {
        _f.setUp();
        _f.signIn({"payments.view"});
    }
    void cleanup() { _f.tearDown(); }

    // The picture is the card alone, 1080 pixels wide whatever its width on screen.
    void theCardIsSavedAThousandAndEightyWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("300, a narrow window") << 300;
        QTest::newRow("360, the widest") << 360;
    }
    void theCardIsSavedAThousandAndEightyWide()
    {
        QFETCH(int, width);
        open();
        // Fixing the width fixes the scale factor: 1080/300 = 3.6 for the first row and 1080/360 =
        // 3 for the second.
        _screen->card()->setFixedWidth(width);
        QTRY_COMPARE(_screen->card()->width(), width);
        const QString file = saved(QStringLiteral("card-%1").arg(width));
        QImage picture;
        QVERIFY(picture.load(file, "PNG"));
        QCOMPARE(picture.width(), 1080);
        // The height scales by the same factor and is rounded up; for example, a card 410 high at
        // width 360 gives exactly 1230 rows, and at width 300 gives ceil(1476.0) = 1476.
        QCOMPARE(picture.height(), qCeil(_screen->card()->height() * 1080.0 / width));
        // Drawn, not blank: the navy header at the top, white below it.
        QCOMPARE(picture.pixelColor(540, 10), QColor::fromRgb(0xFF082433));
        // The dialog was asked to propose a png extension.
        QCOMPARE(_f.platform->files.lastExtension, QStringLiteral("png"));
        // The toast names the written file with its extension, not the path the dialog answered.
        QTRY_COMPARE(toasts(), QStringList{QStringLiteral("Saved: ") + file});
        // The button comes back enabled once the save has finished.
        QVERIFY(_screen->shareButton()->isEnabled());
    }

    // A receipt address no QR code holds leaves the code out; the card is still drawn and saved.
    void anAddressTooLongForACodeLeavesItOut()
    {
        QString payment = paid;
        // Only the address ends with the code followed by a quote and brace, because the `code`
        // value is followed by a comma. The replace therefore lengthens just the `url`, by a query
        // of 8000 letters.
        payment.replace(QStringLiteral("R-0042\"}"), QStringLiteral("R-0042?") + QString(8000, QLatin1Char('a')) + QStringLiteral("\"}"));
        // Guards against the replace silently matching nothing.
        QVERIFY(payment != paid);
        open(payment);
        QImage picture;
        QVERIFY(picture.load(saved(QStringLiteral("long")), "PNG"));
        QCOMPARE(picture.width(), 1080);
    }

    void theProposedFileName_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("name");
        // The receipt code wins over the reference, and its dots, dash and underscore are kept as
        // they are.
        QTest::newRow("code") << R"({"reference":"VM12","receipt":{"code":"R-2025.0001_a"}})"
                              << "Velmora-receipt-R-2025.0001_a.png";
        QTest::newRow("reference") << R"({"reference":"VM12AB","receipt":{"url":"x"}})" << "Velmora-receipt-VM12AB.png";
        QTest::newRow("no receipt") << R"({"reference":"VM7"})" << "Velmora-receipt-VM7.png";
        // With neither a code nor a reference, the name still has its dash and extension.
        QTest::newRow("neither") << R"({"receipt":{}})" << "Velmora-receipt-.png";
        // Each slash becomes an underscore and each pair of dots collapses to one, so "../../"
        // becomes "._._" and "pass..wd" becomes "pass.wd".
        QTest::newRow("separators and the way up") << R"({"reference":"../../etc/pass..wd"})"
                                                   << "Velmora-receipt-._._etc_pass.wd.png";
        // The JSON escapes give `C:\Users\x`; the colon and both backslashes each become an
        // underscore.
        QTest::newRow("backslash and drive") << R"({"receipt":{"code":"C:\\Users\\x"}})" << "Velmora-receipt-C__Users_x.png";
        // The non-ASCII letter and the space each become one underscore, giving "__1".
        QTest::newRow("blanks and letters beyond ASCII") << R"({"receipt":{"code":"Ñ 1"}})" << "Velmora-receipt-__1.png";
    }
    void theProposedFileName()
    {
        QFETCH(QString, payment);
        QFETCH(QString, name);
        // The static helper and the name proposed to the dialog must agree.
        QCOMPARE(ReceiptPictureScreen::_fileName(object(payment)), name);
        open(payment);
        _f.platform->files.answer.reset(); // cancelled: nothing written, nothing said
        _screen->shareButton()->click();
        // Even when cancelled, the dialog was shown with the proposed name.
        QTRY_COMPARE(_f.platform->files.lastName, name);
        // Lets pending work run, so that a late toast would be caught by the next check.
        _f.settle();
        QVERIFY(toasts().isEmpty());
    }

    void maskPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        // Separators are dropped, and a twelve-digit number starting with 255 becomes a ten-digit
        // one starting with 0. A ten-digit number starting with 0 is then shown as its first four
        // and last three digits around three asterisks.
        QTest::newRow("country code, plus and blanks") << "+255 754 318 062" << "0754 *** 062";
        QTest::newRow("twelve digits") << "255754318062" << "0754 *** 062";
        QTest::newRow("leading 0 and blanks") << "0754 318 062" << "0754 *** 062";
        QTest::newRow("dashes") << "0754-318-062" << "0754 *** 062";
        // Numbers not of those shapes are shown exactly as given, including their plus and blanks.
        QTest::newRow("five digits") << "75431" << "75431";
        QTest::newRow("nine digits") << "754 318 062" << "754 318 062";
        QTest::newRow("twelve, not 255") << "123456789012" << "123456789012";
        QTest::newRow("eleven with 255") << "+255 75431806" << "+255 75431806";
        QTest::newRow("empty") << "" << "";
    }
    void maskPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        QCOMPARE(ReceiptPictureScreen::_maskPhone(phone), shown);
    }

    void theDetailLines_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QStringList>("lines"); // label=value
        const QString completed = "2025-07-04T08:03:00+03:00";
        const QString created = "2025-07-03T21:40:00+03:00";
        // Builds the expected date with the same `dateTime` formatter in English, turning its line
        // break into a comma and space, so the test does not fix the format itself.
        const auto date = [](const QString &at) {
            return QStringLiteral("Date=") + dateTime(QStringLiteral("en"), at).replace(QLatin1Char('\n'), ", ");
        };
        // Lines come in this order; amount and status are not detail lines, and the phone is
        // masked.
        QTest::newRow("all") << paid
                             << QStringList{"Customer=Juma Mwakyusa", "Phone=0754 *** 062", "Description=Sukari",
                                            "Reference=VM12", "Receipt no.=R-0042", date(completed)};
        QTest::newRow("completed wins") << QStringLiteral(R"({"completed_at":"%1","created_at":"%2"})").arg(completed, created)
                                        << QStringList{date(completed)};
        QTest::newRow("created without completed") << QStringLiteral(R"({"created_at":"%1"})").arg(created)
                                                   << QStringList{date(created)};
        QTest::newRow("completed null") << QStringLiteral(R"({"completed_at":null,"created_at":"%1"})").arg(created)
                                        << QStringList{date(created)};
        // An unreadable `completed_at` gives no date line at all; it does not fall back to
        // `created_at`.
        QTest::newRow("completed unreadable") << QStringLiteral(R"({"completed_at":"soon","created_at":"%1"})").arg(created)
                                              << QStringList{};
        // Values that are blank once trimmed are left out, including a receipt code of one space.
        QTest::newRow("blank values left out") << R"({"customer_name":"  ","phone_number":"","receipt":{"code":" "}})"
                                               << QStringList{};
    }
    void theDetailLines()
    {
        QFETCH(QString, payment);
        QFETCH(QStringList, lines);
        QStringList shown;
        for (const auto &[label, value] : ReceiptPictureScreen::_details(object(payment)))
            shown << label + QLatin1Char('=') + value;
        QCOMPARE(shown, lines);
    }

    // The file chosen in the dialog is written even after the page closed;
    // nothing of the page is touched and nothing is said.
    void aPageClosedDuringTheDialogStillWritesTheFile()
    {
        open();
        const QString path = _dir.filePath(QStringLiteral("closed.png"));
        _f.platform->files.answer = path;
        // Holding the gate keeps the dialog from answering until `release`.
        _f.platform->files.gate.holding = true;
        _screen->shareButton()->click();
        // Waits until the dialog has been asked exactly once before closing the page.
        QTRY_COMPARE(_f.platform->journal.with(QStringLiteral("files.saveAs")).size(), 1);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.platform->files.gate.release();
        // The held answer is still written after the screen is gone.
        QTRY_VERIFY(QFile::exists(path));
        QImage picture;
        QVERIFY(picture.load(path, "PNG"));
        QCOMPARE(picture.width(), 1080);
        _f.settle();
        QVERIFY(toasts().isEmpty());
    }

    void aSecondPressWhileSavingDoesNothing()
    {
        open();
        _f.platform->files.answer = _dir.filePath(QStringLiteral("once.png"));
        _f.platform->files.gate.holding = true;
        _screen->shareButton()->click();
        // The button is disabled as soon as it is pressed, so the second click is ignored.
        QVERIFY(!_screen->shareButton()->isEnabled());
        _screen->shareButton()->click();
        _f.platform->files.gate.release();
        QTRY_VERIFY(_screen->shareButton()->isEnabled());
        // Only one dialog was asked for across both presses.
        QCOMPARE(_f.platform->journal.with(QStringLiteral("files.saveAs")).size(), 1);
    }

    void aFailedWriteSaysSo()
    {
        open();
        // The folder does not exist, so writing the file fails.
        _f.platform->files.answer = _dir.filePath(QStringLiteral("no-such-folder/x.png"));
        _screen->shareButton()->click();
        QTRY_COMPARE(toasts(), QStringList{"Could not share. Please try again."});
        // The failure toast is shown in its error style.
        QVERIFY(_f.window()->findChild<Toast *>()->isError());
        QVERIFY(_screen->shareButton()->isEnabled());
    }

    void openingPushesAPageAndEndsWhenItCloses()
    {
        bool ended = false;
        // `openReceiptPicture` pushes the page at once, checked on the next line, while its task
        // stays pending until the page closes.
        follow(openReceiptPicture(_f.navigator()->top(), object(paid)), &ended);
        auto *page = qobject_cast<ReceiptPictureScreen *>(_f.navigator()->top());
        QVERIFY(page);
        // Gives a wrongly early end the chance to show.
        QTest::qWait(20);
        QVERIFY(!ended);
        _f.closeTop();
        QTRY_VERIFY(ended);
    }

    void theCardIsAtMostThreeHundredAndSixtyWide_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void theCardIsAtMostThreeHundredAndSixtyWide()
    {
        QFETCH(bool, wide);
        if (wide) {
            // Rebuilds the fixture in the wide layout, signed in with no permissions and an empty
            // `business_name`.
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({}, {{"business_name", ""}});
        }
        open();
        // The card is 360 wide in both layouts.
        QCOMPARE(_screen->card()->width(), 360);
        // A height over 300 shows that the card's content was laid out.
        QVERIFY(_screen->card()->height() > 300);
    }

    void languageSwitchedWhileShown()
    {
        open();
        QCOMPARE(_screen->shareButton()->text(), QStringLiteral("Share the picture"));
        // Switching the language retranslates the shown button in place, and `_details` then gives
        // its labels in the new language.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(_screen->shareButton()->text(), QStringLiteral("Shiriki picha"));
        QCOMPARE(ReceiptPictureScreen::_details(object(paid)).first().first, QStringLiteral("Mteja"));
    }
};

QTEST_MAIN(TestReceiptPicture)
#include "tst_receipt_picture.moc"
