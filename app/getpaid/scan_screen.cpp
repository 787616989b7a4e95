/*
 * The paste segment of the scan tab takes a link the member types or pastes, and showFoundSheet
 * reads it strictly with parseLink, asks isVelmoraUrl whether it belongs to the app's site, and
 * names own links with _kind. An own ticket link, when the member may check tickets in and is not
 * on a personal account, goes straight to checkInTicket and its GateAnswer is shown in a sheet
 * built by checkInSheet. Every other text gets the found-link sheet from foundSheet, which opens
 * own pages and only copies foreign text. ScanScreen holds a segmented bar and swaps between
 * PasteLink and MyQr, deleting the one it leaves. LinkBox and clampedLines keep the entered text
 * to three elided lines.
 */
#include "getpaid/scan_screen.h"

#include "core/app_state.h"
#include "getpaid/my_qr.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/gate_result.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/segmented.h"
#include "ui/common/services.h"
#include "ui/common/sheet.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Both LinkBox's height and its painting pass this to clampedLines, so the reserved space and the
// drawn lines always agree.
constexpr int kLinkLines = 3;

// The lines of `text` laid out in `width`, at most `maxLines`, the last one
// cut with an ellipsis when more would follow. Links break anywhere.
QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // A zero or negative width gives no lines; heightForWidth still reserves one line for that
    // case through its qMax.
    if (width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaking anywhere lets a long link with no spaces wrap inside the token instead of running
    // past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On reaching the last allowed line, all text from its start to the end is squeezed into
        // that one line and elided, so with maxLines 3 at most three entries come back; newlines
        // become spaces so the elided tail stays on one row.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Earlier lines are cut from the original text by the start and length the layout gave
        // them.
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The link as the member entered it, at most three lines, on a light tint
// of the muted colour. text() stays the whole text.
class LinkBox : public QLabel {
public:
    explicit LinkBox(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setObjectName(QStringLiteral("linkText"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(bodyFont(13));
        setContentsMargins(12, 10, 12, 10);
        // The ignored horizontal policy lets the box shrink to any width; its height then follows
        // from heightForWidth.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        const auto lines = clampedLines(text(), font(), width - margins.left() - margins.right(), kLinkLines);
        // Example: three lines at a line spacing of 17 pixels plus the 10 and 10 vertical margins
        // give 3 × 17 + 20 = 71 pixels; empty text still reserves one line.
        return int(qMax<qsizetype>(lines.size(), 1)) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }
    // The minimum height follows the current width, so a layout never squeezes the box below its
    // clamped lines.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    // QLabel's own drawing is replaced so the text is clamped and elided exactly as heightForWidth
    // measured it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = muted(this);
        // The background is the muted colour at 12 % opacity behind the text.
        tint.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);

        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        int y = area.top();
        // Lines are drawn one line spacing apart from the top of the contents rectangle, the same
        // count and spacing heightForWidth reserved.
        for (const QString &line : clampedLines(text(), font(), area.width(), kLinkLines)) {
            painter.drawText(QRect(area.left(), y, area.width(), fontMetrics().lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fontMetrics().lineSpacing();
        }
    }
};

// A sheet's column: its views one under the other, stretched to its width.
QWidget *sheetColumn(QList<QWidget *> views)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(12);
    // Each view is reparented to the column's widget, so the returned widget owns every view
    // passed in.
    for (QWidget *view : views) {
        view->setParent(content);
        // Glyph views are centred; every other view gets the default alignment and fills the
        // column's width.
        column->addWidget(view, 0, qobject_cast<GlyphView *>(view) ? Qt::AlignHCenter : Qt::Alignment());
    }
    return content;
}

// What the found-link sheet shows for the text the member entered.
QWidget *foundSheet(SheetHandle handle, QPointer<QWidget> context, const QString &entered,
                    const std::optional<QUrl> &link, bool own, const QString &closeLabel)
{
    QList<QWidget *> views;
    // Only `own` chooses the glyph, title, text and action button; `link` is read only when `own`
    // holds, which in showFoundSheet requires a parsed link.
    views << new GlyphView(own ? QStringLiteral("verified") : QStringLiteral("gpp_maybe"), 64,
                           QColor::fromRgb(own ? StatusColors::done : StatusColors::waiting));
    // For an own link the title key is its kind, such as "qr_ticket"; a foreign one always gets
    // "not_velmora_qr".
    auto *title = centredText(own ? _kind(*link) : QStringLiteral("not_velmora_qr"), headingFont(20), false, nullptr);
    title->setObjectName(QStringLiteral("foundTitle"));
    views << title;
    auto *text = centredText(own ? QStringLiteral("velmora_qr_text") : QStringLiteral("not_velmora_text"),
                             bodyFont(14), true, nullptr);
    text->setObjectName(QStringLiteral("foundText"));
    // The box shows the trimmed text as entered, not the parsed URL.
    views << text << new LinkBox(entered, nullptr);

    if (own) {
        // A page the sheet has just vouched for is not fetched over plain
        // http when the site itself is https.
        QUrl target = *link;
        const AppState *state = AppState::instance();
        if (target.scheme() == QLatin1String("http") && state &&
            state->api.base().scheme().toLower() == QLatin1String("https"))
            target.setScheme(QStringLiteral("https"));
        auto *open = keyButton(QStringLiteral("open_page"), ButtonKind::filled, QStringLiteral("open_in_new"), nullptr);
        open->setObjectName(QStringLiteral("openPage"));
        // The page string is fixed when the sheet is built, fully encoded.
        QObject::connect(open, &QPushButton::clicked, open, [handle, open, page = target.toString(QUrl::FullyEncoded)] {
            // The sheet goes; its window tells when nothing opened.
            QWidget *window = open->window();
            handle.close();
            openInApp(page, window);
        });
        views << open;
    } else {
        auto *copy = keyButton(QStringLiteral("copy_text"), ButtonKind::outlined, QStringLiteral("content_copy"), nullptr);
        copy->setObjectName(QStringLiteral("copyText"));
        // `context` is a QPointer, so the toast is skipped when the calling widget has been
        // destroyed by the time of the press.
        QObject::connect(copy, &QPushButton::clicked, copy, [handle, context, entered] {
            // With no clipboard nothing is copied, yet the sheet still closes and the toast still
            // shows.
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(entered);
            handle.close();
            if (context)
                toast(context, uiText(QStringLiteral("copied")));
        });
        views << copy;
    }

    auto *close = new QPushButton(closeLabel);
    close->setObjectName(QStringLiteral("closeSheet"));
    setButtonKind(close, ButtonKind::text);
    // The plain close button dismisses, while the open and copy buttons call close on the handle.
    QObject::connect(close, &QPushButton::clicked, close, [handle] { handle.dismiss(); });
    views << close;
    return sheetColumn(views);
}

// The verdict sheet: the result view for the check-in answer above a dismiss button.
QWidget *checkInSheet(SheetHandle handle, const GateAnswer &answer, const QString &closeLabel)
{
    auto *close = new QPushButton(closeLabel);
    close->setObjectName(QStringLiteral("closeSheet"));
    setButtonKind(close, ButtonKind::text);
    QObject::connect(close, &QPushButton::clicked, close, [handle] { handle.dismiss(); });
    return sheetColumn({new GateResultView(answer), close});
}

// The paste segment: a field for a link and the check of what it holds.
class PasteLink : public QWidget {
public:
    PasteLink()
    {
        // The Busy is created first so _open can always take a hold from it.
        _checking = new Busy(this);
        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 32, 24, 24);
        column->setSpacing(14);
        column->addWidget(new GlyphView(QStringLiteral("link"), 72, Tone::primary, content), 0, Qt::AlignHCenter);
        column->addWidget(centredText(QStringLiteral("paste_link_title"), headingFont(20), false, content));
        column->addWidget(centredText(QStringLiteral("paste_link_text"), bodyFont(14), true, content));

        _field = new QLineEdit(content);
        _field->setObjectName(QStringLiteral("linkField"));
        _field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        // The placeholder shows the site base followed by "...", only when an app state exists.
        if (const AppState *state = AppState::instance())
            _field->setPlaceholderText(state->api.base().toString() + QStringLiteral("..."));
        _field->addAction(icon(QStringLiteral("link"), 20, Tone::muted), QLineEdit::LeadingPosition);
        _pasteAction = _field->addAction(icon(QStringLiteral("content_paste"), 20, Tone::primary), QLineEdit::TrailingPosition);
        _pasteAction->setObjectName(QStringLiteral("pasteAction"));
        connect(_pasteAction, &QAction::triggered, this, [this] { _paste(); });
        // Return in the field and the open button both go to _open, so both share the
        // one-at-a-time guard.
        connect(_field, &QLineEdit::returnPressed, this, [this] { _open(); });
        column->addWidget(_field);

        auto *open = keyButton(QStringLiteral("open_page"), ButtonKind::filled, QStringLiteral("open_in_new"), content);
        open->setObjectName(QStringLiteral("openLink"));
        connect(open, &QPushButton::clicked, this, [this] { _open(); });
        column->addWidget(open);
        column->addStretch(1);
        page->addWidget(scrollColumn(content, this));
        // Sets the translated tooltip now; changeEvent repeats it on each language change.
        _render();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            _render();
        QWidget::changeEvent(event);
    }

private:
    void _render() { _pasteAction->setToolTip(uiText(QStringLiteral("paste"))); }

    void _paste()
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
        // No clipboard, no data or no text leaves the field as it was.
        if (!data || !data->hasText())
            return;
        _field->setText(data->text().trimmed());
    }

    QCoro::Task<> _open()
    {
        // Blank or whitespace-only text starts no check.
        const QString text = _field->text().trimmed();
        if (text.isEmpty())
            co_return;
        // One check at a time: a second press during a check-in would let
        // the holder in, then call the same ticket used.
        Busy::Hold hold = _checking->take();
        if (!hold)
            co_return;
        // The hold stays in scope across the await, so the busy state covers the whole check and
        // the sheet that follows.
        co_await whileAlive(this, showFoundSheet(this, text, uiText(QStringLiteral("cancel"))));
    }

    Busy *_checking = nullptr;
    QLineEdit *_field = nullptr;
    QAction *_pasteAction = nullptr;
};

} // namespace

