/*
 * Lists complaints as tappable tiles under a help text and a held-amount line, loaded from the
 * complaints endpoint. Loads start on creation, on the list page's refresh, after writes under
 * complaints and when an opened complaint page closes. Each accepted load re-renders every row
 * from the newest reply. Tapping a row pushes a ComplaintScreen for its id and waits for it to
 * close.
 */
#include "account/complaints_screen.h"

#include "account/complaint_screen.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/load_view.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/row_card.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

// One complaint: its reason, code, amount and day, and its chip (amber while
// the service still handles it, green once decided).
Tile *complaintRow(const QJsonObject &complaint, std::function<void()> onTap)
{
    auto *row = new Tile;
    row->setObjectName(QStringLiteral("complaintRow"));
    row->titleLabel()->setText(fieldText(complaint, "reason"));
    row->titleLabel()->setFont(bodyFont(15, QFont::Bold));
    // Code, amount and creation day are joined by middle dots. The day is formatted in the current
    // interface language, so the row needs rebuilding when the language changes.
    row->setSubtitle(textForm(complaint.value(QStringLiteral("code"))) + QStringLiteral(" · ") +
                     money(fieldNumber(complaint, "amount")) + QStringLiteral(" · ") +
                     when(uiLang(), fieldText(complaint, "created_at")));
    row->subtitleLabel()->setFont(bodyFont(12.5));
    const bool open = fieldTrue(complaint, "open");
    // Open complaints get the waiting colour, and decided ones the done colour.
    row->setTrailing(new Pill(fieldText(complaint, "status_label"),
                              QColor::fromRgb(open ? StatusColors::waiting : StatusColors::done)));
    row->setAction(std::move(onTap));
    return row;
}

} // namespace

ComplaintsScreen::ComplaintsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("complaintsScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);
    QLabel *help = keyText(QStringLiteral("complaints_help"), bodyFont(13), true, content);
    help->setObjectName(QStringLiteral("help"));
    column->addWidget(help);
    _held = textLabel(QString(), bodyFont(13.5, QFont::Bold), content);
    _held->setObjectName(QStringLiteral("held"));
    setTextTone(_held, TextTone::failed);
    column->addWidget(_held);
    _card = new RowCard(QStringLiteral("no_complaints"), content);
    column->addWidget(_card);
    column->addStretch(1);
    _body = setUpListPage(this, pageBar(QStringLiteral("complaints")), QStringLiteral("complaintList"), content,
                          [this] { _load(); });
    // Writes under complaints reload the list as well.
    onWritten(this, {QStringLiteral("complaints")}, [this] { _load(); });
    _render();
    _load();
}

ComplaintsScreen::~ComplaintsScreen() = default;

void ComplaintsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> ComplaintsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("complaints")));
    // A destroyed screen, or a reply overtaken by a newer load, leaves the page as it is.
    if (!reply || !_loaded.take(ticket, *reply))
        co_return;
    _render();
}

QCoro::Task<> ComplaintsScreen::_open(QString id)
{
    // Awaited into a value of its own: as the operand of `!` in the condition,
    // GCC 12 resumed a frame it had already let go when the page closed.
    const auto closed = co_await whileAlive(this, pushForValue(this, new ComplaintScreen(id)));
    // No value means this screen went away while the complaint page was open, so there is nothing
    // to reload.
    if (!closed)
        co_return;
    // The chips and the held amount follow what was done there.
    _load();
}

void ComplaintsScreen::_render()
{
    _loaded.present(_body);
    const QJsonObject list = _loaded.data.value_or(QJsonObject());
    const double held = fieldNumber(list, "held");
    // The held_text template gets the formatted amount filled in, and is shown only when the
    // amount is positive.
    _held->setText(held > 0 ? fill(uiText(QStringLiteral("held_text")), {{QStringLiteral("amount"), money(held)}})
                            : QString());
    _held->setVisible(held > 0);
    QList<QWidget *> rows;
    for (const QJsonObject &complaint : fieldObjects(list, "items")) {
        // The id is captured by value, so each row opens its own complaint even after the list is
        // rebuilt.
        const QString id = fieldId(complaint, "id");
        rows << complaintRow(complaint, [this, id] { _open(id); });
    }
    // Replaces all rows at once with the newly built tiles.
    _card->setRows(rows);
}

} // namespace velmora
