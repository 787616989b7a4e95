#include "ui/common/busy_button.h"

#include "ui/common/spinner.h"
#include "ui/common/wait.h"

#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmora {

namespace {

constexpr int kLabelSpinner = 22;
constexpr int kIconTextGap = 4; // the styles' room between a button's icon and its label

} // namespace

BusyButton::BusyButton(QColor spinnerColor, QWidget *parent)
    : QPushButton(parent), _spinner(new Spinner(kLabelSpinner, 2.5, spinnerColor, this))
{
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    _placeSpinner();
    _spinner->setVisible(busy);
    update();
}

void BusyButton::follow(Busy *busy)
{
    busy->add(this);
    connect(busy, &Busy::changed, this, [this](bool on) { setBusy(on); });
    setBusy(busy->isBusy());
}

void BusyButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (_busy) {
        if (option.icon.isNull()) {
            option.text.clear();
        } else {
            // A blank icon of the same size keeps the label where it was.
            QPixmap blank(option.iconSize * devicePixelRatio());
            blank.setDevicePixelRatio(devicePixelRatio());
            blank.fill(Qt::transparent);
            option.icon = QIcon(blank);
        }
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _placeSpinner();
}

void BusyButton::_placeSpinner()
{
    if (icon().isNull()) {
        _spinner->setFixedSize(kLabelSpinner, kLabelSpinner);
        _spinner->move((width() - kLabelSpinner) / 2, (height() - kLabelSpinner) / 2);
        return;
    }
    // Where the style draws the icon: icon and label centred together.
    const QSize side = iconSize();
    const int label = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + kIconTextGap;
    _spinner->setFixedSize(side);
    _spinner->move((width() - side.width() - label) / 2, (height() - side.height()) / 2);
}

} // namespace velmora
