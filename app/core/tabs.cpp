#include "core/tabs.h"

#include "alerts/push_service.h"
#include "core/app_state.h"
#include "core/logo_box.h"
#include "core/screen_id.h"
#include "core/screens.h"
#include "shell/desk_shell.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/released.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace velmora {

namespace {

constexpr int kShellFrom = 1000;
constexpr int kRailFrom = 760;

const QString kHome = QStringLiteral("home");
const QString kScan = QStringLiteral("scan");

struct TabEntry {
    QString id;
    QString icon;
    QString labelKey;
};

// One destination of the rail or the bar: the icon (outlined, filled when
// selected) above its label. The scan destination of the bar is a round
// button instead of the icon.
class Destination : public QAbstractButton {
public:
    Destination(const TabEntry &tab, bool round, QWidget *parent) : QAbstractButton(parent), _round(round)
    {
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setProperty("tabId", tab.id);
        bindText(this, tab.labelKey);
        bindToolTip(this, tab.labelKey);
        set(tab, false);
    }

    QString id() const { return property("tabId").toString(); }

    void set(const TabEntry &tab, bool selected)
    {
        _icon = tab.icon;
        setChecked(selected);
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(_font());
        return QSize(qMax(64, metrics.horizontalAdvance(text()) + 16), (_round ? 44 : 32) + 4 + metrics.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors colours = currentColors();
        const bool selected = isChecked();
        const QFontMetrics metrics(_font());
        const int iconBox = _round ? 44 : 32;
        const int top = (height() - iconBox - 4 - metrics.height()) / 2;
        const QRectF box(width() / 2.0 - (_round ? 22 : 32), top, _round ? 44 : 64, iconBox);

        if (_round) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(selected ? BrandColors::navy : BrandColors::blue));
            painter.drawEllipse(box);
            paintIcon(&painter, box, QStringLiteral("qr_code_scanner"), 24,
                      selected ? QColor::fromRgba(BrandColors::gold) : QColor(Qt::white));
        } else {
            if (selected) {
                QColor pill = QColor::fromRgba(BrandColors::blue);
                pill.setAlphaF(0.15f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(pill);
                painter.drawRoundedRect(box, iconBox / 2.0, iconBox / 2.0);
            }
            paintIcon(&painter, box, _icon, 24, selected ? colours.primary : colours.muted, !selected);
        }
        if (hasFocus()) {
            QColor ring = colours.primary;
            ring.setAlphaF(0.5f);
            painter.setPen(QPen(ring, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        }

        painter.setFont(_font());
        painter.setPen(selected ? colours.text : colours.muted);
        const QRect label(0, int(box.bottom()) + 4, width(), metrics.height());
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(text(), Qt::ElideRight, width() - 4));
    }

private:
    QFont _font() const { return bodyFont(12, 600); }

    bool _round;
    QString _icon;
};

// The rail (logo box above the destinations) or the bottom bar.
class NavControl : public QWidget {
public:
    NavControl(bool rail, std::function<void(const QString &)> choose, QWidget *parent)
        : QWidget(parent), _rail(rail), _choose(std::move(choose))
    {
        setObjectName(rail ? QStringLiteral("navigationRail") : QStringLiteral("bottomBar"));
        // The theme's surface colour, whichever theme is applied.
        setBackgroundRole(QPalette::Button);
        setAutoFillBackground(true);
        if (rail) {
            setFixedWidth(88);
            auto *column = new QVBoxLayout(this);
            column->setContentsMargins(8, 16, 8, 16);
            column->setSpacing(8);
            column->addWidget(new LogoBox(44, 12, 7, this), 0, Qt::AlignHCenter);
            column->addSpacing(16);
            _items = new QVBoxLayout;
            _items->setSpacing(8);
            column->addLayout(_items);
            column->addStretch(1);
        } else {
            auto *row = new QHBoxLayout(this);
            row->setContentsMargins(8, 6, 8, 6);
            _items = new QHBoxLayout;
            _items->setSpacing(0);
            row->addLayout(_items);
        }
    }

