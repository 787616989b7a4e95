/*
 * Drives the payment-links screen against the fixture's scripted local service. Each test scripts
 * replies for GET "links" and for POST "links/create" or "links/delete", then opens a LinksScreen.
 * It clicks through table rows or cards, sheets and dialogs, and checks what is shown and which
 * requests were sent. init signs in with the "links.view" right on the default layout, which shows
 * cards. wide() restarts the fixture on the wide layout, which shows a DeskTable, so it must run
 * before any reply is scripted. The helpers find widgets inside the open sheet by object name, so
 * tests never hold pointers across a close.
 */
#include "core/writes.h"
#include "selling/links_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk_table.h"
#include "ui/common/load_error.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/qr_view.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

QJsonObject object(const char *json)
{
    // Invalid JSON gives a null document, whose object() is empty, so a typo in a literal shows up
    // as a failed comparison rather than a parse error.
    return QJsonDocument::fromJson(json).object();
}

// The id is the number 7: deleting expects the body {"id":7}, and afterACreation matches it
// against the created id 7.
const QJsonObject schoolFees = object(R"({"id":7,"description":"School fees","type":"fixed","amount":5000,)"
                                      R"("currency":"TZS","payments":1,"active":true,"url":"https://pay.example/l/7"})");

// Builds the compact list reply the screen loads, with both rights true by default. QJsonObject
// keeps its keys sorted, so list({}) gives
// {"can_create":true,"can_delete":true,"items":[],"success":true}.
QString list(const QList<QJsonObject> &items, bool canCreate = true, bool canDelete = true)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    QJsonObject reply{{"success", true}, {"items", array}, {"can_create", canCreate}, {"can_delete", canDelete}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// A zero delay means the reply goes out at once; answer values are fed in order to _f.replies so
// that successive loads get different lists.
local::Reply answer(const QString &json, std::chrono::milliseconds delay = {})
{
    local::Reply reply = local::Reply::json(json.toStdString());
    reply.delay = delay;
    return reply;
}

} // namespace

class TestLinks : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so closedDuringTheRequest can see it become null once the navigator deletes the
    // screen.
    QPointer<LinksScreen> _screen;

    // Before anything is scripted: a fresh start clears the scripts.
    void wide()
    {
        // Tearing down drops the default-layout window and its sign-in, so the same right is
        // granted again after setUp.
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({QStringLiteral("links.view")});
    }
    void open() { _screen = _f.open(new LinksScreen); }
    QWidget *sheet(const char *name) const
    {
        // A finished sheet counts as closed even while its widget still exists, so
        // QTRY_VERIFY(!sheet(...)) passes as soon as the close is done.
        Sheet *open = _f.window()->findChild<Sheet *>();
        return open && !open->isFinished() ? open->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    }
    QPushButton *sheetButton(const char *name) const
    {
        // The link sheet is tried first, then the new-link sheet, so one helper serves the buttons
        // of both.
        QWidget *content = sheet("linkSheet") ? sheet("linkSheet") : sheet("newLinkSheet");
        return content ? content->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    }
    QList<TapFrame *> cards() const
    {
        QList<TapFrame *> out;
        // Only frames marked with the "linkCard" property count, since the screen may hold other
        // TapFrames.
        for (TapFrame *card : _screen->findChildren<TapFrame *>())
            if (card->property("linkCard").toBool())
                out << card;
        return out;
    }
    void tapFirst()
    {
        // The wide layout is recognised by its DeskTable and its first band is clicked; otherwise
        // the first card is clicked, which requires at least one card.
        if (auto *table = _screen->findChild<DeskTable *>())
            QTest::mouseClick(table->band(0), Qt::LeftButton);
        else
            QTest::mouseClick(cards().at(0), Qt::LeftButton);
        QTRY_VERIFY(sheet("linkSheet"));
    }
    void newLink()
    {
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("new_link")), Qt::LeftButton);
        QTRY_VERIFY(sheet("newLinkSheet"));
    }
    // Requires the new-link sheet to be open and a TextField of that name inside it; the returned
    // edit is what keyClicks types into.
    QLineEdit *field(const char *name) const { return sheet("newLinkSheet")->findChild<TextField *>(QLatin1String(name))->edit(); }
    // The i-th POST body to "links/create", as the fixture recorded it.
    QString created(int i = 0) const { return QString::fromStdString(_f.sent("POST", "links/create").at(i).body); }

