#include "ui/common/detail_page.h"

#include "core/app_state.h"
#include "core/url_value.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_turn.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/info_line.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/section_title.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/form_save.h"
#include "ui/common/wait.h"
#include "core/writes.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

DetailPage::DetailPage(Look look, QString id, QWidget *parent)
    : QWidget(parent), _look(std::move(look)), _id(std::move(id))
{
    _busy = new Busy(this);

    _page = new QVBoxLayout(this);
    _page->setContentsMargins(0, 0, 0, 0);
    _page->setSpacing(0);
    _bar = pageBar(QString());
    _page->addWidget(_bar);

    _scroll = newPageScroll(_look.scrollName);
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, 24);
    _column->setSpacing(14);
}

DetailPage::~DetailPage() = default;

QVBoxLayout *DetailPage::addSection(const QString &titleKey, const QMargins &margins, const QString &titleName)
{
    QWidget *content = _column->parentWidget();
    auto *title = new SectionTitle(QString(), nullptr, content);
    if (!titleName.isEmpty())
        title->setObjectName(titleName);
    bindText(title->titleLabel(), titleKey);
    _column->addWidget(title);
    QFrame *frame = card(content);
    auto *rows = new QVBoxLayout(frame);
    rows->setContentsMargins(margins);
    rows->setSpacing(0);
    _column->addWidget(frame);
    return rows;
}

QFrame *DetailPage::card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    return frame;
}

QVBoxLayout *DetailPage::addHead()
{
    QFrame *head = card(_column->parentWidget());
    auto *column = new QVBoxLayout(head);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    _column->addWidget(head);
    return column;
}

void DetailPage::showLines(QVBoxLayout *layout, std::span<const std::pair<const char *, QString>> lines)
{
    clear(layout);
    for (const auto &[key, value] : lines) {
        auto *line = new InfoLine(uiText(QLatin1String(key)), value);
        line->setObjectName(QLatin1String(key));
        layout->addWidget(line);
    }
}

QLabel *DetailPage::noneLine(const QString &name, const QString &key, const QMargins &margins)
{
    auto *none = new QLabel(uiText(key));
    none->setObjectName(name);
    none->setTextFormat(Qt::PlainText);
    none->setWordWrap(true);
    none->setFont(bodyFont(13.5));
    none->setContentsMargins(margins);
    setMuted(none);
    return none;
}

void DetailPage::clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

void DetailPage::start()
{
    _column->addStretch(1);
    _scroll->setWidget(_column->parentWidget());
    new PullRefresh(_scroll, [this] { load(); });
    _body = new LoadView(_scroll, [this] { load(); });
    _page->addWidget(deskNarrow(_body), 1);

    // Every action on this record, also from this page opened before: its
    // buttons are held with a note over the page's cards, and a load error
    // shown meanwhile says that it is being checked.
    const QString actions = kindOfLoad(_look.query) + QStringLiteral("/*#") + _id;
    followWrite(_busy, actions, writeNote(_column, 0));
    _body->followWrite(actions);
    // Loaded again by the writes when one of this record ends, which stays
    // held until this load has answered (the check of one without an answer
    // waits for it in place of sending the same load, when it is its own).
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, kindOfLoad(_look.query), _id, [this] { return load(); }, _look.query + urlValue(_id));
    _render();
    load();
}

void DetailPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> DetailPage::load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _loaded.begin();
    // The id is a value of the query: it can add no field of its own nor cut the query.
    const auto reply = co_await whileAlive(this, state->api.get(_look.query + urlValue(_id)));
    if (!reply)
        co_return true;
    const bool answered = reply->ok();
    if (_loaded.take(ticket, answered ? ApiResult(reply->value().value(QLatin1String(_look.key)).toObject()) : *reply))
        _render();
    co_return answered;
}

QCoro::Task<> DetailPage::post(QString path, JsonBody body)
{
    // Confirmed already: a post asked for while another runs waits for it;
    // one while a write of this record is held sends nothing and says why.
    // The note its controls follow with: the page's own, when it put one under its actions.
    WriteEnds ends{this, WriteControls{_busy, nullptr}, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(path, _id), std::move(body));
    if (!reply)
        co_return;
    // The writes load the page again (a success, or no answer) and hold the
    // write until it has answered: the buttons come back on the object as it now is.
    toastWrite(this, *reply);
}

void DetailPage::_render()
{
    _loaded.present(_body);
    _show(_loaded.data.value_or(QJsonObject()));
}

} // namespace velmora
