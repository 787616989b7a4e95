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
    // Whether it answered (also when overtaken or gone).
    QCoro::Task<bool> _load();
    // The state's listener: a moved data-change counter loads again.
    void _changed();
    void _render();
    void _renderBlock(const QString &block);
    // After an accepted withdrawal, its dialog closed: the counter's move
    // for every other screen (the writes loaded this one).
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
