#pragma once

#include "ui/common/form_save.h"
#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace velmora {

class Busy;
class LoadView;
class PageBar;
class ReplyBox;

// One complaint of a payer: its details, the notes so far and, while it is
// open and the service lets the business answer, the answer box. An answer
// is sent only after the member confirmed it; the box keeps its text until
// the service took it.
class ComplaintScreen : public QWidget {
    Q_OBJECT

public:
    explicit ComplaintScreen(QString id, QWidget *parent = nullptr);
    ~ComplaintScreen() override;

    QString id() const { return _id; }
    // The "complaint" object of the last reply; none before the first.
    const std::optional<QJsonObject> &complaint() const { return _complaint.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown. Whether it
    // answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load();
    // Asks, then posts the answer and says the outcome; the writes load the
    // complaint again before the box returns.
    QCoro::Task<> _send();
    // How often the notes shown hold `text` as the business's own answer.
    int _ownTexts(const QString &text) const;
    void _render();

    QString _id;
    LoadedReply _complaint;
    Busy *_busy = nullptr;
    WriteControls _controls; // Send, with the note under the box
    PageBar *_bar = nullptr;
    LoadView *_body = nullptr;
    QVBoxLayout *_details = nullptr;
    QVBoxLayout *_notes = nullptr;
    ReplyBox *_answer = nullptr;
    // An answer sent without a reply, until a load shows it in the notes,
    // and how often the notes held its text when it was sent.
    QString _unsettled;
    int _unsettledBefore = 0;
};

} // namespace velmora
