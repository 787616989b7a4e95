#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;

namespace velmora {

class FloatingButton;
class LoadView;
class RowCard;

// The business's support tickets with the service: one row per ticket with
// its status and whether a reply is unread, a ticket's thread on a tap, and a
// new ticket from the floating button. The list loads again whenever a
// ticket's page closes.
class SupportScreen : public QWidget {
    Q_OBJECT

public:
    explicit SupportScreen(QWidget *parent = nullptr);
    ~SupportScreen() override;

    // The list of the newest load answered, none before the first.
    const std::optional<QJsonObject> &data() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown.
    QCoro::Task<> _load();
    QCoro::Task<> _create();
    // Shows the ticket's page and loads the list again once it is gone.
    QCoro::Task<> _open(QString id);
    void _render();

    LoadedReply _loaded;
    LoadView *_body = nullptr;
    RowCard *_card = nullptr;
    FloatingButton *_newTicket = nullptr;
};

} // namespace velmora
