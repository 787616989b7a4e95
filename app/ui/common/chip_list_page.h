#pragma once

#include "ui/common/choice_chips.h"
#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class FloatingButton;
class LoadError;
class LoadView;

// A page of one list chosen by chips: its bar, the figures its screen puts
// over the chips, the list (the screen's desktop table or narrow cards, made
// again for a language), pull to refresh, and the floating button of a new
// entry for a member whose reply says "can_manage". The list is a GET of
// `query` with the chosen chip as its value; of loads that overlap, the newest
// one's answer is shown. A row opens its detail page, and the list reloads once that
// page is gone. The page is a view of every record of its kind for the app's
// writes: a write of it (a form it opened that makes one, too) is held until
// the list has loaded what the service has.
class ChipListPage : public QWidget {
    Q_OBJECT

public:
    // What makes one such page differ from another.
    struct Look {
        QString titleKey; // the bar's title
        QString listName; // the scroll area's name
        QString query;    // the GET target before the chip's value ("invoices?status=")
        QString newKey;   // the floating button's label
        int spacing;      // between the figures, the chips and the list
    };

    QString filter() const { return _filter; }
    // The last reply of a load, none before the first.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    ChipListPage(Look look, QList<ChoiceChips::Choice> filters, QString filter, QWidget *parent);
    ~ChipListPage() override;

    // Where the screen adds its figures, before start().
    QVBoxLayout *column() const { return _column; }
    // Adds the chips and the list under the figures, then loads.
    void start();
    // Selects the chip of `filter` and loads its list (load's value).
    QCoro::Task<bool> showFilter(const QString &filter);
    // Loads the list of the chosen chip: true once it answered, or when a
    // newer load overtook it or the page went; false when it failed.
    QCoro::Task<bool> load();

    void changeEvent(QEvent *event) override;

private:
    // The list's table (desktop shell) or card (narrow), in the current language.
    virtual QWidget *_makeList(std::function<void(int)> open) = 0;
    // The "items" of a reply that succeeded.
    virtual void _takeItems(const QList<QJsonObject> &items) = 0;
    // The "stats" of the last reply (empty without one).
    virtual void _showFigures(const QJsonObject &stats) = 0;
    // The page of a row, to push.
    virtual QWidget *_detail(int row) = 0;
    virtual QCoro::Task<> _create() = 0;
    // The load the app's writes run when a write of the kind ends (load's
    // value): the list of the chosen chip, unless the screen shows another.
    virtual QCoro::Task<bool> _written() { return load(); }

    QCoro::Task<> _open(int row);
    void _buildList();
    void _render();

    Look _look;
    QList<ChoiceChips::Choice> _filters;
    QString _filter;
    LoadedReply _loaded;

    LoadView *_body = nullptr;
    QVBoxLayout *_page = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    ChoiceChips *_chips = nullptr;
    LoadError *_chipError = nullptr;
    std::optional<QString> _itemsOf; // the chip whose rows the list holds
    QWidget *_list = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora
