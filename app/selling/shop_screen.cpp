/*
 * Builds the shop page: a header with the shop's link and copy, view and share buttons, three
 * figure tiles, and a segmented bar switching between order cards with filter chips, product rows
 * and the settings form, plus a box asking for an address when the reply has no link. _load
 * fetches "shop?show=<filter>" and keeps only the newest reply through a load ticket; _showOrders
 * and _render then redraw every part from _loaded.data. Order actions and product deletes are
 * posted through postFrom, each with one Busy per write key from _controlsOf, which rows made
 * again after a reload share. A confirmation is asked only while no write of the same key is held.
 * Whenever Writes reports a phase change of an order key, _followOrders recomputes the notes shown
 * on the order cards.
 */
#include "selling/shop_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "selling/product_screen.h"
#include "selling/shop_orders.h"
#include "selling/shop_settings.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/choice_chips.h"
#include "ui/common/dialogs.h"
#include "ui/common/elided_label.h"
#include "ui/common/fit_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/share.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// One of the three figures over the segments: its label over its value,
// the value shrunk to the tile's width.
class Tile : public QFrame {
public:
    // `name` becomes the "figure" property and `labelKey` is bound to the label with bindText; the
    // value label starts empty and is filled by the screen.
    Tile(const char *name, const char *labelKey, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setProperty("figure", QLatin1String(name));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        auto *label = new ElidedLabel(QString(), this);
        label->setFont(bodyFont(11.5, QFont::DemiBold));
        setMuted(label);
        bindText(label, QLatin1String(labelKey));
        column->addWidget(label);
        value = new FitLabel(bodyFont(16, QFont::ExtraBold), this);
        value->setObjectName(QStringLiteral("value"));
        column->addWidget(value);
    }

    // The only part of a tile the screen keeps: _top's figure lambda returns it and _render writes
    // a count or an amount into it.
    FitLabel *value = nullptr;
};

// A card with a muted icon over a centred muted text.
QWidget *emptyCard(const QString &iconName, QLabel **text, QWidget *parent)
{
    // The text label is handed back through `text`, starting empty, so the caller can bind or
    // change its words later.
    auto *card = new QFrame(parent);
    // The card's look whatever name the screen gives it.
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(10);
    column->addWidget(new GlyphView(iconName, 36, Tone::muted, card), 0, Qt::AlignHCenter);
    *text = centredText(QString(), bodyFont(14), true, card);
    column->addWidget(*text);
    return card;
}

QString withoutScheme(const QString &link)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    // remove works in place, so it is run on a copy; only a leading scheme is removed and the rest
    // of the link is kept.
    return QString(link).remove(scheme);
}

QString json(const QJsonArray &array)
{
    // A compact serialisation of the products, used by _showProducts as a fingerprint to skip
    // rebuilding the rows when nothing changed.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Every write on the order `id` ("fulfil", "cancel"): they are held together.
QString orderWrites(const QString &id)
{
    // The key begins with "shop/order#", the prefix the constructor's phaseChanged handler reacts
    // to, so a change of any order write leads to _followOrders.
    return QStringLiteral("shop/order#* ") + id;
}

// Every write on the product `id`: its save and its delete.
QString productWrites(const QString &id)
{
    // Used both for the row's Busy in _productRow and for the delete in _deleteProduct, so both go
    // to the same Busy through _controlsOf.
    return QStringLiteral("shop/product*#") + id;
}

// What a held write waits for, as its note says it; empty when it is not held.
QString heldNote(const QString &key)
{
    const Writes *writes = Writes::instance();
    // Without a Writes instance every key counts as not held.
    const Writes::Phase phase = writes ? writes->phase(key) : Writes::Phase::none;
    if (phase == Writes::Phase::none)
        return {};
    // The checks run in order: sending first, then unreachable (split by whether the write is
    // done), else checking; an unreachable key whose write is done gives "write_done_unshown".
    if (phase == Writes::Phase::sending)
        return uiText(QStringLiteral("write_sending"));
    if (writes->unreachable(key))
        return uiText(writes->done(key) ? QStringLiteral("write_done_unshown") : QStringLiteral("outcome_unreachable"));
    return uiText(QStringLiteral("write_checking"));
}

bool held(const QString &key)
{
    const Writes *writes = Writes::instance();
    // The same phase test as heldNote's first step, without composing a text.
    return writes && writes->phase(key) != Writes::Phase::none;
}

} // namespace

