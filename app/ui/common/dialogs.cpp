#include "ui/common/dialogs.h"

#include "ui/common/bind_text.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/line_input.h"
#include "ui/common/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

namespace {

constexpr int kInset = 40;   // the least room left between the card and the window's edges
constexpr int kPadding = 24; // inside the card, and between the question and its buttons
constexpr int kMinCardWidth = 280;
constexpr int kMaxCardWidth = 560;
constexpr int kButtonRound = 24; // as round as the buttons: the mark follows a pill's ends

// Follows one dialog for the task that waits on it: it keeps the first of the
// dialog's finish and its destruction, and resumes the task from the event
// loop, never inside the signal (whose sender may be deleting the dialog, or
// the whole window, at that moment).
class DialogWait {
public:
    static std::shared_ptr<DialogWait> follow(QDialog *dialog)
    {
        auto wait = std::make_shared<DialogWait>();
        const std::weak_ptr<DialogWait> weak = wait;
        QObject::connect(dialog, &QDialog::finished, dialog, [weak](int code) { report(weak, code); });
        QObject::connect(dialog, &QObject::destroyed, [weak] { report(weak, QDialog::Rejected); });
        return wait;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<DialogWait> wait) : _wait(std::move(wait)) {}
        ~Awaiter()
        {
            // Destroyed while suspended: the waiting task is going away.
            if (_handle && _wait->_waiter == _handle)
                _wait->_waiter = {};
        }
        bool await_ready() const noexcept { return _wait->_resumable; }
        void await_suspend(std::coroutine_handle<> handle) noexcept
        {
            _handle = handle;
            _wait->_waiter = handle;
        }
        int await_resume() noexcept
        {
            _handle = {};
            return _wait->_code.value_or(QDialog::Rejected);
        }

    private:
        std::shared_ptr<DialogWait> _wait;
        std::coroutine_handle<> _handle;
    };

private:
    static void report(const std::weak_ptr<DialogWait> &weak, int code)
    {
        const std::shared_ptr<DialogWait> wait = weak.lock();
        QCoreApplication *app = QCoreApplication::instance();
        if (!wait || wait->_code || !app)
            return;
        wait->_code = code;
        QMetaObject::invokeMethod(
            app,
            [weak] {
                if (const std::shared_ptr<DialogWait> later = weak.lock())
                    later->_resume();
            },
            Qt::QueuedConnection);
    }

    void _resume()
    {
        _resumable = true;
        if (std::coroutine_handle<> waiter = std::exchange(_waiter, {}))
            waiter.resume();
    }

    std::optional<int> _code;
    bool _resumable = false;
    std::coroutine_handle<> _waiter;
};

// The yes/no question: the message alone on the card, then its two buttons.
class ConfirmDialog : public CardDialog {
    Q_OBJECT

public:
    ConfirmDialog(QWidget *window, const QString &message, const QString &confirmLabel, bool danger)
        : CardDialog(window)
    {
        setObjectName(QStringLiteral("confirmDialog"));
        _text = new QLabel(message, card());
        _text->setObjectName(QStringLiteral("message"));
        _text->setTextFormat(Qt::PlainText);
        _text->setWordWrap(true);
        column()->addWidget(_text);

        auto *cancel = new QPushButton(card());
        bindText(cancel, QStringLiteral("cancel"));
        cancel->setObjectName(QStringLiteral("cancel"));
        setButtonKind(cancel, ButtonKind::text);
        // A button reads "&" as the mark of a shortcut letter.
        auto *confirm = new QPushButton(QString(confirmLabel).replace(QLatin1Char('&'), QLatin1String("&&")), card());
        confirm->setObjectName(QStringLiteral("confirm"));
        confirm->setProperty("danger", danger);
        setButtonKind(confirm, ButtonKind::filled);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
        _actions = addActions({cancel, confirm});
    }

protected:
    // As wide as the question on one line and the buttons ask, within bounds
    // and the room the window leaves; a longer question wraps.
    int cardWidth(int room) const override
    {
        _text->ensurePolished();
        const QFontMetricsF metrics(_text->font());
        qreal line = 0;
        for (const QString &part : _text->text().split(QLatin1Char('\n')))
            line = qMax(line, metrics.horizontalAdvance(part));
        const int wanted = qMax(qCeil(line) + 1, _actions->sizeHint().width()) + 2 * kPadding;
        return qMin(qBound(kMinCardWidth, wanted, kMaxCardWidth), room);
    }

private:
    QLabel *_text = nullptr;
    QHBoxLayout *_actions = nullptr;
};

} // namespace

