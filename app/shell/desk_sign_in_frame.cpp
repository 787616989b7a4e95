/*
 * Frames the signed-out screens in a wide window. The frame holds a content widget next to a
 * BrandPanel. From kPanelFrom up, the panel fills the left side and the content takes a right
 * column of 42% of the width, kept between 440 and 620. Below that the panel is hidden and the
 * content becomes a centred card, masked to rounded corners, over a gradient backdrop with a
 * painted shadow. takeContent hands the content back unparented and unmasked. BrandPanel fills in
 * its texts again on each AppState::changed.
 */
#include "shell/desk_sign_in_frame.h"

#include "core/app_state.h"
#include "ui/common/elided_label.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/page_scroll.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace velmora {

namespace {

constexpr QRgb kGold = 0xFFD4A62A;
// kOra colours the second part of the logo's name; kGold is used for the bar, the point icons and
// one ring.
constexpr QRgb kOra = 0xFF7CC4F0;

// Plain white at the given opacity, used for the panel's translucent fills, rings and footer
// glyph.
QColor white(qreal alpha)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(alpha));
    return colour;
}

// Top left to bottom right through the three brand blues.
QLinearGradient brandGradient(const QRectF &area)
{
    // A diagonal gradient with stops at 0, 0.55 and 1, shared by the panel and the narrow-window
    // backdrop.
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, QColor::fromRgb(0xFF082433));
    gradient.setColorAt(0.55, QColor::fromRgb(0xFF0E4C74));
    gradient.setColorAt(1, QColor::fromRgb(0xFF1A7AB5));
    return gradient;
}

QLabel *whiteLabel(QWidget *parent, const QFont &font, const QString &look = {})
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Word wrap is on by default; a caller such as the footer turns it off.
    label->setWordWrap(true);
    label->setFont(font);
    if (!look.isEmpty())
        setLook(label, look);
    return label;
}

// The logo mark in a white box with a soft shadow, then the product name in
// white and light blue.
class Logo : public QWidget {
public:
    explicit Logo(QWidget *parent) : QWidget(parent)
    {
        // When the image fails to load, _mark stays null and the white box is drawn empty.
        ensureAssets();
        _mark.load(QStringLiteral(":/assets/images/logo-mark.png"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(_font);
        // Height 46 + 8 leaves room for the shadow, which reaches 7 pixels below the box.
        return QSize(kBox + kGap + qCeil(metrics.horizontalAdvance(QStringLiteral("Velmora"))) + 4, kBox + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(0, 2, kBox, kBox);
        painter.setPen(Qt::NoPen);
        // Four overlapping rings of alpha 14, each offset 3 pixels down, darken toward the box
        // edge to form a soft shadow.
        for (int i = 4; i >= 1; --i) {
            painter.setBrush(QColor(0, 0, 0, 14));
            painter.drawRoundedRect(box.adjusted(-i, -i + 3, i, i + 3), 12 + i, 12 + i);
        }
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 12, 12);
        if (!_mark.isNull())
            painter.drawPixmap(box.adjusted(7, 7, -7, -7), _mark, QRectF(_mark.rect()));

        painter.setFont(_font);
        const QFontMetricsF metrics(_font);
        const qreal x = kBox + kGap;
        // Centres the text on the box: the centre is at y = 25, and half of ascent minus descent
        // is added to it.
        const qreal baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(Qt::white);
        painter.drawText(QPointF(x, baseline), QStringLiteral("Velm"));
        painter.setPen(QColor::fromRgb(kOra));
        // The second part starts where the first part's advance ends, so the two colours join
        // without a gap.
        painter.drawText(QPointF(x + metrics.horizontalAdvance(QStringLiteral("Velm")), baseline), QStringLiteral("ora"));
    }

private:
    static constexpr int kBox = 46;
    static constexpr int kGap = 14;
    QFont _font = headingFont(26);
    QPixmap _mark;
};

// The short gold bar above the headline.
class GoldBar : public QWidget {
public:
    // A radius of 2.5 on a height of 5 gives fully round ends.
    explicit GoldBar(QWidget *parent) : QWidget(parent) { setFixedSize(44, 5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(kGold));
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
    }
};

// The 42 x 42 box of a point: a faint white fill and border, the icon in gold.
class PointBox : public QWidget {
public:
    PointBox(QString iconName, QWidget *parent) : QWidget(parent), _icon(std::move(iconName)) { setFixedSize(42, 42); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(white(0.12), 1));
        painter.setBrush(white(0.08));
        // The half-pixel inset puts the one-pixel border on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintIcon(&painter, rect(), _icon, 22, QColor::fromRgb(kGold));
    }

private:
    QString _icon;
};

// One selling point: the box, the title and, when given, a subtitle. The
// text starts 2 below the box's top with a subtitle and 10 without, so that
// a lone title sits level with the icon.
class Point : public QWidget {
public:
    Point(const QString &iconName, bool withSubtitle, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(new PointBox(iconName, this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, withSubtitle ? 2 : 10, 0, 0);
        texts->setSpacing(3);
        title = whiteLabel(this, bodyFont(16, QFont::Bold));
        texts->addWidget(title);
        if (withSubtitle) {
            subtitle = whiteLabel(this, bodyFont(13.5), QStringLiteral("brandSub"));
            texts->addWidget(subtitle);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);
    }

    // Public so that BrandPanel can set the texts; subtitle stays null when the point was made
    // without one.
    QLabel *title = nullptr;
    QLabel *subtitle = nullptr;
};

// The brand panel beside the signed-out screens: the gradient with four
// shapes, the logo, the headline with its points, and a footer. Its texts
// follow each notification of the application state.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("brandPanel"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(56, 44, 56, 28);
        column->setSpacing(0);
        column->addWidget(new Logo(this), 0, Qt::AlignLeft);

