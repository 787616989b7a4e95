/*
 * Shows the home dashboard: a title bar greeting the member, then notices, money figures, quick
 * actions and recent payments, with the services grid on narrow pages or the last-14-days card on
 * wide ones. _load fetches "home", keeps only the newest reply's HomeSummary in _data, and hands
 * the loading, error and data state to a LoadView. _render then rebuilds the whole page from
 * _data, while _renderSoon merges many requests into one render on the next event-loop turn.
 * Reloads come from pull-to-refresh, the view's retry, watched writes, a change of language or
 * version, and a page opened from a notice closing. Dismissed announcement ids are kept for the
 * life of the screen.
 */
#include "getpaid/home_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "core/translations.h"
#include "core/velmora_api.h"
#include "core/writes.h"
#include "getpaid/home_parts.h"
#include "getpaid/payment_detail.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/notice.h"
#include "ui/common/paint_marker.h"
#include "ui/common/pages.h"
#include "ui/common/payment_row.h"
#include "ui/common/section_title.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Widest the page grows; deskNarrow holds the content to this width.
constexpr int kMaxWidth = 1100;
const QColor kRed = QColor::fromRgb(NoticeTones::urgent);
const QColor kAmber = QColor::fromRgb(NoticeTones::warning);
const QColor kInfo = QColor::fromRgb(NoticeTones::info);

struct AnnouncementLook {
    const char *icon;
    QRgb color;
};

// Unknown or missing styles fall back to the info icon and tone; "success" has a fixed colour of
// its own instead of a notice tone.
AnnouncementLook lookOf(const QString &style)
{
    if (style == QLatin1String("success"))
        return {"check_circle", 0xFF14663B};
    if (style == QLatin1String("warning"))
        return {"warning", NoticeTones::warning};
    if (style == QLatin1String("important"))
        return {"campaign", NoticeTones::urgent};
    return {"info", NoticeTones::info};
}

// Named "noPayments"; the 18-pixel margins on every side keep the text inside the card's padding.
QLabel *mutedLine(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(uiText(key), parent);
    label->setObjectName(QStringLiteral("noPayments"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(18, 18, 18, 18);
    setMuted(label);
    return label;
}

// A line between two payment rows, starting under the row's text.
QWidget *rowDivider(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(64, 0, 0, 0);
    auto *line = new QFrame(box);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    row->addWidget(line);
    return box;
}

QPushButton *allPaymentsButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("allPayments"));
    setButtonKind(button, ButtonKind::text);
    bindText(button, QStringLiteral("all_payments"));
    // The tab switch does nothing when no AppState exists.
    QObject::connect(button, &QPushButton::clicked, button, [] {
        if (AppState *state = AppState::instance())
            state->goTab(QStringLiteral("payments"));
    });
    return button;
}

} // namespace

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent)
{
    AppState *state = AppState::instance();
    if (state) {
        // Language and version are remembered so that _langChanged can tell a real change from any
        // other AppState change.
        _lang = state->api.lang;
        _version = state->version;
        connect(state, &AppState::changed, this, [this] { _langChanged(); });
    }
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _setBar();

    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _page = new QWidget(content);
    _column->addWidget(_page);
    _scroll = scrollColumn(content);
    _scroll->setObjectName(QStringLiteral("homeList"));
    // Pull-to-refresh and the LoadView's retry both start a fresh load; the LoadOrder makes any
    // older load still running discard its reply.
    new PullRefresh(_scroll, [this] { _load(); });
    _view = new LoadView(_scroll, [this] { _load(); });
    // The bar is inserted above this at index 0, and the view takes all remaining height.
    _layout->addWidget(deskNarrow(_view, kMaxWidth), 1);

    // The balance and the latest payments show what Velmora has before a
    // withdrawal or a refund is free again or said to be checked.
    if (Writes *writes = Writes::instance())
        writes->showsWrites(this, {QStringLiteral("withdraw/"), QStringLiteral("refunds/")},
                            [this] { return _load(); });
    // Rendering before the first reply lets the view present its state at once.
    _render();
    _load();
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Deferred, so that a language change arriving alongside other changes still leads to one
    // render.
    if (event->type() == QEvent::LanguageChange)
        _renderSoon();
}

