/*
 * Builds the end of a page's bar: a bell button with an unread-count badge over it, and a round
 * avatar button showing the member's initials. A click on either pushes "/notifications" or
 * "/profile" onto the navigator nearest this widget, or does nothing when there is none. The
 * constructor connects the application state's `changed` to _refresh and then calls it once, so
 * the badge and initials follow the state from the start. Without a state the badge is hidden and
 * the avatar shows "?".
 */
#include "ui/common/top_actions.h"

#include "core/app_state.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QToolButton>

namespace velmora {

namespace {

constexpr int kAvatar = 36;

// The first letter as the reader sees it (a whole grapheme).
QString firstLetter(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A grapheme boundary keeps a base letter together with its combining marks, so "e" followed
    // by a combining accent yields both code units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    // When no boundary is found, the first code unit is taken instead.
    return trimmed.left(end > 0 ? end : 1);
}

void pushRoute(QWidget *from, const QString &route)
{
    if (Navigator *navigator = Navigator::nearest(from))
        navigator->pushNamed(route);
}

} // namespace

QString TopActions::badgeText(int unread)
{
    if (unread <= 0)
        return {};
    // For example, 7 gives "7" and 250 gives "99+", while 0 or a negative count gives "", which
    // setBadge hides.
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString TopActions::initials(const QString &firstName, const QString &lastName)
{
    const QString letters = (firstLetter(firstName) + firstLetter(lastName)).toUpper();
    // For example, "ana" and "" give "A", and two blank names give "?".
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

QLabel *TopActions::newBadge(QToolButton *bell)
{
    auto *badge = new QLabel(bell);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(bodyFont(10, QFont::Bold));
    // This lets a click on the badge pass through to the bell beneath it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->hide();
    setLook(badge, QStringLiteral("badge"));
    return badge;
}

void TopActions::setBadge(QLabel *badge, int unread)
{
    const QString count = badgeText(unread);
    badge->setText(count);
    badge->setVisible(!count.isEmpty());
    if (count.isEmpty())
        return;
    const QWidget *bell = badge->parentWidget();
    // The badge is never narrower than its 16-pixel height, so one digit fills a square and "99+"
    // widens it.
    const QSize size(qMax(16, badge->sizeHint().width()), 16);
    badge->resize(size);
    // The badge sits 2 pixels in from the bell's top-right corner, clamped at 0: a bell 30 wide
    // and a badge 16 wide give x = 12.
    badge->move(qMax(0, bell->sizeHint().width() - size.width() - 2), 2);
    badge->raise();
}

TopActions::TopActions(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(0);

    _bell = flatIconButton(QStringLiteral("notifications"), QStringLiteral("notifications"), this, 26);
    _bell->setObjectName(QStringLiteral("bell"));
    connect(_bell, &QToolButton::clicked, this, [this] { pushRoute(this, QStringLiteral("/notifications")); });
    row->addWidget(_bell);

    // The badge is a child of the bell rather than a layout item, so it floats over the bell's
    // top-right corner.
    _badge = newBadge(_bell);

    row->addSpacing(2);
    _avatar = new QToolButton(this);
    _avatar->setObjectName(QStringLiteral("avatar"));
    _avatar->setFixedSize(kAvatar, kAvatar);
    _avatar->setFont(bodyFont(13.5, QFont::ExtraBold));
    bindToolTip(_avatar, QStringLiteral("profile"));
    _avatar->setCursor(Qt::PointingHandCursor);
    setLook(_avatar, QStringLiteral("avatar")); // the style sheet's radius is half of kAvatar
    connect(_avatar, &QToolButton::clicked, this, [this] { pushRoute(this, QStringLiteral("/profile")); });
    row->addWidget(_avatar);

    if (AppState *state = AppState::instance())
        connect(state, &AppState::changed, this, &TopActions::_refresh);
    _refresh();
}

void TopActions::_refresh()
{
    const AppState *state = AppState::instance();
    // A missing state counts as nothing unread, which hides the badge.
    setBadge(_badge, state ? state->unread : 0);
    QString letters = state ? initials(state->userText(QStringLiteral("first_name")),
                                       state->userText(QStringLiteral("last_name")))
                            : QStringLiteral("?");
    // A button reads "&" as a shortcut mark.
    _avatar->setText(letters.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

} // namespace velmora
