/*
 * The withdrawal form: the constructor builds the widgets once, the member's input lives in them
 * and in `_to` and `_wanted`, and `_render` redraws all that follows from the reply whenever
 * input, the reply or the language changes. `_value`, `_instantOn`, `_fee` and `_check` weigh what
 * was typed against the reply's limits and fees ("minimum", "maximum", "fee" and the "instant"
 * object). `_submit` runs `_check` and, only when it passes, copies the amount, fee, label and
 * request into a Confirm sheet with an Acceptance that says where success is reported. The Busy
 * object ties the button to the two withdrawal writes so that it stays held while one is under
 * way.
 */
#include "money/withdraw_parts.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/bind_text.h"
#include "ui/common/choice_chips.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/sheet.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/ui_text.h"
#include "ui/common/form_save.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QJsonArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::withdraw {

namespace {

const QString kSaved = QStringLiteral("saved");
const QString kMobile = QStringLiteral("mobile");
const QString kBank = QStringLiteral("bank");

// A whole amount as digits, for a field.
QString wholeDigits(double amount)
{
    // Negative amounts become 0 before truncation; e.g. 1234.9 gives "1234" and -5 gives "0". The
    // 'f' format with 0 decimals keeps large values out of exponent notation.
    return QString::number(std::trunc(std::max(0.0, amount)), 'f', 0);
}

// The request's "amount": a whole number, sent as a JSON integer while one holds it.
QJsonValue wholeAmount(double amount)
{
    // Rounds to the nearest whole number, e.g. 1500.6 to 1501; below 2^53 a double holds each
    // whole number exactly, so the cast to qint64 loses nothing, and above it the double is sent
    // as is.
    const double rounded = std::round(amount);
    if (rounded < 9007199254740992.0)
        return QJsonValue(qint64(rounded));
    return QJsonValue(rounded);
}

} // namespace

