/*
 * Builds the shop's settings card: three switches, with the welcome field after the first and a
 * note or fee field after the other two, plus a save button. _render refreshes translated labels
 * and placeholders, shows the note and fee only while their switch is on, and applies whether the
 * member may manage. It runs at construction, on each toggle, on setMayManage and on a language
 * change. _save posts the current values as "shop/settings" through the shared write helpers,
 * which hold the save button through _controls while the write is pending.
 */
#include "selling/shop_settings.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "ui/common/form_save.h"
#include "ui/common/busy_button.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/line_input.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Hands the title and subtitle to SwitchTile unchanged; zero margins leave the placing to the
// card's column.
SwitchTile *switchRow(const char *name, const char *title, const char *subtitle, bool on, QWidget *parent)
{
    auto *tile = new SwitchTile(QLatin1String(title), QLatin1String(subtitle), parent);
    tile->setObjectName(QLatin1String(name));
    tile->setContentsMargins(0, 0, 0, 0);
    tile->toggle()->setChecked(on);
    return tile;
}

// A field with its label under the card's side margins; with `max` a counter under it.
TextField *field(const char *name, const char *labelKey, const QString &text, int max, QVBoxLayout *column,
                 QWidget *parent)
{
    // Each field gets its own box, so _render can hide the field and its counter together through
    // parentWidget().
    auto *box = new QWidget(parent);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(16, 0, 12, 8);
    boxColumn->setSpacing(2);
    // A null labelKey gives an empty label, as for the intro field, whose label _render sets
    // itself.
    auto *input = new TextField(labelKey ? QLatin1String(labelKey) : QString(), box);
    input->setObjectName(QLatin1String(name));
    input->edit()->setText(text);
    boxColumn->addWidget(input);
    // A max of zero or less, as for the fee, adds no counter.
    if (max > 0)
        boxColumn->addWidget(lengthCounter(input->edit(), max), 0, Qt::AlignRight);
    column->addWidget(box);
    return input;
}

} // namespace

// The values are read from `settings` only here, so later reloads never overwrite what the member
// has typed.
ShopSettings::ShopSettings(const QJsonObject &settings, bool mayManage, QObject *view, QWidget *parent)
    : QFrame(parent), _mayManage(mayManage), _view(view)
{
    setObjectName(QStringLiteral("card"));
    // _busy must exist before the save button and the write controls, which both take it.
    _busy = new Busy(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 14);
    column->setSpacing(2);

    _open = switchRow("shop_open", "shop_open_title", "shop_open_text", fieldTrue(settings, "enabled"), this);
    _open->titleLabel()->setFont(bodyFont(15, QFont::Bold));
    column->addWidget(_open);
    _intro = field("intro", nullptr, fieldText(settings, "intro"), 200, column, this);

    auto *divider = new QFrame(this);
    setLook(divider, QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    _pickup = switchRow("pickup", "pickup_title", "pickup_text", fieldTrue(settings, "pickup"), this);
    column->addWidget(_pickup);
    _pickupNote = field("pickup_note", "pickup_where", fieldText(settings, "pickup_note"), 150, column, this);

    _delivery = switchRow("delivery", "delivery_title", "delivery_text", fieldTrue(settings, "delivery"), this);
    column->addWidget(_delivery);
    // A missing or null delivery_fee starts the field at "0"; any other value goes through
    // textForm.
    const QJsonValue fee = settings.value(QStringLiteral("delivery_fee"));
    _fee = field("fee", "delivery_fee_free", fee.isUndefined() || fee.isNull() ? QStringLiteral("0") : textForm(fee), 0,
                 column, this);
    _fee->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    amountDigits(_fee->edit());
    setFieldPrefix(_fee->edit(), QStringLiteral("TSh "));

    _saveButton = new BusyButton(_busy, QStringLiteral("save_settings"), this);
    _saveButton->setObjectName(QStringLiteral("save_settings"));
    _saveButton->setContentsMargins(12, 0, 12, 0);
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    auto *saveRow = new QVBoxLayout;
    saveRow->setContentsMargins(12, 8, 12, 0);
    saveRow->addWidget(_saveButton);
    column->addLayout(saveRow);
    // A save still on its way or being checked, also from the card made
    // again (another segment, the page opened again): held, saying why.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("shop/settings")), _saveButton);

    // Each toggle re-renders, so the note or fee field appears or hides at once with its switch.
    for (SwitchTile *tile : {_open, _pickup, _delivery})
        connect(tile->toggle(), &SwitchButton::toggled, this, [this] { _render(); });
    _render();
}

void ShopSettings::setMayManage(bool mayManage)
{
    _mayManage = mayManage;
    _render();
}

void ShopSettings::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> ShopSettings::_save()
{
    // A field in error gets focus, and nothing is sent.
    if (focusFieldInError(this))
        co_return;
    // The body's keys carry a "shop_" prefix, unlike the reply keys the card reads from; the fee
    // goes as its trimmed text, not as a number.
    JsonBody body{
        {QStringLiteral("shop_enabled"), _open->toggle()->isChecked()},
        {QStringLiteral("shop_intro"), _intro->text().trimmed()},
        {QStringLiteral("shop_pickup"), _pickup->toggle()->isChecked()},
        // Sent whatever the switches say, as the fields hold them.
        {QStringLiteral("shop_pickup_note"), _pickupNote->text().trimmed()},
        {QStringLiteral("shop_delivery"), _delivery->toggle()->isChecked()},
        {QStringLiteral("shop_delivery_fee"), _fee->text().trimmed()},
    };
    // The card may go while the post runs (another segment chosen): the
    // shop, a view of its writes, loads again all the same, so its open
    // pill follows what was saved, before the write is free or checked.
    WriteEnds ends{this, _controls, WriteView::of(_view)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("shop/settings")), std::move(body));
    // Only a reply that came back is toasted; otherwise nothing more happens here.
    if (reply)
        toastWrite(this, *reply);
}

void ShopSettings::_render()
{
    // Keys are looked up on every call, so running _render again after a language change
    // retranslates the card.
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    _intro->label()->setText(t("welcome_text") + QStringLiteral(" (") + t("optional") + QLatin1Char(')'));
    _intro->edit()->setPlaceholderText(t("welcome_text_hint"));
    _pickupNote->edit()->setPlaceholderText(t("pickup_where_hint"));
    // Hiding the box hides the field and its counter together; its text stays and is still sent by
    // _save.
    _pickupNote->parentWidget()->setVisible(_pickup->toggle()->isChecked());
    _fee->parentWidget()->setVisible(_delivery->toggle()->isChecked());
    // Without manage rights every control is disabled and the save button hidden, but the values
    // stay visible.
    for (SwitchTile *tile : {_open, _pickup, _delivery})
        tile->toggle()->setEnabled(_mayManage);
    for (TextField *input : {_intro, _pickupNote, _fee})
        input->edit()->setEnabled(_mayManage);
    _saveButton->setVisible(_mayManage);
}

} // namespace velmora
