#include "selling/links_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"
#include "selling/new_link_sheet.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/desk_table.h"
#include "ui/common/dialogs.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/qr_view.h"
#include "ui/common/share.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr double kDefaultMinimum = 1000;
constexpr int kBottom = 96; // room for the floating button under the last row

const QColor kActive = QColor::fromRgb(StatusColors::done);
const QColor kInactive = QColor::fromRgb(StatusColors::cancelled);

QString t(const char *key)
{
    return uiText(QLatin1String(key));
}

// "1 payment", else "{n} payments".
QString paymentsText(const QJsonObject &link)
{
    const int payments = fieldCount(link, "payments");
    return payments == 1 ? t("payment_1") : fill(t("payments_n"), {{QStringLiteral("n"), QString::number(payments)}});
}

// The address as it reads without its "http://" or "https://".
QString withoutScheme(const QString &url)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    return QString(url).remove(scheme);
}

Pill *offPill()
{
    return new Pill(t("link_off"), kInactive);
}

bool held(const QString &key)
{
    const Writes *writes = Writes::instance();
    return writes && writes->phase(key) != Writes::Phase::none;
}

QString deleteOf(const QJsonObject &link)
{
    return WriteOf(QStringLiteral("links/delete"), fieldId(link, "id")).key();
}

QPushButton *iconButton(const QString &key, const QString &iconName, ButtonKind kind)
{
    QPushButton *button = keyButton(key, kind, iconName);
    button->setObjectName(key);
    return button;
}

