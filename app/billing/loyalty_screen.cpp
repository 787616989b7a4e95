#include "billing/loyalty_screen.h"

#include "billing/loyalty_rows.h"
#include "core/api_exception.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/pages.h"
#include "ui/common/section_title.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kNeeded = 10;  // stamps for a reward when the programme names none
constexpr double kPercent = 2;  // share of a payment returned as points when it names none

// A count read from a number of any size: rounded down, within what a
// 64-bit whole number holds.
qint64 whole(double value)
{
    return qint64(std::clamp(std::floor(value), -1e15, 1e15));
}

// A value's text as the service sent it, `fallback` when it sent none.
QString sentOr(const QJsonObject &object, const char *key, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? textForm(QJsonValue(fallback)) : textForm(value);
}

// A figure of the programme: its value in blue over a muted label of at most two lines.
class Stat : public QFrame {
public:
    Stat(const char *labelKey, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        value = textLabel(QString(), bodyFont(18, QFont::ExtraBold), this, labelKey);
        value->setWordWrap(false);
        // A colour of the figure's own, not one of the theme's looks.
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(BrandColors::blue));
        value->setPalette(palette);
        column->addWidget(value);
        QLabel *label = textLabel(QString(), bodyFont(11.5), this);
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMuted(label);
        bindText(label, QLatin1String(labelKey));
        column->addWidget(label);
        column->addStretch(1);
    }

    QLabel *value = nullptr;
};

SectionTitle *section(const QString &key, QWidget *parent)
{
    auto *title = new SectionTitle(QString(), nullptr, parent);
    bindText(title->titleLabel(), key);
    return title;
}

} // namespace

LoyaltyScreen::LoyaltyScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loyaltyScreen"));
    _busy = new Busy(this);
    _rows = new MemberRows(this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int side = Desk::wide ? 24 : 16;
    column->setContentsMargins(side, 12, side, 24);
    column->setSpacing(14);

    // The programme, on navy.
    auto *programme = new QFrame(content);
    programme->setObjectName(QStringLiteral("loyaltyProgramme"));
    auto *programmeColumn = new QVBoxLayout(programme);
    programmeColumn->setContentsMargins(18, 14, 12, 16);
    programmeColumn->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new GlyphView(QStringLiteral("card_giftcard"), 24, QColor::fromRgb(BrandColors::gold), programme));
    _state = textLabel(QString(), bodyFont(15, QFont::ExtraBold), programme, "programmeState");
    head->addWidget(_state, 1);
    QPushButton *settings = keyButton(QStringLiteral("settings_short"), ButtonKind::text, {}, programme);
    settings->setObjectName(QStringLiteral("settings_short"));
    setLook(settings, QStringLiteral("goldText"));
    connect(settings, &QPushButton::clicked, this, [this] { openSite(QStringLiteral("merchant/loyalty"), this); });
    head->addWidget(settings);
    programmeColumn->addLayout(head);
    _rule = textLabel(QString(), bodyFont(13.5), programme, "rule");
    setLook(_rule, QStringLiteral("paleOnNavy"));
    programmeColumn->addWidget(_rule);
    column->addWidget(programme);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(Desk::wide ? 12 : 8);
    for (const char *key : {"loyalty_members", "came_back", "reward_ready"}) {
        auto *stat = new Stat(key, content);
        _stats.append(stat->value);
        stats->addWidget(stat, 1);
    }
    column->addLayout(stats);

    // The counter.
    column->addWidget(section(QStringLiteral("at_the_counter"), content));
    auto *counter = new QHBoxLayout;
    counter->setSpacing(10);
    _phone = new TextField(QStringLiteral("customer_phone"), content);
    _phone->setObjectName(QStringLiteral("phone"));
    _phone->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(_phone->edit(), &QLineEdit::returnPressed, this, [this] { _lookup(); });
    counter->addWidget(_phone, 1);
    QPushButton *search = keyButton(QString(), ButtonKind::filled, QStringLiteral("search"), content);
    search->setObjectName(QStringLiteral("lookup"));
    _busy->add(search);
    connect(search, &QPushButton::clicked, this, [this] { _lookup(); });
    counter->addWidget(search, 0, Qt::AlignBottom);
    column->addLayout(counter);

    _noCard = textLabel(QString(), bodyFont(13.5), content, "noCard");
    setMuted(_noCard);
    bindText(_noCard, QStringLiteral("no_card_yet"));
    column->addWidget(_noCard);
    _card = new QFrame(content);
    _card->setObjectName(QStringLiteral("loyaltyCard"));
    auto *cardColumn = new QVBoxLayout(_card);
    cardColumn->setContentsMargins(18, 16, 18, 18);
    cardColumn->setSpacing(8);
    _cardName = textLabel(QString(), bodyFont(17, QFont::ExtraBold), _card, "cardName");
    _cardLine = textLabel(QString(), bodyFont(13), _card, "cardLine");
    setLook(_cardLine, QStringLiteral("paleOnNavy"));
    _stampView = new Stamps(_card);
    _points = textLabel(QString(), bodyFont(28, QFont::ExtraBold), _card, "points");
    _progress = textLabel(QString(), bodyFont(13.5), _card, "cardProgress");
    _discount = new TextField(QStringLiteral("discount_tzs"), _card);
    _discount->setObjectName(QStringLiteral("discount"));
    setLook(_discount->edit(), QStringLiteral("onNavyField"));
    amountDigits(_discount->edit());
    _redeemButton = new QPushButton(_card);
    _redeemButton->setObjectName(QStringLiteral("redeem"));
    _redeemButton->setIcon(icon(QStringLiteral("redeem"), 20, QColor::fromRgb(BrandColors::navy)));
    _redeemButton->setIconSize(QSize(20, 20));
    _redeemButton->setMinimumHeight(48);
    _redeemButton->setCursor(Qt::PointingHandCursor);
    setLook(_redeemButton, QStringLiteral("gold"));
    connect(_redeemButton, &QPushButton::clicked, this, [this] { _redeem(); });
    for (QWidget *part : {static_cast<QWidget *>(_cardName), static_cast<QWidget *>(_cardLine),
                          static_cast<QWidget *>(_stampView), static_cast<QWidget *>(_points),
                          static_cast<QWidget *>(_progress), static_cast<QWidget *>(_discount),
                          static_cast<QWidget *>(_redeemButton)})
        cardColumn->addWidget(part);
    _redeemNote = writeNote(_redeemButton);
    column->addWidget(_card);
    // The reward's button follows the busy flag by its own rules.
    connect(_busy, &Busy::changed, this, [this] { _cardView(); });

    // The members.
    column->addWidget(section(QStringLiteral("customers"), content));
    _sorts = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, content);
    _sorts->setObjectName(QStringLiteral("sorts"));
    _sorts->setChoices({{QStringLiteral("recent"), QStringLiteral("loyalty_sort_recent"), QString()},
                        {QStringLiteral("best"), QStringLiteral("loyalty_sort_best"), QString()},
                        {QStringLiteral("ready"), QStringLiteral("loyalty_sort_ready"), QString()}});
    _sorts->setSelected(_sort);
    connect(_sorts, &ChoiceChips::chosen, this, [this](const QString &sort) { _sortBy(sort); });
    column->addWidget(_sorts);
    _empty = centredText(QStringLiteral("no_loyalty_members"), bodyFont(14), true, content);
    _empty->setObjectName(QStringLiteral("noMembers"));
    _empty->setContentsMargins(16, 24, 16, 24);
    column->addWidget(_empty);
    _members = new ModelRows(_rows, new MemberCardPainter(this),
                             [this](int row) { _lookup(fieldText(_rows->member(row), "phone")); }, content);
    _members->setLines(ModelRows::Lines::none);
    // A member's card is looked up by a click: off, as the search is, while
    // a lookup or a reward runs.
    _busy->add(_members);
    column->addWidget(_members);
    column->addStretch(1);

    _body = setUpListPage(this, pageBar(QStringLiteral("loyalty")), QStringLiteral("loyaltyList"), content,
                          [this] { _load(); });
    // Opened again while a reward is checked: said over a failed load too.
    _body->followWrite(QStringLiteral("loyalty/redeem#"));
    _render();
    _load();
}

LoyaltyScreen::~LoyaltyScreen() = default;

void LoyaltyScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> LoyaltyScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const QString path = QStringLiteral("loyalty?sort=") + urlValue(_sort);
    // A reward whose outcome was known later (its answer lost, or given from
    // this page opened before): the figures and the card as Velmora has them.
    // Said with each load's order: the check of a write waits for this load
    // when it is its own.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("loyalty"), QString(), [this] { return _shown(); }, path);
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(path));
    if (!reply)
        co_return true;
    if (!_loaded.take(ticket, *reply))
        co_return reply->ok();
    if (reply->ok())
        _rows->setMembers(fieldObjects(*_loaded.data, "members"));
    _render();
    co_return reply->ok();
}

void LoyaltyScreen::_sortBy(const QString &sort)
{
    _sort = sort;
    _sorts->setSelected(sort);
    _load();
}

QCoro::Task<> LoyaltyScreen::_lookup(std::optional<QString> phone)
{
    // As the search button: a tap or Enter while a lookup runs does nothing.
    if (_busy->isBusy())
        co_return;
    if (phone)
        _phone->edit()->setText(*phone);
    const QString typed = _phone->text().trimmed();
    if (typed.isEmpty())
        co_return;
    Busy::Hold hold = _busy->take();
    co_await whileAlive(this, _find(typed));
}

QCoro::Task<bool> LoyaltyScreen::_find(QString phone, bool afterWrite)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    // Only the number looked up last shows its card.
    const LoadOrder::Ticket ticket = _finds.next();
    const auto reply =
        co_await whileAlive(this, state->api.get(QStringLiteral("loyalty/member?phone=") + urlValue(phone)));
    if (!reply)
        co_return true;
    // Overtaken by a look-up of the member's own, a failure does not tell
    // the writes that Velmora answered.
    if (!_finds.newest(ticket))
        co_return reply->ok();
    if (!reply->ok()) {
        // After a reward the writes tell what its loads could not reach: the
        // look-up's own failure would read as the reward's outcome. The card
        // keeps what it showed, its reward held with the write's note until
        // a look-up answers.
        if (afterWrite)
            co_return false;
        const std::optional<QString> message = handleApiError(reply->error());
        if (!message)
            co_return false;
        // A card whose reward is being checked may show otherwise once Velmora answers.
        const QString key = WriteOf(QStringLiteral("loyalty/redeem"), phone).key();
        const Writes *writes = Writes::instance();
        if (writes && writes->phase(key) == Writes::Phase::checking)
            toast(this, *message + QLatin1Char('\n') + uiText(writes->done(key) && writes->unreachable(key)
                                                                ? QStringLiteral("write_done_unshown")
                                                                : QStringLiteral("view_checking")),
                  true);
        else
            toast(this, *message, true);
        co_return false;
    }
    _found = reply->value();
    _foundPhone = phone;
    _follow(phone);
    const QJsonValue points = _found->value(QStringLiteral("member")).toObject().value(QStringLiteral("points"));
    if (points.isDouble())
        _discount->edit()->setText(QString::number(whole(points.toDouble() / 100) * 100));
    _cardView();
    co_return true;
}

QCoro::Task<> LoyaltyScreen::_redeem()
{
    if (focusFieldInError(this))
        co_return;
    AppState *state = AppState::instance();
    // The look-ups stay off meanwhile; the card's reward follows its write.
    Busy::Hold hold = _busy->take();
    if (!state || !hold || !_found || !_redeeming)
        co_return;
    const QString phone = _foundPhone;
    JsonBody body{{QStringLiteral("phone"), phone},
                  {QStringLiteral("amount"), _discount->text().trimmed()},
                  {QStringLiteral("note"), QString()}};
    WriteEnds ends{this, WriteControls{_redeeming, _redeemNote}, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("loyalty/redeem"), phone), std::move(body));
    if (!reply)
        co_return;
    // Without an answer the reward may have been given: the card stays held
    // until Velmora answers with what it has, then loads again (a look-up
    // now, failing as the reward did, would read as its outcome).
    if (outcomeUnknown(*reply)) {
        toastUnknown(this);
        co_return;
    }
    // The writes look the card up again, then the figures and the list.
    toastWrite(this, *reply);
}

void LoyaltyScreen::_follow(const QString &phone)
{
    if (_redeeming && phone == _followed)
        return;
    delete _redeeming;
    _followed = phone;
    _redeeming = new Busy(this);
    connect(_redeeming, &Busy::changed, this, [this] { _cardView(); });
    followWrite(_redeeming, WriteOf(QStringLiteral("loyalty/redeem"), phone).key(), _redeemNote);
}

QCoro::Task<bool> LoyaltyScreen::_shown()
{
    // The card's new state first, then the figures and the list.
    bool answered = true;
    const QString phone = _found ? _foundPhone : _followed;
    if (!phone.isEmpty()) {
        Busy::Hold hold = _redeeming ? _redeeming->take() : Busy::Hold();
        const auto found = co_await whileAlive(this, _find(phone, true));
        if (!found)
            co_return true;
        answered = *found;
    }
    const auto listed = co_await whileAlive(this, _load());
    if (!listed)
        co_return true;
    co_return answered && *listed;
}

bool LoyaltyScreen::_stamps() const
{
    const QJsonObject settings = _loaded.data.value_or(QJsonObject()).value(QStringLiteral("settings")).toObject();
    return fieldText(settings, "type") != QLatin1String("points");
}

void LoyaltyScreen::_render()
{
    _loaded.present(_body);
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const QJsonObject settings = reply.value(QStringLiteral("settings")).toObject();
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    _state->setText(t(fieldTrue(settings, "enabled") ? "loyalty_on" : "loyalty_off"));
    if (_stamps())
        _rule->setText(fill(t("loyalty_rule_stamps"), {{QStringLiteral("n"), sentOr(settings, "needed", kNeeded)},
                                                      {QStringLiteral("min"), money(fieldNumber(settings, "stamp_min"))},
                                                      {QStringLiteral("reward"), textForm(settings.value(QStringLiteral("reward")))}}));
    else
        _rule->setText(fill(t("loyalty_rule_points"), {{QStringLiteral("p"), sentOr(settings, "percent", kPercent)}}));

    const QJsonObject stats = reply.value(QStringLiteral("stats")).toObject();
    const char *const figures[] = {"members", "returning", "ready"};
    for (int i = 0; i < _stats.size(); ++i)
        _stats[i]->setText(QString::number(fieldCount(stats, figures[i])));

    const bool any = _rows->rowCount() > 0;
    _empty->setVisible(!any);
    _members->setVisible(any);
    _cardView();
}

void LoyaltyScreen::_cardView()
{
    const QJsonValue found = _found ? _found->value(QStringLiteral("member")) : QJsonValue();
    const QJsonObject member = found.toObject();
    const bool shown = found.isObject();
    _noCard->setVisible(_found && !shown);
    _card->setVisible(shown);
    if (!shown)
        return;
    const bool stamps = _stamps();
    const QString name = fieldText(member, "name");
    _cardName->setText(name.isEmpty() ? fieldText(member, "phone") : name);
    _cardLine->setText(memberLine(member));
    const QJsonObject settings = _found->value(QStringLiteral("settings")).toObject();
    _stampView->setStamps(whole(fieldNumber(settings, "needed", kNeeded)), whole(fieldNumber(member, "stamps")));
    _stampView->setVisible(stamps);
    _points->setText(money(fieldNumber(member, "points")));
    _points->setVisible(!stamps);
    _progress->setText(fieldText(member, "progress"));

    const bool mayRedeem = fieldTrue(*_found, "can_redeem");
    _discount->setVisible(mayRedeem && !stamps);
    _redeemButton->setVisible(mayRedeem);
    bindText(_redeemButton, stamps ? QStringLiteral("give_reward") : QStringLiteral("give_discount"));
    _redeemButton->setEnabled(!_busy->isBusy() && !(_redeeming && _redeeming->isBusy()) &&
                              (!stamps || fieldTrue(member, "ready")));
}

} // namespace velmora
