/*
 * Shows one support ticket as a page: its code in the bar, subject, status pill, category and
 * priority, the message thread as bubbles, and under the scrolling thread either a closing note or
 * a reply box. _load fetches "support/view" for the id and hands the answer to _ticket, which
 * keeps only the newest of overlapping loads, and then _render rebuilds the whole page from
 * _ticket.data. Replying and closing both go through _post to "support/action", and _busy covers
 * the close button and the send button. A reply whose outcome is unknown is remembered in
 * _unsettled until a later load shows it in the thread.
 */
#include "account/ticket_screen.h"

#include "account/bubble.h"
#include "account/reply_box.h"
#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "ui/common/form_save.h"
#include "ui/common/wrap_label.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Takes items from the front until none is left, deleting each item's widget along with the item;
// _render uses it to empty the thread before refilling it.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Any status other than these three, including "closed" or an empty one, gets the cancelled
// colour.
QColor ticketStatusColor(const QString &status)
{
    if (status == QLatin1String("open"))
        return QColor::fromRgb(StatusColors::progress);
    if (status == QLatin1String("in_progress"))
        return QColor::fromRgb(StatusColors::waiting);
    if (status == QLatin1String("resolved"))
        return QColor::fromRgb(StatusColors::done);
    return QColor::fromRgb(StatusColors::cancelled);
}

TicketScreen::TicketScreen(QString id, QWidget *parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("ticketScreen"));
    _busy = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    _closeButton = new QPushButton;
    _closeButton->setObjectName(QStringLiteral("close_ticket"));
    bindText(_closeButton, QStringLiteral("close_ticket"));
    setButtonKind(_closeButton, ButtonKind::text);
    // Stays hidden until _render has a loaded ticket that is not closed.
    _closeButton->hide();
    _busy->add(_closeButton);
    connect(_closeButton, &QPushButton::clicked, this, [this] { _close(); });
    _bar = pageBar(QString(), {_closeButton});
    page->addWidget(_bar);

    auto *scroll = newPageScroll(QStringLiteral("ticketThread"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    // A subject without a blank wraps inside itself instead of widening the thread.
    _subject = new WrapLabel(QString(), content);
    _subject->setObjectName(QStringLiteral("subject"));
    _subject->setFont(headingFont(19));
    column->addWidget(_subject);
    _chipLine = new QHBoxLayout;
    _chipLine->setSpacing(10);
    column->addLayout(_chipLine);
    _about = new QLabel(content);
    _about->setObjectName(QStringLiteral("about"));
    _about->setTextFormat(Qt::PlainText);
    _about->setFont(bodyFont(12.5));
    setMuted(_about);
    // _about takes the spare width, and _render inserts the status pill at index 0, before it.
    _chipLine->addWidget(_about, 1);
    column->addSpacing(4);
    _thread = new QVBoxLayout;
    _thread->setSpacing(10);
    column->addLayout(_thread);
    column->addStretch(1);
    scroll->setWidget(content);
    // Pulling down and the load view's retry both start the same _load.
    new PullRefresh(scroll, [this] { _load(); });
    _body = new LoadView(scroll, [this] { _load(); });
    // Under the thread, outside its scrolling: the closing note or the reply box.
    _bottom = new QWidget;
    auto *bottom = new QVBoxLayout(_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    _closedNote = new QLabel(_bottom);
    _closedNote->setObjectName(QStringLiteral("closedNote"));
    _closedNote->setTextFormat(Qt::PlainText);
    _closedNote->setWordWrap(true);
    _closedNote->setFont(bodyFont(13));
    _closedNote->setContentsMargins(16, 10, 16, 14);
    setMuted(_closedNote);
    bindText(_closedNote, QStringLiteral("ticket_closed_note"));
    bottom->addWidget(_closedNote);
    _reply = new ReplyBox(QStringLiteral("write_reply"), 0, [this] { _send(); }, _bottom);
    _busy->add(_reply->sendButton());
    bottom->addWidget(_reply);
    // A reply or a closing still on its way, or being checked, also from this
    // page opened before; its note goes under the box, once the box is placed.
    _controls = writeControls(_busy, QStringLiteral("support/action#* ") + _id, _reply);
    // The view of this ticket: a reply or closing of it ends once this page
    // has loaded what Velmora has (the list of tickets answering is not
    // enough), and is held until then; a reply whose answer was lost leaves
    // the box once such a load shows it in the thread.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("support"), _id, [this] { return _load(); });

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(_body, 1);
    bodyColumn->addWidget(_bottom);
    // The load view takes the height and the bottom part keeps its own, so the reply box stays
    // below the scrolling thread.
    page->addWidget(deskNarrow(body), 1);

    // Rendering before any data shows the load view's empty state, with the bottom part and the
    // close button hidden.
    _render();
    _load();
}

TicketScreen::~TicketScreen() = default;

void TicketScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Labels such as "You" or "Support agent" in the bubbles come from uiText, so the page is
    // rebuilt in the new language.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> TicketScreen::_load()
{
    AppState *state = AppState::instance();
    // Returns true when nothing more can answer: no app state, the page went away, or a newer load
    // took over; otherwise it reports whether this reply was ok.
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _ticket.begin();
    // The id is a value of the query: it can add no field of its own nor cut the query.
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("support/view?id=") + urlValue(_id)));
    if (!reply)
        co_return true;
    const ApiResult result = objectOf(*reply, "ticket", state->api.lang);
    if (!_ticket.take(ticket, result))
        co_return true;
    _render();
    // If the own-message count with the unsettled text grew, the reply has arrived and tracking
    // stops. For example, with before 1 and after 2 it is cleared; with 1 and 1 it is kept for the
    // next load.
    if (result.ok() && !_unsettled.isEmpty()) {
        const int after = _ownTexts(_unsettled);
        _reply->clearIfArrived(_unsettled, _unsettledBefore, after);
        if (after > _unsettledBefore)
            _unsettled.clear();
    }
    co_return result.ok();
}

QCoro::Task<> TicketScreen::_post(QString action, JsonBody extra)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    const bool reply = action == QLatin1String("reply");
    const QString sent = reply ? _reply->trimmedText() : QString();
    // Counts matching own messages in the thread loaded before posting; for "close" the text is
    // empty, so the count is 0.
    const int before = _ownTexts(sent);
    JsonBody body;
    body.emplace_back(QStringLiteral("action"), action);
    body.emplace_back(QStringLiteral("id"), _id);
    for (auto &field : extra)
        body.push_back(std::move(field));
    // A new post replaces any earlier unsettled reply, so an old count is never compared against
    // this one.
    _unsettled.clear();
    // The write is named by action and id, so closing ticket "T7" is "close T7" under
    // "support/action".
    const WriteOf write(QStringLiteral("support/action"), action + QLatin1Char(' ') + _id);
    WriteEnds ends{this, _controls, WriteView::of(this)};
    const auto result = co_await postFrom(std::move(ends), write, std::move(body));
    // No result means there is nothing left to update, so no toast is shown.
    if (!result)
        co_return;
    if (reply && result->ok())
        _reply->clear();
    // Without an answer the writes load the ticket again, holding the
    // controls, and the thread shows whether the reply arrived.
    if (reply && outcomeUnknown(*result)) {
        _unsettled = sent;
        _unsettledBefore = before;
    }
    toastWrite(this, *result);
}

// Returns 0 for empty text or before any load; otherwise it is what ownTexts gives for the loaded
// messages from "merchant" with this text.
int TicketScreen::_ownTexts(const QString &text) const
{
    if (text.isEmpty() || !_ticket.data)
        return 0;
    return ownTexts(fieldObjects(*_ticket.data, "messages"), "from", QStringLiteral("merchant"), "text", text);
}

void TicketScreen::_send()
{
    const QString text = _reply->trimmedText();
    // An empty or blank-only reply sends nothing; the post task below is started without awaiting
    // it.
    if (text.isEmpty())
        return;
    JsonBody extra;
    extra.emplace_back(QStringLiteral("message"), text);
    _post(QStringLiteral("reply"), std::move(extra));
}

QCoro::Task<> TicketScreen::_close()
{
    // Does nothing while a reply or closing is under way.
    if (_busy->isBusy())
        co_return;
    const auto yes = co_await whileAlive(this, confirmDialog(this, uiText(QStringLiteral("close_ticket_confirm")),
                                                             uiText(QStringLiteral("close_ticket"))));
    // An empty answer means the page went away during the dialog; false means the user declined.
    if (!yes || !*yes)
        co_return;
    _post(QStringLiteral("close"));
}

QString TicketScreen::_who(const QString &from)
{
    // Any sender other than "merchant" or "admin" is shown as the system.
    if (from == QLatin1String("merchant"))
        return uiText(QStringLiteral("you"));
    if (from == QLatin1String("admin"))
        return uiText(QStringLiteral("support_agent"));
    return uiText(QStringLiteral("system"));
}

void TicketScreen::_render()
{
    _ticket.present(_body);
    // With no loaded ticket, an empty object stands in, so every field reads empty.
    const QJsonObject ticket = _ticket.data.value_or(QJsonObject());
    const bool closed = fieldText(ticket, "status") == QLatin1String("closed");
    _bar->setTitle(fieldText(ticket, "code"));
    _closeButton->setVisible(_ticket.data && !closed);
    _bottom->setVisible(_ticket.data.has_value());
    _closedNote->setVisible(closed);
    _reply->setVisible(!closed);

    _subject->setText(fieldText(ticket, "subject"));
    // The pill is deleted and created again on each render, rather than updated in place.
    delete _pill;
    _pill = new Pill(fieldText(ticket, "status_label"), ticketStatusColor(fieldText(ticket, "status")));
    _chipLine->insertWidget(0, _pill);
    _about->setText(textForm(ticket.value(QStringLiteral("category"))) + QStringLiteral(" · ") +
                    textForm(ticket.value(QStringLiteral("priority"))));

    // The thread is fully rebuilt, and the "merchant" messages are drawn as the user's own
    // bubbles.
    clear(_thread);
    for (const QJsonObject &message : fieldObjects(ticket, "messages")) {
        const QString from = fieldText(message, "from");
        _thread->addWidget(new Bubble(from == QLatin1String("merchant"), _who(from), fieldText(message, "text"),
                                      fieldText(message, "at")));
    }
}

} // namespace velmora
