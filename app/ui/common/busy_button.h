#pragma once

#include <QPointer>
#include <QPushButton>

namespace velmora {

class Busy;
class Spinner;

// A full-width filled button for a form's main action: while `busy` runs it
// is disabled and shows a small spinner in place of its text. The text is
// the key's, again after each language change.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    BusyButton(Busy *busy, QString textKey, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _present();

    QPointer<Busy> _busy;
    QString _key;
    Spinner *_spinner = nullptr;
};

} // namespace velmora
