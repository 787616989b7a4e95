/*
 * Shows the business's payment settings as three parts saved one at a time: payment methods, who
 * pays the transaction fee (with the customer's share), and notification contacts and switches.
 * Switches, radios and chips only write plain members, and _render copies those members back into
 * the widgets. Every change therefore ends in a _render. _load fetches the settings and _take
 * copies either every part or only the named ones. _save posts one part through the app's Writes
 * and keeps the reply as _data. Each part has its own Busy and Save button, and _renderSaving
 * turns the other Saves off while one part's save is in the sending phase.
 */
#include "account/payment_settings_screen.h"

#include "account/account_views.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/section_title.h"
#include "ui/common/spinner.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velmora {

namespace {

const QStringList kParts{QStringLiteral("methods"), QStringLiteral("fee"), QStringLiteral("notifications")};
// This order decides the order in which _feeCard builds the fee options and _renderFee walks them.
// Each value is both a key of _options and the text stored in _bearer and sent as fee_bearer.
const QStringList kBearers{QStringLiteral("merchant"), QStringLiteral("customer"), QStringLiteral("shared")};
// The notification switches: the key of each, and the reply field it shows.
const std::pair<const char *, const char *> kNotify[] = {{"n_payment_received", "payment_received"},
                                                         {"n_payment_failed", "payment_failed"},
                                                         {"n_daily_email", "daily_email"},
                                                         {"n_daily_sms", "daily_sms"}};

// A number cut to a whole one, within what an int holds.
int cut(double value)
{
    // Clamping to ±1e9 keeps the double inside int range before the conversion. trunc drops the
    // fraction toward zero, so 62.9 gives 62 and -3.7 gives -3.
    return int(std::clamp(std::trunc(value), -1e9, 1e9));
}

QJsonObject objectOf(const QJsonObject &object, const char *key)
{
    // A missing key or a non-object value gives an empty object, so callers can read fields from
    // the result without checking it first.
    return object.value(QLatin1String(key)).toObject();
}

std::optional<QJsonObject> exampleOf(const QJsonObject &examples, const QString &key)
{
    // An absent key or a non-object value gives nullopt. example() then returns an empty text, and
    // _renderFee hides that option's line.
    const QJsonValue value = examples.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

} // namespace

PaymentSettingsScreen::PaymentSettingsScreen(QWidget *parent) : QWidget(parent)
{
    // The content widget goes into the scroll column built further down; the screen's own layout
    // holds only the page bar and the load view.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);

    // The payment methods.
    column->addWidget(sectionTitle(QStringLiteral("payment_methods"), content));
    QFrame *methods = newCard(content);
    _mobileMoney = new SwitchTile(QStringLiteral("mobile_money"), QString(), methods);
    _mobileMoney->setObjectName(QStringLiteral("mobileMoney"));
    _mobileMoney->setLeading(new GlyphView(QStringLiteral("smartphone"), 22, Tone::primary));
    _mobileMoney->setSubtitle(QStringLiteral("M-Pesa, Mixx by Yas, Airtel Money, HaloPesa"));
    // A click only sets the member; nothing is sent until the part's Save is pressed, and the next
    // _render sets the switch back from the member.
    connect(_mobileMoney->toggle(), &SwitchButton::clicked, this, [this](bool on) { _acceptMobileMoney = on; });
    methods->layout()->addWidget(_mobileMoney);
    _paymentLinks = new SwitchTile(QStringLiteral("payment_links"), QString(), methods);
    _paymentLinks->setObjectName(QStringLiteral("paymentLinks"));
    _paymentLinks->setLeading(new GlyphView(QStringLiteral("link"), 22, Tone::primary));
    connect(_paymentLinks->toggle(), &SwitchButton::clicked, this, [this](bool on) { _acceptPaymentLinks = on; });
    methods->layout()->addWidget(_paymentLinks);
    methods->layout()->addWidget(mutedNote(QStringLiteral("card_bank_later"), methods));
    // _saveButton registers the part in _busy, _saveButtons and _controls. The part names must
    // match the ones _take and _save test: "methods", "fee" and "notifications".
    methods->layout()->addWidget(_saveButton(QStringLiteral("methods"), QStringLiteral("save")));
    column->addWidget(methods);

    // Who pays the fee.
    column->addWidget(sectionTitle(QStringLiteral("transaction_fee"), content));
    // _feeCard creates the "fee" Save, so after this and the notifications Save, _busy holds three
    // parts when the Writes loop below walks it.
    column->addWidget(_feeCard());

    // The notifications.
    column->addWidget(sectionTitle(QStringLiteral("notifications"), content));
    QFrame *notifications = newCard(content);
    _email = new TextField(QStringLiteral("notification_email"), notifications);
    _email->setObjectName(QStringLiteral("email"));
    _email->setLeadingIcon(QStringLiteral("mail"));
    _email->setHelperKey(QStringLiteral("empty_none"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText |
                                        Qt::ImhNoAutoUppercase);
    notifications->layout()->addWidget(_email);
    _sms = new TextField(QStringLiteral("notification_sms"), notifications);
    _sms->setObjectName(QStringLiteral("sms"));
    _sms->setLeadingIcon(QStringLiteral("sms"));
    _sms->setHelperKey(QStringLiteral("empty_none"));
    _sms->edit()->setPlaceholderText(QStringLiteral("07XX XXX XXX"));
    _sms->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    notifications->layout()->addWidget(_sms);
    // This array must follow the order of kNotify: index i pairs a switch with the member it sets,
    // and _render relies on the same order.
    bool *const flags[] = {&_notifyReceived, &_notifyFailed, &_dailyEmail, &_dailySms};
    for (std::size_t i = 0; i < std::size(kNotify); ++i) {
        const QString key = QLatin1String(kNotify[i].first);
        // The title key is the first name of the pair, and the subtitle key is that name plus
        // "_text". The second name becomes the object name and the _notify key that _render looks
        // up.
        auto *tile = new SwitchTile(key, key + QStringLiteral("_text"), notifications);
        tile->setObjectName(QLatin1String(kNotify[i].second));
        tile->titleLabel()->setFont(bodyFont(15, QFont::Bold));
        bool *flag = flags[i];
        // The lambda writes through the member's address. Because the connection has this as its
        // context, it is dropped when the screen is destroyed.
        connect(tile->toggle(), &SwitchButton::clicked, this, [flag](bool on) { *flag = on; });
        _notify.insert(QLatin1String(kNotify[i].second), tile);
        notifications->layout()->addWidget(tile);
    }
    notifications->layout()->addWidget(_saveButton(QStringLiteral("notifications"), QStringLiteral("save")));
    column->addWidget(notifications);

    column->addWidget(mutedNote(QStringLiteral("business_details_note"), content));
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("payment_settings")));
    QScrollArea *scroll = scrollColumn(content);
    scroll->setObjectName(QStringLiteral("paySettingsList"));
    // The retry runs _load with no parts, which takes every part from the reply.
    _view = new LoadView(scroll, [this] { _load(); });
    page->addWidget(deskNarrow(_view), 1);