QCoro::Task<bool> HomeScreen::_load()
{
    // With no AppState there is nothing to load; true is returned, as it is for a stale reply.
    if (!AppState::instance())
        co_return true;
    const LoadOrder::Ticket ticket = _order.next();
    const std::optional<ApiResult> reply =
        co_await whileAlive(this, AppState::instance()->api.get(QStringLiteral("home")));
    AppState *state = AppState::instance();
    // A missing reply, a sign-out while waiting, or a newer load started meanwhile leaves the
    // screen as it is.
    if (!reply || !state || !_order.newest(ticket))
        co_return true;
    std::optional<HomeSummary> summary;
    if (reply->ok())
        summary = HomeSummary(reply->value());
    if (!summary || !summary->wellFormed) {
        // A reply of the wrong shape counts as one that could not be read.
        const std::optional<QString> message =
            summary ? std::optional(VelmoraApi::unreadable(state->api.lang).message) : handleApiError(reply->error());
        if (!message)
            co_return false; // signed out
        // An error keeps whatever _data was there before; only the message and the loading flag
        // change.
        _error = message;
        _loading = false;
        _render();
        co_return false;
    }
    // The member's record changes without a notification of its own; the
    // unread count notifies only when it moved. A reply that comes after a
    // sign-out signs nobody back in.
    if (summary->user && state->user)
        state->user = *summary->user;
    state->setUnread(summary->unread);
    // The paint marker is set only on the first successful load, while no data has been shown yet.
    if (!_data)
        markPainted(_scroll, "VELMORA_BENCH_DASHBOARD", "Velmora: dashboard painted");
    _data = std::move(summary);
    _error.reset();
    _loading = false;
    _render();
    co_return true;
}

void HomeScreen::_langChanged()
{
    const AppState *state = AppState::instance();
    if (state && (state->api.lang != _lang || state->version != _version)) {
        _lang = state->api.lang;
        _version = state->version;
        // Only a real change of language or version fetches again; any other AppState change, such
        // as a new member record, only re-renders, because the greeting and notices read the user
        // from AppState.
        _load();
    }
    _renderSoon();
}

QCoro::Task<> HomeScreen::_dismiss(QString id)
{
    // The id is hidden before the request is sent, so the announcement disappears at once.
    _dismissed.insert(id);
    _renderSoon();
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Whatever the answer, the announcement stays hidden while this screen lives.
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), id);
    co_await state->api.postNotAWrite(QStringLiteral("home/dismiss"), std::move(body));
}

QCoro::Task<> HomeScreen::_open(QWidget *screen)
{
    // Nothing happens when no screen was made or pushPage refuses it.
    if (!screen || !pushPage(this, screen))
        co_return;
    // Waits for the pushed page to close; when the awaited result is true the home data is loaded
    // again.
    const bool open = co_await whileAlive(this, pageClosed(screen));
    if (open)
        _load();
}

QString HomeScreen::_area() const
{
    const AppState *state = AppState::instance();
    // With no AppState the area is "merchant".
    return state && state->isPersonal() ? QStringLiteral("personal") : QStringLiteral("merchant");
}

void HomeScreen::_renderSoon()
{
    // Several requests before the timer fires lead to one render. _render clears the flag, so if a
    // direct _render ran first, the queued call finds it false and does nothing.
    if (_renderQueued)
        return;
    _renderQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (_renderQueued)
            _render();
    });
}

