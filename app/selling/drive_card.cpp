/*
 * Builds the tappable summary card of one drive from its JSON object: a title with a state pill,
 * the amount raised (over the target when there is one), a green progress bar and a line of
 * counts. The constructor makes every widget once, and _render fills them all from _drive, so
 * setDrive and a language change only run _render again. The pill is the one widget rebuilt on
 * each render. RaisedBar keeps its share as a dynamic property and paints from it, so a new share
 * needs only a repaint.
 */
#include "selling/drive_card.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/elided_label.h"
#include "ui/common/fonts.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// What was raised of the target: a green bar 8 high on a tint of the same green.
class RaisedBar : public QWidget {
public:
    explicit RaisedBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("raisedBar"));
        // Only the height is fixed; the width follows the layout, and paintEvent scales the filled
        // part from it.
        setFixedHeight(8);
    }

    void setShare(double share)
    {
        // Kept as a dynamic property that paintEvent reads back; update() schedules the repaint
        // that shows the new share.
        setProperty("share", share);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor green = QColor::fromRgb(StatusColors::done);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 6, 6);
        // The whole track is tinted first, so the bar's outline shows even when nothing has been
        // raised.
        paintTint(&painter, track, green);
        const double share = property("share").toDouble();
        // At a share of zero or below only the tint stays, and no zero-width filled shape is
        // drawn.
        if (share <= 0)
            return;
        QPainterPath filled;
        // The filled part is the share of the width from the left edge: a share of 0.25 on a bar
        // 200 wide fills 50.
        filled.addRoundedRect(QRectF(0, 0, width() * share, height()), 6, 6);
        painter.fillPath(filled, green);
    }
};

} // namespace

DriveCard::DriveCard(QJsonObject drive, std::function<void()> onTap, QWidget *parent)
    : TapFrame(parent), _drive(std::move(drive))
{
    setObjectName(QStringLiteral("card"));
    setProperty("driveCard", true);
    // The tap action goes to TapFrame as it came; the constructor's default is an empty function.
    setAction(std::move(onTap));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    _title = new ElidedLabel(QString(), this);
    _title->setObjectName(QStringLiteral("title"));
    _title->setFont(bodyFont(16, QFont::ExtraBold));
    top->addWidget(_title, 1);
    // The pill lives in a slot widget of its own, so _render can empty and refill that slot
    // without touching the title beside it.
    _pillSlot = new QWidget(this);
    auto *pillBox = new QHBoxLayout(_pillSlot);
    pillBox->setContentsMargins(0, 0, 0, 0);
    top->addWidget(_pillSlot, 0, Qt::AlignVCenter);
    column->addLayout(top);

    column->addSpacing(8);
    _raised = new QLabel(this);
    _raised->setObjectName(QStringLiteral("raised"));
    _raised->setTextFormat(Qt::PlainText);
    _raised->setFont(bodyFont(15, QFont::Bold));
    setLook(_raised, QStringLiteral("brand"));
    column->addWidget(_raised);

    // The bar with the gap above it, both gone without a target.
    _bar = new QWidget(this);
    auto *barBox = new QVBoxLayout(_bar);
    barBox->setContentsMargins(0, 6, 0, 0);
    // The bar sits inside _bar, so hiding _bar removes the bar and its 6-high gap together.
    _share = new RaisedBar(_bar);
    barBox->addWidget(_share);
    column->addWidget(_bar);

    column->addSpacing(6);
    _counts = new QLabel(this);
    _counts->setObjectName(QStringLiteral("counts"));
    _counts->setTextFormat(Qt::PlainText);
    _counts->setWordWrap(true);
    _counts->setFont(bodyFont(12.5));
    setMuted(_counts);
    column->addWidget(_counts);
    // One render here makes the card show its drive from the start.
    _render();
}

void DriveCard::setDrive(QJsonObject drive)
{
    _drive = std::move(drive);
    _render();
}

void DriveCard::changeEvent(QEvent *event)
{
    TapFrame::changeEvent(event);
    // A language change renders again because the counts line is built from translated text.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void DriveCard::_render()
{
    _title->setText(fieldText(_drive, "title"));
    QLayout *pillBox = _pillSlot->layout();
    // Every earlier pill is deleted before the new one is added, so each render leaves exactly one
    // pill in the slot.
    while (QLayoutItem *item = pillBox->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool open = fieldTrue(_drive, "open");
    // Green when the drive's open field is true, the cancelled colour otherwise; the label is the
    // drive's own state_label.
    pillBox->addWidget(new Pill(fieldText(_drive, "state_label"),
                                QColor::fromRgb(open ? StatusColors::done : StatusColors::cancelled), _pillSlot));

    const double raised = fieldNumber(_drive, "raised");
    const double target = fieldNumber(_drive, "target");
    // With a target above zero both amounts are shown joined by " / ", as money(3000) /
    // money(10000); a zero or missing target shows the raised amount alone.
    _raised->setText(target > 0 ? money(raised) + QStringLiteral(" / ") + money(target) : money(raised));
    _bar->setVisible(target > 0);
    // The share is raised over target, clamped to 0..1: 3,000 of 10,000 gives 0.3, while 12,000 of
    // 10,000 gives 1, so an over-raised drive fills the bar without overrunning it. Without a
    // target the share is 0 and the bar hidden.
    static_cast<RaisedBar *>(_share)->setShare(target > 0 ? std::clamp(raised / target, 0.0, 1.0) : 0.0);

    const auto count = [this](const char *key) {
        return QString::number(fieldCount(_drive, key));
    };
    // The pledge and gift counts are each filled into their translated template through the n
    // placeholder and joined with " · ".
    QString line = fill(uiText(QStringLiteral("pledges_n")), {{QStringLiteral("n"), count("pledges")}}) +
                   QStringLiteral(" · ") +
                   fill(uiText(QStringLiteral("gifts_n")), {{QStringLiteral("n"), count("gifts")}});
    const double left = fieldNumber(_drive, "pledge_left");
    // What pledges still owe is appended only when above zero, so the line keeps to its two counts
    // otherwise.
    if (left > 0)
        line += QStringLiteral(" · ") + uiText(QStringLiteral("left_on_pledges")) + QLatin1Char(' ') + money(left);
    _counts->setText(line);
}

} // namespace velmora
