/*
 * Builds a receipt card for one payment, shows it on a screen and saves it as a PNG for sharing.
 * cardText reads every string and font family once. paintCard runs in two ways: with no painter it
 * only measures the card's height, and with a painter it draws the card, so the size on screen and
 * the saved picture always agree. ReceiptCard uses that measurement to fix its own height and
 * paints through paintClipped. receiptPng replays the same drawing at 1080 pixels wide from a copy
 * of the texts. ReceiptPictureScreen holds the card, a share button whose Busy hold shows a
 * spinner, and a note; openReceiptPicture pushes the screen and returns only once the page has
 * been destroyed.
 */
#include "getpaid/receipt_picture.h"

#include "build_config.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/payment_look.h"
#include "ui/common/qr_view.h"
#include "ui/common/share.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QBuffer>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>
#include <qcoro/qcorosignal.h>

#include <optional>

namespace velmora {

namespace {

constexpr int kCardMax = 360;
// The saved picture is always this wide, whatever the card's width on screen; receiptPng scales to
// it with a device pixel ratio.
constexpr int kPictureWidth = 1080;
constexpr int kSide = 20; // the card's inner margin left and right
constexpr int kLabelWidth = 110;
constexpr int kQrSide = 74;

const QColor navy = QColor::fromRgb(BrandColors::navy);
const QColor greyBlue = QColor::fromRgb(0xFF5A7A92);
const QColor paleLine = QColor::fromRgb(0xFFE3ECF3);
const QColor footerFill = QColor::fromRgb(0xFFF2F7FB);

// What the card shows, read once from the payment and the member.
struct CardText {
    // Empty when there is no AppState or the business name is blank; the header then leaves out
    // the business line and its height.
    QString business;
    QString amount;
    QList<std::pair<QString, QString>> lines; // label, value; empty values left out
    QString url;
    QString host;
    QString received, check; // "payment_received" and "receipt_check" in the app's language
    QString body, heading, icons; // the font families, read on the UI thread
};

// A font of the card: as bodyFont() and headingFont() make them, from a family given.
QFont cardFont(const QString &family, qreal size, int weight = QFont::Medium)
{
    QFont font(family);
    // Sizes are rounded and kept at least 1, so 13.5 becomes 14 and 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

CardText cardText(const QJsonObject &payment)
{
    CardText out;
    if (const AppState *state = AppState::instance())
        out.business = state->userText(QStringLiteral("business_name")).trimmed();
    const QString currency = fieldText(payment, "currency");
    // Falls back to "TZS" when the payment has no currency.
    out.amount = money(paymentAmount(payment), currency.isEmpty() ? QStringLiteral("TZS") : currency);
    const QJsonObject receipt = payment.value(QStringLiteral("receipt")).toObject();
    out.lines = ReceiptPictureScreen::_details(payment);
    out.url = fieldText(receipt, "url").trimmed();
    out.host = QUrl(QString::fromUtf8(build::siteUrl)).host();
    out.received = uiText(QStringLiteral("payment_received"));
    out.check = uiText(QStringLiteral("receipt_check"));
    out.body = bodyFamily();
    out.heading = headingFamily();
    out.icons = iconFamily();
    return out;
}

// Square dark modules filling `box`; nothing for a text no code holds.
void paintQr(QPainter *painter, const QRectF &box, const QString &text)
{
    // When the text cannot be encoded nothing is drawn, but paintCard still keeps the square's
    // space.
    const std::optional<QrModules> code = qrModules(text, QrLevel::Medium);
    if (!code)
        return;
    // Modules are square and fill the box's width; a 25-module code in the 74 px box gives 2.96 px
    // modules.
    const qreal module = box.width() / code->size;
    // All dark modules go into one path and are filled once, not one fill per module.
    QPainterPath dark;
    for (int y = 0; y < code->size; ++y)
        for (int x = 0; x < code->size; ++x)
            if (code->at(x, y))
                dark.addRect(QRectF(box.x() + x * module, box.y() + y * module, module, module));
    painter->fillPath(dark, navy);
}

// Lays the card out for `width` and paints it when a painter is given: the
// same routine draws it on screen and into the saved picture. Returns the
// card's height.
qreal paintCard(QPainter *painter, qreal width, const CardText &card)
{
    // Does nothing without a painter, so the measuring pass runs exactly the same layout steps as
    // the painting pass.
    const auto text = [painter](const QRectF &box, const QFont &font, const QColor &colour, int flags,
                                const QString &value) {
        if (!painter)
            return;
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(box, flags, value);
    };
    if (painter) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    // The top of the next element; every block advances it whether or not it paints, so the
    // returned height matches the drawing.
    qreal y = 0;

    // The header band: the mark and the name, then the business.
    const QFont nameFont = cardFont(card.heading, 19, QFont::ExtraBold);
    const QFontMetricsF nameMetrics(nameFont);
    const QString first = QStringLiteral("Velm");
    const QString second = QStringLiteral("ora");
    const qreal nameWidth = nameMetrics.horizontalAdvance(first + second);
    // The 30 px mark, an 8 px gap, then the name. For a width of 320 and a name 100 wide this is
    // 138, and the mark starts at (320 - 138) / 2 = 91.
    const qreal brandWidth = 30 + 8 + nameWidth;
    const QFont businessFont = cardFont(card.body, 16, QFont::Bold);
    // Six pixels of gap above the business line are counted only when there is a business line.
    const qreal businessHeight = card.business.isEmpty() ? 0 : QFontMetricsF(businessFont).height() + 6;
    // An 18 px top margin, the 30 px mark row, the business line, then an 18 px bottom margin; a
    // 22 px business line gives 94.
    const qreal headerHeight = 18 + 30 + businessHeight + 18;
    if (painter) {
        painter->fillRect(QRectF(0, 0, width, headerHeight), navy);
        const QRectF box((width - brandWidth) / 2, 18, 30, 30);
        QPainterPath rounded;
        rounded.addRoundedRect(box, 8, 8);
        painter->fillPath(rounded, Qt::white);
        painter->drawImage(box.adjusted(4, 4, -4, -4), QImage(QStringLiteral(":/assets/images/logo-mark.png")));
        const QRectF nameBox(box.right() + 8, box.top(), nameWidth + 2, box.height());
        text(nameBox, nameFont, Qt::white, Qt::AlignLeft | Qt::AlignVCenter, first);
        // The second part starts where the first part's advance ends, so the two colours read as
        // one word.
        text(nameBox.adjusted(nameMetrics.horizontalAdvance(first), 0, 0, 0), nameFont,
             QColor::fromRgb(BrandColors::lightBlue), Qt::AlignLeft | Qt::AlignVCenter, second);
        if (!card.business.isEmpty()) {
            // Long business names are cut with an ellipsis to the inner width between the side
            // margins.
            const QString shown = QFontMetricsF(businessFont).elidedText(card.business, Qt::ElideRight, width - 2 * kSide);
            text(QRectF(kSide, 18 + 30 + 6, width - 2 * kSide, businessHeight - 6), businessFont, Qt::white,
                 Qt::AlignCenter, shown);
        }
    }
    y = headerHeight + 20;

    // The check, "payment received" and the amount, shrunk to fit.
    if (painter) {
        const QRectF badge((width - 56) / 2, y, 56, 56);
        QPainterPath circle;
        circle.addEllipse(badge);
        paintTint(painter, circle, QColor::fromRgb(StatusColors::done));
        QFont glyph(card.icons);
        glyph.setPixelSize(32);
        glyph.setHintingPreference(QFont::PreferNoHinting);
        const char32_t check = iconCodepoint(QStringLiteral("check"));
        text(badge, glyph, QColor::fromRgb(StatusColors::done), Qt::AlignCenter, QString::fromUcs4(&check, 1));
    }
    y += 56 + 10;
    const QFont receivedFont = cardFont(card.body, 15, QFont::Bold);
    const qreal receivedHeight = QFontMetricsF(receivedFont).height();
    text(QRectF(kSide, y, width - 2 * kSide, receivedHeight), receivedFont, QColor::fromRgb(StatusColors::done),
         Qt::AlignCenter, card.received);
    y += receivedHeight + 4;
    QFont amountFont = cardFont(card.heading, 32, QFont::ExtraBold);
    // The row height comes from the 32 px font before any shrinking, so the layout below does not
    // move with the amount's length.
    const qreal amountHeight = QFontMetricsF(amountFont).height();
    // Each step tests the previous font and then sets this size. If the 30 px font is the first
    // one that fits, the steps set 32, 31 and 30, and the loop stops at 29. The smallest font
    // reached is 13 px.
    for (int size = 32; size > 12 && QFontMetricsF(amountFont).horizontalAdvance(card.amount) > width - 2 * kSide; --size)
        amountFont = cardFont(card.heading, size, QFont::ExtraBold);
    text(QRectF(kSide, y, width - 2 * kSide, amountHeight), amountFont, navy, Qt::AlignCenter, card.amount);
    y += amountHeight + 16;

    // The details between two dividers.
    const auto divider = [&] {
        if (painter)
            painter->fillRect(QRectF(kSide, y, width - 2 * kSide, 1), paleLine);
        y += 1;
    };
    divider();
    y += 12;
    const QFont labelFont = cardFont(card.body, 13);
    QFont valueFont = cardFont(card.body, 13.5, QFont::Bold);
    // The value column takes what is left after the margins and the label column, but never less
    // than 40.
    const qreal valueWidth = qMax<qreal>(40, width - 2 * kSide - kLabelWidth);
    for (const auto &[label, value] : card.lines) {
        const int flags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
        // The box is 1e6 high so that only the width limits wrapping, and its height is the
        // wrapped value's height.
        const QRectF valueBox = QFontMetricsF(valueFont).boundingRect(QRectF(0, 0, valueWidth, 1e6), flags, value);
        // A row is as tall as the taller of the one-line label and the wrapped value, plus an 8 px
        // gap after it.
        const qreal lineHeight = qMax(QFontMetricsF(labelFont).height(), valueBox.height());
        text(QRectF(kSide, y, kLabelWidth, lineHeight), labelFont, greyBlue, Qt::AlignLeft | Qt::AlignTop, label);
        text(QRectF(kSide + kLabelWidth, y, valueWidth, lineHeight), valueFont, navy, flags, value);
        y += lineHeight + 8;
    }
    y += 4;
    divider();

    // The receipt's QR with its line.
    if (!card.url.isEmpty()) {
        y += 14;
        if (painter)
            paintQr(painter, QRectF(kSide, y, kQrSide, kQrSide), card.url);
        const QRectF note(kSide + kQrSide + 12, y, width - 2 * kSide - kQrSide - 12, kQrSide);
        text(note, cardFont(card.body, 12), greyBlue, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
             card.check);
        y += kQrSide + 14;
    } else {
        y += 8;
    }

    // The footer with the site's host.
    const QFont hostFont = cardFont(card.body, 12, QFont::DemiBold);
    // The host's text height plus 12 px above and below it.
    const qreal footerHeight = QFontMetricsF(hostFont).height() + 24;
    if (painter) {
        painter->fillRect(QRectF(0, y, width, footerHeight), footerFill);
        text(QRectF(0, y, width, footerHeight), hostFont, greyBlue, Qt::AlignCenter, card.host);
    }
    return y + footerHeight;
}

// The card `width` wide and `height` high, its corners rounded.
void paintClipped(QPainter &painter, const CardText &text, int width, int height)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width, height), 16, 16);
    // Clipping to the rounded shape makes the navy header and the footer fill follow the corners.
    painter.setClipPath(shape);
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    paintCard(&painter, width, text);
}

