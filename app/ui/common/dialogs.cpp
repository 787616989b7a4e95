#include "ui/common/dialogs.h"

#include <QCoreApplication>
#include <QDialog>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

namespace {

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

} // namespace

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
    dialog->open();
    co_return co_await DialogWait::Awaiter(wait);
}

} // namespace velmora

