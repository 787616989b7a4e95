/*
 * Shows message bars over the bottom of a top-level window and routes service replies to them.
 * Toast::open first dismisses the window's existing bars, then makes a child of the window, places
 * it and raises it. The bar filters its window's events to follow resizes and new children, and
 * filters its siblings' events to stay in front of them. A single-shot timer or the action button
 * dismisses it, after which it is deleted later. The free functions choose the text and colour
 * from an ApiResult, or wait for a covering modal dialog to close.
 */
#include "ui/common/toast.h"

#include "core/json_fields.h"
#include "ui/common/ui_text.h"
#include "ui/common/wrap_label.h"

#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include <memory>

namespace velmora {

namespace {

constexpr int kMargin = 16;
// The property name set by keepToastsAbove and read by _place.
constexpr const char *kKeepClear = "keepToastsAbove";
constexpr int kMaxWidth = 600;
// Set on a bar being dismissed, so that it stops raising itself and a second dismiss does nothing.
constexpr const char *kClosing = "velmoraClosing";

// Has `bar` follow a widget of its window that may come in front of it.
void watchSibling(QObject *child, QObject *bar)
{
    // Bars are skipped, so a bar never follows another bar.
    if (child != bar && child->isWidgetType() && !qobject_cast<Toast *>(child))
        child->installEventFilter(bar);
}

} // namespace

Toast *Toast::open(QWidget *context, const QString &message, Options options)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    // Done before the new bar exists, so only older bars are dismissed.
    hideAll(window);
    auto *bar = new Toast(window, message, std::move(options));
    // Placed before it is shown, so it first appears at its final geometry.
    bar->_place();
    bar->show();
    bar->raise();
    return bar;
}

void Toast::hideAll(QWidget *window)
{
    if (!window)
        return;
    for (Toast *bar : window->findChildren<Toast *>(Qt::FindDirectChildrenOnly))
        bar->_dismiss();
}

Toast::Toast(QWidget *window, const QString &message, Options options)
    : QFrame(window), _options(std::move(options))
{
    setObjectName(QStringLiteral("toast"));
    setProperty("error", _options.error);
    setProperty("floating", _options.floating);
    setAttribute(Qt::WA_StyledBackground);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, _options.action ? 8 : 16, 12);
    row->setSpacing(8);
    // Inside a long unbroken word too (a name, a link): the bar keeps its width.
    _text = new WrapLabel(message, this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    _text->setSizePolicy(policy);
    row->addWidget(_text, 1);
    if (_options.action && !_options.actionLabel.isEmpty()) {
        _action = new QPushButton(_options.actionLabel, this);
        _action->setCursor(Qt::PointingHandCursor);
        row->addWidget(_action, 0, Qt::AlignVCenter);
        connect(_action, &QPushButton::clicked, this, [this] {
            // Copied first: the action may destroy the bar, and with it `_options`, while it runs.
            const std::function<void()> action = _options.action;
            _dismiss();
            action();
        });
    }

    // A press on a bar without an action reaches the control under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !_action);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &Toast::_dismiss);
    // A zero or negative duration becomes 1 ms, so the bar still closes by itself.
    _timer.start(qMax(1, _options.duration));
    window->installEventFilter(this);
    // In front of whatever the window shows or raises after it (a side
    // sheet, a panel), so that it is read whole.
    for (QObject *child : window->children())
        watchSibling(child, this);
}

