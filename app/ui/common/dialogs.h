#pragma once

#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace velmora {

// A dialog that covers its whole window, dimmed, with one card in the middle
// (a window-modal dialog's window gets no mouse input at all, so a click
// beside the card has to land on the dialog): such a click and Escape reject
// it. Open it with openDialog.
class OverlayDialog : public QDialog {
    Q_OBJECT

public:
    explicit OverlayDialog(QWidget *window);

    // Puts `card` (which the dialog then owns) in the middle.
    void setCard(QWidget *card);
    QWidget *card() const { return _card; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Lies exactly over the window's inside.
    void _follow();

    QWidget *_card = nullptr;
};

// Opens `dialog` window-modal over the window of `context` (the dialog becomes
// a child of that window, deleted on close) with open(), never exec(), and
// yields its result code exactly once: when it is accepted, rejected or done(),
// and QDialog::Rejected when it is destroyed first (the window destroyed,
// closeOverlays). The code reaches the awaiting task from the event loop, after
// the dialog's own signals have returned; the dialog itself may be gone by then.
// A null context or one without a window gives Rejected at once and deletes
// the dialog.
QCoro::Task<int> openDialog(QDialog *dialog, QWidget *context);

// The yes/no question before a destructive or costly action: the message as
// the whole content (no title), a text button "cancel" then a filled confirm
// button (minimum height 40) with `confirmLabel`, red 0xFFC0392B when `danger`.
// The dialog covers its window, dimmed, with the question on a card in the
// middle. True only for the confirm button; cancel, Escape, a click outside
// the card, closeOverlays and the window destroyed all give false.
QCoro::Task<bool> confirmDialog(QWidget *context, QString message, QString confirmLabel, bool danger = false);

} // namespace velmora