    // The view of each part's save, also one sent from this page opened
    // before: without an answer only that part loads again, so what the
    // member set in the other parts stays, and the save is held until it
    // has answered. A save that was answered carried the settings itself.
    if (Writes *writes = Writes::instance()) {
        // This loop has to run after all Save buttons exist, because _saveButton is what fills
        // _busy; run any earlier, it would find no parts to register.
        for (auto it = _busy.cbegin(); it != _busy.cend(); ++it) {
            const QString part = it.key();
            const QString key = WriteOf(QStringLiteral("paysettings/save"), part).key();
            writes->showsRecord(this, QStringLiteral("paysettings"), part, [this, writes, key, part] {
                // When the write is still in the checking phase, only this part is loaded again.
                // Otherwise the empty part makes _reloadPart report an answer at once.
                return _reloadPart(writes->phase(key) == Writes::Phase::checking ? part : QString());
            }, QStringLiteral("paysettings"));
        }
        // A save on its way, from here or from this page opened before,
        // turns every other Save off until it is answered (or not).
        connect(writes, &Writes::phaseChanged, this, [this](const QString &key) {
            // Any phase change of a paysettings save, from any part, recomputes which Save buttons
            // are enabled.
            if (key.startsWith(QLatin1String("paysettings/save")))
                _renderSaving();
        });
    }