QString Toast::message() const
{
    return _text->text();
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    // Events of the window move the bar or watch a new child. Any other watched object is a
    // sibling, and its showing or restacking raises the bar unless the bar is closing.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            _place();
        else if (event->type() == QEvent::ChildAdded)
            watchSibling(static_cast<QChildEvent *>(event)->child(), this);
    } else if ((event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) && isVisible()
               && !property(kClosing).toBool()) {
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

void Toast::_place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const int available = window->width();
    // A floating bar is at most 600 px wide and keeps 16 px from each side: a 400 px window gives
    // 368 px at x 16, a 1000 px window 600 px at x 200. A bar that is not floating takes the whole
    // width at x 0.
    const int width = _options.floating ? qMax(0, qMin(available - 2 * kMargin, kMaxWidth)) : available;
    // The height follows the width because the label wraps.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const int bottom = _options.floating ? kMargin : 0;
    QRect bar((available - width) / 2, window->height() - bottom - height, width, height);
    // Above every control the page keeps clear of bars (keepToastsAbove):
    // rising above one may bring the bar onto another above it (a keypad's rows).
    QList<QRect> clear;
    // Every descendant counts, in window coordinates, while it is visible.
    for (const QWidget *kept : window->findChildren<QWidget *>())
        if (kept->property(kKeepClear).toBool() && kept->isVisible())
            clear << QRect(kept->mapTo(window, QPoint(0, 0)), kept->size());
    // Each overlap sets the bar's bottom 9 px above the widget's top, leaving an 8 px gap. A pass
    // that moves nothing ends the loop, and the number of passes is at most one more than the
    // number of kept widgets.
    for (qsizetype pass = 0, moved = 1; moved && pass <= clear.size(); ++pass) {
        moved = 0;
        for (const QRect &kept : std::as_const(clear)) {
            if (kept.intersects(bar)) {
                bar.moveBottom(kept.top() - kMargin / 2 - 1);
                moved = 1;
            }
        }
    }
    setGeometry(bar);
}

void keepToastsAbove(QWidget *widget)
{
    widget->setProperty(kKeepClear, true);
}

void Toast::_dismiss()
{
    if (property(kClosing).toBool())
        return;
    setProperty(kClosing, true);
    _timer.stop();
    hide();
    // Deleted later, so a dismiss run from the bar's own timer or button leaves no dangling
    // sender.
    deleteLater();
}

void openUncovered(QWidget *context, const QString &message, Toast::Options options)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    // The bar opens at once when there is no modal, when the modal is the window itself, or when
    // the modal has no parent or belongs to another window.
    if (!modal || modal == window || !modal->parentWidget() || modal->parentWidget()->window() != window) {
        Toast::open(window, message, std::move(options));
        return;
    }
    const QPointer<QWidget> target(window);
    // Shared by both connections, so only the first of `finished` and `destroyed` schedules the
    // bar.
    auto told = std::make_shared<bool>(false);
    // After the dialog let go: a next one may open at once.
    const auto tell = [target, message, options, told] {
        if (std::exchange(*told, true) || !target)
            return;
        // Deferred one event-loop turn, so a dialog opened right after becomes the active modal
        // and the call waits again.
        QTimer::singleShot(0, target, [target, message, options] {
            if (target)
                openUncovered(target, message, options);
        });
    };
    // With `target` as context, both connections end if the window is destroyed first.
    QObject::connect(modal, &QObject::destroyed, target, tell);
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        QObject::connect(dialog, &QDialog::finished, target, tell);
}

void toast(QWidget *context, const QString &message, bool error)
{
    Toast::Options options;
    options.error = error;
    Toast::open(context, message, std::move(options));
}

bool toastResult(QWidget *context, const ApiResult &reply)
{
    if (reply.ok()) {
        toast(context, fieldText(reply.value(), "message"));
        return true;
    }
    // Signing out replaces the screens; the context may not outlive it.
    const QPointer<QWidget> guard(context);
    // An empty optional shows nothing.
    const std::optional<QString> message = handleApiError(reply.error());
    if (message && guard)
        toast(guard, *message, true);
    return false;
}

bool outcomeUnknown(const ApiResult &reply)
{
    return !reply.ok() && reply.error().noAnswer();
}

void toastUnknown(QWidget *context)
{
    Toast::Options options;
    options.error = true;
    options.duration = 8000; // a longer sentence, and the member should read it
    Toast::open(context, uiText(QStringLiteral("outcome_unknown")), std::move(options));
}

bool toastWrite(QWidget *context, const ApiResult &reply)
{
    if (outcomeUnknown(reply)) {
        toastUnknown(context);
        // True, as after a success, so the caller reloads what the service has.
        return true;
    }
    return toastResult(context, reply);
}

} // namespace velmora
