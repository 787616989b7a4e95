#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

// What a screen shows when its first load failed: a crossed-out Wi-Fi icon,
// the message and a "try again" button.
class LoadError : public QWidget {
    Q_OBJECT

public:
    LoadError(QString message, std::function<void()> onRetry, QWidget *parent = nullptr);

    // Shows another failure in the same view (never replace it from inside its own retry).
    void setMessage(const QString &message);

    QLabel *messageLabel() const { return _message; }
    // A muted line under the message ("viewNote"), hidden until its view fills it.
    QLabel *noteLabel() const { return _note; }
    QPushButton *retryButton() const { return _retry; }

private:
    QLabel *_message = nullptr;
    QLabel *_note = nullptr;
    QPushButton *_retry = nullptr;
};

} // namespace velmora
