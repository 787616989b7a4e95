#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/list_page.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class LoadView;
class PageBar;
class Pill;
class ReplyBox;

// The colour of a ticket's status chip: blue while open, amber in progress,
// green once resolved, grey for anything else ("closed" included).
QColor ticketStatusColor(const QString &status);

// One support ticket: its subject, status, category and priority, the thread
// of messages, and, until it is closed, a reply box and the close button.
// A reply or close keeps both disabled until the ticket has been loaded
// again after it.
class TicketScreen : public QWidget {
    Q_OBJECT

public:
    explicit TicketScreen(QString id, QWidget *parent = nullptr);
    ~TicketScreen() override;

    QString id() const { return _id; }
    // The "ticket" object of the last reply; none before the first.
    const std::optional<QJsonObject> &ticket() const { return _ticket.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown. Whether it
    // answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load();
    // Posts "action", "id" and `extra` to "support/action" and says the
    // outcome; the writes load the ticket again before the buttons return.
    QCoro::Task<> _post(QString action, JsonBody extra = {});
    // How often the thread shown holds `text` as the member's own message.
    int _ownTexts(const QString &text) const;
    void _send();
    QCoro::Task<> _close();
    void _render();
    // The author's label of a message from `from`.
    static QString _who(const QString &from);

    QString _id;
    LoadedReply _ticket;
    Busy *_busy = nullptr;
    WriteControls _controls; // Send and Close, with the note under the box
    PageBar *_bar = nullptr;
    QPushButton *_closeButton = nullptr;
    LoadView *_body = nullptr;
    QLabel *_subject = nullptr;
    QHBoxLayout *_chipLine = nullptr;
    Pill *_pill = nullptr;
    QLabel *_about = nullptr;
    QVBoxLayout *_thread = nullptr;
    QWidget *_bottom = nullptr;
    QLabel *_closedNote = nullptr;
    ReplyBox *_reply = nullptr;
    // A reply sent without an answer, until a load shows it in the thread,
    // and how often the thread held its text when it was sent.
    QString _unsettled;
    int _unsettledBefore = 0;
};

} // namespace velmora