    // Rendering before the load shows the loading state, since _loading is true and there is no
    // _data yet.
    _render();
    _load();
}

QCoro::Task<bool> PaymentSettingsScreen::_reloadPart(QString part)
{
    // An empty part means the save was answered, so there is nothing to load and the hold can end.
    if (part.isEmpty())
        co_return true;
    // Named: GCC 12 cannot keep an initializer list alive across a co_await.
    const QStringList parts{part};
    // whileAlive gives nothing when the page goes away during the load. That case counts as
    // answered, so the write is not held for a screen that no longer exists.
    const auto answered = co_await whileAlive(this, _load(parts));
    co_return !answered || *answered;
}

void PaymentSettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts from uiText are read at render time, so a language change renders again to refresh
    // them, including the recommended pill.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QString PaymentSettingsScreen::example(const std::optional<QJsonObject> &sample)
{
    // No example object gives an empty line. Otherwise charge and net are rounded before money():
    // a charge of 1234.5 shows as 1235, and a net of -2.5 as -3.
    if (!sample)
        return {};
    // std::round takes halves away from zero.
    return fill(uiText(QStringLiteral("fee_example")),
                {{QStringLiteral("a"), money(std::round(fieldNumber(*sample, "charge")))},
                 {QStringLiteral("b"), money(std::round(fieldNumber(*sample, "net")))}});
}

QCoro::Task<bool> PaymentSettingsScreen::_load(QStringList parts)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    // The ticket marks this load. _order.newest(ticket) is false once a later load has started, so
    // an older reply cannot overwrite newer data.
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("paysettings")));
    // When the page went away or a newer load overtook this one, the result is still true, so
    // _reloadPart lets the write go.
    if (!reply || !_order.newest(ticket))
        co_return true;
    // _loading only clears when the current load answers.
    _loading = false;
    // A failed load keeps the previous _data and sets _error. When handleApiError gives no
    // message, _error is still set, to an empty text.
    if (reply->ok())
        _take(reply->value(), parts);
    else
        _error = handleApiError(reply->error()).value_or(QString());
    _render();
    // The result tells _reloadPart whether the server answered.
    co_return reply->ok();
}

void PaymentSettingsScreen::_take(const QJsonObject &reply, const QStringList &parts)
{
    const QJsonObject fee = objectOf(reply, "fee");
    const QJsonObject notifications = objectOf(reply, "notifications");
    // An empty list means every part is taken.
    const auto taken = [&parts](const char *name) { return parts.isEmpty() || parts.contains(QLatin1String(name)); };
    // _data always takes the whole reply, even when parts limits which members change. Fee texts,
    // examples and offers are read from _data, so they follow the newest reply either way.
    _data = reply;
    _error.reset();
    if (taken("methods")) {
        _acceptMobileMoney = fieldTrue(reply, "accept_mobile_money");
        _acceptPaymentLinks = fieldTrue(reply, "accept_payment_links");
    }
    if (taken("fee")) {
        const QString bearer = fieldText(fee, "bearer");
        // A missing or empty bearer falls back to merchant.
        _bearer = bearer.isEmpty() ? QStringLiteral("merchant") : bearer;
        // A missing share reads as 50, and a fractional one is truncated, so 33.9 gives 33.
        _customerShare = cut(fieldNumber(fee, "share", 50));
    }
    if (taken("notifications")) {
        // The two text fields are written directly here. Unlike the switches, they have no member
        // that _render copies back.
        _email->edit()->setText(fieldText(notifications, "email"));
        _sms->edit()->setText(fieldText(notifications, "sms"));
        _notifyReceived = fieldTrue(notifications, "payment_received");
        _notifyFailed = fieldTrue(notifications, "payment_failed");
        _dailyEmail = fieldTrue(notifications, "daily_email");
        _dailySms = fieldTrue(notifications, "daily_sms");
    }
}

QPushButton *PaymentSettingsScreen::_saveButton(const QString &part, const QString &labelKey)
{
    QPushButton *button = keyButton(labelKey, ButtonKind::filled);
    button->setObjectName(QStringLiteral("save_") + part);
    button->setMinimumHeight(46);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One Busy per part, parented to the screen; _renderSaving and saving() read it by part name.
    auto *busy = new Busy(this);
    spinWhileBusy(button, busy);
    // The busy flag enables its own button again: every button follows the saves instead.
    connect(busy, &Busy::changed, this, [this] { _renderSaving(); });
    _busy.insert(part, busy);
    _saveButtons.insert(part, button);
    // A save of this part on its way or being checked, also from this page opened before.
    _controls.insert(part, writeControls(busy, WriteOf(QStringLiteral("paysettings/save"), part), button));
    connect(button, &QPushButton::clicked, this, [this, part] { _save(part); });
    return button;
}

QWidget *PaymentSettingsScreen::_feeCard()
{
    // The card is made without a parent; the constructor's addWidget reparents it into the column.
    QFrame *card = newCard(nullptr);
    _feeText = plainText(bodyFont(13.5), card, "feeText");
    setMuted(_feeText);
    card->layout()->addWidget(_feeText);

    auto *shares = new QWidget(card);
    auto *sharesColumn = new QVBoxLayout(shares);
    sharesColumn->setContentsMargins(0, 4, 0, 0);
    sharesColumn->setSpacing(6);
    QLabel *pays = plainText(bodyFont(13, QFont::DemiBold), shares);
    bindText(pays, QStringLiteral("customer_pays"));
    sharesColumn->addWidget(pays);
    _shares = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, shares);
    _shares->setObjectName(QStringLiteral("shares"));
    // Choosing a share also makes the bearer shared, and the render that follows checks the shared
    // radio and updates its example.
    connect(_shares, &ChoiceChips::chosen, this, [this](const QString &value) {
        _customerShare = value.toInt();
        _bearer = QStringLiteral("shared");
        _render();
    });
    sharesColumn->addWidget(_shares);

    // Only the shared option receives the chips widget as extras, placed under its text.
    for (const QString &value : kBearers)
        card->layout()->addWidget(_option(value, value == QLatin1String("shared") ? shares : nullptr));
    card->layout()->addWidget(mutedNote(QStringLiteral("fee_applies"), card));
    card->layout()->addWidget(_saveButton(QStringLiteral("fee"), QStringLiteral("save")));
    return card;
}

QWidget *PaymentSettingsScreen::_option(const QString &value, QWidget *extras)
{
    // A value missing from this table gives an empty title key.
    static const QHash<QString, QString> titles{{QStringLiteral("merchant"), QStringLiteral("fee_me")},
                                                {QStringLiteral("customer"), QStringLiteral("fee_customer")},
                                                {QStringLiteral("shared"), QStringLiteral("fee_shared")}};
    const QString title = titles.value(value);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("option_") + value);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    Option option;
    option.radio = new QRadioButton(box);
    option.radio->setObjectName(QStringLiteral("radio_") + value);
    // The page sets the selection from _bearer: a choice not offered may show selected.
    option.radio->setAutoExclusive(false);
    // A click on a radio sets _bearer, and _render then sets all three radios from it. This is how
    // the other radios become unchecked, because auto-exclusivity is off.
    connect(option.radio, &QRadioButton::clicked, this, [this, value] { _choose(value); });
    row->addWidget(option.radio, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QLabel *name = plainText(bodyFont(15, QFont::Bold), box);
    bindText(name, title);
    heading->addWidget(name);
    if (value == QLatin1String("merchant")) {
        // The merchant heading is kept so _renderFee can insert the recommended pill at index 1,
        // after the name and before the stretch.
        _recommendedRow = heading;
    }
    heading->addStretch(1);
    texts->addLayout(heading);
    QLabel *text = plainText(bodyFont(13), box);
    setMuted(text);
    bindText(text, title + QStringLiteral("_text"));
    texts->addWidget(text);
    if (extras)
        texts->addWidget(extras);
    option.line = plainText(bodyFont(12.5), box, "line");
    texts->addWidget(option.line);
    row->addLayout(texts, 1);
    _options.insert(value, option);
    return box;
}

void PaymentSettingsScreen::_choose(const QString &bearer)
{
    _bearer = bearer;
    _render();
}

