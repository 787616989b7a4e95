/*
 * Widget tests for the shared views: the top bar with its unread badge and avatar initials,
 * payment rows, wrapping and figure labels, tiles, info lines and notices, and how each follows
 * theme and language changes. Every slot uses the one ScreenFixture member, which is started once
 * in initTestCase and set up and torn down around each slot. Tests change its state, language or
 * navigator, open a page through it, then read the widgets back. Colours are checked by grabbing
 * widgets into images through ink and pixel, and line breaking is compared with a fresh
 * QTextLayout through linesAt.
 */
#include "support/screen_fixture.h"
#include "ui/common/basic_views.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/navigator.h"
#include "ui/common/notice.h"
#include "ui/common/payment_look.h"
#include "ui/common/payment_row.h"
#include "ui/common/section_title.h"
#include "ui/common/sheet.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/tile.h"
#include "ui/common/top_actions.h"
#include "ui/common/wrap_label.h"
#include "ui/common/fonts.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The colour drawn farthest from the ground (the colour at `area`'s top
// left) among the fully covered pixels of `area`: the text or glyph colour
// as rendered. The whole widget when `area` is empty.
QColor ink(QWidget *widget, QRect area = {})
{
    // Converting to ARGB32 makes the alpha test below meaningful whatever format grab returns.
    // Pixels that are not fully opaque, such as antialiased glyph edges, are then skipped.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (area.isEmpty())
        area = image.rect();
    // The ground is sampled at the area's top-left corner, so callers must choose an area whose
    // corner shows background and not ink.
    const QColor ground = image.pixelColor(area.topLeft());
    QColor found;
    int farthest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() != 255)
                continue;
            // Manhattan distance over the three channels, from 0 to 765. Alpha is ignored because
            // only opaque pixels reach here. For example, ground (200,200,200) and a black pixel
            // give 600.
            const int distance = std::abs(colour.red() - ground.red()) + std::abs(colour.green() - ground.green()) +
                                 std::abs(colour.blue() - ground.blue());
            // A strict comparison keeps the first pixel in row-major order among ties. If the area
            // has no opaque pixel, found stays an invalid QColor.
            if (distance > farthest) {
                farthest = distance;
                found = colour;
            }
        }
    }
    return found;
}

// How many lines Qt's own text layout breaks `text` into at `width`, each
// paragraph on its own: what a wrapping label must measure and draw.
int linesAt(const QString &text, const QFont &font, int width)
{
    int lines = 0;
    // Each newline-separated paragraph is laid out on its own, so hard breaks always start a new
    // line. An empty text still splits into one paragraph.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaking at word boundaries, or anywhere when a single word is wider than the line,
        // means an over-wide word is split inside itself instead of overflowing.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int here = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is clamped to at least 1, so a zero or negative width still gives lines a
            // usable width. Each line the layout creates is counted.
            line.setLineWidth(qMax(1, width));
            ++here;
        }
        layout.endLayout();
        // An empty paragraph creates no lines but still occupies one line, hence the floor of 1.
        lines += qMax(1, here);
    }
    return lines;
}