CardDialog::CardDialog(QWidget *window, bool dismissible)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), _dismissible(dismissible)
{
    keepKeysAimed();
    setAttribute(Qt::WA_TranslucentBackground);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("dialogCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _column = new QVBoxLayout(_card);
    _column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    _column->setSpacing(kPadding);

    auto *place = new QVBoxLayout(this);
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(_card, 0, Qt::AlignCenter);

    window->installEventFilter(this);
    _follow();
}

QLabel *CardDialog::addTitle(const QString &title)
{
    auto *label = new QLabel(title, _card);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(headingFont(20));
    _column->addWidget(label);
    return label;
}

QHBoxLayout *CardDialog::addActions(const QList<QWidget *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget *button : buttons) {
        row->addWidget(button);
        // The button that has the keyboard shows it: Return presses it.
        if (qobject_cast<QPushButton *>(button))
            markFocus(button, kButtonRound, 2);
    }
    _column->addLayout(row);
    return row;
}

int CardDialog::cardWidth(int room) const
{
    const int wanted = _preferredWidth > 0 ? _preferredWidth : _column->sizeHint().width();
    return qMin(qBound(kMinCardWidth, wanted, kMaxCardWidth), room);
}

bool CardDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        _follow();
    return QDialog::eventFilter(watched, event);
}

void CardDialog::resizeEvent(QResizeEvent *event)
{
    _card->setFixedWidth(cardWidth(qMax(0, width() - 2 * kInset)));
    QDialog::resizeEvent(event);
}

void CardDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138)); // 54 %
}

void CardDialog::mousePressEvent(QMouseEvent *event)
{
    if (_dismissible && !_card->geometry().contains(event->position().toPoint()))
        reject();
    event->accept();
}

void CardDialog::keyPressEvent(QKeyEvent *event)
{
    if (!_dismissible && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Return presses the focused button, also one that is no default
    // button (those the dialog's field presses with Return).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    if (enter && event->modifiers() == Qt::NoModifier && button && button->isEnabled() && isAncestorOf(button)) {
        button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CardDialog::done(int result)
{
    if (result == QDialog::Accepted && focusFieldInError(_card))
        return;
    QDialog::done(result);
}

void CardDialog::_follow()
{
    const QWidget *window = parentWidget();
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
}

QCoro::Task<int> openDialog(QDialog *dialog, QWidget *context)
{
    if (!dialog)
        co_return QDialog::Rejected;
    QWidget *window = context ? context->window() : nullptr;
    if (!window || window == dialog) {
        delete dialog;
        co_return QDialog::Rejected;
    }
    if (dialog->parentWidget() != window)
        dialog->setParent(window, dialog->windowFlags()); // the flags keep it a window of its own
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::shared_ptr<DialogWait> wait = DialogWait::follow(dialog);
    // What had the keyboard in the window below: it has it again after, or,
    // when it does not work then, the place around it (never the next control).
    const QPointer<QWidget> below = window;
    const QPointer<QWidget> had = window->focusWidget();
    dialog->open();
    const int code = co_await DialogWait::Awaiter(wait);
    // A control hidden meanwhile (a page pushed, the page closed) is left be.
    if (below && had && below->isAncestorOf(had) && had->isVisible()) {
        if (!had->isEnabled())
            parkFocus(had);
        else if (below->focusWidget() != had)
            had->setFocus(Qt::OtherFocusReason);
    }
    co_return code;
}

QCoro::Task<bool> confirmDialog(QWidget *context, QString message, QString confirmLabel, bool danger)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        co_return false;
    const int code = co_await openDialog(new ConfirmDialog(window, message, confirmLabel, danger), context);
    co_return code == QDialog::Accepted;
}

} // namespace velmora

#include "dialogs.moc"