ShopScreen::ShopScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shopScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("shop")));

    _scroll = newPageScroll(QStringLiteral("shopList"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 96);
    column->setSpacing(14);
    column->addWidget(_noAddressBox = _noAddress());
    column->addWidget(_topBox = _top());
    column->addStretch(1);
    _scroll->setWidget(content);
    // Pulling the list down and the LoadView's retry both run the same _load.
    new PullRefresh(_scroll, [this] { _load(); });
    _view = new LoadView(_scroll, [this] { _load(); });
    // Opened again while a write of the shop is checked: said over a failed load too.
    _view->followWrite(QStringLiteral("shop/*"));
    page->addWidget(_view, 1);

    _addButton = new FloatingButton(QStringLiteral("add"), QStringLiteral("add_product"), this);
    _addButton->setObjectName(QStringLiteral("add_product"));
    // An empty product object opens the editor for a new product.
    connect(_addButton, &QPushButton::clicked, this, [this] { _product({}); });

    if (Writes *writes = Writes::instance()) {
        connect(writes, &Writes::phaseChanged, this, [this](const QString &key) {
            // Only order keys matter here; product rows follow their writes through their own Busy
            // and note.
            if (key.startsWith(QLatin1String("shop/order#")))
                _followOrders();
        });
    }

    // Rendered before the first load so the boxes match the empty state (all hidden) while the
    // request is out.
    _render();
    _load();
}

ShopScreen::~ShopScreen() = default;

void ShopScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Clearing the fingerprint makes _render's _showProducts build the product rows again in the
    // new language; _showOrders composes the order faces again.
    if (event->type() == QEvent::LanguageChange) {
        _productsShown.clear();
        _showOrders();
        _render();
    }
}

// Shown by _render instead of the top box when a loaded reply has an empty link; its button leads
// to the scan tab.
QWidget *ShopScreen::_noAddress()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("noAddress"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 48, 8, 24);
    column->setSpacing(16);
    column->addWidget(new GlyphView(QStringLiteral("location_on"), 48, QColor::fromRgb(BrandColors::blue), box), 0,
                      Qt::AlignHCenter);
    column->addWidget(centredText(QStringLiteral("shop_no_address"), bodyFont(14.5), true, box));
    QPushButton *choose =
        keyButton(QStringLiteral("choose_my_address"), ButtonKind::filled, QStringLiteral("qr_code_2"), box);
    choose->setObjectName(QStringLiteral("choose_my_address"));
    connect(choose, &QPushButton::clicked, this, [this] { _chooseAddress(); });
    column->addWidget(choose, 0, Qt::AlignHCenter);
    return box;
}

