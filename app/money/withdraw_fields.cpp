/*
 * Helpers for the withdrawal screen's form and sheets: reading optional parts of the service's
 * JSON reply, building sheet headings and columns, the phone and bank-account fields, and the
 * password-and-button end of a sheet. The password sheet's pieces fit in order: sheetColumn makes
 * the column, addPasswordEnd ends it, passwordGiven checks the field before a request, and
 * closeOnSuccess turns the request's result into the sheet's close or an error to show. BankFields
 * keeps the chosen bank code in `_code`, apart from the drop-down, so that present can refill the
 * list from each fresh reply without losing the choice. figuresOf and changeInSheet link a sheet
 * to the widget that shows the figures its write changes.
 */
#include "money/withdraw_parts.h"

#include "core/api_exception.h"
#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/drop_down.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/password_field.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::withdraw {

std::optional<QJsonObject> objectField(const QJsonObject &reply, const char *key)
{
    // QJsonObject::value gives an undefined value for a missing key, which isObject rejects, so a
    // missing field and a field of another type both give nullopt.
    const QJsonValue value = reply.value(QLatin1String(key));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

bool offersMobile(const QJsonObject &reply)
{
    const QJsonValue methods = reply.value(QLatin1String("mobile_methods"));
    // A missing key, a value that is not an array and an empty array all count as no mobile
    // payouts.
    return methods.isArray() && !methods.toArray().isEmpty();
}

QLabel *sheetTitle(const QString &key, QWidget *parent)
{
    auto *title = new QLabel(parent);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(headingFont(19));
    bindText(title, key);
    return title;
}

QVBoxLayout *sheetColumn(QWidget *sheet, const QString &titleKey, const QString &textKey)
{
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(12);
    column->addWidget(sheetTitle(titleKey, sheet));
    // With the default empty `textKey` the column holds only the heading.
    if (!textKey.isEmpty()) {
        auto *text = new QLabel(sheet);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setMuted(text);
        bindText(text, textKey);
        column->addWidget(text);
    }
    return column;
}

bool closeOnSuccess(const ApiResult &reply, const SheetHandle &handle, std::optional<QString> &error)
{
    // Two of the three outcomes close the sheet: success closes with a FormOutcome carrying the
    // reply's value, and an unknown outcome closes with an empty FormOutcome after a toast.
    if (reply.ok()) {
        handle.close(QVariant::fromValue(FormOutcome{reply.value()}));
        return true;
    }
    if (outcomeUnknown(reply)) {
        toastUnknown(handle.sheet());
        handle.close(QVariant::fromValue(FormOutcome{}));
        return true;
    }
    // Only a refusal leaves the sheet open, with `error` set from the API error for the caller to
    // show.
    error = handleApiError(reply.error());
    return false;
}


TextField *phoneField(QWidget *parent)
{
    auto *field = new TextField(QStringLiteral("mobile_number"), parent);
    field->setObjectName(QStringLiteral("phone"));
    field->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
    // The dialable hint lets on-screen keyboards offer digits and phone symbols such as "+".
    field->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    return field;
}

BankFields::BankFields(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *bankLine = new QVBoxLayout;
    bankLine->setSpacing(6);
    QLabel *label = fieldLabel(QStringLiteral("bank"), this);
    _bank = new DropDown(this);
    _bank->setObjectName(QStringLiteral("bank"));
    label->setBuddy(_bank);
    // QComboBox::activated fires only on the member's own choice, not on setCurrentIndex, so
    // `_code` changes only when the member picks a bank; `chosen` lets the form redraw.
    connect(_bank, &QComboBox::activated, this, [this](int index) {
        _code = _bank->itemData(index).toString();
        emit chosen();
    });
    bankLine->addWidget(label);
    bankLine->addWidget(_bank);
    column->addLayout(bankLine);
    _number = new TextField(QStringLiteral("account_number"), this);
    _number->setObjectName(QStringLiteral("accountNumber"));
    _number->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(_number);
    _name = new TextField(QStringLiteral("account_name"), this);
    _name->setObjectName(QStringLiteral("accountName"));
    column->addWidget(_name);
}

void BankFields::present(const QJsonObject &reply)
{
    // `_banks` is rebuilt from every reply, so bankName answers from the last reply only.
    _banks.clear();
    for (const QJsonObject &bank : fieldObjects(reply, "banks"))
        _banks.append({fieldText(bank, "name"), fieldId(bank, "code")});
    // The drop-down is compared item by item with the new list, name and code; only when a count,
    // name or code differs is it cleared and refilled. Example: the same three banks in the same
    // order leave it untouched.
    bool same = _bank->count() == _banks.size();
    for (int i = 0; same && i < _bank->count(); ++i)
        same = _bank->itemText(i) == _banks[i].first && _bank->itemData(i).toString() == _banks[i].second;
    // The blocker keeps clear, addItem and setCurrentIndex from emitting the drop-down's signals
    // during the refill.
    const QSignalBlocker quiet(_bank);
    if (!same) {
        _bank->clear();
        for (const auto &[name, code] : std::as_const(_banks))
            _bank->addItem(name, code);
    }
    // A code the list no longer has stays chosen, with nothing shown.
    _bank->setCurrentIndex(_code.isEmpty() ? -1 : _bank->findData(_code));
}

QString BankFields::bankName() const
{
    // A code missing from the last reply's banks, or an empty `_code`, gives an empty name.
    for (const auto &[name, code] : _banks)
        if (code == _code)
            return name;
    return QString();
}

QString BankFields::number() const
{
    return _number->text().trimmed();
}

QString BankFields::name() const
{
    return _name->text().trimmed();
}

PasswordEnd addPasswordEnd(QVBoxLayout *column, Busy *busy, const QString &buttonKey, const std::function<void()> &send)
{
    // `column` must already be installed on the sheet; its parent widget is the parent of every
    // widget made here and the context of both connections.
    QWidget *sheet = column->parentWidget();
    PasswordEnd end;
    end.password = new PasswordField(QStringLiteral("your_password"), sheet);
    end.password->setObjectName(QStringLiteral("password"));
    QObject::connect(end.password->edit(), &QLineEdit::returnPressed, sheet, send);
    column->addWidget(end.password);
    end.error = errorLine(sheet);
    column->addWidget(end.error);
    end.button = new BusyButton(busy, buttonKey, sheet);
    // With autoDefault off the button does not become a default button that Enter could press as
    // well as the field's returnPressed.
    end.button->setAutoDefault(false);
    QObject::connect(end.button, &QPushButton::clicked, sheet, send);
    column->addWidget(end.button);
    return end;
}

bool passwordGiven(const PasswordField *field, std::optional<QString> &error, QString &password)
{
    // The password is not trimmed; only an empty field is refused, so spaces alone pass.
    password = field->text();
    if (password.isEmpty()) {
        error = uiText(QStringLiteral("enter_password"));
        return false;
    }
    // A given password clears any earlier error.
    error.reset();
    return true;
}

QObject *figuresOf(QWidget *from, const QString &key)
{
    const Writes *writes = Writes::instance();
    // Walks from `from` up through its parents; the first widget the Writes registry reports as
    // showing `key` is returned, and nullptr when there is no registry or none matches.
    for (QWidget *up = from; writes && up; up = up->parentWidget())
        if (writes->shows(up, key))
            return up;
    return nullptr;
}

QCoro::Task<> changeInSheet(QWidget *card, SheetBuilder builder, std::function<void()> changed)
{
    const auto closed = co_await whileAlive(card, showSheet(std::move(builder), card, true));
    // Nothing happens unless an outcome came back while `card` lived and savedReply accepts it.
    if (!closed || !savedReply(card, *closed))
        co_return;
    // `changed` may be empty, as the screen passes `{}`.
    if (changed)
        changed();
}

} // namespace velmora::withdraw
