#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora {

// The bell with the unread badge and the member's initials, at the end of a
// narrow tab page's bar. They open "/notifications" and "/profile" on the
// nearest navigator and follow the application state.
class TopActions : public QWidget {
    Q_OBJECT

public:
    explicit TopActions(QWidget *parent = nullptr);

    // "" when nothing is unread, the count, or "99+" from 100 on.
    static QString badgeText(int unread);
    // The first letters of the first and last name, upper-cased; "?" without names.
    static QString initials(const QString &firstName, const QString &lastName);

    // The red unread badge at the top right corner of `bell`, hidden until set.
    static QLabel *newBadge(QToolButton *bell);
    // Shows badgeText(unread) on the badge, or hides it when that is empty.
    static void setBadge(QLabel *badge, int unread);

    QToolButton *bell() const { return _bell; }
    QLabel *badge() const { return _badge; }
    QToolButton *avatar() const { return _avatar; }

private:
    void _refresh();

    QToolButton *_bell = nullptr;
    QLabel *_badge = nullptr;
    QToolButton *_avatar = nullptr;
};

} // namespace velmora