Form::Form(QJsonObject reply, std::function<void()> done, QWidget *parent)
    : QFrame(parent), _reply(std::move(reply)), _done(std::move(done))
{
    setObjectName(QStringLiteral("card"));
    // The destination starts as the saved account when the reply has one, else as mobile money.
    _to = objectField(_reply, "saved") ? kSaved : kMobile;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *heading = new QLabel(this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(headingFont(17));
    bindText(heading, QStringLiteral("new_withdrawal"));
    column->addWidget(heading);

    auto *amountBox = new TextField(QStringLiteral("amount"), this);
    _amount = amountBox->edit();
    _amount->setObjectName(QStringLiteral("amount"));
    _amount->setFont(bodyFont(22, QFont::Bold));
    amountDigits(_amount);
    setFieldPrefix(_amount, QStringLiteral("TSh "), PrefixTone::text);
    // Each keystroke redraws, so the fee line follows the amount as it is typed.
    connect(_amount, &QLineEdit::textChanged, this, [this] { _render(); });
    column->addWidget(amountBox);
    auto *helperRow = new QHBoxLayout;
    helperRow->setContentsMargins(0, 0, 0, 0);
    _helper = new QLabel(this);
    _helper->setObjectName(QStringLiteral("amountHelper"));
    _helper->setTextFormat(Qt::PlainText);
    _helper->setWordWrap(true);
    _helper->setFont(bodyFont(12.5));
    setMuted(_helper);
    helperRow->addWidget(_helper, 1);
    auto *all = new QPushButton(this);
    all->setObjectName(QStringLiteral("all"));
    bindText(all, QStringLiteral("all_amount"));
    setButtonKind(all, ButtonKind::text);
    all->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this,
            [this] { _amount->setText(wholeDigits(fieldNumber(_reply, "maximum"))); });
    helperRow->addWidget(all, 0, Qt::AlignTop);
    column->addLayout(helperRow);

    column->addWidget(fieldLabel(QStringLiteral("send_to"), this));
    _chips = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, this);
    _chips->setObjectName(QStringLiteral("sendTo"));
    // Changing the destination leaves `_wanted` alone; `_instantOn` also needs the saved account,
    // so leaving it turns "Send now" off without forgetting the toggle.
    connect(_chips, &ChoiceChips::chosen, this, [this](const QString &to) {
        _to = to;
        _render();
    });
    column->addWidget(_chips);

    _savedTile = new Tile(QString(), QStringLiteral("saved_account_text"), this);
    _savedTile->setObjectName(QStringLiteral("savedTile"));
    column->addWidget(_savedTile);
    _sendNow = new SwitchTile(QStringLiteral("send_now"), QString(), this);
    _sendNow->setObjectName(QStringLiteral("sendNow"));
    _sendNow->setLeading(new GlyphView(QStringLiteral("bolt"), 24, QColor::fromRgb(BrandColors::gold)));
    connect(_sendNow->toggle(), &SwitchButton::clicked, this, [this](bool on) {
        // `_wanted` is only the member's wish; whether instant payout applies is decided in
        // `_instantOn`, which also needs the reply to be ready.
        _wanted = on;
        _render();
    });
    column->addWidget(_sendNow);

    _phone = phoneField(this);
    column->addWidget(_phone);
    _bank = new BankFields(this);
    _bank->setObjectName(QStringLiteral("bankFields"));
    connect(_bank, &BankFields::chosen, this, [this] { _render(); });
    column->addWidget(_bank);

    _note = new TextField(QStringLiteral("note_optional"), this);
    _note->setObjectName(QStringLiteral("note"));
    // The note is held to 200 characters.
    _note->edit()->setMaxLength(200);
    column->addWidget(_note);

    _errorLine = errorLine(this);
    column->addWidget(_errorLine);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("submit"));
    setButtonKind(_button, ButtonKind::filled);
    _button->setAutoDefault(false);
    _button->setIconSize(QSize(22, 22));
    connect(_button, &QPushButton::clicked, this, [this] { _submit(); });
    column->addWidget(_button);
    _buttonNote = new QLabel(this);
    _buttonNote->setObjectName(QStringLiteral("buttonNote"));
    _buttonNote->setTextFormat(Qt::PlainText);
    _buttonNote->setWordWrap(true);
    _buttonNote->setAlignment(Qt::AlignCenter);
    _buttonNote->setFont(bodyFont(12));
    setMuted(_buttonNote);
    column->addWidget(_buttonNote);

    // A withdrawal on its way, or one whose outcome is being checked, holds
    // the button, also after its sheet closed and on this screen opened again.
    _busy = new Busy(this, {_button});
    followWrite(_busy, WriteOf(QStringLiteral("withdraw/request")), _button);
    followWrite(_busy, WriteOf(QStringLiteral("withdraw/instant")).key());
    // The first render fills the helper, chips, visibility and button before the form is shown.
    _render();
}

void Form::setReply(const QJsonObject &reply)
{
    // Only the reply is replaced; the typed text, `_to`, `_wanted` and the chosen bank stay and
    // are applied to the new choices by `_render`.
    _reply = reply;
    _render();
}

void Form::clearAmountAndNote()
{
    _amount->clear();
    _note->edit()->clear();
}

double Form::_value() const
{
    const QString digits = numberText(_amount).value_or(QString());
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // A digit string beyond the range of a double reads as infinity or fails, and becomes the
    // largest double, so `_check` fails it against the maximum instead of passing it as 0.
    return ok && std::isfinite(value) ? value : std::numeric_limits<double>::max();
}

std::optional<QJsonObject> Form::_instantInfo() const
{
    return objectField(_reply, "instant");
}

bool Form::_instantOn() const
{
    const std::optional<QJsonObject> instant = _instantInfo();
    // All four must hold: the member switched it on, the saved account is chosen, the reply has an
    // "instant" object and its "ready" is true; switched on with "ready" false gives false.
    return _wanted && _to == kSaved && instant && fieldTrue(*instant, "ready");
}

double Form::_fee(double amount) const
{
    const QJsonObject fee = objectField(_reply, "fee").value_or(QJsonObject());
    // Fee = fixed + amount × percent / 100; e.g. fixed 500 and percent 1.5 on 100000 give 500 +
    // 1500 = 2000, plus the instant fee when instant payout applies.
    double total = fieldNumber(fee, "fixed") + amount * fieldNumber(fee, "percent") / 100;
    if (_instantOn())
        total += fieldNumber(_instantInfo().value_or(QJsonObject()), "fee");
    // The upper bound max(0, amount) keeps the range valid for std::clamp when the amount is
    // negative; an amount of 0 gives a fee of 0.
    return std::clamp(total, 0.0, std::max(0.0, amount));
}

