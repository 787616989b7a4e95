#pragma once

#include <QColor>
#include <QPushButton>

namespace velmora {

class Busy;
class Spinner;

// A push button that shows a turning spinner while its action runs: in the
// place of its icon when it has one, else in the place of its label. The
// spinner takes `spinnerColor`, which suits the button's look.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    explicit BusyButton(QColor spinnerColor, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // Busy, and disabled, whenever `busy` is.
    void follow(Busy *busy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeSpinner();

    bool _busy = false;
    Spinner *_spinner;
};

} // namespace velmora
