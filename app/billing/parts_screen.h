#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;

namespace velmora {

class Busy;
class ChoiceChips;
class FitLabel;
class FloatingButton;
class LoadView;
class ModelRows;
class PlanRows;

// The business's pay-in-parts plans by state ("open" at first) and a search
// over name, phone and item, under three figures (paying now, paid and to
// hand over, money still to come). A card opens the plan's sheet, decided
// when it opens: its managing actions (cash, reminder, more time, collected,
// cancel) close it first and reload after their reply; WhatsApp and the
// customer's page leave it open. The floating button, for managers, starts
// a new plan. Of loads that overlap, the newest one's answer is shown.
class PartsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PartsScreen(QWidget *parent = nullptr);
    ~PartsScreen() override;

    QString filter() const { return _filter; }
    // The last list reply, none before the first.
    const std::optional<QJsonObject> &data() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether it answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load();
    QCoro::Task<> _create();
    QCoro::Task<> _open(QJsonObject plan);
    // Posts the action with the plan's "id" as it came, from this page: the
    // sheet it came from is closed already.
    QCoro::Task<> _act(QJsonObject plan, QString action, JsonBody extra = {});
    QCoro::Task<> _moreTime(QJsonObject plan);
    QCoro::Task<> _cash(QJsonObject plan);
    QCoro::Task<> _cancel(QJsonObject plan);
    void _choose(const QString &filter);
    void _render();

    QString _filter = QStringLiteral("open");
    LoadedReply _loaded;
    Busy *_acting = nullptr; // one posting action at a time; the next waits its turn
    WriteControls _controls; // _acting, following every action on a plan

    PlanRows *_rows = nullptr;
    LoadView *_body = nullptr;
    QList<FitLabel *> _figures; // paying now, to hand over, still to come
    ChoiceChips *_chips = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_empty = nullptr;
    ModelRows *_cards = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora
