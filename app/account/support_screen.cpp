/*
 * Lists the business's support tickets and creates new ones. SupportScreen builds a list page
 * whose refresh, and any write under "support", calls _load; _load fetches "support", keeps the
 * answer in _loaded, and _render turns its "items" into tappable rows. The floating button opens
 * NewTicketSheet with the categories of the last answer; the sheet posts a "create" action and
 * closes with the reply. _create then opens the new ticket by its id, or reloads the list when the
 * reply carries none. Closing a ticket's page reloads the list as well.
 */
#include "account/support_screen.h"

#include "account/ticket_screen.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/choice_chips.h"
#include "ui/common/error_line.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/line_input.h"
#include "ui/common/load_view.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/row_card.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The form of a new ticket: subject, category, priority and description. It
// checks nothing and closes with the create reply; a refusal stays in it in red.
class NewTicketSheet : public QWidget {
public:
    NewTicketSheet(const QStringList &categories, SheetHandle handle) : _handle(handle)
    {
        setObjectName(QStringLiteral("newTicketSheet"));
        // With no categories the chips are hidden further down, so "Other" is the category every
        // ticket from this sheet sends.
        _category = categories.isEmpty() ? QStringLiteral("Other") : categories.first();
        _busy = new Busy(this);

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(12);
        auto *heading = new QLabel(this);
        heading->setObjectName(QStringLiteral("title"));
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(headingFont(19));
        bindText(heading, QStringLiteral("new_ticket"));
        column->addWidget(heading);

        _subject = new TextField(QStringLiteral("subject"), this);
        _subject->setObjectName(QStringLiteral("subject"));
        column->addWidget(_subject);
        column->addSpacing(-6);
        column->addWidget(lengthCounter(_subject->edit(), 200));

        _categories = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, this);
        _categories->setObjectName(QStringLiteral("categories"));
        QList<ChoiceChips::Choice> choices;
        for (const QString &category : categories)
            choices.append({category, QStringLiteral("cat_") + category.toLower(), QString()});
        _categories->setChoices(choices);
        _categories->setSelected(_category);
        _categories->setVisible(!categories.isEmpty());
        // The handler records the choice and marks it on the chips itself, so what is shown and
        // what is sent stay the same.
        connect(_categories, &ChoiceChips::chosen, this, [this](const QString &category) {
            _category = category;
            _categories->setSelected(category);
        });
        column->addWidget(_categories);

        _priorities = new SegmentedBar({{QStringLiteral("Low"), QStringLiteral("prio_low"), QString()},
                                        {QStringLiteral("Medium"), QStringLiteral("prio_medium"), QString()},
                                        {QStringLiteral("High"), QStringLiteral("prio_high"), QString()}},
                                       _priority, this);
        _priorities->setObjectName(QStringLiteral("priority"));
        connect(_priorities, &SegmentedBar::chosen, this, [this](const QString &priority) { _priority = priority; });
        column->addWidget(_priorities);

        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(bodyFont(13, QFont::DemiBold));
        bindText(label, QStringLiteral("describe_problem"));
        column->addWidget(label);
        _description = new QPlainTextEdit(this);
        _description->setObjectName(QStringLiteral("description"));
        _description->setFont(bodyFont(14));
        _description->setTabChangesFocus(true);
        setLook(_description, QStringLiteral("field"));
        growWithText(_description, 4, 8);
        column->addWidget(_description);

        _errorLine = errorLine(this);
        column->addWidget(_errorLine);
        auto *send = new BusyButton(_busy, QStringLiteral("send"), this);
        send->setObjectName(QStringLiteral("send"));
        send->setAutoDefault(false);
        connect(send, &QPushButton::clicked, this, [this] { _send(); });
        column->addWidget(send);
        // A ticket still on its way, or being checked, holds this sheet opened again.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("support/action"), QStringLiteral("create")), send);
        column->addStretch(1);
    }

private:
    QCoro::Task<> _send()
    {
        // The action goes first, then the fields. The subject and description are trimmed but
        // otherwise sent unchecked, so any refusal comes from the service's reply.
        JsonBody body;
        body.emplace_back(QStringLiteral("action"), QStringLiteral("create"));
        body.emplace_back(QStringLiteral("subject"), _subject->text().trimmed());
        body.emplace_back(QStringLiteral("category"), _category);
        body.emplace_back(QStringLiteral("priority"), _priority);
        body.emplace_back(QStringLiteral("description"), _description->toPlainText().trimmed());
        WriteEnds ends{this, _controls, WriteView::none("a new ticket shows on its own page, opened once it is made")};
        co_await saveForm(std::move(ends), _errorLine, WriteOf(QStringLiteral("support/action"), QStringLiteral("create")),
                          std::move(body),
                          closeOnSave(_handle));
    }

    SheetHandle _handle;
    QString _category;
    QString _priority = QStringLiteral("Medium");
    Busy *_busy = nullptr;
    WriteControls _controls;
    TextField *_subject = nullptr;
    ChoiceChips *_categories = nullptr;
    SegmentedBar *_priorities = nullptr;
    QPlainTextEdit *_description = nullptr;
    QLabel *_errorLine = nullptr;
};