std::optional<QString> Form::_check() const
{
    const double value = _value();
    const bool instant = _instantOn();
    const QJsonObject instantInfo = _instantInfo().value_or(QJsonObject());
    // Instant payouts use the instant minimum in place of the general one.
    const double lowest = instant ? fieldNumber(instantInfo, "minimum") : fieldNumber(_reply, "minimum");
    if (value < lowest)
        return fill(uiText(QStringLiteral("min_withdraw")), {{QStringLiteral("amount"), money(lowest)}});
    double highest = fieldNumber(_reply, "maximum");
    const double instantMax = fieldNumber(instantInfo, "max");
    // The instant "max" lowers the limit only when it is positive and smaller; e.g. maximum
    // 2000000 and instant max 500000 give 500000, while a missing or 0 instant max keeps the
    // general maximum.
    if (instant && instantMax > 0 && instantMax < highest)
        highest = instantMax;
    if (value > highest)
        return fill(uiText(QStringLiteral("max_withdraw")), {{QStringLiteral("amount"), money(highest)}});
    if (_to == kMobile) {
        // Spaces are removed first, then the regex takes an optional 0, 255 or +255, a 6 or 7 and
        // eight more digits; "0712 345 678" becomes "0712345678" and matches, while dashes are not
        // removed and fail it.
        static const QRegularExpression phone(QStringLiteral("^(0|255|\\+255)?[67][0-9]{8}$"));
        QString typed = _phone->text();
        typed.removeIf([](QChar c) { return c.isSpace(); });
        if (!phone.match(typed).hasMatch())
            return uiText(QStringLiteral("enter_phone"));
    }
    // A bank payout needs a chosen code and a non-empty trimmed account number and name.
    if (_to == kBank && (_bank->code().isEmpty() || _bank->number().isEmpty() || _bank->name().isEmpty()))
        return uiText(QStringLiteral("bank_details"));
    // Checks run in order (minimum, maximum, phone, bank) and the first failure is returned.
    return std::nullopt;
}

QString Form::_label() const
{
    // The label is what the Confirm sheet is given for where the money goes.
    if (_to == kSaved)
        return fieldText(objectField(_reply, "saved").value_or(QJsonObject()), "label");
    if (_to == kBank)
        return _bank->bankName() + QStringLiteral(" · ") + _bank->number();
    return _phone->text().trimmed();
}

JsonBody Form::_request() const
{
    JsonBody request;
    // All seven fields are sent whatever `_to` is; the phone and bank values are whatever their
    // hidden fields hold.
    request.emplace_back(QStringLiteral("amount"), wholeAmount(_value()));
    request.emplace_back(QStringLiteral("to"), _to);
    request.emplace_back(QStringLiteral("phone"), _phone->text().trimmed());
    request.emplace_back(QStringLiteral("bank_code"), _bank->code());
    request.emplace_back(QStringLiteral("account_number"), _bank->number());
    request.emplace_back(QStringLiteral("account_name"), _bank->name());
    request.emplace_back(QStringLiteral("note"), _note->text().trimmed());
    return request;
}

QCoro::Task<> Form::_submit()
{
    if (focusFieldInError(this))
        co_return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The result is kept in `_error` so `_render` shows it; a passing check clears an earlier
    // error.
    _error = _check();
    _render();
    if (_error)
        co_return;
    // These values are copied at this moment, so edits made to the form while the sheet is open do
    // not change the confirmation.
    const double amount = _value();
    const double fee = _fee(amount);
    const QString label = _label();
    const JsonBody request = _request();
    const bool instant = _instantOn();
    // figuresOf looks for the widget showing the figures of the write that will run, instant or
    // standard.
    const Acceptance where{this, window(), _done,
                           figuresOf(this, WriteOf(instant ? QStringLiteral("withdraw/instant") : QStringLiteral("withdraw/request")).key())};
    // A named builder: a lambda made inside the awaited expression is
    // destroyed twice by GCC 12's coroutines.
    SheetBuilder builder = [amount, fee, label, request, instant, where](SheetHandle handle) -> QWidget * {
        // Confirm is made only when the sheet calls the builder, from the copies captured above.
        return new Confirm(amount, fee, label, request, instant, handle, where);
    };
    // What the sheet closes with needs nothing here: the acceptance goes to
    // `where` itself, so that a sheet closed early cannot lose it.
    co_await whileAlive(this, showSheet(std::move(builder), this, true));
}