// Takes a fresh grab on every call, so each reading reflects the widget's current look, including
// after a theme change.
QColor pixel(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

// All slots share _f. They rely on init and cleanup to reset its state, language and window
// between slots.
class ViewsTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    // If the fixture's service fails to start, the failure here stops every slot in the class from
    // running.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void topActionsBadge_data()
    {
        // The rows cover the badge's edges. Zero hides it, counts up to 99 are shown as they are,
        // and 100 or more collapse to "99+".
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge"); // empty: no badge at all
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("many") << 4321 << "99+";
    }

    void topActionsBadge()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        // A non-zero count is set before the bar exists. The later value can then only reach the
        // bar through the changed signal, not through a read at construction.
        _f.state->unread = 3;
        emit _f.state->changed();
        auto *page = new QWidget;
        auto *actions = new TopActions(page);
        _f.open(page);
        // The bar follows the state after it was built.
        _f.state->unread = unread;
        emit _f.state->changed();
        // isVisibleTo(actions) measures visibility relative to the bar itself, so the result does
        // not depend on the window's own state.
        QCOMPARE(actions->badge()->isVisibleTo(actions), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(actions->badge()->text(), badge);
        QCOMPARE(actions->bell()->toolTip(), QStringLiteral("Notifications"));
        QCOMPARE(actions->avatar()->toolTip(), QStringLiteral("My Profile"));
    }

    void topActionsColours()
    {
        _f.state->unread = 5;
        _f.state->user = QJsonObject{{"first_name", "Neema"}, {"last_name", "Juma"}};
        auto *page = new QWidget;
        auto *actions = new TopActions(page);
        _f.open(page);
        // The expected badge and avatar fills are compared exactly, so any change to these colours
        // in the theme fails this test.
        const QColor red(0xFFC0392B);
        const QColor blue(0xFF1A7AB5);
        // Read inside the whole bar: a part rendered alone fills its corners too.
        QLabel *badge = actions->badge();
        // The badge's origin is mapped into the bar, so every pixel is read from one grab of the
        // whole bar.
        const QPoint badgeAt = badge->mapTo(actions, QPoint(0, 0));
        // Three pixels in from the left edge at mid-height lies on the badge fill, beside the
        // digits and not on them.
        QCOMPARE(pixel(actions, badgeAt + QPoint(3, badge->height() / 2)), red); // beside the count
        // The inset of 3 keeps the area's top-left corner on the red ground, so ink returns the
        // colour of the digits.
        QCOMPARE(ink(actions, QRect(badgeAt + QPoint(3, 3), QSize(badge->width() - 6, badge->height() - 6))),
                 QColor(Qt::white));
        QToolButton *avatar = actions->avatar();
        const QPoint avatarAt = avatar->mapTo(actions, QPoint(0, 0));
        QCOMPARE(pixel(actions, avatarAt + QPoint(avatar->width() / 2, 4)), blue); // above the initials
        // A corner pixel of a round avatar lies outside the circle, so it must differ from the
        // fill.
        QVERIFY(pixel(actions, avatarAt + QPoint(1, 1)) != blue);                  // a circle
        // A 6 by 4 inset keeps the corner of the read area inside the blue fill. The farthest
        // opaque colour from it should be the white initials.
        QCOMPARE(ink(actions, QRect(avatarAt + QPoint(6, 4), QSize(avatar->width() - 12, avatar->height() - 8))),
                 QColor(Qt::white));
    }

    void topActionsInitials_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("initials");
        // The rows expect uppercased first letters of the first and last names, with "?" when both
        // are missing or blank. An accent written as a combining mark stays with its letter, and a
        // leading ampersand is doubled so the tool button shows it literally instead of taking it
        // as a mnemonic.
        QTest::newRow("both names") << QJsonObject{{"first_name", "neema"}, {"last_name", "juma"}} << "NJ";
        QTest::newRow("first only") << QJsonObject{{"first_name", "Baraka"}} << "B";
        QTest::newRow("last only") << QJsonObject{{"first_name", ""}, {"last_name", "mushi"}} << "M";
        QTest::newRow("no names") << QJsonObject{{"business_name", "Duka"}} << "?";
        QTest::newRow("blank names") << QJsonObject{{"first_name", "  "}, {"last_name", ""}} << "?";
        QTest::newRow("letter with accent") << QJsonObject{{"first_name", "e\u0301lise"}} << "E\u0301";
        QTest::newRow("ampersand shown") << QJsonObject{{"first_name", "&co"}} << "&&";
    }

    void topActionsInitials()
    {
        QFETCH(QJsonObject, user);
        QFETCH(QString, initials);
        _f.state->user = user;
        // The bar is built on the stack after the user is set, so the first comparison reads the
        // initials made at construction. The reset and the signal then check the fallback to "?".
        TopActions actions;
        QCOMPARE(actions.avatar()->text(), initials);
        _f.state->user.reset();
        emit _f.state->changed();
        QCOMPARE(actions.avatar()->text(), QStringLiteral("?"));
    }

    void topActionsOpenTheirRoutesOnTheNearestNavigator()
    {
        Navigator *navigator = _f.navigator();
        QStringList built;
        // Each route factory records its name, so the test can tell which pages were built and in
        // what order.
        navigator->setRoute(QStringLiteral("/notifications"), [&built] {
            built << "inbox";
            return new QWidget;
        });
        navigator->setRoute(QStringLiteral("/profile"), [&built] {
            built << "profile";
            return new QWidget;
        });
        auto *page = new QWidget;
        auto *actions = new TopActions(page);
        _f.open(page);

        // Clicking the bell and then the avatar should open /notifications and /profile on the
        // navigator the opened page belongs to.
        QTest::mouseClick(actions->bell(), Qt::LeftButton);
        QTest::mouseClick(actions->avatar(), Qt::LeftButton);
        QCOMPARE(built, QStringList({"inbox", "profile"}));
        QCOMPARE(navigator->depth(), 4); // the first page, the bar's and the two opened
    }

    void paymentRowTitle_data()
    {
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("title");
        // The rows expect a fallback chain: the trimmed customer name, then the trimmed phone
        // number, then the reference. The title is empty when none is present, and a name that is
        // not a string counts as absent.
        QTest::newRow("name trimmed") << QJsonObject{{"customer_name", "  Neema  "}, {"phone_number", "255712"}} << "Neema";
        QTest::newRow("blank name, phone")
            << QJsonObject{{"customer_name", "   "}, {"phone_number", " 255712345678 "}, {"reference", "R1"}}
            << "255712345678";
        QTest::newRow("name of spaces, no phone") << QJsonObject{{"customer_name", "   "}, {"reference", "VLM-9"}} << "VLM-9";
        QTest::newRow("nothing") << QJsonObject{{"status", "completed"}} << "";
        QTest::newRow("name not text") << QJsonObject{{"customer_name", 12}, {"reference", "R2"}} << "R2";
    }

    void paymentRowTitle()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, title);
        PaymentRow row(payment);
        QCOMPARE(row.titleLabel()->text(), title);
    }

    void paymentRowStatusAndAmount_data()
    {
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("green");
        // The rows expect amounts grouped in thousands, with two decimals only when there is a
        // fraction, prefixed by the currency or by TSh when none is given. Any status other than
        // completed, failed and cancelled reads Waiting. Of these rows, only completed is drawn in
        // the done colour.
        QTest::newRow("completed")
            << QJsonObject{{"status", "completed"}, {"amount", 25000}} << "Completed" << "TSh 25,000" << true;
        QTest::newRow("failed") << QJsonObject{{"status", "failed"}, {"amount", 1200.5}} << "Failed" << "TSh 1,200.50"
                                << false;
        QTest::newRow("cancelled") << QJsonObject{{"status", "cancelled"}, {"amount", 7}} << "Cancelled" << "TSh 7" << false;
        QTest::newRow("unknown status waits")
            << QJsonObject{{"status", "processing"}, {"amount", 10}, {"currency", "USD"}} << "Waiting" << "USD 10" << false;
        QTest::newRow("no status, no amount") << QJsonObject{} << "Waiting" << "TSh 0" << false;
    }

    void paymentRowStatusAndAmount()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(bool, green);
        PaymentRow row(payment);
        // Only the ending is checked, because the subtitle begins with a time part that depends on
        // created_at. On failure the whole subtitle is printed.
        QVERIFY2(row.subtitleLabel()->text().endsWith(QStringLiteral(" · ") + label), qPrintable(row.subtitleLabel()->text()));
        QCOMPARE(row.amountLabel()->text(), amount);
        // Amounts that are not completed must be drawn in the current theme's text colour, read as
        // rendered ink.
        const QColor expected = green ? QColor::fromRgb(StatusColors::done) : currentColors().text;
        QCOMPARE(ink(row.amountLabel()), expected);
    }

    void paymentFromJoinsWhatIsThere_data()
    {
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("from");
        // Origin system and label are each trimmed and joined with " · ". A part that is blank
        // after trimming is dropped.
        QTest::newRow("both") << QJsonObject{{"origin_system", " Shop "}, {"origin_label", "Order 12 "}} << "Shop · Order 12";
        QTest::newRow("system only") << QJsonObject{{"origin_system", "Shop"}, {"origin_label", "  "}} << "Shop";
        QTest::newRow("label only") << QJsonObject{{"origin_label", "Event"}} << "Event";
        QTest::newRow("neither") << QJsonObject{} << "";
    }

    void paymentFromJoinsWhatIsThere()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, from);
        QCOMPARE(paymentFrom(payment), from);
        PaymentRow row(payment);
        // A row without any origin creates no from label at all, so fromLabel returns null.
        QCOMPARE(row.fromLabel() != nullptr, !from.isEmpty());
        if (row.fromLabel())
            QCOMPARE(row.fromLabel()->text(), from);
    }

    void outsideTextIsNeverReadAsMarkup()
    {
        // Under AutoText, QLabel would render these tags as bold markup instead of showing them as
        // characters.
        const QString marked = QStringLiteral("<b>Neema</b>");
        QWidget holder;
        auto *column = new QVBoxLayout(&holder);
        column->addWidget(new PaymentRow(QJsonObject{{"customer_name", marked}, {"origin_system", marked}}));
        column->addWidget(new InfoLine(marked, marked, true));
        column->addWidget(new Notice(QStringLiteral("info"), marked, marked, QColor::fromRgb(NoticeTones::info)));
        column->addWidget(new LoadError(marked, {}));
        column->addWidget(new SectionTitle(marked));
        column->addWidget(tabBar(marked));
        int seen = 0;
        // findChildren searches recursively, so it reaches labels nested inside every composite
        // view in the column.
        for (QLabel *label : holder.findChildren<QLabel *>()) {
            if (!label->text().contains(marked))
                continue;
            ++seen;
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + " " + label->text()));
        }
        QCOMPARE(seen, 9); // every label above that holds the text
    }

    void wrapLabelBreaksAsTheTextLayoutDoes_data()
    {
        QTest::addColumn<QString>("text");
        // The rows cover ordinary words, a single word longer than most widths, a hard line break
        // and a trailing space.
        QTest::newRow("a few words") << QStringLiteral("Managers, cashiers and account access");
        QTest::newRow("one long word") << QStringLiteral("velmora.co.tz/@averyveryverylongbusinessname");
        QTest::newRow("two paragraphs") << QStringLiteral("Same as the phone\nPayments will not be spoken");
        QTest::newRow("a blank at the end") << QStringLiteral("Two-step sign-in ");
    }

    // Every width from very narrow to wider than the text, around the width
    // where it just fits on one line above all, and again after the text or
    // the font changed: the label's lines are those of a fresh text layout.
    void wrapLabelBreaksAsTheTextLayoutDoes()
    {
        QFETCH(QString, text);
        WrapLabel label(text);
        label.setFont(bodyFont(13));
        // check is run again after each text or font change, and it measures the advances from the
        // label's current text and font.
        const auto check = [&label](const QString &step) {
            const QFontMetrics metrics(label.font());
            QList<int> advances;
            for (const QString &paragraph : label.text().split(QLatin1Char('\n')))
                advances << metrics.horizontalAdvance(paragraph);
            // The widest paragraph bounds the sweep. At widest plus 24, every paragraph fits on
            // one line.
            const int widest = *std::max_element(advances.cbegin(), advances.cend());
            // Widths within 5 pixels of any paragraph's advance are where an off-by-one in
            // measuring would show. The sweep steps by 1 there and by 7 elsewhere.
            const auto nearAnEnd = [&advances](int width) {
                return std::any_of(advances.cbegin(), advances.cend(), [width](int a) { return qAbs(width - a) < 6; });
            };
            for (int width = 8; width <= widest + 24; width += nearAnEnd(width) ? 1 : 7) {
                // Twice: the second answer comes from what was measured.
                for (int again = 0; again < 2; ++again) {
                    // The label's line count is recovered by dividing its height for this width by
                    // the line spacing. It must equal the count from a fresh layout of the same
                    // text.
                    const int lines = label.heightForWidth(width) / label.fontMetrics().lineSpacing();
                    QVERIFY2(lines == linesAt(label.text(), label.font(), width),
                             qPrintable(QStringLiteral("%1 at %2: %3 lines").arg(step).arg(width).arg(lines)));
                    // shownLines must agree with heightForWidth, so the lines drawn match the
                    // height measured.
                    QCOMPARE(label.shownLines(width).size(), lines);
                }
            }
            // At its size hint each paragraph is one line: a layout that
            // gives the label its hint never breaks its last word.
            const QMargins margins = label.contentsMargins();
            // Margins are taken off the hint, so the width compared is the text area alone.
            const int hinted = label.sizeHint().width() - margins.left() - margins.right();
            QCOMPARE(label.shownLines(hinted).size(), advances.size());
            QCOMPARE(linesAt(label.text(), label.font(), hinted), int(advances.size()));
        };
        check(QStringLiteral("first"));
        // Changing the text and then the font must invalidate whatever the label measured before.
        // A stale measurement would fail the second or third check.
        label.setText(text + QStringLiteral(" and more words after it"));
        check(QStringLiteral("longer text"));
        label.setFont(bodyFont(18, QFont::Bold));
        check(QStringLiteral("larger font"));
    }

    // A figure inside a wrapping text breaks only where it is wider than the
    // whole line: at every width from the widest figure's up, each figure
    // is on one line, and the words around it still wrap.
    void figuresInATextStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("figures");
        // The figures are amounts, ratios, a percentage, dates and a negative amount. In every row
        // each figure must come out on a single line.
        QTest::newRow("amounts") << QStringLiteral("2 × TSh 12,500 paid of TSh 1,250,000 left")
                                 << QStringList{"TSh 12,500", "TSh 1,250,000"};
        QTest::newRow("parts") << QStringLiteral("Paid TSh 100 / TSh 500 so far") << QStringList{"TSh 100 / TSh 500"};
        QTest::newRow("a count of a limit") << QStringLiteral("Payments this month 800 / 1000") << QStringList{"800 / 1000"};
        QTest::newRow("a percentage") << QStringLiteral("Up 11.1 % on the month before") << QStringList{"11.1 %"};
        QTest::newRow("dates") << QStringLiteral("Due on 4 Jul 2025, 08:03 or by Mac 2026, Q4 26")
                               << QStringList{"4 Jul 2025, 08:03", "Mac 2026", "Q4 26"};
        QTest::newRow("a negative amount") << QStringLiteral("Refunded -TSh 250.50 to the customer")
                                           << QStringList{"-TSh 250.50"};
    }
    void figuresInATextStayWhole()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, figures);
        WrapLabel label(text);
        label.setFont(bodyFont(14, QFont::Bold));
        const QFontMetrics metrics(label.font());
        // Narrower than a word, words break inside themselves; a negative
        // amount's sign is measured as the minus that keeps it to its amount.
        int widest = 0;
        // Both the figures and every space-separated word set the lower bound. At each width
        // tested, no single piece is wider than the line.
        for (const QString &piece : figures + text.split(QLatin1Char(' ')))
            widest = qMax(widest, metrics.horizontalAdvance(QString(piece).replace(QLatin1Char('-'), QChar(0x2212))));
        int most = 0;
        // Sweeps every width, one pixel at a time, from just above the widest piece to a little
        // wider than the whole text on one line.
        for (int width = widest + 2; width <= metrics.horizontalAdvance(text) + 4; ++width) {
            const QStringList lines = label.shownLines(width);
            most = qMax(most, int(lines.size()));
            // Joining the lines with single spaces must give the text back exactly, so breaks fall
            // only at spaces and no character is lost or changed.
            QCOMPARE(lines.join(QLatin1Char(' ')), text);
            for (const QString &figure : figures)
                QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(figure); }),
                         qPrintable(QStringLiteral("%1 at %2: %3").arg(figure).arg(width).arg(lines.join(" | "))));
        }
        // At least one width must have wrapped; otherwise the sweep would never have tested
        // breaking around a figure.
        QVERIFY(most > 1);
    }

    // A label of a figure keeps its one line in a row that is short of
    // room: the text beside it wraps instead, and the row cannot be made
    // narrower than the figure.
    void aFigureLabelKeepsItsLine()
    {
        QWidget row;
        auto *line = new QHBoxLayout(&row);
        line->setContentsMargins(0, 0, 0, 0);
        // Both helpers' labels are cast to WrapLabel below, so the test relies on textLabel and
        // figureLabel returning that type.
        QLabel *text = textLabel(QStringLiteral("Website design and three months of care for the shop, with its pictures"),
                                 bodyFont(14), &row);
        // Stretch 1 makes the description take all spare or missing width, so the amount is left
        // at its hint.
        line->addWidget(text, 1);
        QLabel *amount = figureLabel(QStringLiteral("TSh 1,250,000"), bodyFont(14, QFont::Bold), &row);
        line->addWidget(amount);
        row.show();
        for (const int width : {600, 300, 200}) {
            row.resize(width, row.heightForWidth(width));
            // Flushes the pending layout request, so the children's geometry reflects the new size
            // before it is read.
            QCoreApplication::sendPostedEvents(&row, QEvent::LayoutRequest);
            QVERIFY(amount->width() >= amount->sizeHint().width());
            QCOMPARE(static_cast<WrapLabel *>(amount)->shownLines(amount->width()), QStringList{amount->text()});
            // At every row width tested, the figure label's hint height is exactly one line
            // spacing.
            QCOMPARE(amount->sizeHint().height(), amount->fontMetrics().lineSpacing());
        }
        // At the last width, 200, the description has absorbed the squeeze and wrapped to more
        // than two lines.
        QVERIFY(static_cast<WrapLabel *>(text)->shownLines(text->width()).size() > 2);
        // The row's minimum hint includes the amount's full width, so no layout can squeeze the
        // figure.
        QVERIFY(row.minimumSizeHint().width() >= amount->sizeHint().width());
    }

    // A tile without a subtitle has no subtitle label until one is set or
    // asked for, and a subtitle set later shows under the title.
    void aTileMakesItsSubtitleWhenItHasOne()
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *bare = new Tile(QStringLiteral("theme"));
        auto *later = new Tile(QStringLiteral("theme"));
        column->addWidget(bare);
        column->addWidget(later);
        // Setting an empty subtitle must not create a label. Only the title label is counted just
        // after the page opens.
        bare->setSubtitle(QString());
        _f.open(page);
        QCOMPARE(bare->findChildren<QLabel *>().size(), 1);
        // subtitleLabel is called only after that count, and the test then expects a hidden label
        // with empty text.
        QVERIFY(!bare->subtitleLabel()->isVisible());
        QCOMPARE(bare->subtitleLabel()->text(), QString());

        later->setSubtitle(QStringLiteral("Same as the phone"));
        // QTRY polls until the layout has run, because visibility and geometry are settled by
        // posted events after the widget is shown.
        QTRY_VERIFY(later->subtitleLabel()->isVisible());
        QTRY_VERIFY(later->subtitleLabel()->geometry().top() > later->titleLabel()->geometry().bottom());
        QCOMPARE(later->subtitleLabel()->text(), QStringLiteral("Same as the phone"));
        // Clearing the subtitle hides the label again instead of leaving an empty line.
        later->setSubtitle(QString());
        QVERIFY(!later->subtitleLabel()->isVisible());
    }

    void anEmptyInfoLineTakesNoSpace()
    {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // This line has an empty value and copying enabled. It must collapse completely despite
        // the copy flag.
        auto *empty = new InfoLine(QStringLiteral("Email"), QString(), true);
        auto *full = new InfoLine(QStringLiteral("Phone"), QStringLiteral("255712345678"));
        column->addWidget(empty);
        column->addWidget(full);
        _f.open(holder);
        empty->show(); // a caller showing it changes nothing
        QVERIFY(!empty->isVisible());
        // With a zero size hint, zero spacing and zero margins, the filled line below starts at y
        // 0.
        QCOMPARE(empty->sizeHint(), QSize(0, 0));
        QCOMPARE(empty->height(), 0);
        QCOMPARE(full->y(), 0);
        QVERIFY(full->height() > 0);
    }

    void infoLineCopiesItsValue()
    {
        auto *page = new QWidget;
        auto *line = new InfoLine(QStringLiteral("Reference"), QStringLiteral("VLM-123"), true, page);
        _f.open(page);
        QVERIFY(line->copyButton());
        QTest::mouseClick(line->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("VLM-123"));
        // The confirmation is looked up under the fixture's window, not under the page, and
        // exactly one toast must be found there.
        const QList<Toast *> bars = _f.window()->findChildren<Toast *>();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->message(), QStringLiteral("Copied"));

        // Without the third argument, no copy button is made.
        InfoLine plain(QStringLiteral("Reference"), QStringLiteral("VLM-123"));
        QVERIFY(!plain.copyButton());
    }

    // The value is selectable once the pointer comes to it, and a press on it
    // without a hover first (a touch) starts a selection all the same.
    void infoLineValueSelectableWhenReached_data()
    {
        QTest::addColumn<bool>("hover");
        QTest::newRow("pointer over it") << true;
        QTest::newRow("pressed at once") << false;
    }
    void infoLineValueSelectableWhenReached()
    {
        QFETCH(bool, hover);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *line = new InfoLine(QStringLiteral("Address"), QStringLiteral("Mbezi Beach, karibu na kituo"), false, page);
        column->addWidget(line);
        QLabel *value = line->valueLabel();
        // Selection starts off and must be turned on by the first enter or press.
        QVERIFY(!value->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        _f.open(page);
        if (hover) {
            // A synthetic Enter event stands in for the pointer arriving, without moving the real
            // cursor.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(value, &enter);
        } else {
            // Press, drag and release across the value at mid-height, with no enter first. The
            // press alone must enable selection in time for the drag to select text.
            QTest::mousePress(value, Qt::LeftButton, {}, QPoint(2, value->height() / 2));
            QTest::mouseMove(value, QPoint(value->width() - 2, value->height() / 2));
            QTest::mouseRelease(value, Qt::LeftButton, {}, QPoint(value->width() - 2, value->height() / 2));
        }
        QVERIFY(value->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        if (!hover)
            QVERIFY(value->hasSelectedText());
    }

    void noticeColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("buttonText");
        // Light: the tone on white 10 % toward it. Dark: the tone 45 % toward
        // white on the dark surface 18 % toward the tone.
        QTest::newRow("light") << false << QColor(0xFF15608F) << QColor(232, 239, 244) << QColor(Qt::white);
        // The third column is the colour of the action button's label. The button is filled with
        // the same colour as the notice text, as checked below.
        QTest::newRow("dark") << true << QColor(126, 168, 193) << QColor(17, 46, 73) << QColor(0xFF0B1A26);
    }

    void noticeColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(QColor, buttonText);
        auto *page = new QWidget;
        // The empty action lambda together with the button label makes an action button appear. No
        // close callback is given, so no close button is made.
        auto *notice = new Notice(QStringLiteral("info"), QStringLiteral("Hati HII"), QStringLiteral("Pakia HATI"),
                                  QColor::fromRgb(NoticeTones::info), QStringLiteral("HII"), [] {}, {}, page);
        notice->resize(420, notice->sizeHint().height());
        _f.open(page);
        // The theme is applied after the notice is shown, so it must restyle while visible. The
        // light row runs the same path with applyTheme(false).
        applyTheme(dark); // a notice already shown follows
        // Six pixels in from the left at mid-height lies on the notice background, left of its
        // labels.
        QCOMPARE(pixel(notice, QPoint(6, notice->height() / 2)), background);
        const QList<QLabel *> labels = notice->findChildren<QLabel *>();
        // Only the title and the text are QLabels. The button's label is not one of them, so it
        // does not count here.
        QCOMPARE(labels.size(), 2);
        for (QLabel *label : labels)
            QCOMPARE(ink(label), text);
        QPushButton *button = notice->actionButton();
        QVERIFY(button->height() >= 38);
        // Two pixels below the button's top, at its middle, lies on its fill, which must equal the
        // notice text colour.
        QCOMPARE(pixel(button, QPoint(button->width() / 2, 2)), text);
        const int end = button->height() / 2; // inside the rounded ends
        // Reading between the rounded ends keeps the area's corner on the fill, so ink finds the
        // colour of the button's label.
        QCOMPARE(ink(button, QRect(end, 2, button->width() - 2 * end, button->height() - 4)), buttonText);
    }

    void sharedViewsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("sw");
        QTest::addColumn<QString>("en");
        QTest::newRow("bell tooltip") << "bell" << "Taarifa" << "Notifications";
        QTest::newRow("avatar tooltip") << "avatar" << "Akaunti Yangu" << "My Profile";
        QTest::newRow("retry after a failed load") << "loadError" << "Jaribu tena" << "Try again";
        QTest::newRow("when and status of a payment") << "paymentRow" << "Leo · Yameshindwa" << "Today · Failed";
        QTest::newRow("back tooltip") << "back" << "Rudi" << "Back";
        QTest::newRow("copy button's name") << "copy" << "Nakili" << "Copy";
        QTest::newRow("side panel's close tooltip") << "sheetClose" << "Funga" << "Close";
        QTest::newRow("tab bar's title") << "tabBar" << "Mipangilio" << "Settings";
    }

    void sharedViewsFollowTheLanguage()
    {
        QFETCH(QString, view);
        QFETCH(QString, sw);
        QFETCH(QString, en);
        // Every view is built while Swahili is active, so the first comparison checks the text set
        // at construction, before any switch.
        _f.switchLanguage(QStringLiteral("sw"));
        auto *top = new QWidget;
        // Each branch stores a reader for the one string under test, so the language loop below is
        // the same for every view.
        std::function<QString()> shown;
        if (view == QLatin1String("bell") || view == QLatin1String("avatar")) {
            auto *actions = new TopActions(top);
            QToolButton *button = view == QLatin1String("bell") ? actions->bell() : actions->avatar();
            shown = [button] { return button->toolTip(); };
        } else if (view == QLatin1String("loadError")) {
            auto *error = new LoadError(QStringLiteral("Hitilafu"), {}, top);
            shown = [error] { return error->retryButton()->text(); };
        } else if (view == QLatin1String("paymentRow")) {
            // created_at is the current time, so the subtitle's day word is the one for today in
            // the current language.
            const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
            auto *row = new PaymentRow(QJsonObject{{"status", "failed"}, {"created_at", now}}, {}, top);
            // The day word and the status; the clock between them is the same in both.
            shown = [row] {
                const QString text = row->subtitleLabel()->text();
                // Keeps the text before the first ", " and after the last " · ", dropping the
                // clock that lies between them.
                return text.section(QStringLiteral(", "), 0, 0) + QStringLiteral(" · ") +
                       text.section(QStringLiteral(" · "), -1);
            };
        } else if (view == QLatin1String("back")) {
            QToolButton *back = newBackButton(top);
            shown = [back] { return back->toolTip(); };
        } else if (view == QLatin1String("copy")) {
            auto *line = new InfoLine(QStringLiteral("Kumbukumbu"), QStringLiteral("VLM-1"), true, top);
            shown = [line] { return line->copyButton()->text(); };
        } else if (view == QLatin1String("tabBar")) {
            // The bar is given a key rather than visible text, and its title shows that key's
            // translation. The title label is found by its object name.
            QWidget *bar = tabBar(QStringLiteral("tab_settings"));
            bar->setParent(top);
            auto *title = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
            shown = [title] { return title->text(); };
        } else {
            // The sheet is built on the fixture's window instead of under top, with its close
            // button read through closeButton.
            auto *sheet = new Sheet(_f.window(), nullptr, true, false);
            shown = [sheet] { return sheet->closeButton()->toolTip(); };
        }
        _f.open(top);
        QCOMPARE(shown(), sw);
        // Switching to en, then sw, then en checks both directions and that a repeated switch
        // still updates the text.
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            QCOMPARE(shown(), lang == QLatin1String("en") ? en : sw);
        }
    }

    void noticeButtonsNeedTheirActions_data()
    {
        QTest::addColumn<bool>("label");
        QTest::addColumn<bool>("action");
        QTest::addColumn<bool>("close");
        QTest::newRow("label and action") << true << true << false;
        QTest::newRow("label without action") << true << false << false;
        QTest::newRow("action without label") << false << true << false;
        QTest::newRow("close only") << false << false << true;
        QTest::newRow("everything") << true << true << true;
    }

    void noticeButtonsNeedTheirActions()
    {
        QFETCH(bool, label);
        QFETCH(bool, action);
        QFETCH(bool, close);
        QStringList ran;
        Notice notice(QStringLiteral("warning"), QStringLiteral("Title"), QStringLiteral("Text"),
                      QColor::fromRgb(NoticeTones::warning),
                      label ? std::optional<QString>(QStringLiteral("Upload")) : std::nullopt,
                      action ? std::function<void()>([&ran] { ran << "action"; }) : std::function<void()>(),
                      close ? std::function<void()>([&ran] { ran << "close"; }) : std::function<void()>());
        // The rows expect an action button only when there is both a label and an action. The
        // close button needs only its callback.
        QCOMPARE(notice.actionButton() != nullptr, label && action);
        QCOMPARE(notice.closeButton() != nullptr, close);
        if (notice.actionButton()) {
            QCOMPARE(notice.actionButton()->text(), QStringLiteral("Upload"));
            // click runs the callbacks synchronously, so ran records them in order, the action
            // before the close.
            notice.actionButton()->click();
        }
        if (notice.closeButton())
            notice.closeButton()->click();
        QStringList expected;
        if (label && action)
            expected << "action";
        if (close)
            expected << "close";
        QCOMPARE(ran, expected);
    }
};

// QTEST_MAIN creates the application object that widgets need and runs every private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ViewsTest)
#include "tst_views.moc"