        // The middle scrolls, so a short window still reaches every point. Two stretches centre
        // the body vertically, and its width is capped at 560.
        auto *scroll = newPageScroll(QString());
        scroll->setParent(this);
        auto *area = new QWidget;
        auto *centre = new QVBoxLayout(area);
        centre->setContentsMargins(0, 32, 0, 32);
        auto *body = new QWidget(area);
        body->setObjectName(QStringLiteral("brandBody"));
        body->setMaximumWidth(560);
        auto *lines = new QVBoxLayout(body);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        lines->addWidget(new GoldBar(body));
        lines->addSpacing(22);
        _headline = whiteLabel(body, headingFont(40));
        _headline->setObjectName(QStringLiteral("brandHeadline"));
        lines->addWidget(_headline);
        lines->addSpacing(16);
        _lead = whiteLabel(body, bodyFont(17), QStringLiteral("brandLead"));
        _lead->setObjectName(QStringLiteral("brandLead"));
        lines->addWidget(_lead);
        lines->addSpacing(34);
        _points[0] = new Point(QStringLiteral("hub"), true, body);
        _points[1] = new Point(QStringLiteral("campaign"), false, body);
        _points[2] = new Point(QStringLiteral("insights"), false, body);
        for (int i = 0; i < 3; ++i) {
            _points[i]->setObjectName(QStringLiteral("brandPoint%1").arg(i + 1));
            if (i > 0)
                lines->addSpacing(20);
            lines->addWidget(_points[i]);
        }
        // The networks' own names, the same in every language.
        _points[0]->subtitle->setText(QStringLiteral("M-Pesa · Mixx by Yas · Airtel Money · HaloPesa"));
        // The first point's subtitle is set once here, while _render never changes it, so it stays
        // the same when the language changes.
        centre->addStretch(1);
        centre->addWidget(body);
        centre->addStretch(1);
        scroll->setWidget(area);
        // Both are left unfilled so the panel's gradient shows through the scroll area.
        area->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll, 1);

        auto *footer = new QHBoxLayout;
        footer->setSpacing(8);
        footer->addWidget(new GlyphView(QStringLiteral("shield"), 16, white(0.6), this));
        _secure = new ElidedLabel(QString(), this);
        _secure->setObjectName(QStringLiteral("brandSecure"));
        _secure->setFont(bodyFont(12.5));
        setLook(_secure, QStringLiteral("brandFoot"));
        footer->addWidget(_secure, 1);
        _where = whiteLabel(this, bodyFont(12.5), QStringLiteral("brandFoot"));
        _where->setObjectName(QStringLiteral("brandWhere"));
        _where->setWordWrap(false);
        footer->addWidget(_where);
        column->addLayout(footer);

        // _render runs once now, and then on each change while the state exists.
        if (AppState *state = AppState::instance())
            connect(state, &AppState::changed, this, [this] { _render(); });
        _render();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The headline's size is width / 18, bounded to 30–40: a width of 600 gives 33, and 900
        // gives 50, capped to 40.
        QWidget::resizeEvent(event);
        // Very large, yet a narrow panel keeps more than a word a line.
        _headline->setFont(headingFont(qBound(30, width() / 18, 40)));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        painter.fillRect(area, brandGradient(area));
        const qreal w = area.width();
        const qreal h = area.height();
        // Shape sizes follow the larger side, so the shapes scale with the panel.
        const qreal big = qMax(w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.05));
        painter.drawEllipse(QPointF(w * 0.94, h * 0.06), big * 0.26, big * 0.26);
        // This centre lies below the bottom edge, so only the upper part of the circle shows.
        painter.drawEllipse(QPointF(w * 0.42, h * 1.08), big * 0.3, big * 0.3);
        painter.setBrush(Qt::NoBrush);
        QColor gold = QColor::fromRgb(kGold);
        gold.setAlphaF(0.35f);
        painter.setPen(QPen(gold, 1.5));
        // The centre lies left of the panel and the radius follows the height alone, so only the
        // right arc shows.
        painter.drawEllipse(QPointF(-w * 0.04, h * 0.58), h * 0.24, h * 0.24);
        painter.setPen(QPen(white(0.2), 1.5));
        // A fixed 40-pixel radius, unlike the other shapes.
        painter.drawEllipse(QPointF(w * 0.8, h * 0.17), 40, 40);
    }

