/*
 * Provides the withdrawal confirmation sheet, the success dialog and the withdrawal history list.
 * Confirm shows amount, fee, net and destination, asks for the password and posts the request it
 * holds to "withdraw/instant" or "withdraw/request". On acceptance it closes the sheet and runs
 * withdrawalAccepted, which clears the form, shows SentDialog over the window and then calls the
 * Acceptance's `done`. newHistory builds a card of historyRow tiles, each of which opens a Detail
 * sheet through showDetail; statusColor and statusPill give rows and details the same status
 * colours.
 */
#include "money/withdraw_parts.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/writes.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/password_field.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/form_save.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora::withdraw {

namespace {

// "a · b" of the parts that have text.
QString joined(const QStringList &parts)
{
    // Empty parts are skipped so no separator dangles: {"Bank", ""} gives "Bank", and {"Bank",
    // "1234"} gives "Bank · 1234".
    QStringList shown;
    for (const QString &part : parts)
        if (!part.isEmpty())
            shown << part;
    return shown.join(QStringLiteral(" · "));
}

QColor statusColor(const QString &status)
{
    // "completed" maps to done, "rejected" and "failed" to failed, "cancelled" to cancelled, and
    // any other status, an empty one included, to waiting.
    if (status == QLatin1String("completed"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("rejected") || status == QLatin1String("failed"))
        return QColor::fromRgb(StatusColors::failed);
    if (status == QLatin1String("cancelled"))
        return QColor::fromRgb(StatusColors::cancelled);
    return QColor::fromRgb(StatusColors::waiting);
}

Pill *statusPill(const QJsonObject &record)
{
    const QString status = fieldText(record, "status");
    const QString label = fieldText(record, "status_label");
    // The service's label is preferred, with the raw status as fallback; the colour always comes
    // from the raw status.
    auto *pill = new Pill(label.isEmpty() ? status : label, statusColor(status));
    pill->setObjectName(QStringLiteral("status"));
    return pill;
}

// Drops and makes again the views of `box`'s layout.
void clearBox(QWidget *box)
{
    // Only direct child widgets are deleted; the layout itself stays so _render can add to it
    // again, and deleting a widget also removes it from that layout.
    for (QWidget *child : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

// The success dialog: a green tick, "withdraw_sent", the service's message, "OK".
class SentDialog : public CardDialog {
    Q_OBJECT

public:
    SentDialog(QWidget *window, const QString &message) : CardDialog(window)
    {
        setObjectName(QStringLiteral("withdrawSent"));
        setPreferredWidth(380);
        column()->addWidget(new GlyphView(QStringLiteral("check_circle"), 48, QColor::fromRgb(StatusColors::done), card()),
                            0, Qt::AlignHCenter);
        QLabel *title = addTitle(QString());
        title->setAlignment(Qt::AlignCenter);
        // The title is created empty and bound to the key, so it follows language changes.
        bindText(title, QStringLiteral("withdraw_sent"));
        auto *text = new QLabel(message, card());
        text->setObjectName(QStringLiteral("message"));
        // Plain text, so the service's message is never read as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        column()->addWidget(text);
        auto *ok = new QPushButton(QStringLiteral("OK"), card());
        ok->setObjectName(QStringLiteral("ok"));
        setButtonKind(ok, ButtonKind::filled);
        ok->setAutoDefault(false);
        ok->setMinimumSize(90, 42);
        // Accepting closes the dialog, which lets the awaiting withdrawalAccepted continue.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        addActions({ok});
    }
};

// One withdrawal in full, in its own sheet.
class Detail : public QWidget {
public:
    // The record is kept so _render can rebuild the lines on a language change; the amount and
    // pill above them are made only once.
    explicit Detail(QJsonObject record) : _record(std::move(record))
    {
        setObjectName(QStringLiteral("withdrawalDetail"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(4);
        auto *top = new QHBoxLayout;
        auto *amount = new QLabel(money(fieldNumber(_record, "amount")), this);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setTextFormat(Qt::PlainText);
        amount->setFont(headingFont(26));
        top->addWidget(amount, 1);
        top->addWidget(statusPill(_record), 0, Qt::AlignVCenter);
        column->addLayout(top);
        _lines = new QWidget(this);
        // The layout is created with _lines as parent and reached later through layout().
        new QVBoxLayout(_lines);
        _lines->layout()->setContentsMargins(0, 8, 0, 0);
        _lines->layout()->setSpacing(0);
        column->addWidget(_lines);
        column->addStretch(1);
        _render();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            _render();
    }

private:
    void _render()
    {
        clearBox(_lines);
        const QString lang = uiLang();
        // Each line takes the translated key as label and the key itself as object name; `copy` is
        // set only for the two references.
        const auto line = [this](const char *key, const QString &value, bool copy = false) {
            auto *info = new InfoLine(uiText(QLatin1String(key)), value, copy, _lines);
            info->setObjectName(QLatin1String(key));
            _lines->layout()->addWidget(info);
        };
        line("reference", fieldId(_record, "id"), true);
        line("send_to", joined({fieldText(_record, "method"), fieldText(_record, "account")}));
        line("fee", money(fieldNumber(_record, "fee")));
        line("you_get", money(fieldNumber(_record, "net_amount")));
        // Dates are formatted in the current UI language, which is why a LanguageChange rebuilds
        // the lines.
        line("date", when(lang, fieldText(_record, "created_at")));
        line("paid_ref", fieldText(_record, "reference"), true);
        line("velmora_note", fieldText(_record, "note"));
        const QString holdUntil = fieldText(_record, "hold_until");
        // The hold line appears only for a pending withdrawal that has a "hold_until".
        if (!holdUntil.isEmpty() && fieldText(_record, "status") == QLatin1String("pending"))
            line("new_account_hold", when(lang, holdUntil));
    }

    QJsonObject _record;
    QWidget *_lines = nullptr;
};

QCoro::Task<> showDetail(QWidget *context, QJsonObject record)
{
    // The record is captured by value; the Detail is made when the sheet is built.
    SheetBuilder builder = [record](SheetHandle) -> QWidget * { return new Detail(record); };
    co_await showSheet(std::move(builder), context);
}

Tile *historyRow(const QJsonObject &record, QWidget *parent)
{
    auto *row = new Tile(QString(), QString(), parent);
    row->setObjectName(QStringLiteral("withdrawal"));
    const QColor colour = statusColor(fieldText(record, "status"));
    row->setLeading(new TintCircle(QStringLiteral("arrow_upward"), colour, 40, 20));
    row->titleLabel()->setText(money(fieldNumber(record, "amount")));
    row->titleLabel()->setFont(bodyFont(15, QFont::Bold));
    row->subtitleLabel()->setFont(bodyFont(12.5));
    row->setSubtitle(joined({fieldText(record, "method"), when(uiLang(), fieldText(record, "created_at"))}));
    row->setTrailing(statusPill(record));
    // The row is the sheet's context and the record a copy; the returned task is not kept.
    row->setAction([row, record] { showDetail(row, record); });
    return row;
}

} // namespace

QCoro::Task<> withdrawalAccepted(Acceptance where, QString message)
{
    // The amount and note are cleared before any dialog, so they are cleared even when no dialog
    // can be shown.
    if (where.form)
        where.form->clearAmountAndNote();
    const AppState *state = AppState::instance();
    // A QPointer, since Writes may go during the dialog; the session number is taken before the
    // await, so a sign-out meanwhile shows up as a different number. Without Writes the session is
    // 0 and `done` is never called.
    const QPointer<Writes> writes(Writes::instance());
    const quint64 session = writes ? writes->session() : 0;
    // Over a lock screen or the sign-in there is nothing to show it on.
    if (where.window && state && state->user && !state->locked)
        co_await openDialog(new SentDialog(where.window, message), where.window);
    // A sign-out meanwhile: nothing of it is loaded for the next member.
    if (where.done && writes && writes->inSession() && writes->session() == session)
        where.done();
}

// `label` is the destination shown under "send_to", `request` the body the form built, and
// `handle` closes or dismisses this sheet.
Confirm::Confirm(double amount, double fee, QString label, JsonBody request, bool instant, SheetHandle handle,
                 Acceptance where, QWidget *parent)
    : QWidget(parent), _request(std::move(request)), _instant(instant), _handle(handle), _where(std::move(where))
{
    setObjectName(QStringLiteral("confirmWithdrawal"));
    _busy = new Busy(this);
    QVBoxLayout *column =
        sheetColumn(this, instant ? QStringLiteral("confirm_send_now") : QStringLiteral("confirm_withdraw"));

    auto *lines = new QWidget(this);
    auto *lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(0);
    // The fee line is left empty when the fee is zero or less. "you_get" is amount minus fee: 100
    // with a fee of 2.5 shows money(97.5).
    const std::pair<const char *, QString> shown[] = {
        {"amount", money(amount)},
        {"fee", fee > 0 ? money(fee) : QString()},
        {"you_get", money(amount - fee)},
        {"send_to", label},
    };
    for (const auto &[key, value] : shown) {
        auto *info = new InfoLine(uiText(QLatin1String(key)), value, false, lines);
        info->setObjectName(QLatin1String(key));
        lineColumn->addWidget(info);
    }
    column->addWidget(lines);

    // The password end's button runs _send; its error line shows _error.
    const PasswordEnd end = addPasswordEnd(column, _busy, QStringLiteral("confirm"), [this] { _send(); });
    _password = end.password;
    _errorLine = end.error;
    end.button->setObjectName(QStringLiteral("confirm"));
    // The controls follow the same path _send will post to, chosen by `_instant`.
    _controls = writeControls(_busy, WriteOf(_instant ? QStringLiteral("withdraw/instant") : QStringLiteral("withdraw/request")),
                              end.button);
    column->addStretch(1);
    _render();
}

QCoro::Task<> Confirm::_send()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    QString password;
    // passwordGiven fills `password` or sets _error; _render runs before the check so a missing
    // password shows at once.
    const bool given = passwordGiven(_password, _error, password);
    _render();
    if (!given)
        co_return;

    JsonBody body;
    QString path;
    // An instant send passes only "amount" and "note" from the request; a standard one passes all
    // of it. Both get the password appended.
    if (_instant) {
        path = QStringLiteral("withdraw/instant");
        for (const auto &field : _request)
            if (field.first == QLatin1String("amount") || field.first == QLatin1String("note"))
                body.push_back(field);
    } else {
        path = QStringLiteral("withdraw/request");
        body = _request;
    }
    body.emplace_back(QStringLiteral("password"), password);

    // `self` detects the sheet going during the await; handle and where are copied because members
    // cannot be used once it has.
    const QPointer<Confirm> self(this);
    const SheetHandle handle = _handle;
    const Acceptance where = _where;
    // Without a window nothing is sent.
    if (!where.window)
        co_return;
    // Told over the window, not the sheet: money the service took must be
    // reported even when the sheet was closed meanwhile. The form's button
    // follows the write until it is settled, and the page it shows on is
    // loaded again before it is free.
    WriteEnds ends{where.window, _controls, WriteView::of(where.view)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(path), std::move(body));
    if (!reply)
        co_return;
    if (reply->ok()) {
        const QString message = fieldText(reply->value(), "message");
        // The sheet is closed with the message only if it still exists; withdrawalAccepted runs
        // either way and its task is not kept.
        if (self)
            handle.close(message);
        withdrawalAccepted(where, message);
        co_return;
    }
    // Without an answer the service may have taken it: the member is told
    // so, the sheet closes and the form forgets the amount; the writes load
    // the history and the balance again before Withdraw works again.
    if (outcomeUnknown(*reply)) {
        if (where.window)
            toastUnknown(where.window);
        if (self)
            handle.dismiss();
        if (where.form)
            where.form->clearAmountAndNote();
        co_return;
    }
    // Worked out even when the sheet is gone; an empty optional means there is nothing to show.
    const std::optional<QString> error = handleApiError(reply->error());
    if (!self) {
        // The sheet went while the service refused it: the member reads
        // why over the window, as an accepted one is told there too.
        if (error && where.window)
            toast(where.window, *error, true);
        co_return;
    }
    // With the sheet still open, the refusal shows on its error line under the password.
    _error = error;
    _render();
}

void Confirm::_render()
{
    showError(_errorLine, _error);
}

QWidget *newHistory(const QList<QJsonObject> &records, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    // An empty list gives a single muted "no_withdrawals" label and no rows.
    if (records.isEmpty()) {
        column->setContentsMargins(20, 20, 20, 20);
        auto *none = new QLabel(card);
        none->setObjectName(QStringLiteral("noWithdrawals"));
        none->setTextFormat(Qt::PlainText);
        none->setWordWrap(true);
        bindText(none, QStringLiteral("no_withdrawals"));
        setMuted(none);
        column->addWidget(none);
        return card;
    }
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    // A divider goes before every row but the first, so 3 records get 2 dividers, each indented 64
    // pixels from the left.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(card);
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedHeight(1);
            auto *indent = new QHBoxLayout;
            indent->setContentsMargins(64, 0, 0, 0);
            indent->addWidget(divider);
            column->addLayout(indent);
        }
        column->addWidget(historyRow(records[i], card));
    }
    return card;
}

} // namespace velmora::withdraw

#include "withdraw_confirm.moc"
