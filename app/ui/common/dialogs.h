#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace velmora {

// Opens `dialog` window-modal over the window of `context` (the dialog becomes
// a child of that window, deleted on close) with open(), never exec(), and
// yields its result code exactly once: when it is accepted, rejected or done(),
// and QDialog::Rejected when it is destroyed first (the window destroyed,
// closeOverlays). The code reaches the awaiting task from the event loop, after
// the dialog's own signals have returned; the dialog itself may be gone by then.
// A null context or one without a window gives Rejected at once and deletes
// the dialog.
QCoro::Task<int> openDialog(QDialog *dialog, QWidget *context);

// A dialog that covers the whole of `window`, dimmed, with one card in the
// middle: a window-modal dialog's window gets no mouse input at all, so a
// click beside the card has to land on the dialog. A dismissible one is
// rejected by that click and by Escape; another closes only through its own
// buttons (and closeOverlays). It is not accepted while a field of digits
// on its card has no value (focusFieldInError). Open it with openDialog.
class CardDialog : public QDialog {
    Q_OBJECT

public:
    explicit CardDialog(QWidget *window, bool dismissible = true);

    QFrame *card() const { return _card; }
    // The card's column, where the content goes from top to bottom.
    QVBoxLayout *column() const { return _column; }
    // A heading line of the caller's text (plain text).
    QLabel *addTitle(const QString &title);
    // The row of buttons at the end of the card, in the order given.
    QHBoxLayout *addActions(const QList<QWidget *> &buttons);
    // The card's width when the window leaves room for it; 0 lets its content decide.
    void setPreferredWidth(int width) { _preferredWidth = width; }

    void done(int result) override;

protected:
    // The card's width within `room`, the window's width less its margins.
    virtual int cardWidth(int room) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Lies exactly over the window's inside.
    void _follow();

    bool _dismissible;
    int _preferredWidth = 0;
    QFrame *_card = nullptr;
    QVBoxLayout *_column = nullptr;
};

// The yes/no question before a destructive or costly action: the message as
// the whole content (no title), a text button "cancel" then a filled confirm
// button (minimum height 40) with `confirmLabel`, red 0xFFC0392B when `danger`.
// The dialog covers its window, dimmed, with the question on a card in the
// middle. True only for the confirm button; cancel, Escape, a click outside
// the card, closeOverlays and the window destroyed all give false.
QCoro::Task<bool> confirmDialog(QWidget *context, QString message, QString confirmLabel, bool danger = false);

} // namespace velmora
