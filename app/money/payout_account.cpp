/*
 * Shows the saved payout account on a card, and lets the user add, change or remove it in a sheet
 * that asks for the account password. PayoutAccountCard renders from the last reply given to
 * present(). Its Change/Add and Remove buttons run _edit, which hands changeInSheet a builder for
 * a PayoutSheet made from a copy of that reply. The sheet posts the type, details and password to
 * "payout/account". Its save button is tied through writeControls to writes under that same key,
 * and the write is given the withdrawal page found for that key, when one exists.
 */
#include "money/withdraw_parts.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "ui/common/form_save.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/choice_chips.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/password_field.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora::withdraw {

namespace {

// Chip keys that are also sent as "type"; a removal sends "remove" instead.
const QString kMobile = QStringLiteral("mobile");
const QString kBank = QStringLiteral("bank");

// Adds, changes or removes the payout account with the account password.
// It never shows the saved account's details: every field starts empty.
class PayoutSheet : public QWidget {
    Q_OBJECT

public:
    PayoutSheet(QJsonObject reply, bool remove, SheetHandle handle, QPointer<QObject> view)
        : _reply(std::move(reply)), _remove(remove), _handle(handle), _view(std::move(view))
    {
        setObjectName(QStringLiteral("payoutSheet"));
        // Mobile is the starting type whenever the reply offers it, otherwise bank.
        _type = offersMobile(_reply) ? kMobile : kBank;
        _busy = new Busy(this);
        QVBoxLayout *column =
            sheetColumn(this, remove ? QStringLiteral("remove_payout") : QStringLiteral("payout_account"),
                        remove ? QStringLiteral("remove_payout_text") : QStringLiteral("payout_sheet_text"));

        _chips = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, this);
        _chips->setObjectName(QStringLiteral("payoutType"));
        QList<ChoiceChips::Choice> choices;
        // Only the offered types become chips: mobile when offersMobile says so, bank only when
        // "bank_method" is non-empty.
        if (offersMobile(_reply))
            choices.append({kMobile, QStringLiteral("mobile_money"), QString()});
        if (!fieldText(_reply, "bank_method").isEmpty())
            choices.append({kBank, QStringLiteral("bank"), QString()});
        _chips->setChoices(choices);
        // Picking a chip changes the type and re-renders, which swaps the phone field for the bank
        // fields or back.
        connect(_chips, &ChoiceChips::chosen, this, [this](const QString &type) {
            _type = type;
            _render();
        });
        column->addWidget(_chips);

        _phone = phoneField(this);
        _phone->setLeadingIcon(QStringLiteral("phone"));
        column->addWidget(_phone);
        _bank = new BankFields(this);
        _bank->setObjectName(QStringLiteral("bankFields"));
        column->addWidget(_bank);

        // addPasswordEnd builds the password field, the error line and the button that runs _save.
        const PasswordEnd end =
            addPasswordEnd(column, _busy, remove ? QStringLiteral("remove") : QStringLiteral("save"), [this] { _save(); });
        _password = end.password;
        _errorLine = end.error;
        end.button->setObjectName(QStringLiteral("save"));
        // A change of the account still on its way or being checked, also
        // from a sheet closed since: held, saying why.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("payout/account")), end.button);
        // The "danger" property is read by the style, so the button is unpolished and polished
        // again for the new look to apply.
        if (remove) {
            end.button->setProperty("danger", true);
            end.button->style()->unpolish(end.button);
            end.button->style()->polish(end.button);
        }
        column->addStretch(1);
        _render();
    }

private:
    // Posts the account change once a password is given, then either closes the sheet or stays
    // open to show the error.
    QCoro::Task<> _save()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return;
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        QString password;
        // passwordGiven fills `password` and `_error`; the render comes before the early return so
        // a missing password is shown at once.
        const bool given = passwordGiven(_password, _error, password);
        _render();
        if (!given)
            co_return;
        // A removal sends the four details empty.
        const auto detail = [this](const QString &text) { return _remove ? QString() : text; };
        JsonBody body;
        body.emplace_back(QStringLiteral("type"), _remove ? QStringLiteral("remove") : _type);
        body.emplace_back(QStringLiteral("phone"), detail(_phone->text().trimmed()));
        body.emplace_back(QStringLiteral("bank_code"), detail(_bank->code()));
        body.emplace_back(QStringLiteral("account_number"), detail(_bank->number()));
        body.emplace_back(QStringLiteral("account_name"), detail(_bank->name()));
        body.emplace_back(QStringLiteral("password"), password);
        // The page of the withdrawal shows the account: loaded again before Save is free.
        WriteEnds ends{this, _controls, _view ? WriteView::of(_view) : WriteView::none("no withdrawal page is open")};
        const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("payout/account")), std::move(body));
        // No reply ends the save quietly; a successful one closes the sheet. Otherwise the render
        // shows what was left in _error.
        if (!reply || closeOnSuccess(*reply, _handle, _error))
            co_return;
        _render();
    }

    void _render()
    {
        // A removal shows none of the type chips or detail fields, only the password.
        _chips->setVisible(!_remove);
        _chips->setSelected(_type);
        _phone->setVisible(!_remove && _type == kMobile);
        _bank->setVisible(!_remove && _type == kBank);
        // The bank fields are refreshed from the same reply on every render.
        _bank->present(_reply);
            showError(_errorLine, _error);
    }

    QJsonObject _reply;
    bool _remove;
    SheetHandle _handle;
    QPointer<QObject> _view;
    QString _type;
    Busy *_busy = nullptr;
    WriteControls _controls;
    std::optional<QString> _error;
    ChoiceChips *_chips = nullptr;
    TextField *_phone = nullptr;
    BankFields *_bank = nullptr;
    PasswordField *_password = nullptr;
    QLabel *_errorLine = nullptr;
};

} // namespace