ScanScreen::ScanScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The tab bar sits above the narrow desk body, which takes all remaining height.
    page->addWidget(tabBar(QStringLiteral("tab_scan")));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar starts on the current _segment, "scan".
    _segments = new SegmentedBar({{QStringLiteral("scan"), QStringLiteral("paste_link"), QStringLiteral("link")},
                                  {QStringLiteral("mine"), QStringLiteral("my_qr"), QStringLiteral("qr_code_2")}},
                                 _segment, body);
    auto *bar = new QWidget(body);
    auto *barBox = new QVBoxLayout(bar);
    barBox->setContentsMargins(16, 12, 16, 4);
    barBox->addWidget(_segments);
    column->addWidget(bar);
    _holder = new QVBoxLayout;
    _holder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_holder, 1);
    page->addWidget(deskNarrow(body), 1);

    // A press on the bar goes through choose, the same path a caller uses.
    connect(_segments, &SegmentedBar::chosen, this, [this](const QString &id) { choose(id); });
    // The first view is the paste segment, matching the initial _segment.
    _view = new PasteLink;
    _holder->addWidget(_view);
}

void ScanScreen::choose(const QString &segment)
{
    // Choosing the segment already shown returns early, so its view and any text in it survive.
    if (segment == _segment)
        return;
    _segment = segment;
    _segments->setSelected(segment);
    // The previous view is deleted before the new one is added, so what it held is lost; any id
    // other than "mine" shows the paste segment.
    delete _view;
    if (segment == QLatin1String("mine"))
        _view = new MyQr;
    else
        _view = new PasteLink;
    _holder->addWidget(_view);
}

