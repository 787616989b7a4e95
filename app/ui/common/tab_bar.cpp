/*
 * Builds a page's app bar and its back button. TabBar lays out a title and an optional subtitle,
 * with a back button and TopActions only in the narrow layout, and lays itself out again when a
 * language change arrives after Desk::wide changed. newBackButton hides its button and attaches a
 * BackFollower, which shows it only while its page lies past its navigator's first; a click pops
 * the nearest navigator.
 */
#include "ui/common/tab_bar.h"

#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/icons.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/top_actions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kBarHeight = 56;

// The bar tabBar returns: the title label is its own, and the subtitle becomes its child.
class TabBar : public QWidget {
public:
    TabBar(const QString &titleKey, QWidget *subtitle) : _subtitle(subtitle)
    {
        setUpAppBar(this);
        _title = new QLabel(this);
        _title->setObjectName(QStringLiteral("appBarTitle"));
        _title->setTextFormat(Qt::PlainText);
        if (!titleKey.isEmpty())
            bindText(_title, titleKey);
        if (subtitle)
            subtitle->setParent(this);
        _arrange();
    }

protected:
    // A page moved across the layout switch renders itself again, as for a
    // language: the bar takes the new layout's look then.
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange && _wide != Desk::wide)
            _arrange();
    }

private:
    void _arrange()
    {
        _wide = Desk::wide;
        delete layout(); // its items only: the title and the subtitle stay
        // Deleting through the QPointers removes the old buttons from view; each is null on the
        // first call or after a wide layout, and deleting null does nothing.
        delete _back.data();
        delete _actions.data();

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(0);
        if (!_wide) {
            row->addSpacing(4);
            _back = newBackButton(this);
            row->addWidget(_back);
        }
        row->addSpacing(_wide ? 24 : 20);

        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(_title);
        if (_subtitle)
            column->addWidget(_subtitle);
        column->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        row->addLayout(column, 1);

        if (_wide) {
            row->addSpacing(16);
        } else {
            _actions = new TopActions(this);
            row->addWidget(_actions, 0, Qt::AlignVCenter);
            // A child added to a widget already shown stays hidden until shown itself; before the
            // bar's first show, that show covers it.
            if (isVisible())
                _actions->show();
        }
    }

    // The layout last arranged for, so a language change alone does not rebuild the row.
    bool _wide = false;
    QLabel *_title;
    QPointer<QWidget> _subtitle;
    QPointer<QToolButton> _back;
    QPointer<QWidget> _actions;
};

// Shows its button while the page that holds the button is not its
// navigator's first: on each show of the button's parent and on each change
// of that navigator's stack.
class BackFollower : public QObject {
public:
    explicit BackFollower(QToolButton *back) : QObject(back), _back(back)
    {
        if (QWidget *holder = back->parentWidget())
            holder->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == _back->parentWidget())
            _follow();
        return QObject::eventFilter(watched, event);
    }

private:
    void _follow()
    {
        Navigator *navigator = Navigator::nearest(_back);
        // Listens to one navigator at a time: when the nearest one changes, the old connections go
        // and the new one's stackChanged runs _follow again.
        if (navigator != _navigator) {
            if (_navigator)
                disconnect(_navigator, nullptr, this, nullptr);
            _navigator = navigator;
            if (navigator)
                connect(navigator, &Navigator::stackChanged, this, [this] { _follow(); });
        }
        // The page is the navigator's child that holds the button.
        QWidget *page = _back;
        // With no navigator the climb ends at the top window, and the check below keeps the button
        // hidden.
        while (page && page->parentWidget() != navigator)
            page = page->parentWidget();
        // Index 0 is the navigator's first page: a page pushed above it at index 1 shows the
        // button, and -1, a page not in the stack, hides it.
        _back->setVisible(navigator && page && navigator->pages().indexOf(page) > 0);
    }

    QToolButton *_back;
    QPointer<Navigator> _navigator;
};

} // namespace

void setUpAppBar(QWidget *bar)
{
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setMinimumHeight(kBarHeight);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QToolButton *newBackButton(QWidget *parent)
{
    QToolButton *back = flatIconButton(QStringLiteral("arrow_back"), QStringLiteral("back"), parent);
    back->setObjectName(QStringLiteral("back"));
    // Stays hidden until its holder's first show runs BackFollower's check.
    back->hide();
    new BackFollower(back);
    QObject::connect(back, &QToolButton::clicked, back, [back] {
        // Looked up at click time, so the navigator that holds the button now is popped.
        if (Navigator *navigator = Navigator::nearest(back))
            navigator->pop();
    });
    return back;
}

QWidget *tabBar(const QString &titleKey, QWidget *subtitle)
{
    return new TabBar(titleKey, subtitle);
}

} // namespace velmora