// A card with a wallet glyph, the title and the account's label, with Change/Add beside them and
// Remove below.
PayoutAccountCard::PayoutAccountCard(std::function<void()> changed, QWidget *parent)
    : QFrame(parent), _changed(std::move(changed))
{
    setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 8, 8);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new GlyphView(QStringLiteral("account_balance_wallet"), 24, QColor::fromRgb(BrandColors::blue), this),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(bodyFont(15, QFont::DemiBold));
    bindText(title, QStringLiteral("payout_account"));
    texts->addWidget(title);
    _account = new QLabel(this);
    _account->setObjectName(QStringLiteral("payoutLabel"));
    _account->setTextFormat(Qt::PlainText);
    _account->setWordWrap(true);
    texts->addWidget(_account);
    row->addLayout(texts, 1);
    _change = new QPushButton(this);
    _change->setObjectName(QStringLiteral("change"));
    setButtonKind(_change, ButtonKind::text);
    _change->setAutoDefault(false);
    // Both buttons open the same sheet; only Remove passes true.
    connect(_change, &QPushButton::clicked, this, [this] { _edit(); });
    row->addWidget(_change, 0, Qt::AlignTop);
    column->addLayout(row);
    _remove = new QPushButton(this);
    _remove->setObjectName(QStringLiteral("remove"));
    bindText(_remove, QStringLiteral("remove"));
    setButtonKind(_remove, ButtonKind::text);
    setTextTone(_remove, TextTone::failed);
    _remove->setAutoDefault(false);
    connect(_remove, &QPushButton::clicked, this, [this] { _edit(true); });
    column->addWidget(_remove, 0, Qt::AlignLeft);
}

void PayoutAccountCard::present(const QJsonObject &reply)
{
    _reply = reply;
    _render();
}

void PayoutAccountCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

// A reply without a "saved" object shows the muted "payout_none" text, turns Change into Add and
// hides Remove.
void PayoutAccountCard::_render()
{
    const std::optional<QJsonObject> saved = objectField(_reply, "saved");
    _account->setText(saved ? fieldText(*saved, "label") : uiText(QStringLiteral("payout_none")));
    _account->setFont(saved ? bodyFont(14, QFont::Bold) : bodyFont(13.5));
    setMuted(_account, !saved);
    bindText(_change, saved ? QStringLiteral("change") : QStringLiteral("add"));
    _remove->setVisible(saved.has_value());
}

QCoro::Task<> PayoutAccountCard::_edit(bool remove)
{
    // The sheet works from the reply as it was at the tap, not from later present() calls.
    const QJsonObject reply = _reply;
    // Held in a QPointer, which becomes null if that page is deleted while the sheet is open.
    const QPointer<QObject> view(figuresOf(this, WriteOf(QStringLiteral("payout/account")).key()));
    SheetBuilder builder = [reply, remove, view](SheetHandle handle) -> QWidget * {
        return new PayoutSheet(reply, remove, handle, view);
    };
    // `_changed` is handed to changeInSheet along with the builder.
    co_await changeInSheet(this, std::move(builder), _changed);
}

} // namespace velmora::withdraw

#include "payout_account.moc"
