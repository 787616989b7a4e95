#include "ui/common/busy_button.h"

#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>

namespace velmora {

BusyButton::BusyButton(Busy *busy, QString textKey, QWidget *parent)
    : QPushButton(parent), _busy(busy), _key(std::move(textKey))
{
    setButtonKind(this, ButtonKind::filled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _spinner = new Spinner(22, 2.5, std::nullopt, this);
    _spinner->hide();
    if (busy) {
        busy->add(this);
        connect(busy, &Busy::changed, this, &BusyButton::_present);
    }
    _present();
}

void BusyButton::_present()
{
    const bool busy = _busy && _busy->isBusy();
    setText(busy ? QString() : QString(uiText(_key)).replace(QLatin1Char('&'), QStringLiteral("&&")));
    _spinner->setVisible(busy);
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
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

} // namespace velmora
