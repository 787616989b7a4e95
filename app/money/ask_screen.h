#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

// One message of the conversation; an error is shown but never sent back.
struct AskMessage {
    QString role; // "user" or "assistant"
    QString text;
    bool error = false;
};

// The question field: one line that grows to four; Enter sends, Shift+Enter
// breaks the line.
class AskField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit AskField(QWidget *parent = nullptr);
    QSize sizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();
};

// The sales assistant: the business asks about its own sales and reads the
// service's answers, with the last few messages sent along as history. The
// conversation lives as long as the screen.
class AskScreen : public QWidget {
    Q_OBJECT

public:
    explicit AskScreen(QWidget *parent = nullptr);
    ~AskScreen() override;

    const QList<AskMessage> &conversation() const { return _conversation; }
    // Undecided until GET "ask" answers.
    std::optional<bool> ready() const { return _ready; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _info();
    // Questions shorter than three characters, and any while one runs, are ignored.
    QCoro::Task<> _ask(QString question);
    // Scrolls to the end once the next frame is laid out.
    void _down();
    void _render();

    QList<AskMessage> _conversation;
    QStringList _suggestions;
    std::optional<bool> _ready;
    bool _busy = false;
    std::optional<int> _left;

    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_messages = nullptr;
    QLabel *_leftLine = nullptr;
    AskField *_field = nullptr;
    QPushButton *_send = nullptr;
};

} // namespace velmora
