#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QToolButton;
class QVBoxLayout;

namespace velmora {

class FloatingButton;
class LoadView;

// The business's events with their sales figures under the link of its
// events page; a card opens the event. A business without a pay address
// sees why its events are not listed and the way to choose the address.
// The gate for tickets of any event, and a new event on the website, for
// the members who may use them.
class EventsScreen : public QWidget {
    Q_OBJECT

public:
    explicit EventsScreen(QWidget *parent = nullptr);

    // The last reply that succeeded; none before the first.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown.
    QCoro::Task<> _load();
    QCoro::Task<> _open(QString id);
    QCoro::Task<> _openGate();
    void _chooseAddress();
    void _render();

    LoadedReply _loaded;

    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QToolButton *_scan = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora
