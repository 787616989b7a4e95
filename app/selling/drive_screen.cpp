/*
 * Shows one contribution drive by its id: the summary card, share and copy links, management
 * buttons, pledges and gifts, all drawn from the drive object of one michango/view reply. _load
 * fetches, _loaded keeps the latest accepted answer and _render redraws every part from it; a
 * language change only redraws. Every action (adding, recording, reminding, removing, closing,
 * reopening) goes through _act, which posts michango/action with a record key ending in the drive
 * id. While such a write is on its way or being checked, the Busy set and _controls hold the
 * buttons, and the Writes registration reloads this page before the write is settled.
 */
#include "selling/drive_screen.h"

#include "billing/record_money_sheet.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "selling/drive_card.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/busy_turn.h"
#include "ui/common/bind_text.h"
#include "ui/common/dialogs.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/links.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/section_title.h"
#include "ui/common/share.h"
#include "ui/common/share_row.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Every action on the drive `id`: while one is on its way or being checked,
// the controls that would send one again are held.
// Every action on the drive `id`: its key ends with the drive's id.
QString actionsOn(const QString &id)
{
    // The key ends with a space and the drive id, as every record that _act and driveAction build
    // does.
    return QStringLiteral("michango/action#* ") + id;
}

QString t(const char *key)
{
    // Shorthand for the translated text of a key, for strings built at render time instead of
    // bound.
    return uiText(QLatin1String(key));
}

QPushButton *outlined(const QString &key, const QString &iconName, QWidget *parent)
{
    // The object name is the key, so each button can be found by its action; the fixed height
    // keeps the two buttons of the manage row alike.
    QPushButton *button = keyButton(key, ButtonKind::outlined, iconName, parent);
    button->setObjectName(key);
    button->setFixedHeight(46);
    return button;
}

void clear(QLayout *layout)
{
    // Takes items off the front until none is left, deleting each one's widget and the item
    // itself, so each render starts from an empty list.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A thin line between two rows of a card, 16 in from its start.
QWidget *divider()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    // The 16 left margin lines the divider up with the row texts, which also start 16 in.
    row->setContentsMargins(16, 0, 0, 0);
    auto *line = new QFrame(box);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    row->addWidget(line);
    return box;
}

QColor pledgeColour(const QString &state)
{
    // paid is green and part_paid the progress colour; every other state, an unknown one included,
    // gets the waiting colour.
    if (state == QLatin1String("paid"))
        return QColor::fromRgb(StatusColors::done);
    if (state == QLatin1String("part_paid"))
        return QColor::fromRgb(StatusColors::progress);
    return QColor::fromRgb(StatusColors::waiting);
}

// The sheet that asks for a new pledge; it closes with the name, phone and
// amount as typed, each trimmed, and checks nothing.
class PledgeSheet : public QWidget {
public:
    explicit PledgeSheet(SheetHandle handle)
    {
        setObjectName(QStringLiteral("pledgeSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(14);
        QLabel *title = textLabel(QString(), headingFont(19), this);
        bindText(title, QStringLiteral("add_pledge"));
        column->addWidget(title);
        auto *name = new TextField(QStringLiteral("name"), this);
        name->setObjectName(QStringLiteral("name"));
        auto *phone = new TextField(QStringLiteral("phone"), this);
        phone->setObjectName(QStringLiteral("phone"));
        // The dialable-characters hint asks the input method for a phone keypad.
        phone->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
        phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        auto *amount = new TextField(QStringLiteral("pledged_amount"), this);
        amount->setObjectName(QStringLiteral("pledged_amount"));
        moneyInput(amount->edit());
        for (TextField *field : {name, phone, amount})
            column->addWidget(field);
        QLabel *note = textLabel(QString(), bodyFont(12.5), this);
        setMuted(note);
        bindText(note, QStringLiteral("pledge_note"));
        column->addWidget(note);
        auto *save = new QPushButton(this);
        save->setObjectName(QStringLiteral("save"));
        bindText(save, QStringLiteral("save"));
        setButtonKind(save, ButtonKind::filled);
        connect(save, &QPushButton::clicked, this, [this, handle, name, phone, amount] {
            // When focusFieldInError reports a field, the sheet stays open and nothing is
            // returned.
            if (focusFieldInError(this))
                return;
            // Closes with exactly three strings in the order name, phone, amount; _addPledge reads
            // them by that position.
            handle.close(QStringList{name->text().trimmed(), phone->text().trimmed(), amount->text().trimmed()});
        });
        column->addWidget(save);
    }
};

// What can be done with one pledge. Each entry closes the sheet with its
// name; the screen then acts on it.
class PledgeMenu : public QWidget {
public:
    PledgeMenu(SheetHandle handle, const QString &drive, const QJsonObject &pledge, bool canManage, bool open)
    {
        setObjectName(QStringLiteral("pledgeMenu"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 0, 8, 12);
        column->setSpacing(0);
        auto *head = new QVBoxLayout;
        head->setContentsMargins(12, 0, 12, 12);
        head->setSpacing(4);
        head->addWidget(textLabel(fieldText(pledge, "name"), bodyFont(17, QFont::ExtraBold), this));
        QLabel *about = textLabel(fieldText(pledge, "phone") + QStringLiteral(" · ") + t("pledged") + QLatin1Char(' ') +
                                       money(fieldNumber(pledge, "amount")) + QStringLiteral(" · ") + t("paid") +
                                       QLatin1Char(' ') + money(fieldNumber(pledge, "paid")),
                                   bodyFont(13), this);
        about->setObjectName(QStringLiteral("about"));
        setMuted(about);
        head->addWidget(about);
        column->addLayout(head);
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("divider"));
        line->setFixedHeight(1);
        column->addWidget(line);
        // The entries that send an action, held while one on this drive is
        // on its way or being checked, saying why under the head.
        auto *held = new Busy(this);
        QLabel *note = writeNote(line);

        // The pledge owes while its balance is above zero; recording a payment and the SMS
        // reminder are offered only then.
        const bool owes = fieldNumber(pledge, "balance") > 0;
        const QColor primary = toneColor(Tone::primary);
        // Each entry is a tile named by its key that closes the sheet with that key; the tile is
        // returned so that held can also take the ones that send an action.
        const auto entry = [&](const char *key, const char *iconName, const QColor &colour, const char *subtitleKey = "") {
            auto *tile = new Tile(QLatin1String(key), QLatin1String(subtitleKey), this);
            tile->setObjectName(QLatin1String(key));
            tile->setLeading(new GlyphView(QLatin1String(iconName), 22, colour));
            const QString name = QLatin1String(key);
            tile->setAction([handle, name] { handle.close(name); });
            column->addWidget(tile);
            return tile;
        };
        // Recording needs management rights and an unpaid balance; the SMS reminder below also
        // needs the drive open.
        if (canManage && owes)
            held->add(entry("record_payment", "payments", primary));
        if (canManage && open && owes)
            held->add(entry("remind_sms", "sms", primary, "remind_sms_text"));
        // The WhatsApp entry appears whenever the pledge carries a link, whoever looks; it sends
        // no action, so it is not held.
        if (!fieldText(pledge, "whatsapp").isEmpty())
            entry("remind_whatsapp", "chat", QColor::fromRgb(StatusColors::done));
        // Sharing is always offered and, like WhatsApp, never held.
        entry("share_their_link", "share", primary);
        // Removal is offered only for a pledge whose paid is exactly zero.
        if (canManage && fieldNumber(pledge, "paid") == 0) {
            Tile *remove = entry("remove_pledge", "delete", QColor::fromRgb(StatusColors::failed));
            setTextTone(remove->titleLabel(), TextTone::failed);
            held->add(remove);
        }
        // The held tiles follow every action on the drive, not only those on this pledge.
        followWrite(held, actionsOn(drive), note);
    }
};

} // namespace

DriveScreen::DriveScreen(QString id, QWidget *parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("driveScreen"));
    _busy = new Busy(this);

    _menuButton = flatIconButton(QStringLiteral("more_vert"), QStringLiteral("more_actions"));
    _menuButton->setObjectName(QStringLiteral("driveMenu"));
    connect(_menuButton, &QToolButton::clicked, this, [this] { _menu(); });
    _bar = pageBar(QString(), {_menuButton});

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The bottom margin keeps the floating button's clearance below the last card.
    column->setContentsMargins(16, 12, 16, FloatingButton::kClearance);
    column->setSpacing(14);

    // The card starts from an empty drive with no tap action; _render hands it each loaded drive.
    _card = new DriveCard(QJsonObject(), {}, content);
    column->addWidget(_card);

    // Sharing does nothing until a drive has loaded, since the drive is empty before then.
    const auto share = [this] {
        if (const QJsonObject drive = _drive(); !drive.isEmpty())
            shareText(this, fieldText(drive, "title") + QStringLiteral(": ") + fieldText(drive, "url"));
    };
    column->addLayout(shareLinkRow(content, share, [this] { copyText(this, fieldText(_drive(), "url")); }));

    _manage = new QWidget(content);
    _manage->setObjectName(QStringLiteral("manage"));
    auto *manageRow = new QHBoxLayout(_manage);
    manageRow->setContentsMargins(0, 0, 0, 0);
    manageRow->setSpacing(10);
    _recordButton = outlined(QStringLiteral("record_gift"), QStringLiteral("payments"), _manage);
    connect(_recordButton, &QPushButton::clicked, this, [this] { _record(); });
    _remindAllButton = outlined(QStringLiteral("remind_all"), QStringLiteral("campaign"), _manage);
    connect(_remindAllButton, &QPushButton::clicked, this, [this] { _remindAll(); });
    manageRow->addWidget(_recordButton, 1);
    manageRow->addWidget(_remindAllButton, 1);
    column->addWidget(_manage);

    _pledgesTitle = new SectionTitle(QString(), nullptr, content);
    column->addWidget(_pledgesTitle);
    auto *pledgeCard = new QFrame(content);
    pledgeCard->setObjectName(QStringLiteral("card"));
    _pledges = new QVBoxLayout(pledgeCard);
    _pledges->setContentsMargins(0, 4, 0, 4);
    _pledges->setSpacing(0);
    column->addWidget(pledgeCard);

    auto *giftsTitle = new SectionTitle(QString(), nullptr, content);
    bindText(giftsTitle->titleLabel(), QStringLiteral("gifts"));
    column->addWidget(giftsTitle);
    auto *giftCard = new QFrame(content);
    giftCard->setObjectName(QStringLiteral("card"));
    _gifts = new QVBoxLayout(giftCard);
    _gifts->setContentsMargins(0, 4, 0, 4);
    _gifts->setSpacing(0);
    column->addWidget(giftCard);
    column->addStretch(1);

    _body = setUpListPage(this, _bar, QStringLiteral("driveDetail"), content, [this] { _load(); });
    // Opened again while an action on it is checked: said over a failed load too.
    _body->followWrite(actionsOn(_id));
    // What every action on this drive changes shows here: it is settled
    // only once this page has loaded what the service has.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("michango"), _id, [this] { return _load(); });

    _addButton = new FloatingButton(QStringLiteral("person_add"), QStringLiteral("add_pledge"), this);
    _addButton->setObjectName(QStringLiteral("add_pledge"));
    connect(_addButton, &QPushButton::clicked, this, [this] { _addPledge(); });
    // Only these three wait for an action to end.
    for (QWidget *control : {static_cast<QWidget *>(_addButton), static_cast<QWidget *>(_recordButton),
                             static_cast<QWidget *>(_remindAllButton)})
        _busy->add(control);
    // Every action on this drive, also from this page opened before: held
    // while one is on its way or being checked, saying why under the buttons.
    _controls = writeControls(_busy, actionsOn(_id), _manage);

    // The empty state is rendered first, then the first load starts; its result is not awaited
    // here.
    _render();
    _load();
}

DriveScreen::~DriveScreen() = default;

void DriveScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> DriveScreen::_load()
{
    AppState *state = AppState::instance();
    // Without an app state there is nothing to ask, and true counts as answered.
    if (!state)
        co_return true;
    // The ticket goes back to take() with the answer, so each answer is matched with the load that
    // asked for it.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("michango/view?id=") + urlValue(_id)));
    // An empty result from whileAlive: nothing of this screen is touched after the wait.
    if (!reply)
        co_return true;
    // An answer without its drive could never show one: a failure, not a spinner for ever.
    const bool readable = !reply->ok() || reply->value().value(QStringLiteral("drive")).isObject();
    // A successful reply without a drive object is swapped for the api's unreadable result, so the
    // page shows a failure; a failed reply is kept as it is. The page is redrawn only when take()
    // accepts the answer.
    if (_loaded.take(ticket, readable ? *reply : ApiResult(VelmoraApi::unreadable(state->api.lang)))) {
        _render();
        // _pledgeSheet is given the new pledge list only after a readable success.
        if (reply->ok() && readable)
            _pledgeSheet.listed(fieldObjects(_drive(), "pledge_list"));
    }
    // True only for a success that carries a drive; the Writes registration receives this result
    // through the lambda passed to showsRecord.
    co_return reply->ok() && readable;
}

QJsonObject DriveScreen::_drive() const
{
    // An empty object before any answer, so every field read on it finds nothing.
    return _loaded.data ? _loaded.data->value(QStringLiteral("drive")).toObject() : QJsonObject();
}

QCoro::Task<> DriveScreen::_act(QString action, JsonBody extra)
{
    // Known by its action, on a pledge the pledge, and the drive it is made
    // on (its last word, the record this page shows), never by what was typed.
    QString record = action;
    // Only a pledge field joins the record: recording on pledge P of drive 42 gives "record P 42",
    // while pledge_add gives "pledge_add 42" whatever name and amount were typed.
    for (const auto &field : extra)
        if (field.first == QLatin1String("pledge"))
            record += QLatin1Char(' ') + textForm(field.second.value());
    record += QLatin1Char(' ') + _id;
    const WriteOf kept(QStringLiteral("michango/action"), record);
    // Confirmed already: it waits for the action that runs; while one on
    // this drive is held, nothing is sent and the note says why.
    JsonBody body{{QStringLiteral("id"), _id}, {QStringLiteral("action"), action}};
    // The body keeps id and action first, then the extra fields in their order.
    for (auto &field : extra)
        body.push_back(std::move(field));
    WriteEnds ends{this, _controls, WriteView::of(this)};
    // postFrom gets the screen, its held controls, its view and the record key.
    const auto reply = co_await postFrom(std::move(ends), kept, std::move(body));
    // The writes load this page again for it and hold it until that answered,
    // so the buttons come back on the drive as it now is.
    if (reply)
        toastWrite(this, *reply);
}

QCoro::Task<> DriveScreen::_record(std::optional<QJsonObject> pledge)
{
    // Nothing can be recorded before the drive has loaded.
    if (!_loaded.data)
        co_return;
    // A payment on a pledge is titled with the pledge's name and passes its balance as owed; a
    // gift passes no balance.
    const QString title = pledge ? t("record_payment") + QStringLiteral(": ") + fieldText(*pledge, "name")
                                 : t("record_gift");
    const std::optional<double> owed =
        pledge ? std::optional<double>(fieldNumber(*pledge, "balance")) : std::nullopt;
    const auto recorded =
        co_await whileAlive(this, RecordMoneySheet::ask(this, title, std::nullopt, !pledge.has_value(), owed));
    // Cancelled, or closed without values: nothing is sent.
    if (!recorded || !*recorded)
        co_return;
    JsonBody extra;
    // The sheet's fields go into the body as they came, then the pledge id for a payment, which
    // also puts the pledge into the record key.
    for (const auto &[key, value] : **recorded)
        extra.emplace_back(key, value);
    if (pledge)
        extra.emplace_back(QStringLiteral("pledge"), pledge->value(QStringLiteral("id")));
    co_await whileAlive(this, _act(QStringLiteral("record"), std::move(extra)));
}

QCoro::Task<> DriveScreen::_addPledge()
{
    const SheetBuilder builder = [](SheetHandle handle) -> QWidget * { return new PledgeSheet(handle); };
    const auto closed = co_await whileAlive(this, showSheet(builder, this, true));
    if (!closed || !*closed)
        co_return;
    const QStringList typed = (*closed)->toStringList();
    // Anything but the three strings PledgeSheet closes with is ignored.
    if (typed.size() != 3)
        co_return;
    // The amount goes as the trimmed text that was typed; the service judges it.
    JsonBody pledge{{QStringLiteral("name"), typed.at(0)},
                    {QStringLiteral("phone"), typed.at(1)},
                    {QStringLiteral("amount"), typed.at(2)}};
    co_await whileAlive(this, _act(QStringLiteral("pledge_add"), std::move(pledge)));
}

QCoro::Task<> DriveScreen::_pledgeMenu(QJsonObject pledge)
{
    // The flags are read when the menu opens; a reload while it is open leaves its entries as they
    // were.
    const QJsonObject drive = _drive();
    const bool canManage = fieldTrue(drive, "can_manage");
    const bool open = fieldTrue(drive, "open");
    const QPointer<DriveScreen> self(this);
    // The builder holds only a QPointer to the screen, so it records the open sheet in
    // _pledgeSheet only while the screen exists.
    const SheetBuilder builder = [self, id = _id, pledge, canManage, open](SheetHandle handle) -> QWidget * {
        if (self)
            self->_pledgeSheet.open(handle, QStringLiteral("id"), pledge.value(QStringLiteral("id")));
        return new PledgeMenu(handle, id, pledge, canManage, open);
    };
    const auto chosen = co_await whileAlive(this, showSheet(builder, this));
    if (!chosen || !*chosen)
        co_return;
    // The chosen entry is the tile key the menu closed with.
    const QString entry = (*chosen)->toString();
    const JsonBody which{{QStringLiteral("pledge"), pledge.value(QStringLiteral("id"))}};
    if (entry == QLatin1String("record_payment")) {
        // The payment uses the pledge as it was when its row was drawn.
        _record(pledge);
    } else if (entry == QLatin1String("remind_sms")) {
        _act(QStringLiteral("remind"), which);
    } else if (entry == QLatin1String("remind_whatsapp")) {
        // The service's ready link, opened only when its scheme is allowed.
        openUri(fieldText(pledge, "whatsapp"), this);
    } else if (entry == QLatin1String("share_their_link")) {
        shareText(this, fieldText(pledge, "name") + QStringLiteral(": ") + fieldText(pledge, "url"));
    } else if (entry == QLatin1String("remove_pledge")) {
        // Removal asks first; a refusal or a gone screen sends nothing.
        const auto yes = co_await whileAlive(this, confirmDialog(this, t("remove_pledge_confirm"), t("remove"), true));
        if (yes && *yes)
            _act(QStringLiteral("pledge_remove"), which);
    }
}

// The write of `action` on this drive, known by the action and the drive.
static WriteOf driveAction(const QString &action, const QString &id)
{
    // The same record form _act builds without a pledge (the action, a space and the drive id),
    // given to pressHeld before any dialog opens.
    return WriteOf(QStringLiteral("michango/action"), action + QLatin1Char(' ') + id);
}

QCoro::Task<> DriveScreen::_remindAll()
{
    // Nothing is asked while an action on this drive is held: the note says why.
    if (pressHeld(this, _controls, driveAction(QStringLiteral("remind_all"), _id)))
        co_return;
    // n is the number of pledges still owing: with three of five pledges owing, n is 3.
    const QString question =
        fill(t("remind_all_confirm"), {{QStringLiteral("n"), QString::number(_owing())}});
    const auto yes = co_await whileAlive(this, confirmDialog(this, question, t("send")));
    if (yes && *yes)
        _act(QStringLiteral("remind_all"));
}

QCoro::Task<> DriveScreen::_close()
{
    // As with remind-all, nothing is asked while an action on this drive is held.
    if (pressHeld(this, _controls, driveAction(QStringLiteral("close"), _id)))
        co_return;
    const auto yes = co_await whileAlive(this, confirmDialog(this, t("close_drive_confirm"), t("close_drive")));
    if (yes && *yes)
        _act(QStringLiteral("close"));
}

void DriveScreen::_menu()
{
    // A popup, not exec(): the menu never runs an event loop of its own.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("driveMenuList"));
    // Deleted once closed, so each press builds a new menu from the current status.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString status = fieldText(_drive(), "status");
    // Only an open or closed status gives an entry; any other status leaves the menu empty.
    if (status == QLatin1String("open")) {
        QAction *close = menu->addAction(t("close_drive"));
        close->setObjectName(QStringLiteral("close_drive"));
        connect(close, &QAction::triggered, this, [this] { _close(); });
    } else if (status == QLatin1String("closed")) {
        QAction *reopen = menu->addAction(t("reopen_drive"));
        reopen->setObjectName(QStringLiteral("reopen_drive"));
        connect(reopen, &QAction::triggered, this, [this] { _act(QStringLiteral("reopen")); });
    }
    // Under the button, its right edge on the button's.
    const QPoint at(_menuButton->width() - menu->sizeHint().width(), _menuButton->height());
    // Queued, so the popup opens after the click's handling has returned.
    QMetaObject::invokeMethod(menu, [menu, at = _menuButton->mapToGlobal(at)] { menu->popup(at); }, Qt::QueuedConnection);
}

int DriveScreen::_owing() const
{
    int owing = 0;
    // Counts pledges with a balance above zero, not the amount owed: balances 0, 500 and 20 give
    // 2.
    for (const QJsonObject &pledge : fieldObjects(_drive(), "pledge_list"))
        owing += fieldNumber(pledge, "balance") > 0 ? 1 : 0;
    return owing;
}

void DriveScreen::_render()
{
    // The load's state is shown on the body before the parts are filled.
    _loaded.present(_body);
    const QJsonObject drive = _drive();
    const bool canManage = fieldTrue(drive, "can_manage");
    const bool open = fieldTrue(drive, "open");
    _bar->setTitle(fieldText(drive, "title"));
    // Without can_manage the menu, add button and manage row are hidden; adding also needs the
    // drive open, and remind-all needs it open with at least one owing pledge.
    _menuButton->setVisible(canManage);
    _addButton->setVisible(canManage && open);
    _card->setDrive(drive);
    _manage->setVisible(canManage);
    _remindAllButton->setVisible(open && _owing() > 0);
    _renderPledges(drive);
    _renderGifts(drive);
}

void DriveScreen::_renderPledges(const QJsonObject &drive)
{
    const QList<QJsonObject> pledges = fieldObjects(drive, "pledge_list");
    // The translated title is followed by the count in brackets: four pledges add " (4)".
    _pledgesTitle->titleLabel()->setText(t("pledges") + QStringLiteral(" (") + QString::number(pledges.size()) +
                                         QLatin1Char(')'));
    // Every row is rebuilt on each render.
    clear(_pledges);
    if (pledges.isEmpty()) {
        QLabel *none = textLabel(t("no_pledges"), bodyFont(13.5));
        none->setObjectName(QStringLiteral("noPledges"));
        none->setContentsMargins(16, 12, 16, 12);
        setMuted(none);
        _pledges->addWidget(none);
        return;
    }
    const QPointer<DriveScreen> self(this);
    for (qsizetype i = 0; i < pledges.size(); ++i) {
        const QJsonObject &pledge = pledges.at(i);
        if (i > 0)
            _pledges->addWidget(divider());
        auto *row = new TapFrame;
        row->setObjectName(QStringLiteral("pledgeRow"));
        // Each row keeps its own copy of the pledge and a QPointer to the screen, so a tap after
        // the screen is gone does nothing.
        row->setAction([self, pledge] {
            if (self)
                self->_pledgeMenu(pledge);
        });
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(fieldText(pledge, "name"), bodyFont(14, QFont::Bold), row));
        QLabel *paid = textLabel(money(fieldNumber(pledge, "paid")) + QStringLiteral(" / ") +
                                      money(fieldNumber(pledge, "amount")),
                                  bodyFont(12.5), row);
        paid->setObjectName(QStringLiteral("paid"));
        setMuted(paid);
        texts->addWidget(paid);
        line->addLayout(texts, 1);
        // The pill shows the pledge's state_label in the colour of its state.
        line->addWidget(new Pill(fieldText(pledge, "state_label"), pledgeColour(fieldText(pledge, "state")), row), 0,
                        Qt::AlignVCenter);
        _pledges->addWidget(row);
    }
}

void DriveScreen::_renderGifts(const QJsonObject &drive)
{
    const QList<QJsonObject> gifts = fieldObjects(drive, "gifts_list");
    clear(_gifts);
    if (gifts.isEmpty()) {
        QLabel *none = textLabel(t("no_gifts"), bodyFont(13.5));
        none->setObjectName(QStringLiteral("noGifts"));
        none->setContentsMargins(16, 12, 16, 12);
        setMuted(none);
        _gifts->addWidget(none);
        return;
    }
    // The language is read once for all the dates of this render.
    const QString lang = uiLang();
    for (qsizetype i = 0; i < gifts.size(); ++i) {
        const QJsonObject &gift = gifts.at(i);
        if (i > 0)
            _gifts->addWidget(divider());
        // Gift rows are plain widgets: unlike pledge rows, a tap on them opens nothing.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("giftRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(fieldText(gift, "name"), bodyFont(14, QFont::DemiBold), row));
        QLabel *about = textLabel(fieldText(gift, "method") + QStringLiteral(" · ") + fieldText(gift, "state_label") +
                                       QStringLiteral(" · ") + when(lang, fieldText(gift, "at")),
                                   bodyFont(12.5), row);
        about->setObjectName(QStringLiteral("about"));
        setMuted(about);
        texts->addWidget(about);
        line->addLayout(texts, 1);
        QLabel *amount = textLabel(money(fieldNumber(gift, "amount")), bodyFont(14, QFont::Bold), row);
        amount->setObjectName(QStringLiteral("amount"));
        // The amount stays on one line, whole beside the texts.
        amount->setWordWrap(false);
        line->addWidget(amount, 0, Qt::AlignVCenter);
        _gifts->addWidget(row);
    }
}

} // namespace velmora