// The widgets made here are kept in members and filled later by _render; nothing here reads the
// reply.
QWidget *ShopScreen::_top()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("top"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QFrame(box);
    header->setObjectName(QStringLiteral("card"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 14, 12, 8);
    headerColumn->setSpacing(6);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    headerRow->addWidget(new TintCircle(QStringLiteral("storefront"), QColor::fromRgb(BrandColors::blue), 44, 24, header),
                         0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // _render inserts the open or closed pill at index 1, between the title and the stretch.
    _titleRow = new QHBoxLayout;
    _titleRow->setSpacing(8);
    auto *title = new QLabel(header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(bodyFont(16, QFont::ExtraBold));
    bindText(title, QStringLiteral("your_shop"));
    _titleRow->addWidget(title);
    _titleRow->addStretch(1);
    texts->addLayout(_titleRow);
    _link = new ElidedLabel(QString(), header);
    _link->setObjectName(QStringLiteral("link"));
    _link->setMaxLines(2);
    _link->setFont(bodyFont(13.5, QFont::DemiBold));
    setLook(_link, QStringLiteral("brand"));
    texts->addWidget(_link);
    headerRow->addLayout(texts, 1);
    headerColumn->addLayout(headerRow);
    auto *linkButtons = new QHBoxLayout;
    linkButtons->setSpacing(0);
    linkButtons->addStretch(1);
    const auto linkButton = [&](const char *key, const char *iconName, auto action) {
        QPushButton *button = keyButton(QLatin1String(key), ButtonKind::text, QLatin1String(iconName), header);
        button->setObjectName(QLatin1String(key));
        connect(button, &QPushButton::clicked, this, action);
        linkButtons->addWidget(button);
    };
    // These handlers dereference _loaded.data; they can be clicked only while the top box is
    // visible, which _render allows only once data is loaded.
    linkButton("copy", "content_copy", [this] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(fieldText(*_loaded.data, "link"));
        toast(this, uiText(QStringLiteral("copied")));
    });
    linkButton("view", "open_in_new", [this] { openInApp(fieldText(*_loaded.data, "link"), this); });
    linkButton("share", "share", [this] { shareText(this, fieldText(*_loaded.data, "link")); });
    headerColumn->addLayout(linkButtons);
    column->addWidget(header);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    // Each tile's label key is also its figure name; only its value label is kept.
    const auto figure = [&](const char *key) {
        auto *tile = new Tile(key, key, box);
        figures->addWidget(tile, 1);
        return tile->value;
    };
    _toDeliver = figure("to_deliver");
    setLook(_toDeliver, QStringLiteral("brand"));
    _productCount = figure("products");
    _sales = figure("sales_this_month");
    setTextTone(_sales, TextTone::done);
    column->addLayout(figures);

    // The ids are the segment numbers as text; the chosen handler turns them back with toInt for
    // _chooseSegment.
    _segments = new SegmentedBar({{QStringLiteral("0"), QStringLiteral("orders"), QStringLiteral("receipt_long")},
                                  {QStringLiteral("1"), QStringLiteral("products"), QStringLiteral("inventory_2")},
                                  {QStringLiteral("2"), QStringLiteral("settings_short"), QStringLiteral("tune")}},
                                 QStringLiteral("0"), box);
    _segments->setObjectName(QStringLiteral("segments"));
    connect(_segments, &SegmentedBar::chosen, this, [this](const QString &id) { _chooseSegment(id.toInt()); });
    column->addWidget(_segments);

    // Orders: the filter chips, the cards, or the empty card.
    _ordersView = new QWidget(box);
    auto *ordersColumn = new QVBoxLayout(_ordersView);
    ordersColumn->setContentsMargins(0, 0, 0, 0);
    ordersColumn->setSpacing(12);
    QList<ChoiceChips::Choice> choices;
    // The chips start without text; _render writes each one's label and count.
    for (const char *filter : kOrderFilters)
        choices.append({QLatin1String(filter), QString()});
    _chips = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::scroll, ChoiceChips::Look::plain, _ordersView);
    _chips->setObjectName(QStringLiteral("filters"));
    _chips->setChoices(choices);
    _chips->setSelected(_filter);
    connect(_chips, &ChoiceChips::chosen, this, [this](const QString &filter) { _choose(filter); });
    ordersColumn->addWidget(_chips);
    _cards = new OrderList([this](QJsonObject order, QString action) { _order(std::move(order), std::move(action)); },
                           _ordersView);
    ordersColumn->addWidget(_cards);
    // The empty card's words are bound by _render, depending on whether the shop has any order at
    // all.
    _noOrders = emptyCard(QStringLiteral("receipt_long"), &_noOrdersText, _ordersView);
    _noOrders->setObjectName(QStringLiteral("noOrders"));
    ordersColumn->addWidget(_noOrders);
    column->addWidget(_ordersView);

    // Products: one card of rows, or the empty card.
    _productsView = new QWidget(box);
    auto *productsColumn = new QVBoxLayout(_productsView);
    productsColumn->setContentsMargins(0, 0, 0, 0);
    auto *productCard = new QFrame(_productsView);
    productCard->setObjectName(QStringLiteral("card"));
    // Kept so _showProducts can parent the dividers to it and show or hide it against the empty
    // card.
    _productCard = productCard;
    _productRows = new QVBoxLayout(productCard);
    _productRows->setContentsMargins(0, 4, 0, 4);
    _productRows->setSpacing(0);
    productsColumn->addWidget(productCard);
    QLabel *noProductsText = nullptr;
    _noProducts = emptyCard(QStringLiteral("inventory_2"), &noProductsText, _productsView);
    _noProducts->setObjectName(QStringLiteral("noProducts"));
    bindText(noProductsText, QStringLiteral("no_products"));
    productsColumn->addWidget(_noProducts);
    column->addWidget(_productsView);

    // _body puts the ShopSettings widget here while the settings segment is chosen.
    auto *settingsPlace = new QWidget(box);
    _settingsPlace = new QVBoxLayout(settingsPlace);
    _settingsPlace->setContentsMargins(0, 0, 0, 0);
    column->addWidget(settingsPlace);
    return box;
}

bool ShopScreen::_canManage() const
{
    // False until a reply is loaded, so nothing offers managing before then.
    return _loaded.data && fieldTrue(*_loaded.data, "can_manage");
}

QCoro::Task<bool> ShopScreen::_load()
{
    AppState *state = AppState::instance();
    // Without app state nothing is fetched and the load still counts as succeeded.
    if (!state)
        co_return true;
    const QString path = QStringLiteral("shop?show=") + urlValue(_filter);
    // What every write of the shop changes shows here: it is settled only
    // once this page has loaded what the service has. Said with each load's
    // filter: the check of a write waits for this load when it is its own.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("shop"), QString(), [this] { return _load(); }, path);
    // The ticket lets take later decide whether this reply is still the newest.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(path));
    // When whileAlive gives no reply, the load ends as succeeded.
    if (!reply)
        co_return true;
    // A load that a newer one overtook (another chip) is dropped, its failure too.
    if (!_loaded.take(ticket, *reply))
        co_return reply->ok();
    // Only a successful reply composes the order cards again; _render runs either way so the
    // LoadView can show a failure.
    if (reply->ok())
        _showOrders();
    _render();
    co_return reply->ok();
}

void ShopScreen::_choose(const QString &filter)
{
    // The chip counts and the cards change only once the reply to the new filter arrives.
    _filter = filter;
    _load();
}

void ShopScreen::_chooseSegment(int segment)
{
    _segment = segment;
    // _body runs first for the views; _render also recomputes the add button, which shows only on
    // the products segment.
    _body();
    _render();
}

void ShopScreen::_chooseAddress()
{
    AppState *state = AppState::instance();
    // Returns to the navigator's first page before switching tabs.
    if (Navigator *navigator = Navigator::nearest(this))
        navigator->popToFirst();
    // The address is chosen on the QR screen.
    if (state)
        state->goTab(QStringLiteral("scan"));
}

Busy *ShopScreen::_controlsOf(const QString &follow)
{
    // The page's own, whatever becomes of the rows and cards that show them.
    Busy *&busy = _controls[follow];
    // One Busy per key, made on the first request and kept in _controls, so rows and cards made
    // again after a reload join the same Busy and its held state.
    if (!busy) {
        busy = new Busy(this);
        followWrite(busy, follow);
    }
    return busy;
}

QCoro::Task<> ShopScreen::_order(QJsonObject order, QString action)
{
    const QString id = fieldId(order, "id");
    // The cards are painted: the note is on the card (_followOrders), and a
    // press on a held order is told over the page.
    WriteEnds ends{this, WriteControls{_controlsOf(orderWrites(id))}, WriteView::of(this)};
    // The id goes back as the service sent it, a number or a text.
    JsonBody body{{QStringLiteral("id"), order.value(QStringLiteral("id"))}, {QStringLiteral("action"), action}};
    // The write's name joins the action and the id: action "cancel" with id "42" gives "cancel 42"
    // under "shop/order".
    const WriteOf write(QStringLiteral("shop/order"), action + QLatin1Char(' ') + id);
    // While a write of this order is held nothing is asked: the send says why.
    if (action == QLatin1String("cancel") && !held(orderWrites(id))) {
        const bool paid = fieldText(order, "status") == QLatin1String("paid");
        const QString question = uiText(paid ? QStringLiteral("cancel_paid_order_confirm")
                                             : QStringLiteral("cancel_order_confirm"));
        const auto sure = co_await whileAlive(
            this, confirmDialog(this, question, uiText(QStringLiteral("cancel_order")), true));
        // A dialog closed with no answer, or answered no, stops here without posting.
        if (!sure || !*sure)
            co_return;
    }
    // The writes load this page again for it and hold the order until it answered.
    const auto reply = co_await postFrom(std::move(ends), write, std::move(body));
    if (reply)
        toastWrite(this, *reply);
}

QWidget *ShopScreen::_productRow(const QJsonObject &product)
{
    // The row's edit and delete callbacks capture their own copy of the product.
    QWidget *row = productRow(product, _canManage(), [this, product] { _product(product); },
                              [this, product] { _deleteProduct(product); });
    // Its save or its delete, also from this page made again: the row is
    // held while one is, its note under it.
    const QString follow = productWrites(fieldId(product, "id"));
    Busy *busy = _controlsOf(follow);
    // Added to its key's Busy so the row follows a held save or delete, also when the row was made
    // after the write began.
    busy->add(row);
    const WriteControls controls = writeControls(busy, follow, row);
    // The note's margins line it up under the row's content.
    controls.note->setContentsMargins(14, 0, 8, 10);
    return row;
}

QCoro::Task<> ShopScreen::_product(QJsonObject product)
{
    // The editor is pushed and awaited; `closed` is empty when it returns no value.
    const auto closed = co_await whileAlive(this, pushForValue(this, new ProductScreen(product, this)));
    // Back from the editor gives nothing: no message. A save's message shows
    // here; the writes load the shop again for it.
    if (closed)
        savedReply(this, *closed);
}

QCoro::Task<> ShopScreen::_deleteProduct(QJsonObject product)
{
    const QString id = fieldId(product, "id");
    // The row's controls; their note is the row's, also after a reload made it again.
    WriteEnds ends{this, WriteControls{_controlsOf(productWrites(id))}, WriteView::of(this)};
    // While its save or delete is held nothing is asked: the send says why.
    if (!held(productWrites(id))) {
        const auto sure = co_await whileAlive(this, confirmDialog(this, uiText(QStringLiteral("delete_product_confirm")),
                                                                  uiText(QStringLiteral("delete")), true));
        if (!sure || !*sure)
            co_return;
    }
    JsonBody body{{QStringLiteral("id"), product.value(QStringLiteral("id"))}};
    const auto reply =
        co_await postFrom(std::move(ends), WriteOf(QStringLiteral("shop/product_delete"), id), std::move(body));
    if (reply)
        toastWrite(this, *reply);
}

void ShopScreen::_showOrders()
{
    const AppState *state = AppState::instance();
    // The business name goes into the WhatsApp greeting; it is empty when no user is signed in.
    const QString business = state && state->user ? fieldText(*state->user, "business_name") : QString();
    // Before a reply is loaded the list is set empty.
    _cards->setOrders(_loaded.data ? fieldObjects(*_loaded.data, "orders") : QList<QJsonObject>(), _canManage(),
                      business);
    _followOrders();
}

void ShopScreen::_followOrders()
{
    // Notes are built from the loaded orders only, so a note for an order that is no longer listed
    // is dropped; an order whose write is not held gets no entry.
    QHash<QString, QString> notes;
    if (_loaded.data)
        for (const QJsonObject &order : fieldObjects(*_loaded.data, "orders")) {
            const QString id = fieldId(order, "id");
            if (const QString note = heldNote(orderWrites(id)); !note.isEmpty())
                notes.insert(id, note);
        }
    _cards->setNotes(std::move(notes));
}

void ShopScreen::_showProducts()
{
    const QJsonValue value = _loaded.data ? _loaded.data->value(QStringLiteral("products")) : QJsonValue();
    const QJsonArray array = value.toArray();
    // The fingerprint is the products' JSON with "+" or "-" for the manage right: the same
    // products after the right is lost give a different fingerprint, so the rows are made again
    // with the new right.
    const QString shown = json(array) + (_canManage() ? QStringLiteral("+") : QStringLiteral("-"));
    if (shown == _productsShown)
        return;
    _productsShown = shown;
    // Each layout item is taken out; its widget is hidden at once because deleteLater removes it
    // only once control returns to the event loop.
    while (QLayoutItem *item = _productRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater(); // a row's own button may be what led here
        }
        delete item;
    }
    const QList<QJsonObject> list = _loaded.data ? fieldObjects(*_loaded.data, "products") : QList<QJsonObject>();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A divider indented 82 pixels goes between two rows, none before the first.
        if (i > 0) {
            auto *indent = new QWidget(_productCard);
            auto *line = new QHBoxLayout(indent);
            line->setContentsMargins(82, 0, 0, 0);
            auto *divider = new QFrame(indent);
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedHeight(1);
            line->addWidget(divider);
            _productRows->addWidget(indent);
        }
        _productRows->addWidget(_productRow(list.at(i)));
    }
    // Exactly one of the card and the empty card shows.
    _productCard->setVisible(!list.isEmpty());
    _noProducts->setVisible(list.isEmpty());
}

