/*
 * Shows the signed-in record from AppState as one scrolling page and rebuilds that page whole when
 * the record or the language changes. The constructor sets up the bar and the scroll area and
 * listens to AppState::changed. _render compares the record and API language with the pair kept in
 * `_drawn`. When they differ, it swaps a fresh widget from _build into the scroll area and keeps
 * the scroll position. _build reads every field again on each call, so the screen keeps no state
 * of its own beyond that pair. Only business accounts get the business name and the role pill.
 */
#include "shell/profile_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "shell/settings_screen.h"
#include "ui/common/desk.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/links.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Colour of the role pill, set beside the blue account-type pill.
constexpr QRgb kRoleGold = 0xFF7A5B00;

// Takes two UTF-16 units when the first is a high surrogate with another unit after it, so a
// character outside the basic plane is not split. Example: "Ann" gives "A", a name starting with
// an emoji gives its whole pair, and an empty name gives an empty string.
QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}

// The initials on a brand-blue disc.
class Avatar : public QWidget {
public:
    Avatar(QString letters, QWidget *parent) : QWidget(parent), _letters(std::move(letters))
    {
        setObjectName(QStringLiteral("initials"));
        setFixedSize(88, 88);
        // The letters are only painted, so they are also given as the accessible name.
        setAccessibleName(_letters);
    }
    const QString &letters() const { return _letters; }

protected:
    // Paints a blue disc filling the fixed 88 by 88 widget, with the letters centred on it in
    // white; empty letters leave a bare disc.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(BrandColors::blue));
        painter.drawEllipse(rect());
        painter.setPen(Qt::white);
        painter.setFont(headingFont(30));
        painter.drawText(rect(), Qt::AlignCenter, _letters);
    }

private:
    QString _letters;
};

// Returns a frame named "card" and hands its zero-spacing column back through `rows` for the
// caller to fill; `rows` must point at writable storage.
QFrame *card(QWidget *parent, QVBoxLayout **rows, const QMargins &margins = QMargins(4, 4, 4, 4))
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    *rows = new QVBoxLayout(frame);
    (*rows)->setContentsMargins(margins);
    (*rows)->setSpacing(0);
    return frame;
}

// A centred, wrapping, plain-text label, used for the name and the business name.
QLabel *centred(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

// Example: "ada" and "lovelace" give "AL"; an empty last name gives "A"; two empty names give an
// empty string and a blank disc.
QString ProfileScreen::initials(const QString &firstName, const QString &lastName)
{
    return (firstCharacter(firstName) + firstCharacter(lastName)).toUpper();
}

ProfileScreen::ProfileScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("profile")));
    _scroll = newPageScroll(QStringLiteral("profileList"));
    // The scroll area takes all the height left under the page bar, with stretch 1.
    page->addWidget(deskNarrow(_scroll), 1);

    // Without an AppState the page is built once, from an empty record, and no state change can
    // rebuild it.
    if (AppState *state = AppState::instance())
        connect(state, &AppState::changed, this, [this] { _render(); });
    // The first build skips the comparison with `_drawn`.
    _render(true);
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language change rebuilds only if api.lang now differs from the language last drawn;
    // otherwise _render returns early.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void ProfileScreen::_render(bool always)
{
    const AppState *state = AppState::instance();
    // The pair the page depends on: the user record (empty when there is none) and the API
    // language (empty without a state).
    std::pair<QJsonObject, QString> now{state && state->user ? *state->user : QJsonObject(),
                                        state ? state->api.lang : QString()};
    // The state notifies for much else (the unread count); the page stays as it is then.
    if (!always && _drawn == now)
        return;
    _drawn = std::move(now);
    // The scroll position is read before the swap and set back after it, so a rebuild does not
    // send the member back to the top.
    const int at = _scroll->verticalScrollBar()->value();
    // The old page may hold the tile whose tap led here: it goes later.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    // The scroll area takes the new page as its widget.
    _scroll->setWidget(_build());
    _scroll->verticalScrollBar()->setValue(at);
}