private:
    void _render()
    {
        // Texts are read again on each call, so a language change shows on the next notification.
        const auto text = [](const char *key) { return uiText(QLatin1String(key)); };
        _headline->setText(text("login_headline"));
        _lead->setText(text("login_lead"));
        _points[0]->title->setText(text("login_point1"));
        _points[1]->title->setText(text("login_point2"));
        _points[2]->title->setText(text("login_point3"));
        _secure->setText(text("login_secure"));
        const AppState *state = AppState::instance();
        // The host is empty without a state, leaving only the platform and the version.
        const QString host = state ? state->api.base().host() : QString();
        _where->setText(host + QStringLiteral("  ·  Windows ") + QLatin1String(AppState::appVersion));
    }

    QLabel *_headline = nullptr;
    QLabel *_lead = nullptr;
    Point *_points[3] = {};
    ElidedLabel *_secure = nullptr;
    QLabel *_where = nullptr;
};

constexpr int kCardMaxWidth = 460;
constexpr int kCardMargin = 24;
constexpr qreal kCardRadius = 22;

// Serves both the card's mask and its painted shadow.
QPainterPath roundedRect(const QRectF &area, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    return path;
}

} // namespace

DeskSignInFrame::DeskSignInFrame(QWidget *content, QWidget *parent) : QWidget(parent), _content(content)
{
    setObjectName(QStringLiteral("signInFrame"));
    _panel = new BrandPanel(this);
    if (content) {
        // Reparenting hides a widget, so it is shown again explicitly.
        content->setParent(this);
        content->show();
    }
    // Placed for the current size now; resizeEvent places it again on each resize.
    _place();
}

QWidget *DeskSignInFrame::takeContent()
{
    QWidget *content = _content.data();
    // Cleared before returning, so later _place calls leave the widget alone. The caller owns the
    // result, which is null when there was none.
    _content = nullptr;
    if (content) {
        content->clearMask();
        content->setParent(nullptr);
    }
    return content;
}

void DeskSignInFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

void DeskSignInFrame::_place()
{
    const int w = width();
    const int h = height();
    QRect place;
    if (w >= kPanelFrom) {
        // At width 1400: round(588) = 588 for the column, leaving 812 for the panel. At 1000, 420
        // is raised to 440.
        const int column = qBound(440, qRound(w * 0.42), 620);
        _panel->setGeometry(0, 0, w - column, h);
        _panel->show();
        place = QRect(w - column, 0, column, h);
        // An empty _card marks the wide mode for paintEvent and the mask.
        _card = QRect();
    } else {
        _panel->hide();
        const int free = qMax(0, h - 2 * kCardMargin);
        // The width is w − 48, clamped to 0–460. The height is free space held between 420 and
        // 680, but never more than free. With h = 800, free = 752 gives 680. With h = 400, free =
        // 352, and the 420 floor is cut back to 352.
        const QSize size(qBound(0, w - 2 * kCardMargin, kCardMaxWidth), qMin(free, qBound(420, free, 680)));
        place = QRect(QPoint((w - size.width()) / 2, (h - size.height()) / 2), size);
        _card = place;
    }
    if (_content) {
        _content->setGeometry(place);
        if (_card.isEmpty())
            _content->clearMask();
        else
            _content->setMask(QRegion(roundedRect(QRectF(QPointF(0, 0), place.size()), kCardRadius)
                                          .toFillPolygon()
                                          .toPolygon()));
    }
    // Repaints the backdrop and the shadow for the new card position.
    update();
}

void DeskSignInFrame::paintEvent(QPaintEvent *)
{
    if (_card.isEmpty())
        return; // the panel and the content cover everything
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), brandGradient(rect()));
    // A deep, soft shadow: widening rings, each fainter, a little below the card.
    painter.setPen(Qt::NoPen);
    const QRectF card = QRectF(_card);
    // Twenty-two rings, each offset 12 pixels down, go from alpha 2 at i = 22 to int(2 + 21 ×
    // 0.45) = 11 at i = 1. The rings overlap, so the shadow is darkest next to the card.
    for (int i = 22; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, int(2 + (22 - i) * 0.45)));
        painter.drawPath(roundedRect(card.adjusted(-i, -i + 12, i, i + 12), kCardRadius + i));
    }
    // Under the content's edge, so that its clipped corners look smooth.
    painter.setBrush(currentColors().page);
    // The page colour under the card fills the pixels the mask's jagged corners leave out.
    painter.drawPath(roundedRect(card, kCardRadius));
}

} // namespace velmora
