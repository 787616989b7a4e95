/*
 * Keeps the keyboard aimed through one application-wide event filter. When a control disabled or
 * hidden with the focus hands it on by Tab, the focus goes to the control's nearest focus place
 * instead. Escape closes the topmost open Sheet, and Enter clicks a focused button. Focus places
 * are windows or widgets marked with a property. FocusSpot records the focused widget as a path of
 * class names, object names and sibling indexes, so it can be found again after a part is rebuilt.
 * putTabsInPlace splices a new widget's Tab stops after the stop that precedes a place.
 */
#include "ui/common/keyboard_rule.h"

#include "ui/common/sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>

#include <optional>

namespace velmora {

namespace {

constexpr char kPlaceProperty[] = "velmoraFocusPlace";

// The sheet `widget` lies on, if any.
Sheet *sheetOf(QWidget *widget)
{
    // The walk stops at the window, so a sheet is only found within the widget's own window.
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *sheet = qobject_cast<Sheet *>(at))
            return sheet;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

bool isEnter(const QKeyEvent *key)
{
    // Keypad Enter counts as Enter, but any other modifier, such as Shift, does not.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool pressesAButton(const QKeyEvent *key)
{
    return isEnter(key) || key->key() == Qt::Key_Space || key->key() == Qt::Key_Select;
}

class KeyRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusOut:
            // Returning true swallows the event, so the widget never receives it.
            return watched->isWidgetType() && _focusOut(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return watched->isWidgetType() && _key(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }

private:
    // A control disabled or hidden with the keyboard hands it on as if Tab
    // were pressed, to whatever follows it. Caught as it leaves: the
    // keyboard goes to the place around it instead, and what it had been
    // handed to never sees it (its FocusIn is not sent, since the focus
    // moved again before it; its FocusOut is dropped here).
    bool _focusOut(QWidget *left, const QFocusEvent *event)
    {
        // Swallows the FocusOut that the landed widget gets while the focus moves on to the place.
        if (_landed && left == _landed)
            return true;
        const bool fell = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        // Only a Tab or Backtab move away from a control that is now disabled or hidden is
        // redirected; a Tab pressed on an enabled, visible control passes.
        if (!fell || (left->isEnabled() && left->isVisible()))
            return false;
        // By the time this FocusOut arrives, the focus already sits on the next widget.
        QWidget *landed = QApplication::focusWidget();
        if (!landed || landed == left)
            return false;
        QWidget *place = focusPlace(left);
        if (!place || place == landed || !place->isEnabled())
            return false;
        // _landed is set only for the length of setFocus, whose FocusOut to the landed widget is
        // caught above.
        _landed = landed;
        place->setFocus(Qt::OtherFocusReason);
        _landed = nullptr;
        return false;
    }

    bool _key(QWidget *receiver, const QKeyEvent *key)
    {
        // Seen again by each widget the key travels up through: once is enough.
        if (receiver != QApplication::focusWidget() && receiver != receiver->window())
            return false;
        const bool press = key->type() == QEvent::KeyPress;
        // Escape without modifiers finishes the top sheet with no result; press and release are
        // both eaten, and auto-repeats are eaten without finishing.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Sheet *top = Sheet::topOpen(receiver->window());
            if (!top)
                return false;
            if (press && !key->isAutoRepeat())
                top->finish(std::nullopt);
            return true;
        }
        auto *button = qobject_cast<QAbstractButton *>(receiver);
        if (!button || !pressesAButton(key))
            return false;
        // While a sheet is sending, every button key on it is eaten, except on its close button.
        if (Sheet *sheet = sheetOf(button); sheet && sheet->sending() && button != sheet->closeButton())
            return true;
        // Space and Select stay with the button itself, and Enter is not turned into a click on
        // check boxes, radio buttons or disabled buttons.
        if (!isEnter(key) || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)
            || !button->isEnabled())
            return false;
        // The click comes only on the first press; the release and repeats are eaten as well, so
        // the button never sees Enter.
        if (press && !key->isAutoRepeat())
            button->click();
        return true;
    }

