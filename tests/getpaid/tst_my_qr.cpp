// My QR: the address view and the handle chooser by what the reply says,
// the handle field's characters, saving, changing and cancelling, the copy,
// the poster and the saved picture.

#include "core/writes.h"
#include "getpaid/my_qr.h"
#include "selling/poster_screen.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/notice.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::keyThrough;
using velmora::test::ScreenFixture;

namespace {

// Exercises the MyQr segment against replies scripted by ScreenFixture for the "qr" load and the
// save write. The cases check which view the stacked widget shows and which controls are visible.
// They then drive saving by Save or Enter, the busy and held states while a write is outstanding,
// sign-out during a write, cancelling, copying, the poster, and the PNG that shareQr writes
// through the fixture's platform files. Replies marked held or untilReleased wait for
// _f.release(), which is how a case makes an answer arrive after a close, a sign-out or a failed
// reload. Each case starts from init()'s fixture with a member signed in without permissions.
const std::string savePath = "qr/save";

// Builds the body as text so can_edit is written raw: "true", "1", "\"1\"" or "false" go in as
// given. A null QString leaves its field out, while an empty one sends "", which is how rows tell
// an absent url from an empty one.
QString qrReply(const QString &url, const QString &handle, const QString &canEdit = QStringLiteral("true"))
{
    QString json = QStringLiteral(R"({"success":true,"business_name":"Duka la Mama Neema")");
    if (!url.isNull())
        json += QStringLiteral(",\"url\":\"%1\"").arg(url);
    if (!handle.isNull())
        json += QStringLiteral(",\"handle\":\"%1\"").arg(handle);
    if (!canEdit.isNull())
        json += QStringLiteral(",\"can_edit\":") + canEdit;
    return json + QLatin1Char('}');
}

} // namespace

// All cases share one fixture. _qr is a QPointer so closedDuringTheRequest can see the segment
// deleted.
class TestMyQr : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<MyQr> _qr;

    // The load is scripted before MyQr is created, so its first GET of "qr" already has this body
    // waiting.
    void open(const QString &reply)
    {
        _f.reply("GET", "qr", reply);
        _qr = _f.open(new MyQr);
    }
    // Finds a descendant by object name and returns null when none matches, which shown() relies
    // on.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return _qr->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *field() const { return child<QLineEdit>("handleField"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    bool showingAddress() const
    {
        auto *views = child<QStackedWidget>("myQrViews");
        // Index 0 of the stacked widget is the address view; any other index is the handle
        // chooser.
        return views->currentIndex() == 0;
    }
    bool shown(const char *name) const
    {
        QWidget *widget = child(name);
        // isVisibleTo(_qr) judges visibility relative to the segment, so it holds whether or not
        // the window is on screen. A missing widget counts as not shown.
        return widget && widget->isVisibleTo(_qr);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // No permissions, so in these cases the right to choose the handle comes only from
        // can_edit in the reply.
        _f.signIn({});
    }
    void cleanup() { _f.tearDown(); }

    // Only a non-empty "url" shows the address; only "can_edit" true lets
    // the member choose the handle.
    void statesFollowTheReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("canEdit");
        const QString url = QStringLiteral("https://velmora.co.tz/@mama");
        QTest::newRow("address, may edit") << qrReply(url, "mama") << true << true;
        QTest::newRow("address, can_edit absent") << qrReply(url, "mama", QString()) << true << false;
        // Only the JSON boolean true counts: the number 1 and the string "1" both deny editing, as
        // an absent field does.
        QTest::newRow("address, can_edit 1") << qrReply(url, "mama", "1") << true << false;
        QTest::newRow("address, can_edit \"1\"") << qrReply(url, "mama", "\"1\"") << true << false;
        // An empty url with a handle still gives the chooser, so the url alone decides the view.
        QTest::newRow("url empty with a handle") << qrReply("", "mama") << false << true;
        QTest::newRow("url absent, may not edit") << qrReply(QString(), QString(), "false") << false << false;
    }
    void statesFollowTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, address);
        QFETCH(bool, canEdit);
        open(reply);
        QCOMPARE(showingAddress(), address);
        if (address) {
            // In the address view, the right to edit shows only as the Change name button.
            QCOMPARE(shown("changeName"), canEdit);
            QCOMPARE(child<QLabel>("handle")->text(), QStringLiteral("@mama"));
            QCOMPARE(child<QLabel>("address")->text(), QStringLiteral("velmora.co.tz/@mama"));
            QCOMPARE(child<QLabel>("businessName")->text(), QStringLiteral("Duka la Mama Neema"));
            return;
        }
        // In the chooser, can_edit picks between the field with Save and the notice that editing
        // is not allowed.
        QCOMPARE(shown("handleField"), canEdit);
        QCOMPARE(shown("saveHandle"), canEdit);
        QCOMPARE(shown("handleNotice"), !canEdit);
        QVERIFY(!shown("cancelHandle")); // a business without an address has nothing to go back to
        // The prefix comes from the locally started service, since the reply's url is empty or
        // absent in these rows.
        QCOMPARE(child<QLabel>("handlePrefix")->text(), QStringLiteral("127.0.0.1/@"));
        // The text names the address the way it will read.
        QVERIFY(child<QLabel>("chooserText")->text().contains(QLatin1String("at 127.0.0.1/@ followed by your business name")));
    }

    void addressLosesOnlyALeadingScheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << "https://velmora.co.tz/@a" << "velmora.co.tz/@a";
        QTest::newRow("http") << "http://velmora.co.tz/@a" << "velmora.co.tz/@a";
        QTest::newRow("no scheme") << "velmora.co.tz/@a" << "velmora.co.tz/@a";
        QTest::newRow("scheme not at the start") << "x https://velmora.co.tz/@a" << "x https://velmora.co.tz/@a";
        QTest::newRow("upper case stays") << "HTTPS://velmora.co.tz/@a" << "HTTPS://velmora.co.tz/@a";
    }
    void addressLosesOnlyALeadingScheme()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        // addressText is a free function, so this case needs no segment or reply.
        QCOMPARE(addressText(url), shown);
    }

    // Typed or pasted text loses every character outside the handle's set. Letters of either case,
    // digits, underscore, dot and hyphen stay; spaces, "!", "/" and an accented letter are
    // dropped.
    void handleFieldKeepsOnlyItsCharacters()
    {
        // An empty url opens the chooser, so the field is there to type into.
        open(qrReply("", ""));
        QTest::keyClicks(field(), QStringLiteral("my shop!"));
        QCOMPARE(field()->text(), QStringLiteral("myshop"));

        field()->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("Duka_la.Mama-1"));
        field()->paste();
        QCOMPARE(field()->text(), QStringLiteral("Duka_la.Mama-1"));

        field()->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("a b!c\u00e9/d"));
        field()->paste();
        QCOMPARE(field()->text(), QStringLiteral("abcd"));
    }

    // The field is sent trimmed as it is, the empty text too; a refusal is a
    // red toast and the chooser stays; an accepted name shows its address.
    // Enter in the field saves as Save does, and is held as it is.
    void savingAHandle_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("Save") << false;
        QTest::newRow("Enter in the field") << true;
    }
    void savingAHandle()
    {
        QFETCH(bool, enter);
        // Saves either by clicking Save or by focusing the field and sending Return through
        // keyThrough, so both rows share the checks below.
        const auto save = [this, enter] {
            if (!enter)
                return button("saveHandle")->click();
            field()->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(field()->hasFocus());
            keyThrough(field(), Qt::Key_Return);
        };
        open(qrReply("", ""));
        // The refusal is held until released, so the busy state can be checked while the write is
        // out.
        _f.reply("POST", savePath, R"({"success":false,"message":"Choose a name for your address."})", 422,
                 ScreenFixture::untilReleased);
        save();
        // While the write is out, Save is disabled and shows its spinner.
        QVERIFY(!button("saveHandle")->isEnabled());
        QVERIFY(button("saveHandle")->findChild<QWidget *>(QStringLiteral("busySpinner"))->isVisible());
        if (enter) {
            // Again on its way: nothing more goes, and the note says why.
            save();
            // Several writeNote labels may exist; the visible one is taken, and it must carry the
            // held-while-sending text.
            QLabel *note = nullptr;
            for (QLabel *label : _qr->findChildren<QLabel *>(QStringLiteral("writeNote")))
                if (label->isVisibleTo(_qr))
                    note = label;
            QVERIFY(note);
            QCOMPARE(note->text(), uiText(QStringLiteral("write_held_sending")));
        }
        // Waits for the request to reach the service. Exactly one goes, in spite of the second
        // Enter.
        QTRY_COMPARE(int(_f.sent("POST", savePath).size()), 1);
        _f.release();
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Choose a name for your address."));
        QVERIFY(!showingAddress());
        QVERIFY(button("saveHandle")->isEnabled());
        // Still one POST after the refusal, so the held Enter was dropped, not queued.
        QCOMPARE(int(_f.sent("POST", savePath).size()), 1);
        QCOMPARE(QByteArray::fromStdString(_f.sent("POST", savePath).at(0).body), QByteArray("{\"handle\":\"\"}"));

        // The second save is accepted, with a body naming the new address.
        _f.reply("POST", savePath, qrReply("https://velmora.co.tz/@mama", "mama"));
        // What Velmora has then, which the page loads again before the name is free.
        _f.reply("GET", "qr", qrReply("https://velmora.co.tz/@mama", "mama"));
        // The refused text was empty and the field is still empty, so typing makes it exactly
        // "mama".
        QTest::keyClicks(field(), QStringLiteral("mama"));
        save();
        QTRY_VERIFY(showingAddress());
        // at(1) is the second POST; the first stays the empty one.
        QCOMPARE(QByteArray::fromStdString(_f.sent("POST", savePath).at(1).body), QByteArray(R"({"handle":"mama"})"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Saved"));
        QVERIFY(!_f.shownToast()->isError());
        QCOMPARE(child<QLabel>("address")->text(), QStringLiteral("velmora.co.tz/@mama"));
    }

    // A new name whose answer is lost, while the page's own load of what
    // Velmora has fails: the old address shows, but nothing hands it out
    // (it may be gone) and the note under it says why, until the page shows
    // the address Velmora has; only then is it free, and nothing was sent twice.
    void aNewNameHoldsTheOldAddress()
    {
        // A short back-off makes the retries of the failing page load come quickly.
        Writes::instance()->backOff = {30ms};
        open(qrReply("https://velmora.co.tz/@mama", "mama"));
        // The save never gets an answer, so only the page's own loads can settle the name.
        _f.reply("POST", savePath, local::Reply::unanswered());
        local::Reply neema = local::Reply::json(qrReply("https://velmora.co.tz/@neema", "neema").toStdString());
        neema.held = true;
        // The loads are answered in order: three get no answer, the fourth carries the new name
        // but is held until release, and a fifth also carries it.
        _f.replies("GET", "qr", {local::Reply::unanswered(), local::Reply::unanswered(), local::Reply::unanswered(), neema,
                                 local::Reply::json(qrReply("https://velmora.co.tz/@neema", "neema").toStdString())});
        button("changeName")->click();
        field()->selectAll();
        QTest::keyClicks(field(), QStringLiteral("neema"));
        button("saveHandle")->click();
        QTRY_VERIFY(_f.sent("GET", "qr").size() >= 5);
        QTRY_VERIFY(showingAddress());
        QCOMPARE(child<QLabel>("handle")->text(), QStringLiteral("@mama"));
        // Every control that hands out or changes the address must stay disabled while the name is
        // unsettled.
        const char *handsOut[] = {"shareQr", "copyLink", "poster", "changeName"};
        for (const char *name : handsOut)
            QVERIFY2(!button(name)->isEnabled(), name);
        QLabel *note = nullptr;
        for (QLabel *label : _qr->findChildren<QLabel *>(QStringLiteral("writeNote")))
            if (label->isVisibleTo(_qr))
                note = label;
        QVERIFY(note);
        QVERIFY(!note->text().isEmpty());
        // The member tries anyway: nothing goes out.
        QGuiApplication::clipboard()->clear();
        // Real mouse clicks, as a member would make them, on the disabled buttons.
        QTest::mouseClick(button("copyLink"), Qt::LeftButton);
        QTest::mouseClick(button("poster"), Qt::LeftButton);
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(!qobject_cast<PosterScreen *>(_f.navigator()->top()));

        // Releasing the held load with the new name ends the hold.
        _f.release();
        QTRY_COMPARE(child<QLabel>("handle")->text(), QStringLiteral("@neema"));
        QTRY_VERIFY(button("poster")->isEnabled());
        for (const char *name : handsOut)
            QVERIFY2(button(name)->isEnabled(), name);
        QVERIFY(!note->isVisibleTo(_qr));
        button("copyLink")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://velmora.co.tz/@neema"));
        _f.settle();
        // One POST in all: the lost answer was not followed by a second save.
        QCOMPARE(int(_f.sent("POST", savePath).size()), 1);
    }

    // Signed out while a new name is on its way, and another member signed
    // in before its answer comes: nothing of it is told to her, and the page
    // is not loaded again for her.
    void aNameAnsweredAfterASignOutIsToldToNobody()
    {
        open(qrReply("https://velmora.co.tz/@mama", "mama"));
        local::Reply done = local::Reply::json(qrReply("https://velmora.co.tz/@neema", "neema").toStdString());
        done.held = true;
        _f.reply("POST", savePath, done);
        button("changeName")->click();
        field()->selectAll();
        QTest::keyClicks(field(), QStringLiteral("neema"));
        button("saveHandle")->click();
        QTRY_COMPARE(int(_f.sent("POST", savePath).size()), 1);
        // The number of loads before the sign-out, to show that none follows the late answer.
        const std::size_t loads = _f.sent("GET", "qr").size();
        // Signing out, then in as another member before release, makes the held answer arrive in a
        // different session.
        _f.state->signedOut();
        _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "manager"}});
        _f.release();
        _f.settle();
        // The toasts are joined into the failure message so an unexpected one is named.
        QVERIFY2(_f.toasts().isEmpty(), qPrintable(_f.toasts().join(QLatin1Char('|'))));
        QCOMPARE(_f.sent("GET", "qr").size(), loads);
        QCOMPARE(int(_f.sent("POST", savePath).size()), 1);
    }

    // Cancel returns to the address without saving. The hidden field keeps the edited text, but
    // reopening the chooser resets it to the saved handle.
    void changeNameThenCancel()
    {
        open(qrReply("https://velmora.co.tz/@mama", "mama"));
        button("changeName")->click();
        QVERIFY(!showingAddress());
        QCOMPARE(field()->text(), QStringLiteral("mama"));
        QTRY_VERIFY(field()->hasFocus());
        QVERIFY(shown("cancelHandle"));
        // Typing appends to the prefilled handle, giving "mama2".
        QTest::keyClicks(field(), QStringLiteral("2"));

        button("cancelHandle")->click();
        QVERIFY(showingAddress());
        QCOMPARE(child<QLabel>("handle")->text(), QStringLiteral("@mama"));
        QCOMPARE(field()->text(), QStringLiteral("mama2"));
        button("changeName")->click();
        QCOMPARE(field()->text(), QStringLiteral("mama"));
        QVERIFY(_f.sent("POST", savePath).empty());
    }

    void copyAndPoster()
    {
        open(qrReply("https://velmora.co.tz/@mama", "mama"));
        button("copyLink")->click();
        // Copy puts the full URL, scheme included, on the clipboard, unlike the address label.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://velmora.co.tz/@mama"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied"));

        // Named in each language, the poster's own words kept in Swahili.
        QCOMPARE(button("poster")->text(), QStringLiteral("Pay here poster"));
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(button("poster")->text(), QStringLiteral("Bango la Lipa hapa"));
        button("poster")->click();
        // The poster is pushed on the segment's navigator and takes the URL and business name from
        // the load.
        auto *poster = qobject_cast<PosterScreen *>(_f.navigator()->top());
        QVERIFY(poster);
        QCOMPARE(poster->url(), QStringLiteral("https://velmora.co.tz/@mama"));
        QCOMPARE(poster->businessName(), QStringLiteral("Duka la Mama Neema"));
    }

    // The picture is drawn at its own size: the QR code filling the 720
    // square at (90, 90), the texts under it.
    void savedPicture()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("mine.png"));
        // The fixture's save dialog answers with this path, so shareQr writes there.
        _f.platform->files.answer = path;
        open(qrReply("https://velmora.co.tz/@mama", "mama"));
        button("shareQr")->click();
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(_f.platform->files.lastName, QStringLiteral("velmora-qr.png"));

        QImage picture(path);
        // 900 wide is the 720 square plus 90 on each side; the extra height below holds the texts.
        QCOMPARE(picture.size(), QSize(900, 1070));
        QCOMPARE(picture.pixel(0, 0), qRgb(255, 255, 255));
        // The code's ink colour; each pixel of it in the scanned rows widens the bounding
        // rectangle.
        const QRgb ink = qRgb(0x08, 0x24, 0x33);
        QRect code;
        // Rows 0 to 819 cover the square, which ends at 810, and leave the texts below out of the
        // bounds.
        for (int y = 0; y < 820; ++y)
            for (int x = 0; x < 900; ++x)
                if (picture.pixel(x, y) == ink)
                    code |= QRect(x, y, 1, 1);
        QCOMPARE(code, QRect(90, 90, 720, 720)); // the finder patterns reach every corner
        // The business name's line, below the square.
        bool inked = false;
        // Row 860 lies below the square; any non-white pixel in it shows the business name was
        // drawn.
        for (int x = 0; x < 900 && !inked; ++x)
            inked = picture.pixel(x, 860) != qRgb(255, 255, 255);
        QVERIFY(inked);
        // No error toast may follow a saved picture.
        QVERIFY(!_f.shownToast() || !_f.shownToast()->isError());
    }

    // Either way the same error toast shows. Too long a text fails before the save dialog, and an
    // unwritable file fails after it, which the journal check tells apart.
    void pictureThatCannotBeMadeFails_data()
    {
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("a text too long for a code") << true;
        QTest::newRow("the file cannot be written") << false;
    }
    void pictureThatCannotBeMadeFails()
    {
        QFETCH(bool, tooLong);
        // 3000 letters after the prefix make the text longer than a QR code can hold.
        const QString url = tooLong ? QStringLiteral("https://velmora.co.tz/@") + QString(3000, QLatin1Char('a'))
                                    : QStringLiteral("https://velmora.co.tz/@mama");
        // A path in a folder that does not exist, so writing the file fails in the second row.
        _f.platform->files.answer = QStringLiteral("/no/such/folder/mine.png");
        open(qrReply(url, "mama"));
        button("shareQr")->click();
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Could not share. Please try again."));
        QCOMPARE(_f.platform->journal.with("files.saveAs").isEmpty(), tooLong);
    }

    void cancelledDialogIsNoFailure()
    {
        // With no answer the dialog returns nothing, as when the member cancels. saveAs is still
        // called once, but no toast follows.
        _f.platform->files.answer.reset();
        open(qrReply("https://velmora.co.tz/@mama", "mama"));
        button("shareQr")->click();
        QTRY_COMPARE(int(_f.platform->journal.with("files.saveAs").size()), 1);
        _f.settle();
        QVERIFY(!_f.shownToast());
    }

    void loadFailureAndRetry()
    {
        // A refused load puts the LoadView in its error phase with the reply's message. Retrying
        // after a good reply is scripted brings the content.
        open(R"({"success":false,"message":"Server down"})");
        auto *view = _qr->findChild<LoadView *>();
        QCOMPARE(view->phase(), LoadView::Phase::error);
        QCOMPARE(view->loadError()->messageLabel()->text(), QStringLiteral("Server down"));
        _f.reply("GET", "qr", qrReply("https://velmora.co.tz/@mama", "mama"));
        view->loadError()->retryButton()->click();
        QTRY_COMPARE(view->phase(), LoadView::Phase::content);
        QVERIFY(showingAddress());
    }

    // Late replies of a closed segment change nothing and show nothing.
    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, saving);
        // When saving, the load answers at once so the chooser appears; otherwise the load itself
        // is held.
        _f.reply("GET", "qr", qrReply("", ""), 200, saving ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", savePath, qrReply("https://velmora.co.tz/@mama", "mama"), 200, ScreenFixture::untilReleased);
        // Pushed directly rather than through open(), so a held load need not finish first.
        _qr = new MyQr;
        _f.navigator()->push(_qr);
        if (saving) {
            // The load finishes before Save is clicked, so the field is empty.
            _f.waitLoaded(_qr);
            button("saveHandle")->click();
            QTRY_COMPARE(int(_f.sent("POST", savePath).size()), 1);
        } else {
            QTRY_COMPARE(int(_f.sent("GET", "qr").size()), 1);
        }
        _f.closeTop();
        // The QPointer is null once closeTop has deleted the segment.
        QVERIFY(!_qr);
        _f.release();
        _f.settle();
        // A save still tells how it went, over the window; a load says nothing.
        if (saving)
            QTRY_VERIFY(_f.shownToast());
        else
            QVERIFY(!_f.shownToast());
    }

    void languageSwitchedWhileShown()
    {
        // can_edit false with no url shows the chooser's notice instead of the field.
        open(qrReply("", "", "false"));
        _f.switchLanguage(QStringLiteral("sw"));
        auto *notice = child<Notice>("handleNotice");
        QVERIFY(notice->isVisibleTo(_qr));
        QStringList texts;
        for (QLabel *label : notice->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Hairuhusiwi")));
        QVERIFY(texts.contains(QStringLiteral("Mmiliki wa biashara au meneja ndiye anaweza kuchagua anwani hii.")));
        // Exactly one Notice remains, so the switch retranslated it in place rather than adding a
        // second.
        QCOMPARE(_qr->findChildren<Notice *>().size(), 1);
    }
};

// QTEST_MAIN supplies main with an application object. The moc include is needed because this
// Q_OBJECT class is declared in the .cpp itself.
QTEST_MAIN(TestMyQr)
#include "tst_my_qr.moc"
