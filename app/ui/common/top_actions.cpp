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
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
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
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString TopActions::initials(const QString &firstName, const QString &lastName)
{
    const QString letters = (firstLetter(firstName) + firstLetter(lastName)).toUpper();
    return letters.isEmpty() ? QStringLiteral("?") : letters;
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

    _badge = new QLabel(_bell);
    _badge->setObjectName(QStringLiteral("badge"));
    _badge->setTextFormat(Qt::PlainText);
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setFont(bodyFont(10, QFont::Bold));
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    setLook(_badge, QStringLiteral("badge"));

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
    const QString count = badgeText(state ? state->unread : 0);
    _badge->setText(count);
    _badge->setVisible(!count.isEmpty());
    if (!count.isEmpty()) {
        _badge->adjustSize();
        const QSize size(qMax(16, _badge->sizeHint().width()), 16);
        _badge->resize(size);
        _badge->move(qMax(0, _bell->sizeHint().width() - size.width() - 2), 2);
        _badge->raise();
    }
    QString letters = state ? initials(state->userText(QStringLiteral("first_name")),
                                       state->userText(QStringLiteral("last_name")))
                            : QStringLiteral("?");
    // A button reads "&" as a shortcut mark.
    _avatar->setText(letters.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

} // namespace velmora