void HomeScreen::_setBar()
{
    // The width mode at build time is stored so that _render can tell when the bar must be
    // rebuilt.
    _barWide = Desk::wide;
    _subtitle = new QLabel;
    _subtitle->setObjectName(QStringLiteral("homeSubtitle"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setFont(bodyFont(12.5));
    setMuted(_subtitle);
    _subtitle->setVisible(!_barWide);
    QWidget *bar = tabBar(QString(), _subtitle);
    // The title label is found by its object name inside the bar that tabBar builds; _render
    // writes the greeting into it.
    _title = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
    if (_bar) {
        // The new bar takes the old one's place in the layout; the layout item that replaceWidget
        // returns and the old bar are both deleted.
        delete _layout->replaceWidget(_bar, bar);
        delete _bar;
    } else {
        // First build: the bar goes above everything else.
        _layout->insertWidget(0, bar);
    }
    _bar = bar;
}

void HomeScreen::_render()
{
    _renderQueued = false;
    // Switching between narrow and wide replaces the bar, because the subtitle's visibility is set
    // only when the bar is built.
    if (Desk::wide != _barWide)
        _setBar();
    const AppState *state = AppState::instance();
    // A missing AppState or member gives an empty record, and every field read from it below comes
    // from that empty object.
    const QJsonObject user = state && state->user ? *state->user : QJsonObject();
    _title->setText(fill(uiText(QStringLiteral("hello")),
                         {{QStringLiteral("name"), fieldText(user, "first_name").trimmed()}}));
    // The separator " · " shows even when both fields are empty.
    _subtitle->setText(fieldText(user, "business_name") + QStringLiteral(" · ") + fieldText(user, "merchant_code"));
    _view->present(_loading, _error, _data.has_value());
    // Until a summary has arrived, only the bar and the view's state change; no page is built.
    if (!_data)
        return;

    // The keyboard keeps its place on the page made again.
    const FocusSpot spot = FocusSpot::in(_page);
    // The chart card lives on from one build to the next, with its days.
    if (_last14)
        _last14->setParent(this);
    // _body may take the chart card back into the new page through _wide; until then it hangs
    // under this screen, so deleting the old page below leaves it alive.
    QWidget *page = _body(user);
    if (_last14 && _last14->parentWidget() == this)
        delete _last14;
    // Puts the new page into the column in place of the old one; the returned layout item and the
    // old page are deleted.
    delete _column->replaceWidget(_page, page);
    delete _page;
    _page = page;
    // Shown at once: a page still hidden at the next layout pass would leave
    // the list no height for a moment and lose the place it was scrolled to.
    _page->show();
    spot.restoreIn(_page);
}

QWidget *HomeScreen::_body(const QJsonObject &user)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // Wide pages get 24-pixel sides and 16-pixel spacing, narrow ones 16 and 12.
    const int side = Desk::wide ? 24 : 16;
    column->setContentsMargins(side, 12, side, 24);
    column->setSpacing(Desk::wide ? 16 : 12);
    // Notices always come first, in the order _notices makes them.
    for (QWidget *notice : _notices(user))
        column->addWidget(notice);
    if (Desk::wide) {
        _wide(column);
        column->addStretch(1);
        return page;
    }

    const HomeSummary &data = *_data;
    if (data.balance)
        column->addWidget(new home::BalanceCard(*data.balance));
    // The figures show only when both today and this month are present; if either is missing,
    // neither shows.
    if (data.today && data.month) {
        auto *figures = new QHBoxLayout;
        figures->setSpacing(10);
        figures->addWidget(new home::Stat(QStringLiteral("today"), QStringLiteral("today"), *data.today, false), 1);
        figures->addWidget(
            new home::Stat(QStringLiteral("this_month"), QStringLiteral("calendar_month"), *data.month, false), 1);
        column->addLayout(figures);
    }
    column->addWidget(new home::Quick);
    // On narrow pages the recent list shows only when the summary has one; the wide page always
    // shows the card, empty or not.
    if (data.recent)
        column->addWidget(_recent(false));
    // Narrow pages end with the services grid; the wide layout has none.
    column->addWidget(new home::Services(_area()));
    column->addStretch(1);
    return page;
}

void HomeScreen::_wide(QVBoxLayout *column)
{
    const HomeSummary &data = *_data;
    const bool figures = data.today && data.month;
    // Stretch 4:3:3 gives the balance card about 40% of the row and each figure about 30%; with
    // the figures missing, the card has the row to itself.
    if (data.balance || figures) {
        auto *top = new QHBoxLayout;
        top->setSpacing(16);
        if (data.balance)
            top->addWidget(new home::BalanceCard(*data.balance), 4);
        if (figures) {
            top->addWidget(new home::Stat(QStringLiteral("today"), QStringLiteral("today"), *data.today, true), 3);
            top->addWidget(
                new home::Stat(QStringLiteral("this_month"), QStringLiteral("calendar_month"), *data.month, true), 3);
        }
        column->addLayout(top);
    }
    column->addWidget(new home::Quick);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    column->addLayout(bottom);
    const AppState *state = AppState::instance();
    // The chart card is made once and reused across renders, so its loaded days survive a rebuild;
    // without the reports permission it is not placed.
    if (state && state->can(QStringLiteral("reports"))) {
        if (!_last14)
            _last14 = new home::Last14;
        bottom->addWidget(_last14, 5, Qt::AlignTop);
        // Taken out of the last build, it is hidden until shown again.
        _last14->show();
    }
    // Stretch 5:4 between chart and recent card; both align to the top, so neither is stretched to
    // the other's height.
    bottom->addWidget(_recent(true), 4, Qt::AlignTop);
}

QList<QWidget *> HomeScreen::_notices(const QJsonObject &user)
{
    QList<QWidget *> notices;
    const auto add = [&notices](const char *name, Notice *notice) {
        notice->setObjectName(QLatin1String(name));
        notices << notice;
    };
    // Each account notice comes from a flag on the member's record, checked in a fixed order:
    // two-step setup, password, ID, then documents.
    if (fieldTrue(user, "two_factor_setup_needed"))
        add("notice_2fa", new Notice(QStringLiteral("shield"), uiText(QStringLiteral("notice_2fa_title")),
                                     uiText(QStringLiteral("notice_2fa_text_app")), kRed,
                                     uiText(QStringLiteral("turn_on")),
                                     [this] { _open(newScreen(QStringLiteral("two_step"))); }));
    if (fieldTrue(user, "must_change_password"))
        add("notice_password", new Notice(QStringLiteral("password"), uiText(QStringLiteral("notice_password_title")),
                                          uiText(QStringLiteral("notice_password_text")), kAmber,
                                          uiText(QStringLiteral("open_website")),
                                          [this] { openSite(QStringLiteral("merchant/profile"), this); }));
    const bool needsId = fieldTrue(user, "needs_id");
    if (needsId)
        add("notice_id", new Notice(QStringLiteral("badge"), uiText(QStringLiteral("notice_id_title")),
                                    uiText(QStringLiteral("notice_id_text")), kAmber, uiText(QStringLiteral("add_id")),
                                    [this] { _open(newScreen(QStringLiteral("documents"))); }));
    const AppState *state = AppState::instance();
    const QString kyc = fieldText(user, "kyc_status");
    // The documents notice is skipped when the ID notice already shows, when KYC is verified, or
    // without the documents permission; "pending" gets an info notice with no button, titled by
    // the record's kyc_label.
    if (!needsId && kyc != QLatin1String("verified") && state && state->can(QStringLiteral("documents"))) {
        if (kyc == QLatin1String("pending"))
            add("notice_docs_pending", new Notice(QStringLiteral("hourglass_empty"), fieldText(user, "kyc_label"),
                                                  uiText(QStringLiteral("notice_docs_pending")), kInfo));
        else
            add("notice_docs", new Notice(QStringLiteral("upload_file"), uiText(QStringLiteral("notice_docs_title")),
                                          uiText(QStringLiteral("notice_docs_text")), kAmber,
                                          uiText(QStringLiteral("upload_documents")),
                                          [this] { _open(newScreen(QStringLiteral("documents"))); }));
    }

    for (const QJsonObject &announcement : _data->announcements) {
        // An announcement without an id could not be told apart from
        // another when dismissed: it has no close button.
        const QString id = fieldId(announcement, "id");
        // Dismissed ids are skipped; an empty id is never checked against them, so such an
        // announcement always shows.
        if (!id.isEmpty() && _dismissed.contains(id))
            continue;
        const AnnouncementLook look = lookOf(fieldText(announcement, "style"));
        const QString label = fieldText(announcement, "button_text");
        const QString url = fieldText(announcement, "button_url");
        std::optional<QString> action;
        std::function<void()> onAction;
        // A button appears only with both a label and a URL; if either is empty, the notice has no
        // button.
        if (!label.isEmpty() && !url.isEmpty()) {
            action = label;
            // Only the schemes openUri allows leave the app; anything else does nothing.
            onAction = [this, url] { openUri(url, this); };
        }
        std::function<void()> onClose;
        if (!id.isEmpty())
            onClose = [this, id] { _dismiss(id); };
        auto *notice = new Notice(QLatin1String(look.icon), fieldText(announcement, "title"),
                                  fieldText(announcement, "message"), QColor::fromRgb(look.color), action,
                                  std::move(onAction), std::move(onClose));
        notice->setObjectName(QStringLiteral("announcement"));
        // The id is stored on the notice, empty when there is none.
        notice->setProperty("announcement", id);
        notices << notice;
    }
    return notices;
}

QWidget *HomeScreen::_recent(bool wide)
{
    // A missing recent list is treated as an empty one, which shows the "no_payments" line.
    const QList<QJsonObject> payments = _data->recent.value_or(QList<QJsonObject>());
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, wide ? 8 : 4, 0, wide ? 8 : 4);
    rows->setSpacing(0);
    const AppState *state = AppState::instance();
    if (wide) {
        auto *heading = new QHBoxLayout;
        heading->setContentsMargins(18, 6, 8, 4);
        auto *title = new QLabel(uiText(QStringLiteral("recent")), card);
        title->setTextFormat(Qt::PlainText);
        title->setFont(headingFont(17));
        heading->addWidget(title, 1);
        // On the wide card the all-payments button shows only with the payments.view permission.
        if (state && state->can(QStringLiteral("payments.view")))
            heading->addWidget(allPaymentsButton(card));
        rows->addLayout(heading);
    }
    for (qsizetype i = 0; i < payments.size(); ++i) {
        // Wide cards put a divider before every row, the first included, to set it off from the
        // heading; narrow cards put one only between rows, so three payments give three dividers
        // wide and two narrow.
        if (wide || i > 0)
            rows->addWidget(rowDivider(card));
        // The id is taken as text whatever its JSON type, and captured by value for the row's tap.
        const QString id = textForm(payments.at(i).value(QLatin1String("id")));
        rows->addWidget(new PaymentRow(payments.at(i), [this, id] { showPayment(this, id); }, card));
    }
    if (payments.isEmpty())
        rows->addWidget(mutedLine(QStringLiteral("no_payments"), card));
    card->setProperty("recentCard", true);
    if (wide)
        return card;

    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The narrow layout puts the title and the all-payments button above the card, outside it.
    column->addWidget(new SectionTitle(uiText(QStringLiteral("recent")), allPaymentsButton(nullptr), section));
    column->addWidget(card);
    return section;
}

} // namespace velmora
