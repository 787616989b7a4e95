/*
 * Builds the screen where the member asks for a verified statement over a range of months and
 * manages the codes made earlier. The constructor lays out two month drop-downs, a note field, a
 * Make button and a list area, then starts _load. _load fetches "statements" and then
 * "statements/checks", and _render redraws everything from _months, _checks, _from, _to and
 * _error. _make posts the range and note and keeps the answer in _made, which the next successful
 * _load opens as a sheet. Each valid code's card gets a Stop button whose write controls sit in
 * _stopControls under its code, and _stop sends only if that entry still exists after the
 * confirmation dialog.
 */
#include "money/verified_statements.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "money/month_field.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/qr_view.h"
#include "ui/common/section_title.h"
#include "ui/common/share.h"
#include "ui/common/sheet.h"
#include "ui/common/spinner.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QClipboard>
#include <utility>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// The dark colour of the QR modules in checkSheet; the light side is the white square painted
// behind the code.
constexpr QRgb kNavy = 0xFF082433;
// Side passed to QrView for the sheet's QR code.
constexpr int kQrSide = 190;

// Every caller sets the text afterwards, so the label starts empty.
QLabel *plainLabel(QWidget *parent, const QFont &font, Qt::Alignment alignment = Qt::AlignLeft)
{
    QLabel *label = textLabel(QString(), font, parent);
    label->setAlignment(alignment);
    return label;
}

// The QR code on a white square, 10 pixels of margin around it.
class WhiteSquare : public QWidget {
public:
    // The layout puts `inner` inside this widget, so the 10 pixels of white show as a border on
    // every side of the code.
    WhiteSquare(QWidget *inner, QWidget *parent) : QWidget(parent)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(10, 10, 10, 10);
        box->addWidget(inner);
    }

protected:
    // The whole rect is filled, margins included, so the dark QR keeps a white background whatever
    // the theme draws around it.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// Bodies are made outside the coroutines: GCC 12 cannot build an initializer
// list of text literals inside one.
JsonBody verifyBody(const QString &from, const QString &to, const QString &note)
{
    // `from` and `to` are the month keys held in _from and _to; only the note is trimmed.
    return {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("note"), note.trimmed()}};
}

JsonBody revokeBody(const QJsonObject &check)
{
    // Only the "code" field of the check is sent; the rest of the object stays on the client.
    return {{QStringLiteral("code"), check.value(QLatin1String("code"))}};
}

// _render compares this with "valid" and "revoked"; any other value, including an empty one, is
// shown as expired.
QString checkState(const QJsonObject &check)
{
    return fieldText(check, "state");
}