// The card of `text` at `width` as a PNG exactly 1080 pixels wide; empty
// when it cannot be made. On any thread.
QByteArray receiptPng(const CardText &text, int width)
{
    // A card with no width yet gives no picture.
    if (width <= 0)
        return {};
    // For example, a card 360 wide gives a ratio of 3, so the image is 1080 by three times the
    // measured height. With the pixel ratio set, the painter keeps drawing in the card's own
    // units.
    const qreal ratio = qreal(kPictureWidth) / width;
    const int height = qCeil(paintCard(nullptr, width, text));
    QImage image(kPictureWidth, qCeil(height * ratio), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    // A transparent fill keeps the area outside the rounded corners transparent in the PNG.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintClipped(painter, text, width, height);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Returns empty when the buffer cannot be opened or the PNG cannot be written.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// The card on screen, as wide as it is given up to 360, as high as that needs.
class ReceiptCard : public QWidget {
public:
    explicit ReceiptCard(QJsonObject payment) : _payment(std::move(payment))
    {
        setObjectName(QStringLiteral("receiptCard"));
        setMaximumWidth(kCardMax);
        // The height is fixed and set only by _follow, because it follows from the width and the
        // texts.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Gives the card a measured height before the first layout.
        _follow();
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 38));
        shadow->setOffset(0, 4);
        shadow->setBlurRadius(14);
        setGraphicsEffect(shadow);
    }

    QSize sizeHint() const override { return QSize(kCardMax, height()); }
    QSize minimumSizeHint() const override { return QSize(200, height()); }

    // What png() makes the picture of: the texts, and the card's width now.
    std::pair<CardText, int> pictureOf() const { return {cardText(_payment), width()}; }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // A language change alters the texts and so the wrapped height.
        if (event->type() == QEvent::LanguageChange)
            _follow();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // setFixedHeight causes another resize; by then the measured height matches, so that
        // second call only repaints.
        _follow();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Texts are read again on every paint, so language and business-name changes show at once.
        _paint(painter, cardText(_payment));
    }