    QPointer<QWidget> _landed; // where a fall landed, while the keyboard moves on to its place
};

// The one installed filter; the QPointer becomes null if the filter is deleted.
QPointer<KeyRule> installed;

// The path from `part` down to `widget`, which lies inside it.
std::optional<QList<QWidget *>> pathTo(QWidget *part, QWidget *widget)
{
    QList<QWidget *> path;
    // widget == part gives an empty path, and reaching the top without meeting part gives nothing.
    for (QWidget *at = widget; at != part; at = at->parentWidget()) {
        if (!at)
            return std::nullopt;
        path.prepend(at);
    }
    return path;
}

bool takesTheKeyboard(const QWidget *widget, const QWidget *within)
{
    return widget->isEnabled() && widget->isVisibleTo(within) && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

void keepKeysAimed()
{
    QCoreApplication *app = QCoreApplication::instance();
    // A second call does nothing, and with no application instance nothing is installed.
    if (installed || !app)
        return;
    installed = new KeyRule(app);
    app->installEventFilter(installed);
}

void markFocusPlace(QWidget *widget)
{
    if (widget)
        widget->setProperty(kPlaceProperty, true);
}

bool isFocusPlace(const QWidget *widget)
{
    // Every window counts as a place.
    return widget && (widget->isWindow() || widget->property(kPlaceProperty).toBool());
}

QWidget *focusPlace(QWidget *control, const std::function<bool(const QWidget *)> &skip)
{
    if (!control)
        return nullptr;
    // The walk starts at the parent, so a control is never its own place, and the window is
    // returned even when hidden, disabled or skipped.
    for (QWidget *at = control->parentWidget(); at; at = at->parentWidget()) {
        if (at->isWindow())
            return at;
        if (isFocusPlace(at) && at->isVisible() && at->isEnabled() && !(skip && skip(at)))
            return at;
    }
    return control->isWindow() ? control : nullptr;
}

void parkFocus(QWidget *control)
{
    if (!control)
        return;
    if (QWidget *place = focusPlace(control))
        place->setFocus(Qt::OtherFocusReason);
    else
        control->clearFocus();
}

FocusSpot FocusSpot::in(QWidget *part)
{
    FocusSpot spot;
    // Only a focus inside `part` is recorded; focus elsewhere gives an empty spot.
    QWidget *focused = part ? part->window()->focusWidget() : nullptr;
    const std::optional<QList<QWidget *>> path = focused ? pathTo(part, focused) : std::nullopt;
    if (!path || path->isEmpty())
        return spot;
    QWidget *parent = part;
    for (QWidget *at : *path) {
        // A step names one child of the widget before it by class, object name and the count of
        // earlier siblings sharing both: the third unnamed QLineEdit under a form gets index 2.
        Step step{QString::fromLatin1(at->metaObject()->className()), at->objectName(), 0};
        for (QObject *sibling : parent->children()) {
            if (sibling == at)
                break;
            if (sibling->isWidgetType() && sibling->objectName() == step.name
                && QLatin1String(sibling->metaObject()->className()) == step.className)
                ++step.index;
        }
        spot._steps.append(step);
        parent = at;
    }
    return spot;
}

void FocusSpot::restoreIn(QWidget *part) const
{
    if (!part || _steps.isEmpty())
        return;
    QWidget *at = part;
    for (const Step &step : _steps) {
        QWidget *next = nullptr;
        int index = 0;
        for (QObject *child : at->children()) {
            if (!child->isWidgetType() || child->objectName() != step.name
                || QLatin1String(child->metaObject()->className()) != step.className)
                continue;
            if (index++ == step.index) {
                next = static_cast<QWidget *>(child);
                break;
            }
        }
        // A step that matches no child, as after a rebuild with fewer siblings, ends the walk with
        // nothing found.
        if (!next) {
            at = nullptr;
            break;
        }
        at = next;
    }
    // The found widget is focused only if it can take Tab focus now; otherwise the part itself,
    // when it is a place, or the nearest place above it.
    if (at && takesTheKeyboard(at, part->window()))
        at->setFocus(Qt::OtherFocusReason);
    else if (QWidget *place = isFocusPlace(part) ? part : focusPlace(part))
        place->setFocus(Qt::OtherFocusReason);
}

void putTabsInPlace(QWidget *place, QWidget *made)
{
    if (!place || !made)
        return;
    QWidget *before = nullptr;
    // Walks back along the focus chain to the first Tab stop outside both `place` and `made`,
    // stopping at a window.
    for (QWidget *w = place->previousInFocusChain(); w && w != place; w = w->previousInFocusChain()) {
        if (w->isWindow())
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && !place->isAncestorOf(w) && !made->isAncestorOf(w) && w != made) {
            before = w;
            break;
        }
    }
    // With no stop before the place, the tab order is left as it is.
    if (!before)
        return;
    QList<QWidget *> stops;
    // Made's own Tab stops in chain order, skipping those that hand their focus to a proxy.
    for (QWidget *w = made->nextInFocusChain(); w && w != made; w = w->nextInFocusChain())
        if (made->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops.append(w);
    if (made != place && (made->focusPolicy() & Qt::TabFocus))
        stops.prepend(made);
    for (QWidget *stop : std::as_const(stops)) {
        // Chained one after another, so Tab from `before` runs through made's stops in order.
        QWidget::setTabOrder(before, stop);
        before = stop;
    }
}

} // namespace velmora
