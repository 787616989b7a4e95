#include "ui/common/form_save.h"
#include "ui/common/chip_list_page.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "ui/common/desk.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

ChipListPage::ChipListPage(Look look, QList<ChoiceChips::Choice> filters, QString filter, QWidget *parent)
    : QWidget(parent), _look(std::move(look)), _filters(std::move(filters)), _filter(std::move(filter))
{
    _page = new QVBoxLayout(this);
    _page->setContentsMargins(0, 0, 0, 0);
    _page->setSpacing(0);
    _page->addWidget(pageBar(_look.titleKey));

    _scroll = newPageScroll(_look.listName);
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    const int side = Desk::wide ? 24 : 16;
    _column->setContentsMargins(side, 12, side, FloatingButton::kClearance);
    _column->setSpacing(_look.spacing);
}

ChipListPage::~ChipListPage() = default;

void ChipListPage::start()
{
    QWidget *content = _column->parentWidget();
    _chips = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::scroll, ChoiceChips::Look::plain, content);
    _chips->setObjectName(QStringLiteral("filters"));
    _chips->setChoices(_filters);
    _chips->setSelected(_filter);
    connect(_chips, &ChoiceChips::chosen, this, [this](const QString &picked) {
        _filter = picked;
        load();
    });
    _column->addWidget(_chips);
    // A chip whose load failed shows the failure in place of another chip's rows.
    _chipError = new LoadError(QString(), [this] {
        _chipError->retryButton()->setEnabled(false);
        load();
    }, content);
    _chipError->setObjectName(QStringLiteral("chipError"));
    _chipError->hide();
    _column->addWidget(_chipError);
    _buildList();
    _column->addStretch(1);
    _scroll->setWidget(content);
    new PullRefresh(_scroll, [this] { load(); });

    _body = new LoadView(_scroll, [this] { load(); });
    _page->addWidget(_body, 1);

    _newButton = new FloatingButton(QStringLiteral("add"), _look.newKey, this);
    connect(_newButton, &QPushButton::clicked, this, [this] { _create(); });

    // A write of what the list shows, also from a form closed since, loads it
    // again as the write's view (load), before the write is free: nothing more after.
    _render();
    load();
}

void ChipListPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        _buildList();
        _render();
    }
}

void ChipListPage::_buildList()
{
    _list = swapWidget(_column, _list, _makeList([this](int row) { _open(row); }));
}

QCoro::Task<bool> ChipListPage::showFilter(const QString &filter)
{
    _filter = filter;
    _chips->setSelected(_filter);
    return load();
}

QCoro::Task<bool> ChipListPage::load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const QString path = _look.query + urlValue(_filter);
    // Said again with each chip: a check of the same list waits for this load
    // in place of sending its own beside it.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, kindOfLoad(_look.query), QString(), [this] { return _written(); }, path);
    const QString filter = _filter;
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(path));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return true;
    if (reply->ok()) {
        _takeItems(fieldObjects(*_loaded.data, "items"));
        _itemsOf = filter;
    } else if (_itemsOf && *_itemsOf != filter) {
        // The rows of another chip are not this one's.
        _takeItems({});
        _itemsOf.reset();
    }
    _render();
    co_return reply->ok();
}

QCoro::Task<> ChipListPage::_open(int row)
{
    // Awaited into a value of its own: as the operand of `!`, GCC 12 was seen
    // resuming a frame it had already let go when the page closed.
    const auto closed = co_await whileAlive(this, pushForValue(this, _detail(row)));
    if (!closed)
        co_return;
    // Whatever was done there, or nothing, shows at once.
    load();
}

void ChipListPage::_render()
{
    _loaded.present(_body);
    const std::optional<QJsonObject> &data = _loaded.data;
    const bool failed = data && _loaded.error && !_itemsOf;
    if (failed)
        _chipError->setMessage(*_loaded.error);
    _chipError->retryButton()->setEnabled(true);
    _chipError->setVisible(failed);
    _list->setVisible(!failed);
    _showFigures(data ? data->value(QStringLiteral("stats")).toObject() : QJsonObject());
    _newButton->setVisible(data && fieldTrue(*data, "can_manage"));
}

} // namespace velmora