    void set(const std::vector<TabEntry> &tabs, const QString &current)
    {
        bool same = tabs.size() == _buttons.size();
        for (size_t i = 0; same && i < tabs.size(); ++i)
            same = _buttons[i]->id() == tabs[i].id;
        if (!same) {
            for (Destination *button : _buttons)
                delete button;
            _buttons.clear();
            for (const TabEntry &tab : tabs) {
                auto *button = new Destination(tab, !_rail && tab.id == kScan, this);
                connect(button, &QAbstractButton::clicked, this, [this, button] {
                    button->setChecked(button->id() == _current); // the state decides
                    _choose(button->id());
                });
                _items->addWidget(button, _rail ? 0 : 1, _rail ? Qt::AlignHCenter : Qt::Alignment());
                _buttons.push_back(button);
            }
        }
        _current = current;
        for (size_t i = 0; i < tabs.size(); ++i)
            _buttons[i]->set(tabs[i], tabs[i].id == current);
    }

private:
    bool _rail;
    std::function<void(const QString &)> _choose;
    QBoxLayout *_items = nullptr;
    std::vector<Destination *> _buttons;
    QString _current;
};

// Has `page`, moved into the other layout, render itself again for it: the
// re-render of a change of language, since a page picks its look from
// Desk::wide where it composes its texts (a list's desktop table or cards,
// a tab bar's back button and actions). QWidget passes it on to every child.
void followLayout(QWidget *page)
{
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page, &event);
}

class Tabs : public QWidget {
public:
    explicit Tabs(AppState &state) : _state(state)
    {
        setFocusPolicy(Qt::ClickFocus);
        _box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _box->setContentsMargins(0, 0, 0, 0);
        _box->setSpacing(0);
        connect(&_state, &AppState::changed, this, [this] { _rebuild(); });
        // Each time the signed-in layout is entered.
        if (PushService *push = PushService::instance())
            push->start();
        // Once it is in its window.
        QMetaObject::invokeMethod(this, [this] { _layoutWhileHidden(); }, Qt::QueuedConnection);
    }

    // Tab id to the screen built for it; a tab is in here once it was chosen.
    QHash<QString, QPointer<QWidget>> screens;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        _layoutFor(event->size().width());
    }

    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        _layoutFor(width());
    }

    // Follows the width its navigator offers, also while a page pushed over
    // it keeps it hidden (a hidden widget gets its resize only when shown).
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ParentAboutToChange && parentWidget())
            parentWidget()->removeEventFilter(this);
        else if (event->type() == QEvent::ParentChange && parentWidget())
            parentWidget()->installEventFilter(this);
        return QWidget::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            _layoutFor(static_cast<QResizeEvent *>(event)->size().width());
        return QWidget::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool back = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back
                          || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
        if (!back) {
            QWidget::keyPressEvent(event);
            return;
        }
        // A sheet open over the pages is what the member sees: back closes it,
        // whatever the keyboard's focus was left on beneath it.
        if (Sheet *sheet = Sheet::topOpen(window())) {
            event->accept();
            if (event->key() == Qt::Key_Escape)
                QCoreApplication::sendEvent(sheet, event);
            return;
        }
        // Leaving is allowed only from home; elsewhere back goes home.
        if (_currentId() == kHome) {
            event->ignore();
            return;
        }
        event->accept();
        _state.goTab(kHome);
    }

