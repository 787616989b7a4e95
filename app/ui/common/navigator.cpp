#include "ui/common/navigator.h"
#include "ui/common/released.h"

#include "ui/common/keyboard_rule.h"
#include "ui/common/wheel_rule.h"

#include "ui/common/services.h"
#include "ui/common/sheet.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kSlideMs = 220;
constexpr char kReleasedProperty[] = "velmoraReleased";

// Kept by a pushed page: what had the keyboard on the page below when it
// was pushed, for Back to give it back.
class FocusBack : public QObject {
public:
    FocusBack(QWidget *page, QWidget *focused) : QObject(page), widget(focused)
    {
        setObjectName(QStringLiteral("velmoraFocusBack"));
    }
    QPointer<QWidget> widget;
};

bool holds(const QWidget *page, const QWidget *widget)
{
    return page && widget && (page == widget || page->isAncestorOf(widget));
}

// The first control of `page` the keyboard reaches (Tab order), if any.
QWidget *firstStop(QWidget *page)
{
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

// The control Tab reaches from `stop`: a page's scroll area passes it on to
// the first control inside it.
QWidget *firstControl(QWidget *stop)
{
    if (!qobject_cast<QScrollArea *>(stop))
        return stop;
    for (QWidget *w = stop->nextInFocusChain(); w && w != stop; w = w->nextInFocusChain())
        if (stop->isAncestorOf(w) && w->isVisibleTo(stop) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return stop;
}

// Whether the keyboard is on one of `pages`.
bool onOneOf(const QList<QPointer<QWidget>> &pages, const QWidget *focused)
{
    return std::any_of(pages.begin(), pages.end(), [focused](const QPointer<QWidget> &page) { return holds(page, focused); });
}

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    keepKeysAimed();
}

Navigator::~Navigator()
{
    if (_slide)
        _slide->stop();
    // The pages (and popped pages not yet deleted) go after this body has
    // run; they must not call back.
    for (QObject *child : children())
        disconnect(child, nullptr, this, nullptr);
}

Navigator *Navigator::nearest(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(at))
            return navigator;
        if (auto *sheet = qobject_cast<Sheet *>(at)) {
            if (Navigator *owner = sheet->navigator())
                return owner;
        }
    }
    return nullptr;
}

Navigator *Navigator::root(QWidget *widget)
{
    Navigator *outer = nullptr;
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(at))
            outer = navigator;
        if (auto *sheet = qobject_cast<Sheet *>(at)) {
            if (Navigator *owner = sheet->navigator())
                at = owner;
            if (auto *navigator = qobject_cast<Navigator *>(at))
                outer = navigator;
        }
    }
    return outer;
}

void Navigator::push(QWidget *page)
{
    if (!page)
        return;
    _finishAnimation();
    QWidget *below = top();
    QWidget *focused = window()->focusWidget();
    if (holds(below, focused))
        new FocusBack(page, focused);
    // The page takes the keyboard from the page it covers (never the top bar
    // or the sidebar around them, where it would fall once that page hides).
    const bool hand = holds(below, focused) || (!focused && isVisible());
    _pages.append(page);
    _adopt(page);
    page->show();
    page->raise();
    if (hand)
        _focusPage(page);

    if (below && isVisible() && width() > 0) {
        auto *slide = new QPropertyAnimation(page, "pos", this);
        slide->setDuration(kSlideMs);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(width() / 4, 0));
        slide->setEndValue(QPoint(0, 0));
        connect(slide, &QPropertyAnimation::finished, this, [this] { _showTop(); });
        _slide = slide;
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        _showTop();
    }
    emit stackChanged();
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    _finishAnimation();
    QWidget *gone = _pages.takeLast();
    // Back gives the keyboard to the page below, where it was on it, and not
    // on to whatever follows in the window (a top bar around the pages).
    QWidget *focused = window()->focusWidget();
    const bool hadFocus = holds(gone, focused) || (!focused && isVisible());
    auto *back = gone ? gone->findChild<FocusBack *>(QStringLiteral("velmoraFocusBack"), Qt::FindDirectChildrenOnly)
                      : nullptr;
    QPointer<QWidget> was = back ? back->widget : nullptr;
    _release(gone);
    _showTop();
    if (QWidget *shown = top(); hadFocus && shown && isVisible()) {
        if (was && holds(shown, was) && was->isVisible() && was->isEnabled())
            was->setFocus(Qt::OtherFocusReason);
        else if (was && holds(shown, was))
            parkFocus(was); // it does not work now: the place around it, never the next control
        else
            _focusPage(shown);
    }
    emit stackChanged();
    return true;
}

bool Navigator::canPop() const
{
    return depth() > 1;
}

void Navigator::popToFirst()
{
    if (!canPop())
        return;
    _finishAnimation();
    const bool hand = onOneOf(_pages, window()->focusWidget());
    while (_pages.size() > 1)
        _release(_pages.takeLast());
    _showTop();
    if (hand)
        _focusPage(top());
    emit stackChanged();
}

void Navigator::replaceAll(QWidget *page)
{
    if (!page)
        return;
    _finishAnimation();
    const QList<QPointer<QWidget>> old = _pages;
    const bool hand = onOneOf(old, window()->focusWidget());
    _pages.clear();
    for (const QPointer<QWidget> &gone : old) {
        if (gone != page)
            _release(gone);
    }
    _pages.append(page);
    _adopt(page);
    _showTop();
    if (hand)
        _focusPage(page);
    emit stackChanged();
}