void PaymentSettingsScreen::_render()
{
    // The view shows loading or error before the data check, so those states also appear when
    // there is no data yet.
    _view->present(_loading, _error, _data.has_value());
    if (!_data)
        return;
    _mobileMoney->toggle()->setChecked(_acceptMobileMoney);
    _paymentLinks->toggle()->setChecked(_acceptPaymentLinks);
    const bool flags[] = {_notifyReceived, _notifyFailed, _dailyEmail, _dailySms};
    // The widgets take their state from the members, not from the reply, so values the member set
    // but has not saved survive a re-render.
    for (std::size_t i = 0; i < std::size(kNotify); ++i)
        _notify.value(QLatin1String(kNotify[i].second))->toggle()->setChecked(flags[i]);
    // The fee object is read from _data, so the options on offer follow the latest reply, whether
    // it came from a load or a save.
    _renderFee(objectOf(*_data, "fee"));
    _renderSaving();
}

void PaymentSettingsScreen::_renderFee(const QJsonObject &fee)
{
    _feeText->setText(fill(uiText(QStringLiteral("fee_who_pays")), {{QStringLiteral("fee"), fieldText(fee, "text")}}));
    // A pill's label is fixed: a new one after a change of language.
    const QString recommended = uiText(QStringLiteral("recommended"));
    // _recommended is a QPointer, so it reads as null if the pill was deleted elsewhere, and a new
    // one is built in that case.
    if (!_recommended || _recommended->label() != recommended) {
        delete _recommended;
        _recommended = new Pill(recommended, QColor::fromRgb(StatusColors::done));
        _recommended->setObjectName(QStringLiteral("recommended"));
        _recommendedRow->insertWidget(1, _recommended);
    }
    const QJsonObject examples = objectOf(fee, "examples");
    // Merchant is always offered; customer and shared are offered only when their flags in the
    // reply are true.
    const bool sharedOn = fieldTrue(fee, "shared_on");
    const QHash<QString, bool> offered{{QStringLiteral("merchant"), true},
                                       {QStringLiteral("customer"), fieldTrue(fee, "customer_on")},
                                       {QStringLiteral("shared"), sharedOn}};
    // The shared example is looked up by the current share as text: a share of 25 reads
    // examples.shared["25"], and a missing key gives no line.
    const QHash<QString, std::optional<QJsonObject>> samples{
        {QStringLiteral("merchant"), exampleOf(examples, QStringLiteral("merchant"))},
        {QStringLiteral("customer"), exampleOf(examples, QStringLiteral("customer"))},
        {QStringLiteral("shared"),
         exampleOf(objectOf(examples, "shared"), QString::number(_customerShare))}};
    for (const QString &value : kBearers) {
        // The entries already exist from _feeCard, so operator[] only finds them here.
        const Option &option = _options[value];
        const bool on = offered.value(value);
        option.radio->setChecked(_bearer == value);
        option.radio->setEnabled(on);
        // An option not on offer shows the "not available now" text, muted, in place of its
        // example. An offered option with no example gets an empty line, which the next steps
        // hide.
        option.line->setText(on ? example(samples.value(value)) : uiText(QStringLiteral("not_available_now")));
        setMuted(option.line, !on);
        setLook(option.line, on ? QStringLiteral("brand") : QString());
        option.line->setVisible(!option.line->text().isEmpty());
    }

    QList<ChoiceChips::Choice> choices;
    const QJsonValue shares = fee.value(QStringLiteral("shares"));
    QList<int> values;
    // The reply's share list is used when it is an array, each value truncated by cut. Otherwise
    // the chips offer 25, 50 and 75.
    if (shares.isArray()) {
        for (const QJsonValue &each : shares.toArray())
            values << cut(each.toDouble());
    } else {
        values = {25, 50, 75};
    }
    for (int each : values)
        choices.append({QString::number(each), QString(), QString()});
    _shares->setChoices(choices);
    // The percent labels are set after setChoices, on the chips it has just built; a value with no
    // chip is skipped.
    for (int each : values)
        if (QPushButton *chip = _shares->chip(QString::number(each)))
            chip->setText(QString::number(each) + QStringLiteral("%"));
    // The selection follows _customerShare even when the bearer is not shared.
    _shares->setSelected(QString::number(_customerShare));
    // The chips are disabled when shared is not offered.
    _shares->setEnabled(sharedOn);
}