private:
    void _paint(QPainter &painter, const CardText &text) const { paintClipped(painter, text, width(), height()); }

    // The height follows the width and the texts of the current language.
    void _follow()
    {
        // The width is taken as at least 1 while the widget is not laid out yet.
        const int wanted = qCeil(paintCard(nullptr, qMax(1, width()), cardText(_payment)));
        if (wanted != height())
            setFixedHeight(wanted);
        update();
    }

    QJsonObject _payment;
};

// Reports the end of a page from the event loop, after it is gone.
class PageWatch : public QObject {
    Q_OBJECT

public:
    explicit PageWatch(QObject *page)
    {
        // destroyed fires while the page is still being torn down; queuing closed lets the
        // awaiting coroutine resume only after that has finished.
        connect(page, &QObject::destroyed, this,
                [this] { QMetaObject::invokeMethod(this, &PageWatch::closed, Qt::QueuedConnection); });
    }

signals:
    void closed();
};

} // namespace

ReceiptPictureScreen::ReceiptPictureScreen(QJsonObject payment, QWidget *parent)
    : QWidget(parent), _payment(std::move(payment))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("receipt_picture")));

    // The card, the button and the note share one column at most as wide as the card.
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 20, 16, 24);
    row->addStretch(0);
    auto *inner = new QWidget;
    inner->setMaximumWidth(kCardMax + 24); // room for the card's shadow
    row->addWidget(inner, 1);
    row->addStretch(0);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(16);
    _card = new ReceiptCard(_payment);
    column->addWidget(_card, 0, Qt::AlignHCenter);

    _shareButton = new QPushButton;
    _shareButton->setObjectName(QStringLiteral("sharePicture"));
    bindText(_shareButton, QStringLiteral("share_picture"));
    setButtonKind(_shareButton, ButtonKind::filled);
    _shareButton->setIcon(icon(QStringLiteral("share"), 18, currentColors().onPrimary));
    // The spinner is a child of the button, placed 16 px from its left edge and hidden until the
    // share is busy.
    auto *spinner = new Spinner(18, 2.5, QColor(Qt::white), _shareButton);
    auto *inside = new QHBoxLayout(_shareButton);
    inside->setContentsMargins(16, 0, 0, 0);
    inside->addWidget(spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    spinner->hide();
    _busy = new Busy(this, {_shareButton});
    connect(_busy, &Busy::changed, this, [this, spinner](bool busy) {
        spinner->setVisible(busy);
        // The icon is cleared while busy so the spinner takes its place.
        _shareButton->setIcon(busy ? QIcon() : icon(QStringLiteral("share"), 18, currentColors().onPrimary));
    });
    connect(_shareButton, &QPushButton::clicked, this, [this] { _share(); });
    column->addWidget(_shareButton);

    auto *note = new QLabel;
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(bodyFont(12.5));
    setMuted(note);
    bindText(note, QStringLiteral("receipt_picture_note"));
    column->addWidget(note);
    column->addStretch(1);

    auto *scroll = newPageScroll(QString());
    scroll->setWidget(deskNarrow(body));
    page->addWidget(scroll, 1);
}