std::optional<QUrl> parseLink(const QString &text)
{
    // StrictMode rejects malformed text; e.g. "shop/pay" parses with no scheme and "mailto:x" has
    // no host, so both give no link.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool isVelmoraUrl(const QUrl &link, const QUrl &site)
{
    const QString host = site.host(QUrl::FullyEncoded).toLower();
    // A site with no host matches nothing.
    if (host.isEmpty())
        return false;
    const QString scheme = link.scheme().toLower();
    const QString linkHost = link.host(QUrl::FullyEncoded).toLower();
    if (scheme == QLatin1String("http"))
        return linkHost == host;
    if (scheme != QLatin1String("https"))
        return false;
    return linkHost == host || linkHost == QStringLiteral("www.") + host;
}

bool isVelmoraUrl(const QUrl &link)
{
    // Without an app state no link counts as own.
    const AppState *state = AppState::instance();
    return state && isVelmoraUrl(link, state->api.base());
}

QString _kind(const QUrl &link)
{
    // Strips the leading slash and an optional "website/Velmora/" so both path forms are
    // classified alike.
    static const QRegularExpression lead(QStringLiteral("^/(website/Velmora/)?"));
    // Anchored: the whole rest must be "t/" followed by exactly 12 letters or digits; "t/abc" or a
    // trailing slash falls through to later checks.
    static const QRegularExpression ticket(QRegularExpression::anchoredPattern(QStringLiteral("t/[A-Za-z0-9]{12}")));
    QString rest = link.path(QUrl::FullyEncoded);
    const QRegularExpressionMatch found = lead.match(rest);
    if (found.hasMatch())
        rest.remove(0, found.capturedLength());

    if (ticket.match(rest).hasMatch())
        return QStringLiteral("qr_ticket");
    if (rest.startsWith(QLatin1Char('@'))) {
        // For handle paths "/events" wins over "/shop": "@name/shop" is a shop,
        // "@name/events/shop" an event.
        if (rest.contains(QLatin1String("/events")))
            return QStringLiteral("qr_event");
        return rest.contains(QLatin1String("/shop")) ? QStringLiteral("qr_shop") : QStringLiteral("qr_handle");
    }
    if (rest.startsWith(QLatin1String("sale/")))
        return QStringLiteral("qr_sale");
    if (rest.startsWith(QLatin1String("r/")))
        return QStringLiteral("qr_receipt");
    if (rest.startsWith(QLatin1String("invoice")))
        return QStringLiteral("qr_invoice");
    // Both path words give the one kind "qr_michango".
    if (rest.startsWith(QLatin1String("michango")) || rest.startsWith(QLatin1String("contribution")))
        return QStringLiteral("qr_michango");
    if (rest.startsWith(QLatin1String("shop")))
        return QStringLiteral("qr_shop");
    // Anything else, the empty path included, counts as a payment link.
    return QStringLiteral("qr_payment");
}

QCoro::Task<> showFoundSheet(QWidget *context, QString text, QString closeLabel)
{
    // The QPointer tells after each await whether the calling widget still exists.
    const QPointer<QWidget> caller(context);
    const QString entered = text.trimmed();
    const std::optional<QUrl> link = parseLink(entered);
    // A text that does not parse is never own and goes to the found-link sheet as foreign.
    const bool own = link && isVelmoraUrl(*link);
    const AppState *state = AppState::instance();

    // The ticket road needs all of: an own link of kind "qr_ticket", an app state, the
    // "events.checkin" permission and an account that is not personal.
    const bool ticketRoad = own && _kind(*link) == QLatin1String("qr_ticket") && state &&
                            state->can(QStringLiteral("events.checkin")) && !state->isPersonal();
    if (ticketRoad) {
        const std::optional<GateAnswer> answer = co_await checkInTicket(context, link->toString(QUrl::FullyEncoded));
        // No answer, a destroyed caller or a hidden caller ends the flow without a sheet.
        if (!answer || !caller || !caller->isVisible())
            co_return;
        if (platform::Haptics *haptics = services().haptics) {
            // A passed check gives a heavy impact, a refused one a vibration.
            if (answer->ok())
                haptics->heavyImpact();
            else
                haptics->vibrate();
        }
        // The builders are named: a temporary closure inside a co_await is
        // destroyed twice by GCC 12.
        SheetBuilder verdict = [answer = *answer, closeLabel](SheetHandle handle) {
            return checkInSheet(handle, answer, closeLabel);
        };
        co_await showSheet(std::move(verdict), caller);
        co_return;
    }
    // A null context gets no found-link sheet.
    if (!caller)
        co_return;
    // Everything the sheet needs is captured by value, the caller as a QPointer.
    SheetBuilder found = [caller, entered, link, own, closeLabel](SheetHandle handle) {
        return foundSheet(handle, caller, entered, link, own, closeLabel);
    };
    co_await showSheet(std::move(found), caller);
}

} // namespace velmora