// The sheet of a code: the QR of its link, the code, the link, copy and share.
QWidget *checkSheet(const QJsonObject &check)
{
    // `link` feeds the QR, the shown line, Copy and Share; `period` is also captured by the Share
    // handler.
    const QString link = fieldText(check, "link");
    const QString period = fieldText(check, "period");
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("checkSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(10);
    column->addWidget(new GlyphView(QStringLiteral("verified_user"), 48, QColor::fromRgb(StatusColors::done), content),
                      0, Qt::AlignHCenter);
    column->addWidget(centredText(QStringLiteral("verified_ready"), headingFont(20), false, content));
    QLabel *periodLine = plainLabel(content, bodyFont(13), Qt::AlignCenter);
    periodLine->setObjectName(QStringLiteral("period"));
    setMuted(periodLine);
    periodLine->setText(period);
    column->addWidget(periodLine);
    // The QR encodes the full link, scheme included, while the line under the code shows it
    // through shownLink without the scheme.
    auto *qr = new QrView(link, kQrSide, QrLevel::Low);
    qr->setObjectName(QStringLiteral("qr"));
    qr->setDark(QColor::fromRgb(kNavy));
    column->addWidget(new WhiteSquare(qr, content), 0, Qt::AlignHCenter);
    QFont codeFont = bodyFont(26, QFont::ExtraBold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    QLabel *code = plainLabel(content, codeFont, Qt::AlignCenter);
    code->setObjectName(QStringLiteral("code"));
    // The code can be selected by hand; the Copy button copies the link, not the code.
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->setText(fieldText(check, "code_show"));
    column->addWidget(code);
    QLabel *linkLine = plainLabel(content, bodyFont(13), Qt::AlignCenter);
    linkLine->setObjectName(QStringLiteral("link"));
    linkLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setLook(linkLine, QStringLiteral("brand"));
    linkLine->setText(shownLink(link));
    column->addWidget(linkLine);
    column->addWidget(centredText(QStringLiteral("verified_help"), bodyFont(12.5), true, content));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton *copy = keyButton(QStringLiteral("copy"), ButtonKind::outlined, QStringLiteral("content_copy"), content);
    copy->setObjectName(QStringLiteral("copy"));
    // Both handlers capture `link` (and Share also `period`) by value, so they still work after
    // this function returns; with `content` as context they end with the sheet.
    QObject::connect(copy, &QPushButton::clicked, content, [content, link] {
        // The clipboard may be null; the "copied" toast is shown either way.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(link);
        toast(content, uiText(QStringLiteral("copied")));
    });
    QPushButton *share = keyButton(QStringLiteral("share"), ButtonKind::filled, QStringLiteral("share"), content);
    share->setObjectName(QStringLiteral("share"));
    QObject::connect(share, &QPushButton::clicked, content, [content, link, period] {
        // The shared text is the translated "verified_share" text, a space, the period, ": " and
        // the full link.
        shareText(content, uiText(QStringLiteral("verified_share")) + QLatin1Char(' ') + period +
                               QStringLiteral(": ") + link);
    });
    // Equal stretch makes Copy and Share split the row evenly.
    buttons->addWidget(copy, 1);
    buttons->addWidget(share, 1);
    column->addLayout(buttons);
    return content;
}

} // namespace

QString shownLink(const QString &link)
{
    // Static, so the pattern is built once; "^" anchors it, so a scheme appearing later in the
    // string is left in place.
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    QString shown = link;
    // `link` is const, so the removal happens on a copy.
    return shown.remove(scheme);
}

VerifiedStatementsScreen::VerifiedStatementsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("verifiedStatementsScreen"));
    _busy = new Busy(this);
    // The busy time ends with every control enabled: the month rule comes back.
    connect(_busy, &Busy::changed, this, [this] { _render(); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    QLabel *intro = centredText(QStringLiteral("verified_intro"), bodyFont(13), true, content);
    intro->setAlignment(Qt::AlignLeft);
    column->addWidget(intro);

    auto *range = new QHBoxLayout;
    range->setSpacing(10);
    // A choice only updates _from or _to; nothing is sent and nothing is redrawn until Make is
    // pressed.
    _fromField = _monthField(QStringLiteral("from_month"), [this](const QString &key) { _from = key; });
    _toField = _monthField(QStringLiteral("to_month"), [this](const QString &key) { _to = key; });
    range->addWidget(_fromField, 1);
    range->addWidget(_toField, 1);
    column->addLayout(range);

    _note = new TextField(QStringLiteral("verified_for"), content);
    _note->setObjectName(QStringLiteral("note"));
    column->addWidget(_note);

    _makeButton = keyButton(QStringLiteral("verified_make"), ButtonKind::filled, QStringLiteral("verified_user"), content);
    _makeButton->setObjectName(QStringLiteral("make"));
    spinWhileBusy(_makeButton, _busy);
    // The click starts _make as a coroutine; its task is not kept.
    connect(_makeButton, &QPushButton::clicked, this, [this] { _make(); });
    column->addWidget(_makeButton);

    // _render hides this whole section while _checks is empty.
    _codes = new QWidget(content);
    _codes->setObjectName(QStringLiteral("codes"));
    auto *codesColumn = new QVBoxLayout(_codes);
    codesColumn->setContentsMargins(0, 8, 0, 0);
    codesColumn->setSpacing(10);
    auto *heading = new SectionTitle(QString(), nullptr, _codes);
    bindText(heading->titleLabel(), QStringLiteral("verified_earlier"));
    codesColumn->addWidget(heading);
    // The only layout _render empties and fills again on each redraw.
    _codeList = new QVBoxLayout;
    _codeList->setSpacing(10);
    codesColumn->addLayout(_codeList);
    column->addWidget(_codes);
    column->addStretch(1);

    auto *scroll = newPageScroll(QStringLiteral("verifiedList"));
    scroll->setWidget(content);
    // Pull-to-refresh runs the same _load; overlapping loads are settled by _order, so only the
    // newest answer is shown.
    new PullRefresh(scroll, [this] { _load(); });

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("verified_title")));
    // The LoadView's retry also calls _load.
    _body = new LoadView(scroll, [this] { _load(); });
    page->addWidget(deskNarrow(_body), 1);
    // A code still on its way, or being checked, holds Make, also on this
    // screen opened again: once what a redraw reaches is made.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("statements/verify")), _makeButton);
    // Opened again while a code is checked: said over a failed load too.
    _body->followWrite(QStringLiteral("statements/*"));
    // A code made or stopped, from here or from this screen opened before,
    // is held until this page shows the codes Velmora has.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("statements"), QString(), [this] { return _load(); },
                            QStringLiteral("statements/checks"));

    // Drawn once before any answer: with _months empty, Make starts disabled.
    _render();
    _load();
}

VerifiedStatementsScreen::~VerifiedStatementsScreen() = default;