QString ReceiptPictureScreen::_maskPhone(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // A 12-digit number starting with 255 becomes a 10-digit number starting with 0. For example,
    // "+255 712 345 678" becomes 0712345678, which shows as "0712 *** 678". Any other digit count
    // returns the text unchanged.
    if (digits.size() == 12 && digits.startsWith(QLatin1String("255")))
        digits = QLatin1Char('0') + digits.mid(3);
    if (digits.size() != 10)
        return text;
    return digits.left(4) + QStringLiteral(" *** ") + digits.right(3);
}

QString ReceiptPictureScreen::_fileName(const QJsonObject &payment)
{
    // Uses the receipt code, else the reference. When both are empty the name is
    // "Velmora-receipt-.png".
    QString part = fieldText(payment.value(QStringLiteral("receipt")).toObject(), "code");
    if (part.isEmpty())
        part = fieldText(payment, "reference");
    // A bare name: no folder, no drive, no way up.
    QString safe;
    for (const QChar c : std::as_const(part)) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                           || c == QLatin1Char('_') || c == QLatin1Char('.');
        // Runs of dots collapse to one, and every other character outside letters, digits, '-',
        // '_' and '.' becomes '_'. For example, "a/../b" becomes "a_._b".
        if (c == QLatin1Char('.') && safe.endsWith(QLatin1Char('.')))
            continue;
        safe += plain ? c : QLatin1Char('_');
    }
    return QStringLiteral("Velmora-receipt-") + safe + QStringLiteral(".png");
}

