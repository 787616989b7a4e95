#pragma once

#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {


// The refunds asked for so far with their state; a tap shows one's detail.
// Refunds are started from a payment's detail, never here.
class RefundsScreen : public QWidget {
    Q_OBJECT

public:
    explicit RefundsScreen(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    void _render();
    // Opens the detail of one refund.
    void _show(const QJsonObject &refund);

    std::optional<QJsonObject> _reply;
    std::optional<QString> _error;
    LoadOrder _order;
    LoadView *_body = nullptr;
    QWidget *_list = nullptr; // the content under the load view, rebuilt by _render
};

} // namespace velmora