void VerifiedStatementsScreen::changeEvent(QEvent *event)
{
    // The base class handles the event first; the redraw then picks up translated texts such as
    // the placeholder, "opened_n" and the pills.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

MonthField *VerifiedStatementsScreen::_monthField(const QString &labelKey, std::function<void(const QString &)> onChange)
{
    auto *field = new MonthField(labelKey, this);
    // The callback is moved into the connection; with `this` as receiver it ends with the screen.
    connect(field, &MonthField::chosen, this, std::move(onChange));
    return field;
}

// Returns false only when one of the two requests failed; it returns true when there is no app
// state, when the screen went or when a newer load overtook this one.
QCoro::Task<bool> VerifiedStatementsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    // The ticket is taken before either request. If a load started later (a pull-refresh during
    // the first load, say), `newest` turns false for this one and its results are dropped.
    const LoadOrder::Ticket ticket = _order.next();
    // An empty result is handled like being overtaken: it returns without touching any field.
    const auto months = co_await whileAlive(this, state->api.get(QStringLiteral("statements")));
    if (!months || !_order.newest(ticket))
        co_return true;
    if (!months->ok()) {
        _error = handleApiError(months->error()).value_or(QString());
        _render();
        co_return false;
    }
    // Checks are asked for only after the months succeeded, so a failure of either leaves the
    // earlier lists in place and shows only the error.
    const auto checks = co_await whileAlive(this, state->api.get(QStringLiteral("statements/checks")));
    if (!checks || !_order.newest(ticket))
        co_return true;
    if (!checks->ok()) {
        _error = handleApiError(checks->error()).value_or(QString());
        _render();
        co_return false;
    }
    // Both lists are replaced together after both requests succeed, so months and codes never come
    // from different loads.
    _months = statementMonths(months->value());
    _checks = fieldObjects(checks->value(), "checks");
    // Defaults fill only unset ends, so a member's choice survives reloads. With 10 months, `to`
    // is the first entry and `from` is index min(9, 5) = 5, the sixth. With 3 months, `from` is
    // index min(2, 5) = 2, the last one.
    if (!_to && !_months.isEmpty())
        _to = monthKey(_months.first());
    if (!_from && !_months.isEmpty())
        _from = monthKey(_months.at(std::min<qsizetype>(_months.size() - 1, 5)));
    _error.reset();
    _render();
    // A code just made opens once the codes Velmora has show it.
    if (_made)
        _showCheck(*std::exchange(_made, std::nullopt));
    co_return true;
}

QCoro::Task<> VerifiedStatementsScreen::_make()
{
    // Make does nothing until both ends are set, which _load does as soon as any month has loaded.
    if (!_from || !_to)
        co_return;
    if (!AppState::instance())
        co_return;
    // The body is built before the suspension, so edits to the note during the request do not
    // change what is sent.
    const JsonBody body = verifyBody(*_from, *_to, _note->text());
    // Named: GCC 12 destroys a temporary of a co_await expression twice.
    WriteEnds ends{this, _controls, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("statements/verify")), body);
    // An empty reply ends the coroutine without touching the screen.
    if (!reply)
        co_return;
    if (outcomeUnknown(*reply)) {
        // The code may have been made: Make stays held until this page
        // shows the codes Velmora has.
        toastUnknown(this);
        // The note is cleared here too, since the code may already carry it.
        _note->edit()->clear();
        co_return;
    }
    // On a refusal the note is kept, so the member can try again as it is.
    if (!reply->ok()) {
        toast(this, handleApiError(reply->error()).value_or(QString()), true);
        co_return;
    }
    // The writes load the codes again as this page's, Make held until they
    // have: the code's sheet opens then.
    _note->edit()->clear();
    // The "check" object of the answer waits in _made until a _load that has the codes opens its
    // sheet.
    _made = reply->value().value(QLatin1String("check")).toObject();
}

// `check` is taken by value because _render may rebuild the cards, and the list it came from,
// while the dialog is open.
QCoro::Task<> VerifiedStatementsScreen::_stop(QJsonObject check)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Its card may be made anew during the question: the one shown then sends it.
    const QString code = fieldId(check, "code");
    const auto confirmed = co_await whileAlive(
        this, confirmDialog(this, uiText(QStringLiteral("stop_code_confirm")), uiText(QStringLiteral("stop_code")), true));
    // A dialog that was dismissed, or a screen that went meanwhile, sends nothing.
    if (!confirmed || !*confirmed)
        co_return;
    // Looked up only after the dialog. If a reload dropped the card or made it no longer valid, no
    // entry exists and the default WriteControls has no busy, so nothing is sent; a new card for
    // the same code supplies its own controls.
    const WriteControls controls = _stopControls.value(code);
    if (!controls.busy)
        co_return; // no longer listed as a code that can be stopped
    const JsonBody body = revokeBody(check);
    WriteEnds ends{this, controls, WriteView::of(this)};
    // The write is keyed by the code, so stops of different codes are followed apart.
    const auto reply =
        co_await postFrom(std::move(ends), WriteOf(QStringLiteral("statements/revoke"), fieldId(check, "code")), body);
    if (!reply)
        co_return;
    // Either way the codes load again, its Stop held until they have.
    if (outcomeUnknown(*reply)) {
        toastUnknown(this);
        co_return;
    }
    if (!reply->ok()) {
        toast(this, handleApiError(reply->error()).value_or(QString()), true);
        co_return;
    }
    // On success the toast shows the service's "message" text.
    toast(this, fieldText(reply->value(), "message"));
}