private slots:
    // The service starts once for the whole case; init and cleanup rebuild the window around it
    // for each test.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("links.view")});
    }
    void cleanup()
    {
        // Overlays left open by a failed check are closed before teardown, so they cannot leak
        // into the next test.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // What a row shows: the amount text, the payments and the pill, in the table and the cards.
    void theRows_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QJsonObject>("link");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("payments"); // the table's number, the cards' words
        QTest::addColumn<bool>("active");
        // Each entry holds a name, the link JSON, the amount text, the table's payments number,
        // the cards' payments words and whether it counts as active. A missing currency shows as
        // TSh, like TZS. "fixed" without an amount and any "dynamic" or "custom" link show "Any
        // amount". "active":1 counts as inactive, because only JSON true does.
        const QList<std::tuple<const char *, const char *, const char *, const char *, const char *, bool>> links = {
            {"fixed 5000 TZS", R"({"type":"fixed","amount":5000,"currency":"TZS","payments":1,"active":true})",
             "TSh 5,000", "1", "1 payment", true},
            {"fixed without amount", R"({"type":"fixed","currency":"TZS","active":true})", "Any amount", "0",
             "0 payments", true},
            {"range", R"({"type":"dynamic","amount":5000,"payments":3,"active":true})", "Any amount", "3", "3 payments",
             true},
            {"any amount", R"({"type":"custom","payments":12,"active":true})", "Any amount", "12", "12 payments", true},
            {"no currency", R"({"type":"fixed","amount":15000,"payments":2,"active":true})", "TSh 15,000", "2",
             "2 payments", true},
            {"another currency", R"({"type":"fixed","amount":20,"currency":"USD","active":true})", "USD 20", "0",
             "0 payments", true},
            {"inactive", R"({"type":"fixed","amount":20000,"active":false,"payments":0})", "TSh 20,000", "0",
             "0 payments", false},
            {"active not true", R"({"type":"fixed","amount":20000,"active":1})", "TSh 20,000", "0", "0 payments", false},
        };
        // Every link gets the same description and address, and yields two rows: one in the table,
        // one in the cards.
        for (const auto &[name, json, amount, number, words, active] : links) {
            QJsonObject link = object(json);
            link.insert("description", "Cake order");
            link.insert("url", "https://pay.example/l/1");
            QTest::addRow("%s, table", name) << true << link << amount << number << active;
            QTest::addRow("%s, cards", name) << false << link << amount << words << active;
        }
    }
    void theRows()
    {
        QFETCH(bool, wide);
        QFETCH(QJsonObject, link);
        QFETCH(QString, amount);
        QFETCH(QString, payments);
        QFETCH(bool, active);
        // this-> is needed because the bool column shadows the method.
        if (wide)
            this->wide();
        _f.reply("GET", "links", list({link}));
        open();
        auto *pill = _screen->findChild<Pill *>();
        if (wide) {
            auto *table = _screen->findChild<DeskTable *>();
            QVERIFY(table);
            QCOMPARE(table->rowCount(), 1);
            // Reads the first label in row 0 at the given column: 0 holds the description, 1 the
            // amount, 2 the payments.
            const auto cell = [table](int column) { return table->slot(0, column)->findChild<QLabel *>()->text(); };
            QCOMPARE(cell(0), QStringLiteral("Cake order"));
            QCOMPARE(cell(1), amount);
            QCOMPARE(cell(2), payments);
            QVERIFY(pill);
            QCOMPARE(pill->label(), active ? QStringLiteral("Active") : QStringLiteral("Inactive"));
            // In the table, every row has a pill: "Active" in the done colour or "Inactive" in the
            // cancelled colour.
            QCOMPARE(pill->color(), QColor(active ? StatusColors::done : StatusColors::cancelled));
            return;
        }
        QCOMPARE(cards().size(), 1);
        // A card joins the amount and the payments words with " · ", for example "TSh 5,000 · 1
        // payment".
        QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("below"))->text(), amount + " · " + payments);
        QCOMPARE(cards().at(0)->findChild<TintCircle *>()->color(),
                 active ? QColor(BrandColors::blue) : muted(_screen));
        // Cards show a pill only for an inactive link; an active one is marked just by the blue
        // circle.
        QCOMPARE(pill != nullptr, !active);
        if (pill) {
            QCOMPARE(pill->label(), QStringLiteral("Inactive"));
            QCOMPARE(pill->color(), QColor(StatusColors::cancelled));
        }
    }

    void noLinks()
    {
        // The reply has no "items" and no "can_create": the screen shows its empty text and keeps
        // the new-link button hidden.
        _f.reply("GET", "links", QStringLiteral(R"({"success":true})"));
        open();
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("noLinksText"))->text(),
                 QStringLiteral("No payment links yet. Tap \"New link\" to make the first one."));
        QVERIFY(!_screen->findChild<QPushButton *>(QStringLiteral("new_link"))->isVisible());
    }

    void theButtonsFollowTheRights_data()
    {
        QTest::addColumn<bool>("canCreate");
        QTest::addColumn<bool>("canDelete");
        QTest::newRow("both") << true << true;
        QTest::newRow("no can_create") << false << true;
        QTest::newRow("no can_delete") << true << false;
    }
    void theButtonsFollowTheRights()
    {
        QFETCH(bool, canCreate);
        QFETCH(bool, canDelete);
        // The rights come with the list reply: can_create shows the new-link button, and
        // can_delete puts a delete button in the link sheet.
        _f.reply("GET", "links", list({schoolFees}, canCreate, canDelete));
        open();
        QCOMPARE(_screen->findChild<QPushButton *>(QStringLiteral("new_link"))->isVisible(), canCreate);
        tapFirst();
        QCOMPARE(sheetButton("delete_link") != nullptr, canDelete);
    }

    // The sheet shows the link's QR code and its address without the scheme.
    void theLinkSheet()
    {
        // Wide, so that the sheet opens in its wide form, as the last check expects.
        wide();
        _f.reply("GET", "links", list({schoolFees}));
        open();
        tapFirst();
        QWidget *content = sheet("linkSheet");
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("description"))->text(), QStringLiteral("School fees"));
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("TSh 5,000"));
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("url"))->text(), QStringLiteral("pay.example/l/7"));
        auto *code = content->findChild<QrView *>();
        QCOMPARE(code->text(), QStringLiteral("https://pay.example/l/7"));
        QVERIFY(code->hasCode());
        // The code is drawn 210 by 210, dark modules in navy, at the low error-correction level.
        QCOMPARE(code->size(), QSize(210, 210));
        QCOMPARE(code->dark(), QColor(BrandColors::navy));
        QCOMPARE(code->level(), QrLevel::Low);
        QVERIFY(_f.window()->findChild<Sheet *>()->isWide());
    }

    void copyClosesAndShareKeeps()
    {
        _f.reply("GET", "links", list({schoolFees}));
        open();
        tapFirst();
        // Share copies "description: address" and leaves the sheet open.
        sheetButton("share_link")->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("School fees: https://pay.example/l/7"));
        QVERIFY(sheet("linkSheet"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied. Paste it (Ctrl+V) in WhatsApp, an email or anywhere."));

        sheetButton("open_page")->click();
        // QTRY, because the platform's record of the opened page may arrive after the click
        // returns.
        QTRY_COMPARE(_f.platform->urls.opened, QStringList{"external https://pay.example/l/7"});
        QVERIFY(sheet("linkSheet"));

        // Copy puts the bare address on the clipboard and then closes the sheet.
        sheetButton("copy_link")->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://pay.example/l/7"));
        QTRY_VERIFY(!sheet("linkSheet"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied"));
    }

    void deleting_data()
    {
        QTest::addColumn<QString>("answer"); // the dialog's button
        QTest::addColumn<int>("status");     // of the delete's reply
        QTest::addColumn<bool>("sheetStays");
        QTest::addColumn<QString>("toast");
        // "declined" sends nothing; "refused" keeps the sheet and shows the server's message;
        // "deleted" closes the sheet and reloads the list.
        QTest::newRow("declined") << "cancel" << 200 << true << "";
        QTest::newRow("refused") << "confirm" << 422 << true << "Links with payments stay.";
        QTest::newRow("deleted") << "confirm" << 200 << false << "Deleted.";
    }
    void deleting()
    {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(bool, sheetStays);
        QFETCH(QString, toast);
        _f.reply("GET", "links", list({schoolFees}));
        // The status applies to the delete reply only, so a 422 still carries a JSON message for
        // the toast.
        _f.reply("POST", "links/delete",
                 status == 200 ? QStringLiteral(R"({"success":true,"message":"Deleted."})")
                               : QStringLiteral(R"({"success":false,"message":"Links with payments stay."})"),
                 status);
        open();
        tapFirst();
        sheetButton("delete_link")->click();
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(_f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("Delete this link? Customers will no longer be able to pay with it."));
        // The click is only sent once the dialog is exposed, so that it reaches the button.
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QVERIFY(_f.clickInDialog(answer));
        QTRY_VERIFY(!_f.dialog());
        // Lets any delete and reload in flight finish before the requests are counted.
        _f.settle();
        const auto posts = _f.sent("POST", "links/delete");
        QCOMPARE(int(posts.size()), answer == QLatin1String("cancel") ? 0 : 1);
        if (!posts.empty())
            QCOMPARE(QString::fromStdString(posts.at(0).body), QStringLiteral(R"({"id":7})"));
        QTRY_COMPARE(sheet("linkSheet") != nullptr, sheetStays);
        QCOMPARE(_f.shownToast() ? _f.shownToast()->message() : QString(), toast);
        if (_f.shownToast())
            QCOMPARE(_f.shownToast()->isError(), status != 200);
        // Only a confirmed delete that succeeded reloads: one initial load plus one reload makes
        // 2, and every other row stays at 1.
        QTRY_COMPARE(int(_f.sent("GET", "links").size()), status == 200 && answer == QLatin1String("confirm") ? 2 : 1);
    }

    // Every field is sent as text, the hidden ones too, in this order.
    // A delete without an answer: the link's sheet stays, its buttons held
    // with their note while Velmora is asked, also on the sheet opened
    // again; once the links show it gone, its sheet closes.
    void aDeleteWithoutAnAnswerClosesTheSheetOnceTheLinkIsGone()
    {
        // Shortens Writes' back-off to 30 ms, so that the follow-up loads after the unanswered
        // delete come within QTRY's wait.
        Writes::instance()->backOff = {30ms};
        _f.reply("GET", "links", list({schoolFees}));
        open();
        tapFirst();
        // Scripted after the first load, so that load still gets the schoolFees list.
        _f.reply("POST", "links/delete", local::Reply::unanswered());
        // The first check load gets an HTML 504 page, not JSON.
        local::Reply gateway = local::Reply::json("<html><body><h1>504 Gateway Time-out</h1></body></html>", 504);
        gateway.contentType = "text/html";
        // The second check load says the link is gone but is held until _f.release(); a third
        // empty list follows it.
        local::Reply gone = answer(list({}));
        gone.held = true;
        _f.replies("GET", "links", {gateway, gone, answer(list({}))});
        sheetButton("delete_link")->click();
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_unreachable"))));
        // Three loads: the first list, the 504 and the held one. The held load keeps the outcome
        // open while the sheet stays.
        QTRY_COMPARE(int(_f.sent("GET", "links").size()), 3);
        QVERIFY(sheet("linkSheet"));
        // While the delete's outcome is unknown, none of the sheet's actions can be used.
        for (const char *name : {"delete_link", "share_link", "copy_link", "open_page"})
            QVERIFY2(!sheetButton(name)->isEnabled(), name);
        // Closed and opened again: still held, saying why.
        QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet("linkSheet"));
        tapFirst();
        QVERIFY(!sheetButton("delete_link")->isEnabled());
        QTRY_COMPARE(sheet("linkSheet")->findChild<QLabel *>(QStringLiteral("writeNote"))->text(),
                     uiText(QStringLiteral("outcome_unreachable")));

        // Releasing the held load shows the link gone: its sheet closes, the "checked" toast
        // appears, and the delete was sent once and never repeated.
        _f.release();
        QTRY_VERIFY(!sheet("linkSheet"));
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
        QVERIFY(cards().isEmpty());
        QCOMPARE(int(_f.sent("POST", "links/delete").size()), 1);
    }

    void theCreateBody_data()
    {
        // Every field is sent as text and in a fixed order. min_amount and max_amount stay empty
        // unless the range was filled, and amount keeps "500" even after "custom" hides its field.
        QTest::addColumn<QString>("type");   // the segment chosen last; "" keeps "fixed"
        QTest::addColumn<QString>("expiry"); // the chip tapped; "" keeps "7"
        QTest::addColumn<QString>("body");
        QTest::newRow("defaults") << "" << ""
                                  << R"({"type":"fixed","description":"Cake order","amount":"500","min_amount":"","max_amount":"","expiry_days":"7"})";
        QTest::newRow("never") << "" << "never"
                               << R"({"type":"fixed","description":"Cake order","amount":"500","min_amount":"","max_amount":"","expiry_days":"never"})";
        QTest::newRow("fixed, then any amount") << "custom" << "30"
                                                << R"({"type":"custom","description":"Cake order","amount":"500","min_amount":"","max_amount":"","expiry_days":"30"})";
        QTest::newRow("a range") << "dynamic" << "1"
                                 << R"({"type":"dynamic","description":"Cake order","amount":"500","min_amount":"1000","max_amount":"9000","expiry_days":"1"})";
    }
    void theCreateBody()
    {
        QFETCH(QString, type);
        QFETCH(QString, expiry);
        QFETCH(QString, body);
        _f.reply("GET", "links", list({}));
        _f.reply("POST", "links/create", QStringLiteral(R"({"success":true,"id":99})"));
        open();
        newLink();
        auto *content = sheet("newLinkSheet");
        // The spaces around the text are typed, but the body carries the trimmed "Cake order".
        QTest::keyClicks(field("what_for"), QStringLiteral("  Cake order "));
        // Below the minimum all the same; a paste gives the number it writes.
        field("amount")->insert(QStringLiteral("TSh 500"));
        // 500 is below the shown minimum of TSh 1,000, yet it is still sent.
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("minimum"))->text(), QStringLiteral("Minimum: TSh 1,000"));
        auto *types = content->findChild<SegmentedBar *>();
        if (type == QLatin1String("dynamic")) {
            types->button(type)->click();
            QTest::keyClicks(field("from_amount"), QStringLiteral("1000"));
            QTest::keyClicks(field("to_amount"), QStringLiteral("9000"));
        } else if (!type.isEmpty()) {
            types->button(type)->click();
            QVERIFY(!field("amount")->isVisible());
        }
        auto *chips = content->findChild<ChoiceChips *>();
        // Chips are keyed by their day count and labelled in days; 7 is checked when the sheet
        // opens.
        QCOMPARE(chips->chip(QStringLiteral("3"))->text(), QStringLiteral("3 days"));
        QVERIFY(chips->chip(QStringLiteral("7"))->isChecked());
        if (!expiry.isEmpty())
            chips->chip(expiry)->click();
        sheetButton("make_link")->click();
        // QTRY, because the create request is sent asynchronously after the click.
        QTRY_COMPARE(int(_f.sent("POST", "links/create").size()), 1);
        QCOMPARE(created(), body);
    }

    void aRefusalStaysInTheSheet()
    {
        _f.reply("GET", "links", list({}));
        // The 150 ms delay keeps the request running long enough for the second click below to
        // land while it is in flight.
        _f.reply("POST", "links/create", QStringLiteral(R"({"success":false,"message":"Say what the link is for."})"), 422,
                 150ms);
        open();
        // Counted from here: a load of the case before may reach the service late on a busy machine.
        const int loads = int(_f.sent("GET", "links").size());
        newLink();
        QTest::keyClicks(field("amount"), QStringLiteral("2500"));
        sheetButton("make_link")->click();
        sheetButton("make_link")->click(); // disabled while it runs: one request
        auto *error = sheet("newLinkSheet")->findChild<QLabel *>(QStringLiteral("error"));
        // A 422 refusal is shown inside the sheet in the failed colour, not as a toast. The typed
        // amount stays, the button comes back, and no reload follows.
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Say what the link is for."));
        QCOMPARE(error->palette().color(QPalette::WindowText), QColor(StatusColors::failed));
        QCOMPARE(int(_f.sent("POST", "links/create").size()), 1);
        QCOMPARE(field("amount")->text(), QStringLiteral("2500"));
        QVERIFY(sheetButton("make_link")->isEnabled());
        QVERIFY(!_f.shownToast());
        _f.settle();
        QCOMPARE(int(_f.sent("GET", "links").size()), loads);
    }

    // The new link is found by its "id" as the same JSON value: 7 is not "7".
    void afterACreation_data()
    {
        QTest::addColumn<QString>("reloaded");
        QTest::addColumn<bool>("opened");
        QJsonObject asText = schoolFees;
        asText.insert("id", "7");
        QTest::newRow("listed") << list({schoolFees}) << true;
        QTest::newRow("not listed") << list({}) << false;
        QTest::newRow("its id as a text") << list({asText}) << false;
    }
    void afterACreation()
    {
        QFETCH(QString, reloaded);
        QFETCH(bool, opened);
        // The first load is empty; the reload after creating returns the row's list after 100 ms.
        _f.replies("GET", "links", {answer(list({})), answer(reloaded, 100ms)});
        _f.reply("POST", "links/create", QStringLiteral(R"({"success":true,"id":7,"message":"Made."})"));
        open();
        newLink();
        QTest::keyClicks(field("what_for"), QStringLiteral("School fees"));
        sheetButton("make_link")->click();
        // A successful create closes the new-link sheet and reloads.
        QTRY_VERIFY(!sheet("newLinkSheet"));
        QTRY_COMPARE(int(_f.sent("GET", "links").size()), 2);
        _f.settle();
        // The link sheet opens only when the reloaded list holds an item whose id is the number 7.
        // The wait of 50 ms checks that it does not open late either.
        QTRY_COMPARE(sheet("linkSheet") != nullptr, opened);
        QTest::qWait(50);
        QCOMPARE(sheet("linkSheet") != nullptr, opened);
        // The create reply's "Made." message is not shown as a toast.
        QVERIFY(!_f.shownToast());
    }

    void aFailedFirstLoadOffersARetry()
    {
        // A 500 on the first load puts the LoadView into its error phase, showing the server's
        // message and a retry button.
        _f.reply("GET", "links", QStringLiteral(R"({"success":false,"message":"Try later"})"), 500);
        open();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Try later"));
        _f.reply("GET", "links", list({schoolFees}));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(cards().size(), 1);
        // A failed reload keeps what is shown.
        _f.reply("GET", "links", QStringLiteral(R"({"success":false,"message":"Try later"})"), 500);
        // F5 reloads; a failure now keeps the content phase and the card already shown.
        QTest::keyClick(_screen, Qt::Key_F5);
        _f.settle();
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(cards().size(), 1);
    }

    void closedDuringTheRequest()
    {
        // The load stays held until release, so the screen can be closed while its request is
        // still open.
        _f.reply("GET", "links", list({schoolFees}), 200, ScreenFixture::untilReleased);
        _screen = new LinksScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(int(_f.sent("GET", "links").size()), 1);
        // Closing the top screen deletes it, which the QPointer reports as null.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        // No checks follow: the test passes when delivering the held reply to the closed screen
        // goes through without a failure.
        _f.release();
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", "links", list({schoolFees}));
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        // The card and the button are relabelled in Swahili without a reload; the count now
        // follows the word, as "Malipo 1".
        QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("below"))->text(), QStringLiteral("TSh 5,000 · Malipo 1"));
        QCOMPARE(_screen->findChild<QPushButton *>(QStringLiteral("new_link"))->text(), QStringLiteral("Link mpya"));
    }
};

// QTEST_MAIN builds the application and runs the private slots; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestLinks)
#include "tst_links.moc"
