#pragma once

#include "ui/common/gate_result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velmora {

class Spinner;

// The check-in gate: a typed or pasted ticket code goes to the service, and
// its verdict shows as a large card for 4 seconds (a click clears it sooner)
// over a panel, above the count of holders let in. One check at a time: a
// code taken while one runs waits its turn, so a scanner's codes are all
// checked, in order, each with its own card. The same code again within 4
// seconds of its last taking is ignored. The field is emptied as each code
// is taken, so a scanner's next code never joins the one before, wherever
// the focus or the selection went meanwhile. Every code whose check got no
// answer is listed under the counter, each a button that checks it again,
// until it is answered. An empty `eventId` lets in tickets of any event of
// the business.
class GateScreen : public QWidget {
    Q_OBJECT

public:
    // A monotonic clock: setting the computer's time back cannot hold a
    // code back. Tests give their own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    GateScreen(QString eventId, QString title, Clock clock = {}, QWidget *parent = nullptr);
    ~GateScreen() override;

    const QString &eventId() const { return _eventId; }
    // The verdict on show, if any.
    const std::optional<GateAnswer> &answer() const { return _answer; }
    // The codes whose last check got no answer, in the order they first failed.
    const QStringList &failed() const { return _failed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Takes the field's text (Enter, "Let in").
    void _check(const QString &text);
    // A failed code's button: checks it again, unless it is on its way.
    void _tryAgain(const QString &code);
    void _take(const QString &code, std::chrono::steady_clock::time_point now);
    // Checks `code`, then each code that waits, until none does.
    QCoro::Task<> _run(QString code);
    void _clearAnswer();
    void _render();
    void _renderFailed();

    QString _eventId;
    QString _title;
    Clock _clock;

    bool _busy = false;
    QStringList _waiting; // codes taken while a check ran, in order
    QStringList _failed;  // codes whose last check got no answer
    QString _checking;    // the code whose check runs
    QString _lastCode;
    std::chrono::steady_clock::time_point _lastAt{};
    int _admitted = 0;
    std::optional<QJsonObject> _inside;
    std::optional<GateAnswer> _answer;
    QTimer *_timer = nullptr;
    int _answers = 0;     // answers received, so that each gets a card of its own
    int _answerShown = 0; // the answer whose card shows

    QWidget *_panel = nullptr;
    Spinner *_spinner = nullptr;
    QWidget *_overlay = nullptr;
    QVBoxLayout *_overlayColumn = nullptr;
    QLabel *_counter = nullptr;
    QWidget *_failedBox = nullptr;
    QLayout *_failedCodes = nullptr;
    QLineEdit *_field = nullptr;
    QPushButton *_letIn = nullptr;
};

} // namespace velmora
