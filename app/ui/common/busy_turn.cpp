#include "ui/common/busy_turn.h"

#include "core/app_state.h"
#include "core/writes.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace velmora {

namespace {

// What a Busy's keyed turns have in hand: the keys waiting or running, how
// many wait, and for a lasting Busy whether its screen has gone. A child of
// the Busy, found by type.
class TurnBook : public QObject {
    Q_OBJECT

public:
    explicit TurnBook(Busy *busy) : QObject(busy), _busy(busy)
    {
        connect(busy, &Busy::changed, this, [this](bool busy) {
            if (busy)
                return;
            // The action that held it has ended: its key is free again.
            if (!running.isNull())
                keys.removeOne(std::exchange(running, QString()));
            endWhenIdle();
        });
        // A session that ends gives up the turns waiting in it: none of them
        // is sent, and the sign-in screen says so.
        if (Writes *writes = Writes::instance())
            connect(writes, &Writes::sessionEnded, this, [this, writes] { writes->notSent(waiting); });
    }

    static TurnBook *of(Busy *busy)
    {
        // By its name: without a meta-object of its own, findChild would take
        // any child of the Busy (what follows its writes) for it.
        static const QString name = QStringLiteral("turnBook");
        if (QObject *found = busy->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return static_cast<TurnBook *>(found);
        auto *book = new TurnBook(busy);
        book->setObjectName(name);
        return book;
    }

    // A lasting Busy whose screen has gone ends once nothing holds or waits,
    // checked from the event loop, so that a turn woken by the end of the
    // last action takes its hold first.
    void endWhenIdle()
    {
        if (!gone)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (gone && !_busy->isBusy() && waiting == 0)
                    _busy->deleteLater();
            },
            Qt::QueuedConnection);
    }

    QStringList keys;  // the keyed actions waiting or running
    QString running;   // the key of the one holding the Busy, if it is keyed
    int waiting = 0;   // keyed turns waiting
    bool gone = false; // a lasting Busy's screen has closed

private:
    Busy *_busy;
};

} // namespace

QCoro::Task<Busy::Hold> takeTurn(Busy *busy, QWidget *context, QString key)
{
    if (!busy)
        co_return Busy::Hold();
    const QPointer<QWidget> window(context ? context->window() : nullptr);
    const QPointer<TurnBook> book(TurnBook::of(busy));
    if (book->keys.contains(key)) {
        toast(context, uiText(QStringLiteral("turn_on_its_way")));
        co_return Busy::Hold();
    }
    book->keys.append(key);
    if (busy->isBusy())
        toast(context, uiText(QStringLiteral("turn_waits")));
    ++book->waiting;
    const QPointer<Writes> writes(Writes::instance());
    const quint64 session = writes ? writes->session() : 0;
    Busy::Hold hold = co_await takeTurn(busy);
    if (!book)
        hold = Busy::Hold(); // the Busy went with its book
    if (book)
        --book->waiting;
    if (writes && writes->session() != session) {
        // Its session ended first: given up and counted with it, told on the
        // sign-in screen, never over the next member's screens.
        hold = Busy::Hold();
        if (book) {
            book->keys.removeOne(key);
            book->endWhenIdle();
        }
        co_return hold;
    }
    if (!hold) {
        // Its screen closed before its turn came: nothing was sent.
        if (book)
            book->keys.removeOne(key);
        if (window)
            toast(window, uiText(QStringLiteral("turn_not_sent")), true);
        co_return hold;
    }
    book->running = std::move(key);
    co_return hold;
}

Busy *lastingBusy(QObject *screen)
{
    // Held by the state, which lives for the process, rather than by the screen.
    auto *busy = new Busy(AppState::instance());
    TurnBook *book = TurnBook::of(busy);
    if (screen)
        QObject::connect(screen, &QObject::destroyed, book, [book] {
            book->gone = true;
            book->endWhenIdle();
        });
    return busy;
}

} // namespace velmora

#include "busy_turn.moc"