// A link in the narrow list: its round icon, what it is for, its amount and
// payments, and at the end a QR mark while it works or the grey pill.
class LinkCard : public TapFrame {
public:
    LinkCard(const QJsonObject &link, const QString &amount, std::function<void()> onTap, QWidget *parent = nullptr)
        : TapFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setProperty("linkCard", true);
        setAction(std::move(onTap));
        const bool active = fieldTrue(link, "active");
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        const QColor tint = active ? QColor::fromRgb(BrandColors::blue) : muted(this);
        row->addWidget(new TintCircle(QStringLiteral("link"), tint, 40, 22, this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(fieldText(link, "description"), this);
        title->setObjectName(QStringLiteral("description"));
        title->setFont(bodyFont(15, QFont::Bold));
        texts->addWidget(title);
        QLabel *below = textLabel(amount + QStringLiteral(" · ") + paymentsText(link), bodyFont(13), this);
        below->setWordWrap(false);
        below->setObjectName(QStringLiteral("below"));
        below->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMuted(below);
        texts->addWidget(below);
        row->addLayout(texts, 1);
        if (active)
            row->addWidget(new GlyphView(QStringLiteral("qr_code"), 24, Tone::primary, this), 0, Qt::AlignVCenter);
        else
            row->addWidget(offPill(), 0, Qt::AlignVCenter);
    }
};

// The sheet of one link: the QR code of its address to share, copy or open,
// and its delete button for a member who may delete links. While the link's
// delete is held, from here or from a sheet closed since, its buttons are,
// its note under them.
class LinkSheet : public QWidget {
public:
    LinkSheet(SheetHandle handle, const QJsonObject &link, const QString &amountText, bool canDelete,
              std::function<void()> onCopied, std::function<void(SheetHandle, WriteControls)> onDelete)
    {
        setObjectName(QStringLiteral("linkSheet"));
        const QString description = fieldText(link, "description");
        const QString url = fieldText(link, "url");
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(12);

        QLabel *title = textLabel(description, headingFont(19), this);
        title->setObjectName(QStringLiteral("description"));
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        QLabel *amount = textLabel(amountText, bodyFont(15, QFont::Bold), this);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setAlignment(Qt::AlignHCenter);
        setLook(amount, QStringLiteral("brand")); // the brand's blue
        column->addWidget(amount);

        // The code on a white box, whatever the theme.
        auto *box = new QFrame(this);
        box->setObjectName(QStringLiteral("qrBox"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 12, 12, 12);
        auto *code = new QrView(url, 210, QrLevel::Low, box);
        code->setObjectName(QStringLiteral("qr"));
        code->setDark(QColor::fromRgb(BrandColors::navy));
        code->setMargin(10);
        boxLayout->addWidget(code);
        column->addWidget(box, 0, Qt::AlignHCenter);

        QLabel *address = textLabel(withoutScheme(url), bodyFont(12.5), this);
        address->setObjectName(QStringLiteral("url"));
        address->setAlignment(Qt::AlignHCenter);
        setMuted(address);
        column->addWidget(address);

        QPushButton *share = iconButton(QStringLiteral("share_link"), QStringLiteral("share"), ButtonKind::filled);
        connect(share, &QPushButton::clicked, this,
                [this, description, url] { shareText(this, description + QStringLiteral(": ") + url); });
        column->addWidget(share);

        auto *pair = new QHBoxLayout;
        pair->setSpacing(10);
        QPushButton *copy = iconButton(QStringLiteral("copy_link"), QStringLiteral("content_copy"), ButtonKind::outlined);
        QPushButton *open = iconButton(QStringLiteral("open_page"), QStringLiteral("open_in_new"), ButtonKind::outlined);
        for (QPushButton *button : {copy, open}) {
            button->setFixedHeight(46);
            pair->addWidget(button, 1);
        }
        connect(copy, &QPushButton::clicked, this, [handle, url, onCopied] {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(url);
            handle.dismiss();
            onCopied();
        });
        connect(open, &QPushButton::clicked, this, [this, url] { openInApp(url, this); });
        column->addLayout(pair);

        // A link that may be gone is not handed out.
        auto *busy = new Busy(this, {share, copy, open});
        QPushButton *remove = nullptr;
        if (canDelete) {
            remove = iconButton(QStringLiteral("delete_link"), QString(), ButtonKind::text);
            remove->setIcon(icon(QStringLiteral("delete"), 20, QColor::fromRgb(StatusColors::failed)));
            remove->setIconSize(QSize(20, 20));
            remove->setProperty("danger", true);
            column->addWidget(remove, 0, Qt::AlignHCenter);
            busy->add(remove);
        }
        const WriteControls controls = writeControls(busy, deleteOf(link), remove ? static_cast<QWidget *>(remove) : share);
        controls.note->setAlignment(Qt::AlignHCenter);
        if (remove)
            connect(remove, &QPushButton::clicked, this, [handle, onDelete, controls] { onDelete(handle, controls); });
    }
};

} // namespace

LinksScreen::LinksScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("linksScreen"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    const int side = Desk::wide ? 24 : 16;
    _column->setContentsMargins(side, 16, side, kBottom);
    _column->setSpacing(0);
    _column->addStretch(1);
    // The table takes the whole width of the shell's content.
    _body = setUpListPage(this, pageBar(QStringLiteral("payment_links")), QStringLiteral("linkList"), content,
                          [this] { _load(); }, QWIDGETSIZE_MAX);
    // A write of a link is settled only once this page shows what the service has.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("links"), QString(), [this] { return _load(); }, QStringLiteral("links"));

    _newButton = new FloatingButton(QStringLiteral("add_link"), QStringLiteral("new_link"), this);
    _newButton->setObjectName(QStringLiteral("new_link"));
    connect(_newButton, &QPushButton::clicked, this, [this] { _newLink(); });

    _render();
    _load();
}

LinksScreen::~LinksScreen() = default;

QString LinksScreen::_amount(const QJsonObject &link)
{
    if (fieldText(link, "type") == QLatin1String("fixed") && link.contains(QStringLiteral("amount"))) {
        const QString currency = fieldText(link, "currency");
        return money(fieldNumber(link, "amount"), currency.isEmpty() ? QStringLiteral("TZS") : currency);
    }
    return t("any_amount");
}

void LinksScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> LinksScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("links")));
    if (!reply)
        co_return true;
    if (!_loaded.take(ticket, *reply))
        co_return reply->ok();
    _render();
    // The link just made opens in its sheet, when the list has it.
    if (const std::optional<QJsonValue> made = std::exchange(_made, std::nullopt); made && _loaded.data)
        for (const QJsonObject &link : fieldObjects(*_loaded.data, "items"))
            if (link.value(QStringLiteral("id")) == *made) {
                _show(link);
                break;
            }
    co_return reply->ok();
}

QCoro::Task<> LinksScreen::_show(QJsonObject link)
{
    const bool canDelete = _loaded.data && fieldTrue(*_loaded.data, "can_delete");
    const QPointer<LinksScreen> self(this);
    const SheetBuilder builder = [self, link, canDelete](SheetHandle handle) -> QWidget * {
        const auto copied = [self] {
            if (self)
                toast(self, uiText(QStringLiteral("copied")));
        };
        const auto remove = [self, link](SheetHandle sheet, WriteControls controls) {
            if (self)
                self->_delete(sheet, link, controls);
        };
        if (self)
            self->_open.open(handle, QStringLiteral("id"), link.value(QStringLiteral("id")));
        return new LinkSheet(handle, link, _amount(link), canDelete, copied, remove);
    };
    co_await whileAlive(this, showSheet(builder, this, true));
}

