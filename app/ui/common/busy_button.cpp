#include "ui/common/busy_button.h"

#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmora {

namespace {

constexpr int kTextSpinner = 22;
constexpr int kIconTextGap = 4; // the styles' room between a button's icon and its text

} // namespace

BusyButton::BusyButton(Busy *busy, QString textKey, QWidget *parent)
    : QPushButton(parent), _busy(busy), _key(std::move(textKey))
{
    setButtonKind(this, ButtonKind::filled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _spinner = new Spinner(kTextSpinner, 2.5, std::nullopt, this);
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->hide();
    if (busy) {
        busy->add(this);
        connect(busy, &Busy::changed, this, &BusyButton::_present);
    }
    _present();
}

void BusyButton::setSpinnerColor(const QColor &color)
{
    const bool shown = _spinner->isVisibleTo(this);
    delete _spinner;
    _spinner = new Spinner(kTextSpinner, 2.5, color, this);
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->setVisible(shown);
    _placeSpinner();
}

bool BusyButton::_isBusy() const
{
    return _busy && _busy->isBusy();
}

void BusyButton::_present()
{
    // With an icon the text stays and the spinner takes the icon's place.
    const bool busy = _isBusy();
    const bool hideText = busy && icon().isNull();
    setText(hideText ? QString() : QString(uiText(_key)).replace(QLatin1Char('&'), QStringLiteral("&&")));
    _placeSpinner();
    _spinner->setVisible(busy);
    update();
}

void BusyButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _present();
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _placeSpinner();
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    if (!_isBusy() || icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    // A blank icon of the same size keeps the text where it was.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QPixmap blank(option.iconSize * devicePixelRatio());
    blank.setDevicePixelRatio(devicePixelRatio());
    blank.fill(Qt::transparent);
    option.icon = QIcon(blank);
    painter.drawControl(QStyle::CE_PushButton, option);
}

void BusyButton::_placeSpinner()
{
    if (icon().isNull()) {
        _spinner->setFixedSize(kTextSpinner, kTextSpinner);
        _spinner->move((width() - kTextSpinner) / 2, (height() - kTextSpinner) / 2);
        return;
    }
    // Where the style draws the icon: the icon and the text centred together.
    const QSize side = iconSize();
    const int label = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + kIconTextGap;
    _spinner->setFixedSize(side);
    _spinner->move((width() - side.width() - label) / 2, (height() - side.height()) / 2);
}

} // namespace velmora