void ShopScreen::_body()
{
    // The orders and products views are only hidden and shown; the settings widget is destroyed
    // whenever its segment is left or nothing is loaded.
    _ordersView->setVisible(_segment == orders);
    _productsView->setVisible(_segment == products);
    if (_segment != settings || !_loaded.data) {
        if (_settings) {
            _settings->hide();
            _settings->deleteLater();
            _settings = nullptr;
        }
        return;
    }
    if (_settings) {
        // An existing settings widget is kept and only its manage right is updated; the reply's
        // settings are read only when the widget is made.
        _settings->setMayManage(_canManage());
        return;
    }
    _settings = new ShopSettings(_loaded.data->value(QStringLiteral("settings")).toObject(), _canManage(), this);
    _settingsPlace->addWidget(_settings);
    _settings->show();
}

void ShopScreen::_render()
{
    _loaded.present(_view);
    const bool loaded = _loaded.data.has_value();
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const QString link = fieldText(reply, "link");
    // A loaded reply with an empty link means the shop has no address yet.
    const bool noAddress = loaded && link.isEmpty();
    _noAddressBox->setVisible(noAddress);
    _topBox->setVisible(loaded && !noAddress);
    _addButton->setVisible(loaded && !noAddress && _canManage() && _segment == products);
    if (!loaded || noAddress)
        return;

    const QJsonObject settingsObject = reply.value(QStringLiteral("settings")).toObject();
    const bool open = fieldTrue(settingsObject, "enabled");
    // The pill is made anew on each render so its text and colour follow the language and the open
    // state; deleting the null pointer on the first render does nothing.
    delete _pill;
    _pill = new Pill(uiText(open ? QStringLiteral("shop_open") : QStringLiteral("shop_closed")),
                     QColor::fromRgb(open ? StatusColors::done : StatusColors::failed));
    _pill->setObjectName(QStringLiteral("openPill"));
    _titleRow->insertWidget(1, _pill, 0, Qt::AlignVCenter);
    _link->setText(withoutScheme(link));

    const QJsonObject counts = reply.value(QStringLiteral("counts")).toObject();
    // The "to deliver" figure is the count of paid orders.
    _toDeliver->setText(QString::number(fieldCount(counts, "paid")));
    _productCount->setText(QString::number(fieldObjects(reply, "products").size()));
    _sales->setText(money(fieldNumber(counts, "sales_month")));

    for (const char *filter : kOrderFilters) {
        const QString value = QLatin1String(filter);
        // Each chip shows its translated "orders_" label and its count, e.g. the paid label
        // followed by " 3" when counts has "paid": 3.
        _chips->chip(value)->setText(uiText(QStringLiteral("orders_") + value) + QLatin1Char(' ') +
                                     QString::number(fieldCount(counts, filter)));
    }
    _chips->setSelected(_filter);
    // The cards show only when this filter returned orders; the empty card's words tell a shop
    // with no orders at all ("all" count zero) from one with none under this filter.
    const bool anyOrder = !fieldObjects(reply, "orders").isEmpty();
    _cards->setVisible(anyOrder);
    _noOrders->setVisible(!anyOrder);
    bindText(_noOrdersText, fieldCount(counts, "all") == 0 ? QStringLiteral("no_orders_yet")
                                                            : QStringLiteral("no_orders_here"));
    // Run last so the product rows and the segment views see the state just drawn.
    _showProducts();
    _body();
}

} // namespace velmora
