#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>

#include <optional>

namespace velmora {

class Busy;
class Spinner;

// A button for an action that takes a while (filled unless given another
// look): while `busy` runs it is disabled and shows a small spinner in place
// of its text, or in place of its icon when it has one. The text is the
// key's, again after each language change.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    BusyButton(Busy *busy, QString textKey, QWidget *parent = nullptr);

    // The spinner's colour; the theme's primary colour unless set.
    void setSpinnerColor(const QColor &color);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool _isBusy() const;
    void _present();
    void _placeSpinner();

    QPointer<Busy> _busy;
    QString _key;
    Spinner *_spinner = nullptr;
};

} // namespace velmora