QCoro::Task<> LinksScreen::_delete(SheetHandle sheet, QJsonObject link, WriteControls controls)
{
    if (!sheet.sheet())
        co_return;
    const QPointer<Busy> busy(controls.busy);
    // While the delete is held (its sheet opened again) nothing is asked: the send says why.
    if (!held(deleteOf(link))) {
        // Only a confirmation goes on; the sheet stays open otherwise.
        const auto yes = co_await whileAlive(
            this, confirmDialog(sheet.sheet(), t("delete_link_confirm"), t("delete_link"), true));
        if (!yes || !*yes || !busy)
            co_return;
    }
    JsonBody body{{QStringLiteral("id"), link.value(QStringLiteral("id"))}};
    WriteEnds ends{this, controls, WriteView::of(this)};
    const auto reply =
        co_await postFrom(std::move(ends), WriteOf(QStringLiteral("links/delete"), fieldId(link, "id")), std::move(body));
    if (!reply)
        co_return;
    // Gone: its sheet closes. Without an answer it stays held, and closes
    // once the list shows the link gone; a refusal leaves it open. The
    // writes load the list again for it.
    if (reply->ok())
        sheet.dismiss();
    toastWrite(this, *reply);
}

QCoro::Task<> LinksScreen::_newLink()
{
    const double minimum = _loaded.data ? fieldNumber(*_loaded.data, "minimum", kDefaultMinimum) : kDefaultMinimum;
    const QPointer<LinksScreen> self(this);
    const SheetBuilder builder = [minimum, self](SheetHandle handle) -> QWidget * {
        return new NewLinkSheet(handle, minimum, self);
    };
    const auto closed = co_await whileAlive(this, showSheet(builder, this, true));
    if (!closed)
        co_return;
    // The new link's own sheet follows, not its message.
    const std::optional<QJsonObject> created = savedReply(nullptr, *closed);
    if (!created)
        co_return;
    // Without an answer there is no new link to show: the writes load the list.
    const QJsonValue id = created->value(QStringLiteral("id"));
    if (id.isUndefined() || id.isNull())
        co_return;
    // The new link is the one with the same JSON value as its "id" (7 is not
    // "7"), in the next answer: that of the load the writes sent for it while
    // they hold it, else one of its own.
    _made = id;
    Writes *writes = Writes::instance();
    if (!writes || writes->phase(WriteOf(QStringLiteral("links/create")).key()) == Writes::Phase::none)
        _load();
}

void LinksScreen::_render()
{
    _loaded.present(_body);
    // The sheet of a link the list no longer has closes: nothing of it is handed out.
    if (_loaded.data)
        _open.listed(fieldObjects(*_loaded.data, "items"));
    _newButton->setVisible(_loaded.data && fieldTrue(*_loaded.data, "can_create"));

    QWidget *old = _list;
    const QList<QJsonObject> links = _loaded.data ? fieldObjects(*_loaded.data, "items") : QList<QJsonObject>();
    const QPointer<LinksScreen> self(this);
    const auto show = [self, links](int index) {
        if (self && index >= 0 && index < links.size())
            self->_show(links.at(index));
    };
    if (links.isEmpty()) {
        _list = new QWidget;
        _list->setObjectName(QStringLiteral("noLinks"));
        auto *column = new QVBoxLayout(_list);
        column->setContentsMargins(0, 60, 0, 0);
        column->setSpacing(12);
        column->addWidget(new GlyphView(QStringLiteral("link_off"), 52, Tone::muted, _list), 0, Qt::AlignHCenter);
        QLabel *text = centredText(QStringLiteral("no_links"), bodyFont(14), true, _list);
        text->setObjectName(QStringLiteral("noLinksText"));
        column->addWidget(text);
    } else if (Desk::wide) {
        QList<QList<QWidget *>> rows;
        for (const QJsonObject &link : links) {
            auto *description = new ElidedLabel(fieldText(link, "description"));
            description->setFont(bodyFont(13.5, QFont::Bold));
            const bool active = fieldTrue(link, "active");
            rows.append({description, DeskTable::textCell(_amount(link)),
                         DeskTable::textCell(QString::number(fieldCount(link, "payments"))),
                         active ? new Pill(t("link_on"), kActive) : offPill()});
        }
        _list = new DeskTable({{t("description"), 30}, {t("amount"), 18, true, true}, {t("tab_payments"), 12, true},
                               {t("status"), 12, false, true}},
                              rows, show);
        _list->setObjectName(QStringLiteral("linkTable"));
    } else {
        _list = new QWidget;
        _list->setObjectName(QStringLiteral("linkCards"));
        auto *column = new QVBoxLayout(_list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        for (int i = 0; i < links.size(); ++i)
            column->addWidget(new LinkCard(links.at(i), _amount(links.at(i)), [show, i] { show(i); }, _list));
    }
    swapWidget(_column, old, _list, 0);
}

} // namespace velmora
