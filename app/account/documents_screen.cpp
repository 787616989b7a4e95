/*
 * Shows the account's verification state, a certification note and one card for each requested
 * document, built from the documents endpoint. _load fetches with a ticket so only the newest
 * reply is kept. _render then rebuilds the state icon and all item cards from scratch. A card's
 * upload button opens an UploadSheet configured from the reply, and after a successful upload the
 * signed-in member is read again. Each card also follows writes for its document type and hides
 * its status chip while one is under way.
 */
#include "account/documents_screen.h"

#include "account/account_views.h"
#include "account/upload_sheet.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The upload size limit used when the reply has no max_mb field.
constexpr int kDefaultMaxMb = 5;

// A short form for looking up an interface text by key.
QString t(const char *key)
{
    return uiText(QLatin1String(key));
}

} // namespace

DocumentsScreen::DocumentsScreen(QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);

    // The account's state.
    QFrame *state = newCard(content);
    auto *stateRow = new QHBoxLayout;
    stateRow->setSpacing(14);
    _stateIconSlot = new QVBoxLayout;
    stateRow->addLayout(_stateIconSlot);
    auto *stateTexts = new QVBoxLayout;
    stateTexts->setSpacing(2);
    _kycLabel = plainText(bodyFont(16, QFont::Bold), state, "kycLabel");
    stateTexts->addWidget(_kycLabel);
    _stateHelp = plainText(bodyFont(13), state, "stateHelp");
    setMuted(_stateHelp);
    stateTexts->addWidget(_stateHelp);
    stateRow->addLayout(stateTexts, 1);
    // The cast relies on newCard's card having a vertical column layout, and adds the row to it.
    static_cast<QVBoxLayout *>(state->layout())->addLayout(stateRow);
    column->addWidget(state);

    // Certification by a Commissioner for Oaths.
    auto *note = new QFrame(content);
    note->setObjectName(QStringLiteral("commissionerNote"));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(14, 12, 14, 12);
    noteRow->setSpacing(10);
    noteRow->addWidget(new GlyphView(QStringLiteral("gavel"), 20, QColor::fromRgb(NoticeTones::warning), note), 0,
                       Qt::AlignTop);
    QLabel *noteText = plainText(bodyFont(13, QFont::DemiBold), note);
    bindText(noteText, QStringLiteral("commissioner_note"));
    noteRow->addWidget(noteText, 1);
    // Kept so _render can show or hide the whole note.
    _commissioner = note;
    column->addWidget(note);

    // On every render a fresh items widget is added into this slot.
    _itemsSlot = new QVBoxLayout;
    _itemsSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_itemsSlot);
    column->addStretch(1);

    _bar = pageBar(QStringLiteral("documents"));
    _body = setUpListPage(this, _bar, QStringLiteral("documentsList"), content, [this] { _load(); });
    // The view of the documents: an upload ends once this list shows what
    // Velmora has, and is held until then.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("documents"), QString(), [this] { return _load(); },
                            QStringLiteral("documents"));
    _render();
    _load();
}

void DocumentsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QColor DocumentsScreen::statusColor(const QString &status)
{
    // Any other status, including the missing placeholder, falls back to the waiting colour.
    if (status == QLatin1String("approved"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("rejected"))
        return QColor::fromRgb(StatusColors::failed);
    if (status == QLatin1String("pending"))
        return QColor::fromRgb(StatusColors::progress);
    return QColor::fromRgb(StatusColors::waiting);
}

QCoro::Task<bool> DocumentsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("documents")));
    // An empty result (screen gone) or an overtaken load still reports true and changes nothing.
    if (!reply || !_loaded.take(ticket, *reply))
        co_return true;
    _render();
    // A reply that came back with an error reports false.
    co_return reply->ok();
}

QCoro::Task<> DocumentsScreen::_upload(QJsonObject item)
{
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const bool idMode = fieldTrue(reply, "personal");
    const double mb = fieldNumber(reply, "max_mb", kDefaultMaxMb);
    // Truncates toward zero and clamps before converting, so the value stays in int range. For
    // example, 7.9 becomes 7 and 1e12 becomes 1000000000.
    const int maxMb = int(std::clamp(std::trunc(mb), -1e9, 1e9));
    const auto uploaded = co_await whileAlive(this, UploadSheet::ask(this, std::move(item), idMode, maxMb));
    // A destroyed screen, or a sheet that ended without an upload, leaves the member's record as
    // it is.
    if (!uploaded || !*uploaded)
        co_return;
    // The writes have loaded the documents again; the member's record (its
    // verification state) follows.
    _refreshUser();
}

QCoro::Task<> DocumentsScreen::_refreshUser()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Awaited without whileAlive, because this static function touches no member of the screen.
    const DoneResult done = co_await state->refresh();
    if (!done.ok())
        handleApiError(done.error());
}