private:
    enum class Mode { none, shell, rail, bar };

    std::vector<TabEntry> _tabList() const
    {
        std::vector<TabEntry> tabs;
        tabs.push_back({kHome, QStringLiteral("home"), QStringLiteral("tab_home")});
        if (_state.can(QStringLiteral("payments.view")))
            tabs.push_back({QStringLiteral("payments"), QStringLiteral("receipt_long"), QStringLiteral("tab_payments")});
        tabs.push_back({kScan, QStringLiteral("qr_code_2"), QStringLiteral("tab_qr")});
        if (_state.can(QStringLiteral("withdraw")))
            tabs.push_back({QStringLiteral("withdraw"), QStringLiteral("account_balance_wallet"), QStringLiteral("withdraw")});
        tabs.push_back({QStringLiteral("settings"), QStringLiteral("settings"), QStringLiteral("tab_settings")});
        return tabs;
    }

    // The shown tab: the state's tab when the member has it, else home.
    QString _currentId() const
    {
        for (const TabEntry &tab : _tabList())
            if (tab.id == _state.tab)
                return tab.id;
        return kHome;
    }

    static QWidget *_screen(const QString &id)
    {
        if (QWidget *screen = newScreen(id))
            return screen;
        return newScreen(kHome);
    }

    // A start hidden in the tray: laid out at once for the window as it will
    // be shown, maximised on its screen, so that Desk.wide is right (an alert
    // opened from the tray goes into the shell) before it is first shown.
    void _layoutWhileHidden()
    {
        if (_mode != Mode::none || window()->isVisible())
            return;
        if (const QScreen *screen = window()->screen())
            _layoutAt(screen->availableGeometry().width());
    }

    void _layoutFor(int width)
    {
        // In a shown window, nothing is built before the layout is first shown.
        if (_mode == Mode::none && !isVisible())
            return;
        _layoutAt(width);
    }

    void _layoutAt(int width)
    {
        // Let go of by the root switch (sign-out, lock), the layout is on its
        // way to deletion: the width its old navigator is given now (the
        // signed-out frame's) is none of its business, and it moves nothing.
        if (isReleased(this))
            return;
        const Mode mode = width >= kShellFrom ? Mode::shell : width >= kRailFrom ? Mode::rail : Mode::bar;
        if (mode != _mode)
            _switchTo(mode);
        _rebuild();
    }

    static void _discard(QWidget *widget)
    {
        if (!widget)
            return;
        widget->hide();
        widget->deleteLater();
    }

    // What the member opened in the old layout, taken out of it for the new
    // one: the pages in order, and the screen of the tab or shell entry shown
    // under them when it is a tab's (with what was typed in it).
    struct OpenPages {
        QList<QWidget *> pages;
        QString tabId;
        QWidget *tabPage = nullptr;
    };

    bool _isTab(const QString &id) const
    {
        const std::vector<TabEntry> tabs = _tabList();
        return std::any_of(tabs.begin(), tabs.end(), [&id](const TabEntry &tab) { return tab.id == id; });
    }

    // Going narrow: the shell's content pages, its first (the entry's screen)
    // too. Going wide: the pages above the tabs on the root navigator (the
    // till stays, over the whole window in both), and the shown tab's screen.
    OpenPages _takeOpenPages(Mode was, Mode mode)
    {
        OpenPages taken;
        if (was == Mode::none || (was == Mode::shell) == (mode == Mode::shell))
            return taken;
        if (was == Mode::shell) {
            Navigator *content = Desk::navigator();
            if (!content || !_shell)
                return taken;
            for (QWidget *page : content->pages())
                if (content->take(page))
                    taken.pages << page;
            // A tab's screen goes back into its tab.
            if (!taken.pages.isEmpty() && screenIdOf(taken.pages.first()) == _shell->shownEntry()
                && _isTab(_shell->shownEntry())) {
                taken.tabId = _shell->shownEntry();
                taken.tabPage = taken.pages.takeFirst();
            }
            return taken;
        }
        if (Navigator *root = Navigator::nearest(this)) {
            const QList<QWidget *> pages = root->pages();
            for (qsizetype i = pages.indexOf(this) + 1; i > 0 && i < pages.size(); ++i)
                if (!isWholeWindow(pages.at(i)) && root->take(pages.at(i)))
                    taken.pages << pages.at(i);
        }
        // The shown tab is the state's own (not home in place of a shell
        // entry): the shell shows that entry, with this screen.
        const QString shown = _currentId();
        if (QWidget *screen = screens.value(shown); screen && _stack && shown == _state.tab) {
            _stack->removeWidget(screen);
            // Out of the stack, which goes with the tabs.
            screen->setParent(this);
            screen->hide();
            taken.tabId = shown;
            taken.tabPage = screen;
        }
        return taken;
    }

    // Puts what was taken from the old layout where the new one opens pages:
    // the shell's content navigator, or the root navigator under any page
    // over the whole window. In the shell the first page, when it is an
    // entry's screen, is shown as that entry (else the tab's screen is), so
    // that the sidebar marks the entry of what is shown.
    void _placeOpenPages(OpenPages open, QWidget *focus)
    {
        QList<QWidget *> moved = open.pages;
        if (open.tabPage)
            moved.prepend(open.tabPage);
        if (moved.isEmpty())
            return;
        // Each page takes the look of the layout it lands in.
        for (QWidget *page : moved)
            followLayout(page);

        Navigator *to = _mode == Mode::shell ? Desk::navigator() : Navigator::nearest(this);
        if (_mode == Mode::shell) {
            if (!to || !_shell) {
                qDeleteAll(moved);
                return;
            }
            if (!open.pages.isEmpty() && _shell->showAsEntry(screenIdOf(open.pages.first()), open.pages.first())) {
                open.pages.removeFirst();
                _discard(open.tabPage);
            } else if (open.tabPage && !_shell->showAsEntry(open.tabId, open.tabPage)) {
                _discard(open.tabPage);
            }
        } else if (!to) {
            qDeleteAll(open.pages);
            open.pages.clear();
        }
        if (to) {
            const QList<QWidget *> held = to->pages();
            int at = int(held.size());
            while (at > 1 && isWholeWindow(held.at(at - 1)))
                --at;
            for (QWidget *page : open.pages)
                to->insert(at++, page);
        }
        // The field the member was typing in keeps the focus, in a moved
        // page or in a sheet open over them (which stays where it is).
        for (QWidget *page : moved) {
            if (focus && (focus == page || page->isAncestorOf(focus))) {
                focus->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (focus && focus->isVisible() && focus->isEnabled() && focus->window() == window()) {
            if (QApplication::focusWidget() != focus)
                focus->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (Sheet *sheet = Sheet::topOpen(window())) {
            sheet->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (QWidget *top = to ? to->top() : nullptr; top && moved.contains(top))
            top->setFocus(Qt::OtherFocusReason);
    }

    void _switchTo(Mode mode)
    {
        const Mode was = _mode;
        // The window's focus, kept also while another window is the active one.
        const QPointer<QWidget> focus = window()->focusWidget();
        OpenPages open = _takeOpenPages(was, mode);
        _switch(mode, mode == Mode::shell ? QString() : open.tabId, mode == Mode::shell ? nullptr : open.tabPage);
        // The tab that came along is shown before the focus goes back into it.
        if (mode != Mode::shell)
            _rebuild();
        _placeOpenPages(std::move(open), focus);
    }

    // Lays out `mode`; going narrow, `tabPage` (moved from the shell) is the
    // screen of the tab `tabId` instead of one made anew.
    void _switch(Mode mode, const QString &tabId = {}, QWidget *tabPage = nullptr)
    {
        const Mode was = _mode;
        _mode = mode;
        // Before any screen of the new layout is built: they read it.
        Desk::wide = mode == Mode::shell;
        while (_box->count() > 0)
            delete _box->takeAt(0);
        _discard(_nav);
        _discard(_divider);

        if (mode == Mode::shell) {
            // The tab screens are left: gone, but remembered as visited.
            _discard(_stack);
            _shell = new DeskShell(this);
            _box->addWidget(_shell);
            _shell->show();
            return;
        }
        if (was == Mode::shell || !_stack) {
            _discard(_shell);
            _stack = new QStackedWidget(this);
            // Back from the shell: every tab visited before is built again at
            // once, but the one whose screen came along.
            if (tabPage)
                screens[tabId] = tabPage;
            for (auto it = screens.begin(); it != screens.end(); ++it) {
                if (it.key() != tabId || !tabPage)
                    it.value() = _screen(it.key());
                _stack->addWidget(it.value());
            }
        }
        _nav = new NavControl(mode == Mode::rail, [this](const QString &id) { _state.goTab(id); }, this);
        if (mode == Mode::rail) {
            _box->setDirection(QBoxLayout::LeftToRight);
            _divider = new QWidget(this);
            _divider->setObjectName(QStringLiteral("railDivider"));
            _divider->setFixedWidth(1);
            _divider->setBackgroundRole(QPalette::Mid);
            _divider->setAutoFillBackground(true);
            _box->addWidget(_nav);
            _box->addWidget(_divider);
            _box->addWidget(_stack, 1);
        } else {
            _box->setDirection(QBoxLayout::TopToBottom);
            _box->addWidget(_stack, 1);
            _box->addWidget(_nav);
        }
        _nav->show();
        if (_divider)
            _divider->show();
        _stack->show();
    }

    // Follows the state: the tab list, the current tab and its screen.
    void _rebuild()
    {
        if (_mode == Mode::none || isReleased(this))
            return;
        Desk::wide = _mode == Mode::shell;
        if (_mode == Mode::shell)
            return;

        const std::vector<TabEntry> tabs = _tabList();
        const QString current = _currentId();
        // A tab the member lost takes its screen with it.
        for (auto it = screens.begin(); it != screens.end();) {
            const bool kept = std::any_of(tabs.begin(), tabs.end(), [&](const TabEntry &tab) { return tab.id == it.key(); });
            if (kept) {
                ++it;
            } else {
                _discard(it.value());
                it = screens.erase(it);
            }
        }
        QPointer<QWidget> &screen = screens[current];
        if (!screen) {
            screen = _screen(current);
            _stack->addWidget(screen);
        }
        _stack->setCurrentWidget(screen);
        _nav->set(tabs, current);
    }

    AppState &_state;
    Mode _mode = Mode::none;
    QBoxLayout *_box;
    QPointer<DeskShell> _shell;
    QPointer<QStackedWidget> _stack;
    QPointer<NavControl> _nav;
    QPointer<QWidget> _divider;
};

} // namespace

QWidget *newTabs(AppState &state)
{
    return new Tabs(state);
}

} // namespace velmora
