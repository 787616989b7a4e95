/*
 * Shows one complaint, its notes as bubbles and an answer box, loading the complaint by id and
 * rebuilding the page from the newest reply. The constructor wires the pull, the retry and the
 * box's send to _load and _send, and registers _load with the shared writes. _send asks for
 * confirmation, then posts. When the outcome is unknown, it remembers the text and how many
 * matching business notes existed before the send. The next successful _load compares that count
 * to decide whether the answer arrived and whether the box can be cleared.
 */
#include "account/complaint_screen.h"

#include "account/bubble.h"
#include "account/reply_box.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/info_line.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The length cap handed to the reply box.
constexpr int kLongestAnswer = 1500;

void clear(QLayout *layout)
{
    // Deletes each widget together with its layout item, and repeats takeAt(0) until the layout is
    // empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

ComplaintScreen::ComplaintScreen(QString id, QWidget *parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("complaintScreen"));
    _busy = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    _bar = pageBar(QString());
    page->addWidget(_bar);

    auto *scroll = newPageScroll(QStringLiteral("complaintDetail"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("card"));
    _details = new QVBoxLayout(card);
    _details->setContentsMargins(18, 10, 18, 10);
    _details->setSpacing(0);
    column->addWidget(card);
    _notes = new QVBoxLayout;
    _notes->setSpacing(10);
    column->addLayout(_notes);
    column->addStretch(1);
    scroll->setWidget(content);
    // The pull gesture and the load view's retry both start the same _load.
    new PullRefresh(scroll, [this] { _load(); });
    _body = new LoadView(scroll, [this] { _load(); });
    _answer = new ReplyBox(QStringLiteral("write_answer"), kLongestAnswer, [this] { _send(); });
    _busy->add(_answer->sendButton());
    // An answer still on its way, or being checked, also from this page opened before.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("complaints/reply"), _id), _answer);
    // The view of this complaint: an answer to it ends once this page has
    // loaded what Velmora has (the list of complaints answering is not
    // enough), and is held until then; an answer whose reply was lost leaves
    // the box once such a load shows it among the notes.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("complaints"), _id, [this] { return _load(); });

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(_body, 1);
    bodyColumn->addWidget(_answer);
    page->addWidget(deskNarrow(body), 1);

    // Rendering before the first reply gives the page its empty shape while the load runs.
    _render();
    _load();
}

ComplaintScreen::~ComplaintScreen() = default;

void ComplaintScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> ComplaintScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    // The ticket marks this load. take() later accepts its result only if no newer load has begun,
    // so a slow older reply cannot overwrite a newer one.
    const LoadOrder::Ticket ticket = _complaint.begin();
    // The id is a value of the query: it can add no field of its own nor cut the query.
    const auto reply =
        co_await whileAlive(this, state->api.get(QStringLiteral("complaints/view?id=") + urlValue(_id)));
    // An empty result means the screen was destroyed while waiting, and the load still reports
    // true.
    if (!reply)
        co_return true;
    const ApiResult result = objectOf(*reply, "complaint", state->api.lang);
    if (!_complaint.take(ticket, result))
        co_return true;
    _render();
    // Only a successful load with an answer of unknown outcome checks the notes.
    if (result.ok() && !_unsettled.isEmpty()) {
        const int after = _ownTexts(_unsettled);
        _answer->clearIfArrived(_unsettled, _unsettledBefore, after);
        // If the notes now hold more copies of the text than when it was sent, for example 2 now
        // against 1 before, the answer arrived and is no longer tracked. Otherwise later loads
        // keep checking.
        if (after > _unsettledBefore)
            _unsettled.clear();
    }
    co_return result.ok();
}

QCoro::Task<> ComplaintScreen::_send()
{
    const QString text = _answer->trimmedText();
    // An empty answer, or any send while the screen is busy, posts nothing.
    if (text.isEmpty() || _busy->isBusy())
        co_return;
    const auto yes = co_await whileAlive(
        this, confirmDialog(this, uiText(QStringLiteral("answer_confirm")), uiText(QStringLiteral("send"))));
    // A destroyed screen (no value) and a declined dialog both stop here.
    if (!yes || !*yes)
        co_return;
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Counted before posting, so a later load can tell a new matching note from an identical
    // earlier answer.
    const int before = _ownTexts(text);
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), _id);
    body.emplace_back(QStringLiteral("text"), text);
    // Any earlier unsettled answer is dropped, so only this one is tracked.
    _unsettled.clear();
    WriteEnds ends{this, _controls, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("complaints/reply"), _id), std::move(body));
    if (!reply)
        co_return;
    // The box is emptied only on success, so a failed answer keeps its text for another try.
    if (reply->ok())
        _answer->clear();
    // Without an answer the writes load the complaint again, holding the
    // box, and its notes show whether the answer arrived.
    if (outcomeUnknown(*reply)) {
        _unsettled = text;
        _unsettledBefore = before;
    }
    toastWrite(this, *reply);
}

int ComplaintScreen::_ownTexts(const QString &text) const
{
    if (text.isEmpty() || !_complaint.data)
        return 0;
    return ownTexts(fieldObjects(*_complaint.data, "notes"), "who", QStringLiteral("business"), "text", text);
}

void ComplaintScreen::_render()
{
    _complaint.present(_body);
    // Before the first reply an empty object is used, and every line renders blank.
    const QJsonObject complaint = _complaint.data.value_or(QJsonObject());
    _bar->setTitle(fieldText(complaint, "code"));

    clear(_details);
    // The held line stays empty unless the held amount is positive.
    const double held = fieldNumber(complaint, "held");
    const std::pair<const char *, QString> lines[] = {
        {"reason", fieldText(complaint, "reason")},
        {"status", fieldText(complaint, "status_label")},
        {"amount", money(fieldNumber(complaint, "amount"))},
        {"customer", fieldText(complaint, "customer_name")},
        {"phone", fieldText(complaint, "phone")},
        {"reference", fieldText(complaint, "reference")},
        {"held", held > 0 ? money(held) : QString()},
    };
    for (const auto &[key, value] : lines) {
        // The third argument is true only for the reference line.
        auto *line = new InfoLine(uiText(QLatin1String(key)), value, QLatin1String(key) == QLatin1String("reference"));
        line->setObjectName(QLatin1String(key));
        _details->addWidget(line);
    }

    clear(_notes);
    const QList<QJsonObject> notes = fieldObjects(complaint, "notes");
    for (const QJsonObject &note : notes) {
        // A note whose who field is business is drawn as the business's own bubble.
        _notes->addWidget(new Bubble(fieldText(note, "who") == QLatin1String("business"), fieldText(note, "who_label"),
                                     fieldText(note, "text"), fieldText(note, "at")));
    }
    if (notes.isEmpty()) {
        auto *none = new QLabel(uiText(QStringLiteral("no_notes")));
        none->setObjectName(QStringLiteral("noNotes"));
        none->setTextFormat(Qt::PlainText);
        none->setFont(bodyFont(13.5));
        setMuted(none);
        _notes->addWidget(none);
    }
    // The box shows only after a reply, and only while the complaint is both answerable and open.
    _answer->setVisible(_complaint.data && fieldTrue(complaint, "can_answer") && fieldTrue(complaint, "open"));
}

} // namespace velmora