QList<std::pair<QString, QString>> ReceiptPictureScreen::_details(const QJsonObject &payment)
{
    const QJsonObject receipt = payment.value(QStringLiteral("receipt")).toObject();
    // "completed_at" when the payment has one, readable or not.
    const QJsonValue completed = payment.value(QStringLiteral("completed_at"));
    // A completed_at that is present and not null is chosen even when its text is empty; dateTime
    // then gets nullopt.
    const bool hasCompleted = !completed.isUndefined() && !completed.isNull();
    const QString at = fieldText(payment, hasCompleted ? "completed_at" : "created_at");
    const QString date = dateTime(uiLang(), at.isEmpty() ? std::nullopt : std::optional(at));

    const std::pair<const char *, QString> lines[] = {
        {"customer", fieldText(payment, "customer_name")},
        {"phone", _maskPhone(fieldText(payment, "phone_number"))},
        {"description", fieldText(payment, "description")},
        {"reference", fieldText(payment, "reference")},
        {"receipt_no", fieldText(receipt, "code")},
        {"date", QString(date).replace(QLatin1Char('\n'), QLatin1String(", "))},
    };
    QList<std::pair<QString, QString>> out;
    // Rows whose values are blank are dropped. Labels come from the keys through uiText, and
    // values are trimmed.
    for (const auto &[key, value] : lines)
        if (!value.trimmed().isEmpty())
            out.append({uiText(QLatin1String(key)), value.trimmed()});
    return out;
}

QCoro::Task<> ReceiptPictureScreen::_share()
{
    // A falsy hold means a share is already running, so a second tap does nothing. The hold lasts
    // until sharing ends, which keeps the spinner on.
    Busy::Hold hold = _busy->take();
    if (!hold)
        co_return;
    // Made on a worker from a copy of the card's texts. (A named function:
    // the compiler mishandles temporaries that live across co_await.)
    std::function<QByteArray()> make = [picture = static_cast<ReceiptCard *>(_card)->pictureOf()] {
        return receiptPng(picture.first, picture.second);
    };
    co_await sharePicture(this, std::move(make), _fileName(_payment));
}

QCoro::Task<> openReceiptPicture(QWidget *context, QJsonObject payment)
{
    // Looks first for the navigator nearest the context, then for the desk's navigator in the wide
    // layout, then for the root navigator. With none of these found, no page opens.
    Navigator *navigator = context ? Navigator::nearest(context) : nullptr;
    if (!navigator)
        navigator = Desk::wide && Desk::navigator() ? Desk::navigator() : rootNavigator();
    if (!navigator)
        co_return;
    auto *page = new ReceiptPictureScreen(std::move(payment));
    // The watch is connected before the push, so the coroutine waits until the page is destroyed,
    // however it is closed.
    PageWatch watch(page);
    navigator->push(page);
    co_await qCoro(&watch, &PageWatch::closed);
}

} // namespace velmora

#include "receipt_picture.moc"