void DocumentsScreen::_render()
{
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const bool personal = fieldTrue(reply, "personal");
    // The title is set before the empty check, so the default documents title shows while nothing
    // is loaded.
    _bar->setTitle(t(personal ? "my_id" : "documents"));
    _loaded.present(_body);
    // Before the first reply, only the title and the load view are updated.
    if (!_loaded.data)
        return;

    const bool verified = fieldText(reply, "kyc_status") == QLatin1String("verified");
    // The glyph and colour depend on the state, so the old icon is deleted and a new one made. On
    // the first render the pointer is null and nothing is deleted.
    delete _stateIcon;
    _stateIcon = new GlyphView(verified ? QStringLiteral("verified") : QStringLiteral("shield"), 40,
                               QColor::fromRgb(verified ? StatusColors::done : StatusColors::waiting));
    _stateIcon->setObjectName(QStringLiteral("stateIcon"));
    _stateIconSlot->addWidget(_stateIcon, 0, Qt::AlignTop);
    _kycLabel->setText(fieldText(reply, "kyc_label"));
    // Personal accounts show the ID help, and others show what they are registered as.
    _stateHelp->setText(personal ? t("id_help") : t("registered_as") + QStringLiteral(": ") + fieldText(reply, "registered_as"));
    _commissioner->setVisible(fieldTrue(reply, "commissioner"));

    // Deleting the previous items widget also deletes all its cards. The QPointer is null on the
    // first render, so nothing is deleted then.
    delete _items;
    _items = new QWidget;
    auto *column = new QVBoxLayout(_items);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QJsonObject &item : fieldObjects(reply, "items"))
        column->addWidget(_itemCard(item, personal));
    _itemsSlot->addWidget(_items);
}

QWidget *DocumentsScreen::_itemCard(const QJsonObject &item, bool personal)
{
    // Made without a parent, it gets one when added to the items column.
    QFrame *card = newCard(nullptr);
    card->setProperty("docType", fieldText(item, "type"));
    const QString sent = fieldText(item, "status");
    // An item with no status counts as missing, which picks the upload wording and the waiting
    // colour.
    const QString status = sent.isEmpty() ? QStringLiteral("missing") : sent;

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QString title = fieldText(item, "label");
    // Only non-personal accounts mark optional documents, and a personal account's titles get no
    // suffix.
    if (!personal && !fieldTrue(item, "required"))
        title += QStringLiteral(" (") + t("optional") + QLatin1Char(')');
    QLabel *name = plainText(bodyFont(15, QFont::Bold), card, "title");
    name->setText(title);
    heading->addWidget(name, 1);
    auto *chip = new Pill(fieldText(item, "status_label"), statusColor(status), card);
    chip->setObjectName(QStringLiteral("status"));
    heading->addWidget(chip, 0, Qt::AlignTop);
    static_cast<QVBoxLayout *>(card->layout())->addLayout(heading);

    const QString idNumber = fieldText(item, "id_number");
    const QString fileName = fieldText(item, "file_name");
    if (!idNumber.isEmpty() || !fileName.isEmpty()) {
        // Empty parts are dropped before joining, so only the values present are separated by
        // dots.
        QStringList parts{idNumber, fileName, when(uiLang(), fieldText(item, "uploaded_at"))};
        parts.removeAll(QString());
        QLabel *details = plainText(bodyFont(12.5), card, "details");
        setMuted(details);
        details->setText(parts.join(QStringLiteral(" · ")));
        card->layout()->addWidget(details);
    }
    const QString note = fieldText(item, "note");
    if (!note.isEmpty()) {
        QLabel *refusal = plainText(bodyFont(13), card, "refusal");
        setTextTone(refusal, TextTone::failed);
        refusal->setText(t("why_refused") + QStringLiteral(": ") + note);
        card->layout()->addWidget(refusal);
    }
    // A pending item offers no upload. A missing one says upload, and any other state says upload
    // again.
    if (fieldTrue(item, "can_upload") && status != QLatin1String("pending")) {
        QPushButton *upload = keyButton(status == QLatin1String("missing") ? QStringLiteral("upload")
                                                                           : QStringLiteral("upload_again"),
                                        ButtonKind::text, QStringLiteral("upload"), card);
        upload->setObjectName(QStringLiteral("upload"));
        // The item is captured by value, so the button keeps its own copy until the page
        // re-renders.
        connect(upload, &QPushButton::clicked, this, [this, item] { _upload(item); });
        card->layout()->addWidget(upload);
        card->layout()->setAlignment(upload, Qt::AlignRight);
        // While an upload of it is on its way or being checked, also from a
        // sheet closed since, Velmora may have it already: the card says so
        // in place of its state (the sheet it opens holds its own button).
        auto *busy = new Busy(card);
        busy->add(upload);
        // Ties the busy state to upload writes for this card's document type.
        followWrite(busy, WriteOf(QStringLiteral("documents/upload"), fieldText(item, "type")), upload);
        // The chip is hidden while busy, both now and on each later change.
        chip->setVisible(!busy->isBusy());
        connect(busy, &Busy::changed, chip, [chip](bool held) { chip->setVisible(!held); });
    }
    return card;
}

} // namespace velmora