void VerifiedStatementsScreen::_showCheck(const QJsonObject &check)
{
    // The builder captures the check by value; the sheet's widgets are made only when the sheet is
    // built.
    const SheetBuilder builder = [check](SheetHandle) { return checkSheet(check); };
    showSheet(builder, this, true);
}

void VerifiedStatementsScreen::_render()
{
    // The body counts as having content once any month has loaded; _error decides whether an error
    // is shown instead.
    _body->present(false, _error, !_months.isEmpty());
    _note->edit()->setPlaceholderText(uiText(QStringLiteral("verified_for_hint")));
    _fromField->present(_months, _from, true);
    _toField->present(_months, _to);
    // Make needs both no write in progress and at least one month; a change of busy state runs
    // _render again through the constructor's connection.
    _makeButton->setEnabled(!_busy->isBusy() && !_months.isEmpty());

    // The cards go from the event loop: a card's own tap may be what asked.
    _stopControls.clear();
    // takeAt(0) is repeated until the layout is empty. hide() takes each card off screen now,
    // though deletion waits for the event loop; `delete item` frees only the layout item.
    while (QLayoutItem *item = _codeList->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    _codes->setVisible(!_checks.isEmpty());
    for (const QJsonObject &check : std::as_const(_checks)) {
        // Only "valid" codes get a tap action and a Stop button; every other state gets a pill
        // instead.
        const bool valid = checkState(check) == QLatin1String("valid");
        auto *card = new TapFrame(_codes);
        card->setObjectName(QStringLiteral("card"));
        card->setProperty("code", fieldText(check, "code_show"));
        if (valid)
            card->setAction([this, check] { _showCheck(check); });
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = plainLabel(card, bodyFont(14, QFont::Bold));
        title->setObjectName(QStringLiteral("title"));
        title->setText(fieldText(check, "code_show") + QStringLiteral(" · ") + fieldText(check, "period"));
        texts->addWidget(title);
        QLabel *subtitle = plainLabel(card, bodyFont(12.5));
        subtitle->setObjectName(QStringLiteral("subtitle"));
        setMuted(subtitle);
        // A missing or null "views" shows "0". With note "bank" the subtitle reads "bank · "
        // followed by the filled "opened_n" text; without a note, only the filled text.
        const QJsonValue views = check.value(QLatin1String("views"));
        const QString opened = fill(uiText(QStringLiteral("opened_n")),
                                    {{QStringLiteral("n"), views.isUndefined() || views.isNull() ? QStringLiteral("0")
                                                                                                  : textForm(views)}});
        const QString note = fieldText(check, "note");
        subtitle->setText(note.isEmpty() ? opened : note + QStringLiteral(" · ") + opened);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        if (valid) {
            QToolButton *stop = flatIconButton(QStringLiteral("block"), QStringLiteral("stop_code"), card);
            stop->setObjectName(QStringLiteral("stop"));
            stop->setIcon(icon(QStringLiteral("block"), 24, QColor::fromRgb(StatusColors::failed)));
            row->addWidget(stop, 0, Qt::AlignVCenter);
            // A stop of this code still on its way or being checked, also from
            // this screen opened again: held, saying why under the card.
            _stopControls.insert(fieldId(check, "code"),
                                 writeControls(new Busy(stop, {stop}),
                                               WriteOf(QStringLiteral("statements/revoke"), fieldId(check, "code")), card));
            connect(stop, &QToolButton::clicked, this, [this, check] { _stop(check); });
        } else {
            // "revoked" shows the stopped label; any other non-valid state shows the expired one.
            const bool revoked = checkState(check) == QLatin1String("revoked");
            auto *pill = new Pill(uiText(revoked ? QStringLiteral("code_stopped") : QStringLiteral("code_expired")),
                                  QColor::fromRgb(StatusColors::cancelled), card);
            pill->setObjectName(QStringLiteral("state"));
            row->addWidget(pill, 0, Qt::AlignVCenter);
        }
        _codeList->addWidget(card);
    }
}

} // namespace velmora