QString PaymentSettingsScreen::saving() const
{
    const Writes *writes = Writes::instance();
    // With no Writes instance, nothing counts as saving. A part counts only while its Busy is on
    // and its write is in the sending phase; a write in the checking phase does not count.
    for (auto it = _busy.cbegin(); writes && it != _busy.cend(); ++it)
        if (it.value()->isBusy() &&
            writes->phase(WriteOf(QStringLiteral("paysettings/save"), it.key()).key()) == Writes::Phase::sending)
            return it.key();
    return {};
}

void PaymentSettingsScreen::_renderSaving()
{
    // The pressed button's Busy has taken its focus away before it turns off,
    // and gives it back as it lets go: the part saving follows its Busy, the
    // others stay off while its save is on its way. A part whose save is
    // still held by the app's writes stays off.
    const QString sending = saving();
    // For example, while "fee" is sending, methods and notifications are off because of the
    // sending part, and fee is off because of its own Busy. Once fee moves to checking, saving()
    // is empty, so the other two come back on, while fee stays off as long as its Busy holds.
    for (auto it = _saveButtons.cbegin(); it != _saveButtons.cend(); ++it)
        it.value()->setEnabled((sending.isEmpty() || sending == it.key()) && !_busy.value(it.key())->isBusy());
}

QCoro::Task<> PaymentSettingsScreen::_save(QString part)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Its button is off while another save is on its way: nothing to drop here.
    if (const QString sending = saving(); !sending.isEmpty() && sending != part)
        co_return;
    // Every body names its part. Any part other than methods and fee sends the notification
    // fields.
    JsonBody body{{QStringLiteral("part"), part}};
    if (part == QLatin1String("methods")) {
        body.emplace_back(QStringLiteral("accept_mobile_money"), _acceptMobileMoney);
        body.emplace_back(QStringLiteral("accept_payment_links"), _acceptPaymentLinks);
    } else if (part == QLatin1String("fee")) {
        body.emplace_back(QStringLiteral("fee_bearer"), _bearer);
        body.emplace_back(QStringLiteral("fee_customer_share"), _customerShare);
    } else {
        // The contacts are sent trimmed, and an empty field is sent as empty.
        body.emplace_back(QStringLiteral("notification_email"), _email->text().trimmed());
        body.emplace_back(QStringLiteral("notification_sms"), _sms->text().trimmed());
        body.emplace_back(QStringLiteral("notify_payment_received"), _notifyReceived);
        body.emplace_back(QStringLiteral("notify_payment_failed"), _notifyFailed);
        body.emplace_back(QStringLiteral("daily_summary_email"), _dailyEmail);
        body.emplace_back(QStringLiteral("daily_summary_sms"), _dailySms);
    }
    // Through the app's writes: the outcome reaches the member also after
    // the page was left, and the part stays held until it is known.
    const QPointer<PaymentSettingsScreen> self(this);
    const WriteOf kept(QStringLiteral("paysettings/save"), part);
    WriteEnds ends{this, _controls.value(part), WriteView::of(this)};
    // The send takes the part's Busy at once, which hands the focus on
    // before every other Save turns off.
    const auto reply = co_await postFrom(std::move(ends), kept, std::move(body));
    // No reply means no answer. In that case the Writes reload the part through _reloadPart, so
    // there is nothing more to do here.
    if (!self || !reply)
        co_return;
    if (reply->ok()) {
        // After a save that was answered, _data holds the reply. Of the members, only _bearer may
        // change, and only for a fee save with a non-empty bearer; the members of the other parts
        // keep what the member set.
        _data = reply->value();
        const QString bearer = fieldText(objectOf(*_data, "fee"), "bearer");
        if (part == QLatin1String("fee") && !bearer.isEmpty())
            _bearer = bearer;
    }
    // Without an answer the writes load the part saved again, its button
    // held until then; what the member set in the other parts stays.
    toastWrite(this, *reply);
    // Rendering applies the new _data fee texts and the enabled state of the Saves.
    _render();
}

} // namespace velmora
