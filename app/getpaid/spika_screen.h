#pragma once

#include "ui/common/wake_hold.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class FitLabel;

namespace spika {
class Swatch;
} // namespace spika

// The payment speaker display for the counter: a dark page that asks "home"
// every 6 seconds, reads each newly completed payment aloud through the
// voice, marks the newest in green for 8 seconds, and shows today's money,
// the last payment and the six before it. The first successful check only
// learns what is there. It keeps the screen awake while it is open.
class SpikaScreen : public QWidget {
    Q_OBJECT

public:
    explicit SpikaScreen(QWidget *parent = nullptr);
    ~SpikaScreen() override;

    // The clock of the age texts; tests set their own.
    std::function<QDateTime()> now;
    // The check and repaint periods and how long a new payment stays
    // marked after its announcements; tests shorten them.
    void setPeriods(std::chrono::milliseconds check, std::chrono::milliseconds repaint,
                    std::chrono::milliseconds highlight);

    // A check runs, from its request to the end of its announcements.
    bool busy() const { return _busy; }
    bool online() const { return _online; }
    bool voiceOn() const { return _voiceOn; }
    // The completed payments of the last successful check, newest first.
    const QList<QJsonObject> &recent() const { return _recent; }
    const std::optional<QString> &highlighted() const { return _highlighted; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _check();
    QCoro::Task<> _turnVoiceOn();
    QCoro::Task<> _readVoice();
    // The age of a payment from its time text: "Just now", "{n} min ago" below
    // an hour, else the date and time; "" for an empty or unreadable text.
    QString _ago(const QString &time) const;
    void _close();
    void _render();
    QWidget *_header();
    QWidget *_banner();
    QWidget *_payments();

    WakeHold _awake;
    bool _busy = false;
    bool _online = true;
    bool _voiceOn = true;
    QList<QJsonObject> _recent;
    std::optional<QJsonObject> _today;
    std::optional<QSet<QString>> _seen; // none until a check succeeded
    std::optional<QString> _highlighted;
    std::chrono::milliseconds _highlightFor{8000};
    QTimer _checkTimer;
    QTimer _repaintTimer;

    spika::Swatch *_dot = nullptr;
    QLabel *_status = nullptr;
    QFrame *_voiceBanner = nullptr;
    FitLabel *_amount = nullptr;
    QLabel *_count = nullptr;
    QStackedWidget *_views = nullptr;
    QWidget *_waitingView = nullptr;
    QWidget *_paymentsView = nullptr;
    spika::Swatch *_last = nullptr;
    FitLabel *_lastAmount = nullptr;
    QLabel *_lastPayer = nullptr;
    QLabel *_lastAge = nullptr;
    QVBoxLayout *_rows = nullptr;
};

} // namespace velmora
