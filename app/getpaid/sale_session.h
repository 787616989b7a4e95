#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/wait.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QWidget;

namespace velmora {

// Whether a sale in `state` is over: "paid", "cancelled" or "expired".
bool saleClosed(const QString &state);

// One screen's side of the sale protocol: the sale held as the service sent
// it, the busy flag of a create or a prompt, the error text to show, and the
// status poll. A child of its screen, so replies that come after the screen
// closed are dropped.
//
// Stale replies never overwrite the sale: at most one status request is on
// its way (a tick is skipped meanwhile); a status, prompt or cancel reply is
// dropped when its sale's "id" is not the held sale's or when the sale it was
// about has been put aside (startAgain); a status asked before a prompt's or
// a cancel's reply came is dropped; and a closed sale is never replaced by
// one that is open again.
class SaleSession : public QObject {
    Q_OBJECT

public:
    // Each tick of the poll, every `period` from a create's reply, asks for
    // the sale's state.
    SaleSession(QWidget *screen, std::chrono::milliseconds period);
    ~SaleSession() override;

    // The sale as received; none before a create and after startAgain.
    const std::optional<QJsonObject> &sale() const { return _sale; }
    // The sale's "state" text; "" without a sale or without a state.
    QString state() const;
    // The text to show for the last failure or missing input; none otherwise.
    const std::optional<QString> &error() const { return _error; }
    // Busy while a create or a prompt runs; the screens add their buttons.
    Busy *busy() const { return _busy; }
    bool polling() const { return _poll.isActive(); }
    std::chrono::milliseconds period() const { return _period; }
    // Takes effect at the next create.
    void setPeriod(std::chrono::milliseconds period) { _period = period; }

    // Opens a sale of `amount` (decimal digits; "" asks for the amount
    // instead) with `note`, and starts the poll afresh, whether or not the
    // reply holds a sale. A failure shows as the error; no poll then.
    QCoro::Task<> create(QString amount, QString note);
    // Asks the service to send the held sale to `phone` (trimmed; blank asks
    // for a number instead) and toasts its word. A refusal shows as the error,
    // and a sale it carries is taken as well. Without an answer the prompt
    // may have reached the phone: the error says so, the state is asked at
    // once and the session stays busy until a status asked after the
    // failure has answered (asked again while it fails); a sale that moved
    // (waiting, paid, failed) then shows in place of the error.
    QCoro::Task<> prompt(QString phone);
    // Asks the service to cancel the held sale; a failure is toasted in red.
    QCoro::Task<> cancel();
    // Stops the poll and forgets the sale and the error; nothing is sent.
    void startAgain();
    void setError(std::optional<QString> error);

signals:
    // After every change of the sale, the error or the busy flag.
    void changed();
    // The held sale has just changed into "paid" (the heavy haptic has been asked for).
    void paid(const QJsonObject &sale);

private:
    enum class Taken { taken, noSale, dropped };
    // Takes the "sale" of a reply; `fresh` for a create's, which opens a new sale.
    Taken _setSale(const QJsonObject &reply, bool fresh);
    // The poll's tick.
    QCoro::Task<> _status();
    // A prompt's or a cancel's reply has come: a status asked before it is stale.
    void _writeEnded();
    // Asks the state for a write that got no answer: now, or once the
    // status already on its way (asked before the write ended) is in.
    void _statusAfterWrite();
    // Makes the session busy for a create or a prompt; false when it is already.
    bool _take();
    // Posts a create or a prompt while busy: its reply, unless the session
    // was busy already, has gone or put the sale aside meanwhile. The caller
    // ends the busy time.
    QCoro::Task<std::optional<ApiResult>> _busyPost(WriteOf write, JsonBody body);

    QWidget *_screen;
    // What this session's creates are known by among the app's writes.
    QString _creates;
    std::chrono::milliseconds _period;
    std::optional<QJsonObject> _sale;
    std::optional<QString> _error;
    Busy *_busy;
    Busy::Hold _hold; // of the create or prompt under way
    QTimer _poll;
    bool _asking = false; // a status request is on its way
    quint64 _writes = 0;  // counts the prompts' and cancels' replies
    bool _askAgain = false; // a write without an answer waits for a status asked after it
    // The sale before a prompt that got no answer, until a status shows it moved.
    std::optional<QJsonObject> _unknownPrompt;
    // A cancel that got no answer, until a status has answered: sent again it
    // would only repeat itself or be refused, and tell the member nothing new.
    bool _unknownCancel = false;
    quint64 _round = 0;   // counts startAgain: a reply of an earlier round is about a sale put aside
};

} // namespace velmora
