/*
 * Places a hidden spinner over a button and shows it, with the button marked busy, whenever the
 * Busy turns busy. Centre, an event filter owned by the button, re-centres the spinner on each
 * resize.
 */
#include "ui/common/busy_spinner.h"

#include "ui/common/spinner.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>

namespace velmora {

namespace {

// Keeps the spinner in the middle of its button.
class Centre : public QObject {
public:
    Centre(QPushButton *button, Spinner *spinner) : QObject(button), _spinner(spinner) { place(button); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void place(QWidget *button)
    {
        // Integer centring: a 120×40 button and a 20×20 spinner put the spinner at (50, 10).
        _spinner->move((button->width() - _spinner->width()) / 2, (button->height() - _spinner->height()) / 2);
    }

    Spinner *_spinner;
};

} // namespace

void spinWhileBusy(QPushButton *button, Busy *busy)
{
    // A null button or Busy leaves everything unchanged.
    if (!button || !busy)
        return;
    busy->add(button);
    auto *spinner = new Spinner(20, 2.5, std::nullopt, button);
    // Clicks pass through the spinner to the button.
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->setObjectName(QStringLiteral("busySpinner"));
    spinner->hide();
    button->installEventFilter(new Centre(button, spinner));
    auto apply = [button, spinner](bool on) {
        // The theme's [busy="true"] rules make the label transparent.
        button->setProperty("busy", on);
        // Unpolishing and polishing make the style reread the changed property.
        button->style()->unpolish(button);
        button->style()->polish(button);
        spinner->setVisible(on);
    };
    QObject::connect(busy, &Busy::changed, button, apply);
    // Applied once at once, so a Busy that is already busy shows the spinner straight away.
    apply(busy->isBusy());
}

} // namespace velmora