void Form::changeEvent(QEvent *event)
{
    // `_render` builds its texts from uiText, fill and money, so they are rebuilt on a language
    // change.
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void Form::_render()
{
    const std::optional<QJsonObject> saved = objectField(_reply, "saved");
    const std::optional<QJsonObject> instant = _instantInfo();
    const bool instantOn = _instantOn();

    const double value = _value();
    const double fee = _fee(value);
    // With both positive the helper shows the fee and the net amount, e.g. 100000 with fee 2000
    // shows "you get" 98000; otherwise it shows the reply's maximum.
    if (value > 0 && fee > 0)
        _helper->setText(uiText(QStringLiteral("fee")) + QStringLiteral(": ") + money(fee) + QStringLiteral(" · ") +
                         uiText(QStringLiteral("you_get")) + QStringLiteral(": ") + money(value - fee));
    else
        _helper->setText(uiText(QStringLiteral("max")) + QStringLiteral(": ") + money(fieldNumber(_reply, "maximum")));

    // The chips are rebuilt on each render from the reply: saved when it has a saved object,
    // mobile when offersMobile holds, bank when "bank_method" is non-empty.
    QList<ChoiceChips::Choice> choices;
    if (saved)
        choices.append({kSaved, QStringLiteral("saved_account"), QStringLiteral("star")});
    if (offersMobile(_reply))
        choices.append({kMobile, QStringLiteral("mobile_money"), QString()});
    if (!fieldText(_reply, "bank_method").isEmpty())
        choices.append({kBank, QStringLiteral("bank"), QString()});
    _chips->setChoices(choices);
    _chips->setSelected(_to);

    const bool showSaved = _to == kSaved && saved;
    _savedTile->setVisible(showSaved);
    if (showSaved) {
        // The saved account's icon follows its "type": a bank icon for "bank", a phone icon
        // otherwise.
        const bool bank = fieldText(*saved, "type") == kBank;
        _savedTile->setLeading(new GlyphView(bank ? QStringLiteral("account_balance") : QStringLiteral("phone_android"),
                                             24, QColor::fromRgb(BrandColors::blue)));
        _savedTile->titleLabel()->setText(fieldText(*saved, "label"));
    }
    // The "Send now" tile shows only with the saved tile and an "instant" object; when not ready
    // its subtitle is the reply's "problem" and the switch is disabled.
    _sendNow->setVisible(showSaved && instant);
    if (instant) {
        const bool ready = fieldTrue(*instant, "ready");
        _sendNow->setSubtitle(ready ? fill(uiText(QStringLiteral("send_now_text")),
                                           {{QStringLiteral("fee"), money(fieldNumber(*instant, "fee"))}})
                                    : fieldText(*instant, "problem"));
        // The switch shows the effective state, not `_wanted`, so an unready reply shows it off
        // while the wish is kept.
        _sendNow->toggle()->setChecked(instantOn);
        _sendNow->toggle()->setEnabled(ready);
    }

    _phone->setVisible(_to == kMobile);
    _bank->setVisible(_to == kBank);
    // present runs even while the bank fields are hidden, so the drop-down stays in step with each
    // reply.
    _bank->present(_reply);

    showError(_errorLine, _error);
    // The button text, icon and note switch between the instant and the standard withdrawal.
    bindText(_button, instantOn ? QStringLiteral("send_now") : QStringLiteral("withdraw"));
    _button->setIcon(icon(instantOn ? QStringLiteral("bolt") : QStringLiteral("arrow_upward"), 22, Tone::onPrimary));
    bindText(_buttonNote, instantOn ? QStringLiteral("send_now_note") : QStringLiteral("withdraw_note"));
}

} // namespace velmora::withdraw