QWidget *ProfileScreen::_build()
{
    const AppState *state = AppState::instance();
    const QJsonObject user = state && state->user ? *state->user : QJsonObject();
    const bool personal = state && state->isPersonal();
    // Without a state, `t` returns the key itself, so a label is never left empty.
    const auto t = [state](const QString &key) { return state ? state->t(key) : key; };
    const QString firstName = fieldText(user, "first_name");
    const QString lastName = fieldText(user, "last_name");

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 32);
    column->setSpacing(8);

    column->addWidget(new Avatar(initials(firstName, lastName), content), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    // Joining the names with a space and trimming leaves no stray space when either name is
    // missing.
    auto *name = centred((firstName + QLatin1Char(' ') + lastName).trimmed(), headingFont(22), content);
    name->setObjectName(QStringLiteral("fullName"));
    column->addWidget(name);
    // Personal accounts show no business line.
    if (!personal) {
        auto *business = centred(fieldText(user, "business_name"), bodyFont(15), content);
        business->setObjectName(QStringLiteral("businessName"));
        setMuted(business);
        column->addWidget(business);
    }

    // The pills wrap onto a second centred row when the page is too narrow for both.
    auto *pillRow = new QWidget(content);
    pillRow->setObjectName(QStringLiteral("pills"));
    auto *pills = new FlowLayout(8, 8, pillRow);
    pills->setCentred(true);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->addWidget(new Pill(t(personal ? QStringLiteral("type_personal") : QStringLiteral("type_business")),
                              QColor::fromRgb(BrandColors::blue), pillRow));
    // The role pill reads the key "role_" plus the role, for example "role_owner"; business
    // accounts only.
    if (!personal && state)
        pills->addWidget(new Pill(t(QStringLiteral("role_") + state->role()), QColor::fromRgb(kRoleGold), pillRow));
    column->addWidget(pillRow);
    column->addSpacing(16);

    QVBoxLayout *rows = nullptr;
    QFrame *details = card(content, &rows, QMargins(16, 8, 16, 8));
    // Each entry is a label key, a record field and the flag InfoLine takes as `copy`; only the
    // account code, read from "merchant_code", has it set.
    const std::tuple<const char *, const char *, bool> lines[] = {
        {"account_code", "merchant_code", true}, {"phone", "phone", false}, {"email", "email", false}};
    bool anyLine = false;
    for (const auto &[label, field, copy] : lines) {
        auto *line = new InfoLine(t(QString::fromLatin1(label)), fieldText(user, field), copy, details);
        line->setObjectName(QString::fromLatin1(label));
        rows->addWidget(line);
        // The card is hidden when all three lines report isEmpty, instead of showing blank rows.
        anyLine = anyLine || !line->isEmpty();
    }
    details->setVisible(anyLine);
    column->addWidget(details);
    column->addSpacing(8);

    QFrame *verification = card(content, &rows);
    auto *kyc = new Tile(QStringLiteral("verification"), QString(), verification);
    kyc->setObjectName(QStringLiteral("verification"));
    kyc->titleLabel()->setFont(bodyFont(15, QFont::Bold));
    // Only the exact status "verified" gets the done mark; any other status, or none, gets the
    // waiting hourglass.
    const bool verified = fieldText(user, "kyc_status") == QLatin1String("verified");
    kyc->setLeading(verified ? new GlyphView(QStringLiteral("verified"), 24, QColor::fromRgb(StatusColors::done))
                             : new GlyphView(QStringLiteral("hourglass_top"), 24, QColor::fromRgb(StatusColors::waiting)));
    kyc->setSubtitle(fieldText(user, "kyc_label"));
    // The tile leads to the documents screen only with the "documents" permission; without it, the
    // tile has no chevron and no action.
    if (state && state->can(QStringLiteral("documents"))) {
        kyc->setTrailing(new GlyphView(QStringLiteral("chevron_right"), 22, Tone::muted));
        kyc->setAction([this] { pushPage(this, newScreen(QStringLiteral("documents"))); });
    }
    rows->addWidget(kyc);
    column->addWidget(verification);
    column->addSpacing(8);

    auto *note = new QFrame(content);
    note->setObjectName(QStringLiteral("detailsFixed"));
    setLook(note, QStringLiteral("infoBand"));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(14, 12, 14, 12);
    noteRow->setSpacing(12);
    noteRow->addWidget(new GlyphView(QStringLiteral("info"), 20, QColor::fromRgb(BrandColors::blue), note), 0,
                       Qt::AlignTop);
    auto *noteText = new QLabel(t(QStringLiteral("details_fixed")), note);
    noteText->setTextFormat(Qt::PlainText);
    noteText->setWordWrap(true);
    noteText->setFont(bodyFont(13));
    setMuted(noteText);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
    column->addSpacing(8);

    QFrame *actions = card(content, &rows);
    auto *website = new Tile(QStringLiteral("profile_website"), QString(), actions);
    website->setObjectName(QStringLiteral("profile_website"));
    website->setLeading(new GlyphView(QStringLiteral("open_in_new"), 22, Tone::primary));
    // The site area follows the account type, so the tile opens "personal/profile" or
    // "merchant/profile".
    const QString area = personal ? QStringLiteral("personal") : QStringLiteral("merchant");
    website->setAction([this, area] { openSite(area + QStringLiteral("/profile"), this); });
    rows->addWidget(website);
    rows->addWidget(signOutTile(this));
    column->addWidget(actions);
    // The stretch keeps the cards at the top when the page is taller than its content.
    column->addStretch(1);
    return content;
}

} // namespace velmora
