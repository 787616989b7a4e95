/*
 * Tests the profile screen: what it shows of the signed-in record, how it follows changes to that
 * record and to the language, how it lays out in Swahili in a narrow window, and how it signs out.
 * Each test signs in through the fixture with `owner`, possibly altered by `with`, then opens a
 * ProfileScreen into `_screen`. It reads the screen's parts by object name through `part`, `text`,
 * `pills` and `lines`. `init` sets up the fixture before every test and `cleanup` tears it down;
 * `signOutClosesThePageFirst` replaces that setup with a wide layout.
 */
#include "core/translations.h"
#include "shell/profile_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/pill.h"
#include "ui/common/tile.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The signed-in record beyond the fixture's names, business and phone.
const QJsonObject owner{{"merchant_code", "582914"},
                        {"email", "mama.neema@example.com"},
                        {"type", "business"},
                        {"kyc_status", "verified"},
                        {"kyc_label", "Verified"}};

// Returns a copy of `record` with each key of `changes` inserted, and a key already there is
// overwritten; e.g. `with(owner, {{"type", "personal"}})` keeps the other four keys and sets type
// to personal. `record` is taken by value, so `owner` itself never changes.
QJsonObject with(QJsonObject record, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer turns null once the screen is destroyed, which is how the sign-out test sees that
    // the page was closed.
    QPointer<ProfileScreen> _screen;

    // Every helper below reads through `_screen`, so `open` must run before any of them.
    void open() { _screen = _f.open(new ProfileScreen); }
    template <typename T = QWidget>
    T *part(const char *name) const
    {
        // Gives null when no descendant has that name or when it is not of type T.
        return _screen->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const
    {
        auto *label = part<QLabel>(name);
        // A label that is hidden counts as empty text, so an expected "" holds whether the
        // business name is hidden or blank.
        return label && label->isVisibleTo(_screen) ? label->text() : QString();
    }
    QStringList pills() const
    {
        // Entries look like "Owner #7a5b00", in the order `findChildren` returns them; the test
        // data depends on that order.
        QStringList out;
        for (Pill *pill : _screen->findChildren<Pill *>())
            out << pill->label() + QLatin1Char(' ') + pill->color().name();
        return out;
    }
    QStringList lines() const
    {
        QStringList out;
        // Only visible rows are listed, as "name=value", so a hidden empty row simply drops out of
        // the expected list.
        for (InfoLine *line : _screen->findChildren<InfoLine *>())
            if (line->isVisibleTo(_screen))
                out << line->objectName() + QLatin1Char('=') + line->valueLabel()->text();
        return out;
    }
    // The initials are read from the accessible name, not from painted text.
    QString initials() const { return part<QWidget>("initials")->accessibleName(); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // What the page shows of the record; empty rows are left out; the
    // verification tile acts only with "documents"; the site link by area.
    void whatIsShown_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("business"); // "" when not shown
        QTest::addColumn<QStringList>("pills");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("kycIcon");
        QTest::addColumn<bool>("documents"); // a chevron, and a tap opens the documents
        QTest::addColumn<QString>("site");

        // These are the expected colours of the account-type pill and the role pill.
        const QString blue = "#1a7ab5", gold = "#7a5b00";
        const QStringList allLines{"account_code=582914", "phone=255754210387", "email=mama.neema@example.com"};
        QTest::newRow("business owner")
            << owner << QStringList{"documents"} << "NM" << "Neema Mushi" << "Duka la Mama Neema"
            << QStringList{"Business account " + blue, "Owner " + gold} << allLines << "verified #177d48" << true
            << "merchant/profile";
        // A personal record shows neither the business name nor a role pill, even though a role is
        // given.
        QTest::newRow("personal: no business, no role")
            << with(owner, {{"type", "personal"}, {"role", "manager"}}) << QStringList{"documents"} << "NM"
            << "Neema Mushi" << "" << QStringList{"Personal account " + blue} << allLines << "verified #177d48" << true
            << "personal/profile";
        QTest::newRow("manager without documents")
            << with(owner, {{"role", "manager"}}) << QStringList{} << "NM" << "Neema Mushi" << "Duka la Mama Neema"
            << QStringList{"Business account " + blue, "Manager " + gold} << allLines << "verified #177d48" << false
            << "merchant/profile";
        QTest::newRow("a role without a translation shows its key")
            << with(owner, {{"role", "auditor"}}) << QStringList{} << "NM" << "Neema Mushi" << "Duka la Mama Neema"
            << QStringList{"Business account " + blue, "role_auditor " + gold} << allLines << "verified #177d48"
            << false << "merchant/profile";
        // With first_name blank, the initials come from the last name alone ("M"), and the blank
        // code and email rows leave only the phone row.
        QTest::newRow("empty first name, empty rows hidden, pending")
            << with(owner, {{"first_name", ""}, {"merchant_code", ""}, {"email", ""}, {"kyc_status", "pending"},
                            {"kyc_label", "Waiting for review"}})
            << QStringList{"documents"} << "M" << "Mushi" << "Duka la Mama Neema"
            << QStringList{"Business account " + blue, "Owner " + gold} << QStringList{"phone=255754210387"}
            << "hourglass_top #b7791f" << true << "merchant/profile";
        // "refused" gets the same hourglass icon as "pending"; only "verified" expects the green
        // check.
        QTest::newRow("no phone, any other status")
            << with(owner, {{"phone", ""}, {"kyc_status", "refused"}}) << QStringList{"documents"} << "NM"
            << "Neema Mushi" << "Duka la Mama Neema" << QStringList{"Business account " + blue, "Owner " + gold}
            << QStringList{"account_code=582914", "email=mama.neema@example.com"} << "hourglass_top #b7791f" << true
            << "merchant/profile";
    }
    void whatIsShown()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, permissions);
        QFETCH(QString, initials);
        QFETCH(QString, name);
        QFETCH(QString, business);
        QFETCH(QStringList, pills);
        QFETCH(QStringList, lines);
        QFETCH(QString, kycIcon);
        QFETCH(bool, documents);
        QFETCH(QString, site);
        _f.signIn(permissions, record);
        open();

        QCOMPARE(this->initials(), initials);
        QCOMPARE(text("fullName"), name);
        QCOMPARE(text("businessName"), business);
        QCOMPARE(this->pills(), pills);
        QCOMPARE(this->lines(), lines);
        // A copy button is required only when the account code row has a value.
        if (!part<InfoLine>("account_code")->isEmpty())
            QVERIFY(part<InfoLine>("account_code")->copyButton());

        auto *kyc = part<Tile>("verification");
        auto *icon = qobject_cast<GlyphView *>(kyc->leading());
        QCOMPARE(icon->name() + QLatin1Char(' ') + icon->color().name(), kycIcon);
        QCOMPARE(kyc->subtitleLabel()->text(), record.value("kyc_label").toString());
        QCOMPARE(bool(kyc->trailing()), documents);
        // The depth is taken before the click. With "documents", exactly one DocumentsScreen is
        // pushed and then closed again, so the site link below is clicked on the profile. Without
        // it, the click must push nothing.
        const int depth = _f.navigator()->depth();
        QTest::mouseClick(kyc, Qt::LeftButton);
        if (documents) {
            QCOMPARE(_f.navigator()->depth(), depth + 1);
            QCOMPARE(QByteArray(_f.navigator()->top()->metaObject()->className()), QByteArray("velmora::DocumentsScreen"));
            _f.closeTop();
        } else {
            QCOMPARE(_f.navigator()->depth(), depth);
        }

        QTest::mouseClick(part<Tile>("profile_website"), Qt::LeftButton);
        // The expected link is the service base URL, then the area path from `site`, then
        // "?lang=en", opened externally. QTRY allows it to be opened after the click returns.
        QTRY_COMPARE(_f.platform->urls.opened,
                     QStringList{"external " + QString::fromStdString(_f.service.baseUrl()) + site + "?lang=en"});
    }

    // A new record is drawn at once; a change of anything else leaves the page as it is.
    void followsTheRecord()
    {
        _f.signIn({}, owner);
        open();
        // The same page widget after the unread count changes shows that state unrelated to the
        // record does not rebuild the page.
        QWidget *page = _screen->findChild<QScrollArea *>()->widget();
        _f.state->setUnread(4);
        QCOMPARE(_screen->findChild<QScrollArea *>()->widget(), page);

        // Signing in again with a new record updates the open screen without reopening it, e.g.
        // Asha Juma gives "AJ" and, as personal, no business name.
        _f.signIn({}, with(owner, {{"first_name", "Asha"}, {"last_name", "Juma"}, {"type", "personal"}}));
        QCOMPARE(initials(), QStringLiteral("AJ"));
        QCOMPARE(text("fullName"), QStringLiteral("Asha Juma"));
        QCOMPARE(text("businessName"), QString());
    }

    void languageSwitchedWhileShown()
    {
        _f.signIn({}, owner);
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        // The expected text comes from the Swahili translations, while the pill colours stay the
        // same as in English.
        QCOMPARE(pills(), (QStringList{velmora::tr("sw", "type_business") + " #1a7ab5",
                                       velmora::tr("sw", "role_owner") + " #7a5b00"}));
        QCOMPARE(part<Tile>("sign_out")->titleLabel()->text(), velmora::tr("sw", "sign_out"));
        QCOMPARE(part<QLabel>("appBarTitle")->text(), velmora::tr("sw", "profile"));
    }

    // Signing out from the profile pushed in the shell closes it, then signs out.
    // In Swahili in a narrow window the info rows' labels share one column
    // as wide as the longest ("Namba ya akaunti") and the pills wrap onto a
    // second centred row rather than leave the page.
    void swahiliInANarrowWindow()
    {
        _f.signIn({}, with(owner, {{"role", "viewer"}}));
        _f.switchLanguage(QStringLiteral("sw"));
        _f.window()->resize(400, 700);
        open();
        QTest::qWait(0);
        // `column` holds the label width shared by every non-empty row; -1 means no row has been
        // checked yet. Each label must fit its text, and all must be equally wide.
        int column = -1;
        for (InfoLine *line : _screen->findChildren<InfoLine *>()) {
            if (line->isEmpty())
                continue;
            auto *label = line->findChildren<QLabel *>().constFirst();
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
            QVERIFY(column < 0 || column == label->width());
            column = label->width();
        }
        // Above 120 pixels, the column is wider than any short label alone would need.
        QVERIFY(column > 120);
        QList<Pill *> shown = _screen->findChildren<Pill *>();
        QCOMPARE(shown.size(), 2);
        auto *row = part("pills");
        // `both` is the width of the two pills side by side with an 8-pixel gap. One pixel less
        // must give a height above one pill plus 8, i.e. a second row.
        const int both = shown[0]->sizeHint().width() + 8 + shown[1]->sizeHint().width();
        QVERIFY(row->heightForWidth(both - 1) > shown[0]->sizeHint().height() + 8); // two rows
        // Each pill must lie wholly inside the screen.
        for (Pill *pill : shown)
            QVERIFY(QRect(QPoint(0, 0), _screen->size()).contains(QRect(pill->mapTo(_screen, QPoint(0, 0)), pill->size())));
    }

    void signOutClosesThePageFirst()
    {
        // Rebuilt in the wide layout, the profile is pushed into the shell's content navigator, so
        // its depth is 2.
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({}, owner);
        // Canned replies for the logout request and for the hello request that follows it.
        _f.reply("POST", "app/logout", QStringLiteral(R"({"success":true})"));
        _f.reply("GET", "app/hello", QStringLiteral(R"({"success":true,"token":"T2","app":{}})"));
        open();
        QCOMPARE(_f.content->depth(), 2);
        QTest::mouseClick(part<Tile>("sign_out"), Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        // The page is gone and the content navigator is back to depth 1 before the test waits for
        // the user to be cleared; logout must have been sent exactly once.
        QTRY_VERIFY(_screen.isNull());
        QCOMPARE(_f.content->depth(), 1);
        QTRY_VERIFY(!_f.state->user);
        QCOMPARE(int(_f.sent("POST", "app/logout").size()), 1);
    }
};

QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