// One ticket of the list: the subject (bolder while a reply is unread), its
// code, category and last change, and the status chip with "new reply" under it.
Tile *ticketRow(const QJsonObject &ticket, std::function<void()> onTap)
{
    // Any unread count above zero sets the bolder title and adds the "new reply" label. A missing
    // or zero count leaves both off.
    const bool unread = fieldNumber(ticket, "unread") > 0;
    auto *row = new Tile;
    row->setObjectName(QStringLiteral("ticketRow"));
    row->titleLabel()->setText(fieldText(ticket, "subject"));
    row->titleLabel()->setFont(bodyFont(15, unread ? QFont::ExtraBold : QFont::Bold));
    // The code and category go through textForm and not fieldText, so a number sent as the code
    // still shows. Example: "T-12 · Billing · " followed by the last change's time in the UI
    // language.
    row->setSubtitle(textForm(ticket.value(QStringLiteral("code"))) + QStringLiteral(" · ") +
                     textForm(ticket.value(QStringLiteral("category"))) + QStringLiteral(" · ") +
                     when(uiLang(), fieldText(ticket, "updated_at")));
    row->subtitleLabel()->setFont(bodyFont(12.5));

    auto *end = new QWidget;
    auto *endColumn = new QVBoxLayout(end);
    endColumn->setContentsMargins(0, 0, 0, 0);
    endColumn->setSpacing(4);
    endColumn->addWidget(new Pill(fieldText(ticket, "status_label"), ticketStatusColor(fieldText(ticket, "status"))),
                         0, Qt::AlignRight);
    if (unread) {
        auto *fresh = new QLabel(uiText(QStringLiteral("new_reply")));
        fresh->setObjectName(QStringLiteral("newReply"));
        fresh->setTextFormat(Qt::PlainText);
        fresh->setFont(bodyFont(11.5, QFont::Bold));
        setTextTone(fresh, TextTone::failed);
        endColumn->addWidget(fresh, 0, Qt::AlignRight);
    }
    row->setTrailing(end);
    row->setAction(std::move(onTap));
    return row;
}

// Only the string entries of `list` are kept. A value that is not an array gives an empty array,
// and so an empty list.
QStringList texts(const QJsonValue &list)
{
    QStringList out;
    for (const QJsonValue &value : list.toArray())
        if (value.isString())
            out << value.toString();
    return out;
}

} // namespace

SupportScreen::SupportScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("supportScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The bottom margin is the floating button's clearance, so the last row can scroll clear of
    // the button.
    column->setContentsMargins(16, 12, 16, FloatingButton::kClearance);
    column->setSpacing(12);
    _card = new RowCard(QStringLiteral("no_tickets"), content);
    column->addWidget(_card);
    column->addStretch(1);
    _body = setUpListPage(this, pageBar(QStringLiteral("support_tickets")), QStringLiteral("ticketList"), content,
                          [this] { _load(); });
    // Any write filed under "support" reloads the list, including a ticket created from the sheet.
    onWritten(this, {QStringLiteral("support")}, [this] { _load(); });

    _newTicket = new FloatingButton(QStringLiteral("add_comment"), QStringLiteral("new_ticket"), this);
    _newTicket->setObjectName(QStringLiteral("newTicket"));
    connect(_newTicket, &QPushButton::clicked, this, [this] { _create(); });

    // _render runs before the first answer, so _body shows the loading state and an empty card at
    // once.
    _render();
    _load();
}

SupportScreen::~SupportScreen() = default;

void SupportScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // On a language change the rows are built again, so the translated texts and the relative
    // times follow the new language.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> SupportScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // The ticket marks this load's place. take() refuses the answer when a newer load has begun
    // since, so an older, slower reply never replaces a newer one.
    const LoadOrder::Ticket ticket = _loaded.begin();
    // whileAlive gives an empty result when the page is destroyed during the wait, and the
    // coroutine then ends without touching it.
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("support")));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return;
    _render();
}

QCoro::Task<> SupportScreen::_create()
{
    // Before the first answer, or with no "categories" array, this list is empty and the sheet
    // falls back to "Other".
    const QStringList categories = _loaded.data ? texts(_loaded.data->value(QStringLiteral("categories"))) : QStringList();
    const SheetBuilder builder = [categories](SheetHandle handle) -> QWidget * {
        return new NewTicketSheet(categories, handle);
    };
    // An empty result means the page went away while the sheet was open.
    const auto closed = co_await whileAlive(this, showSheet(builder, this, true));
    if (!closed)
        co_return;
    // When savedReply yields nothing, the screen neither reloads nor opens a page.
    const std::optional<QJsonObject> reply = savedReply(this, *closed);
    if (!reply)
        co_return;
    // Without an answer there is no new ticket to open: the list shows what the service has.
    const QString id = fieldId(*reply, "id");
    if (id.isEmpty())
        _load();
    else
        _open(id);
}

QCoro::Task<> SupportScreen::_open(QString id)
{
    // Awaited into a value of its own: as the operand of `!` in the condition,
    // GCC 12 resumed a frame it had already let go when the page closed.
    const auto closed = co_await whileAlive(this, pushForValue(this, new TicketScreen(id)));
    if (!closed)
        co_return;
    // The list reloads whatever value the ticket's page closed with, so its status and unread
    // marks are current.
    _load();
}

void SupportScreen::_render()
{
    // present() shows the load state on _body before the rows are replaced.
    _loaded.present(_body);
    QList<QWidget *> rows;
    // With no data, every row is dropped. setRows then shows the card with nothing in it, as it
    // was built with the "no_tickets" key.
    const QList<QJsonObject> tickets = _loaded.data ? fieldObjects(*_loaded.data, "items") : QList<QJsonObject>();
    for (const QJsonObject &ticket : tickets) {
        const QString id = fieldId(ticket, "id");
        // The id is captured by value, so a row opens its own ticket even after `tickets` goes out
        // of scope.
        rows << ticketRow(ticket, [this, id] { _open(id); });
    }
    _card->setRows(rows);
}

} // namespace velmora