bool Navigator::replace(QWidget *page, QWidget *with)
{
    const qsizetype at = page && with ? _pages.indexOf(page) : -1;
    if (at < 0)
        return false;
    _finishAnimation();
    const bool hand = holds(page, window()->focusWidget());
    _pages[at] = with;
    _release(page);
    _adopt(with);
    _showTop();
    if (hand && with == top())
        _focusPage(with);
    emit stackChanged();
    return true;
}

bool Navigator::take(QWidget *page)
{
    const qsizetype at = page ? _pages.indexOf(page) : -1;
    if (at < 0)
        return false;
    _finishAnimation();
    _pages.removeAt(at);
    disconnect(page, nullptr, this, nullptr);
    page->hide();
    _showTop();
    emit stackChanged();
    return true;
}

void Navigator::insert(int index, QWidget *page)
{
    if (!page || _pages.contains(page))
        return;
    _finishAnimation();
    _pages.removeIf([](const QPointer<QWidget> &held) { return !held; });
    _pages.insert(qBound(0, index, int(_pages.size())), page);
    _adopt(page);
    _showTop();
    emit stackChanged();
}

void Navigator::setRoute(const QString &name, RouteFactory factory)
{
    if (factory)
        _routes.insert(name, std::move(factory));
    else
        _routes.remove(name);
}

bool Navigator::hasRoute(const QString &name) const
{
    return _routes.contains(name);
}

QWidget *Navigator::pushNamed(const QString &name)
{
    const auto found = _routes.constFind(name);
    if (found == _routes.constEnd())
        return nullptr;
    QWidget *page = found.value()();
    push(page);
    return page;
}

QWidget *Navigator::top() const
{
    for (auto it = _pages.crbegin(); it != _pages.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

int Navigator::depth() const
{
    int count = 0;
    for (const QPointer<QWidget> &page : _pages)
        count += page ? 1 : 0;
    return count;
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &page : _pages) {
        if (page)
            out.append(page);
    }
    return out;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _finishAnimation();
    for (const QPointer<QWidget> &page : _pages) {
        if (page)
            page->setGeometry(rect());
    }
}

void Navigator::_finishAnimation()
{
    if (!_slide)
        return;
    QPropertyAnimation *slide = _slide;
    _slide = nullptr;
    slide->stop(); // deletes it
    _showTop();
}

void Navigator::_focusPage(QWidget *page)
{
    if (!page || !isVisible() || holds(page, window()->focusWidget()))
        return; // a page that placed the keyboard itself keeps it there
    // As Tab gives it: a page's scroll area passes it on to its first control;
    // a value there (a drop-down) would take the wheel turned to scroll the
    // page, so the keyboard waits on the page before it instead.
    QWidget *first = firstStop(page);
    if (QWidget *control = first ? firstControl(first) : nullptr; control && isValueControl(control))
        parkFocus(control);
    else if (first)
        first->setFocus(Qt::TabFocusReason);
    else
        page->setFocus(Qt::OtherFocusReason);
}

void Navigator::_adopt(QWidget *page)
{
    page->setParent(this);
    // Where the keyboard waits while the control it was on cannot take it.
    markFocusPlace(page);
    page->setAutoFillBackground(true);
    connect(page, &QObject::destroyed, this, [this, page] { _remove(page); });
    page->setGeometry(rect());
}

void Navigator::_release(QWidget *page)
{
    if (!page)
        return;
    disconnect(page, nullptr, this, nullptr);
    markReleased(page);
    // Deleted from the event loop (the page may be running the code that
    // released it); until then nothing of it may fire.
    for (QTimer *timer : page->findChildren<QTimer *>())
        timer->stop();
    page->hide();
    page->deleteLater();
}

void Navigator::_remove(QWidget *page)
{
    // A page deleted by someone else leaves the stack.
    const qsizetype before = _pages.size();
    _pages.removeIf([page](const QPointer<QWidget> &held) { return !held || held.data() == page; });
    if (_pages.size() != before) {
        _showTop();
        emit stackChanged();
    }
}

void Navigator::_showTop()
{
    QWidget *shown = top();
    for (const QPointer<QWidget> &page : _pages) {
        if (!page)
            continue;
        if (page == shown) {
            page->move(0, 0);
            page->show();
        } else {
            page->hide();
        }
    }
}

void markWholeWindow(QWidget *page)
{
    if (page)
        page->setProperty("velmoraWholeWindow", true);
}

bool isWholeWindow(const QWidget *page)
{
    return page && page->property("velmoraWholeWindow").toBool();
}

bool isReleased(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget())
        if (at->property(kReleasedProperty).toBool())
            return true;
    return false;
}

void markReleased(QWidget *widget)
{
    if (widget)
        widget->setProperty(kReleasedProperty, true);
}

Navigator *rootNavigator()
{
    platform::WindowControl *window = services().window;
    QWidget *host = window ? window->host() : nullptr;
    if (!host)
        return nullptr;
    for (Navigator *navigator : host->findChildren<Navigator *>())
        if (Navigator::root(navigator) == navigator)
            return navigator;
    return nullptr;
}

} // namespace velmora
