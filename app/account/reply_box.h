#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QToolButton;

namespace velmora {

// Where the member writes under a thread: a text box that grows from one to
// four lines (its hint the text of `hintKey`), held to `maxLength`
// characters when that is above 0, and a round filled send button that runs
// `onSend`. What the text must be is the owner's to decide.
class ReplyBox : public QWidget {
    Q_OBJECT

public:
    ReplyBox(QString hintKey, int maxLength, std::function<void()> onSend, QWidget *parent = nullptr);

    QPlainTextEdit *edit() const { return _edit; }
    QToolButton *sendButton() const { return _send; }
    // The text trimmed, as it is sent.
    QString trimmedText() const;
    void clear();
    // After a send whose answer was lost, once the thread has loaded again:
    // the text `sent` that the thread now holds more often (`after`) than
    // when it was sent (`before`) has arrived, so the box is cleared while
    // it still holds that text, and a second press cannot send it again.
    void clearIfArrived(const QString &sent, int before, int after);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString _hintKey;
    QPlainTextEdit *_edit = nullptr;
    QToolButton *_send = nullptr;
};

// How often `text` is the trimmed `textKey` of the `messages` whose `whoKey`
// is `who`, the member's own.
int ownTexts(const QList<QJsonObject> &messages, const char *whoKey, const QString &who, const char *textKey,
             const QString &text);

} // namespace velmora
