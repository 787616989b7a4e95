#pragma once

#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;

namespace velmora {

class LoadView;
class RowCard;

// Payers' complaints about payments to the business, under what the service
// holds back while it checks them. A row opens the complaint; the list loads
// again once that page closes.
class ComplaintsScreen : public QWidget {
    Q_OBJECT

public:
    explicit ComplaintsScreen(QWidget *parent = nullptr);
    ~ComplaintsScreen() override;

    // The list of the newest load answered, none before the first.
    const std::optional<QJsonObject> &data() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Of loads that overlap, the newest one's answer is shown.
    QCoro::Task<> _load();
    QCoro::Task<> _open(QString id);
    void _render();

    LoadedReply _loaded;
    LoadView *_body = nullptr;
    QLabel *_held = nullptr;
    RowCard *_card = nullptr;
};

} // namespace velmora
