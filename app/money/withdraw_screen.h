#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace velmora {

class LoadView;

namespace withdraw {
class AutoPayoutCard;
class Balance;
class Form;
class PayoutAccountCard;
} // namespace withdraw

// The withdrawal page: the balance, the withdrawal form (or the notice of
// why withdrawing is blocked), the payout account, automatic payouts and
// the earlier withdrawals, all from one reply of GET "withdraw". It loads
// again whenever the data-change counter moves while it is shown.
class WithdrawScreen : public QWidget {
    Q_OBJECT

public:
    explicit WithdrawScreen(QWidget *parent = nullptr);
    ~WithdrawScreen() override;

    // The last withdraw reply; nothing until a load succeeded.
    const std::optional<QJsonObject> &data() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    // The load after a withdrawal was known done or its unknown outcome was
    // settled, Withdraw held until it has answered.
    QCoro::Task<> _reloadWritten();
    // The state's listener: a moved data-change counter loads again.
    void _changed();
    void _render();
    void _renderBlock(const QString &block);
    // After an accepted withdrawal, its dialog closed: the page's reload (while
    // it is there), then the counter's move for every other screen.
    static void _afterWithdrawal(QPointer<WithdrawScreen> screen);

    LoadedReply _loaded;
    int _version = 0;

    LoadView *_body = nullptr;
    withdraw::Balance *_balance = nullptr;
    QVBoxLayout *_formSlot = nullptr;
    QWidget *_block = nullptr;
    withdraw::Form *_form = nullptr;
    withdraw::PayoutAccountCard *_payout = nullptr;
    withdraw::AutoPayoutCard *_auto = nullptr;
    QVBoxLayout *_historySlot = nullptr;
    QWidget *_history = nullptr;
};

} // namespace velmora
