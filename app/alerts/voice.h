#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

class SafeStorage;

// The amount in Swahili number words: 1250 is "elfu moja na mia mbili na
// hamsini"; 0 and below are "sifuri".
QString swahiliNumber(qint64 n);

// Speaks received payments aloud, in Swahili number words or English
// digits, and keeps one payment from being heard twice when several parts
// of the app report it. One per app run, made in the app's start.
class Voice : public QObject {
    Q_OBJECT

public:
    Voice(SafeStorage &storage, platform::Speech *speech, QObject *parent = nullptr);
    ~Voice() override;

    // The voice that lives now (made in the app's start, gone after its shutdown).
    static Voice *instance();

    // Completes when the sentence has been spoken (or its wait ended), or at
    // once when nothing is spoken. `id` may be empty; the till passes
    // "sale:" and the sale id.
    QCoro::Task<> payment(double amount, QString name, QString lang, QString id);
    // The sample announcement of the settings screen; speaks even while the
    // announcements are off and leaves the setting untouched. True when the
    // sentence was spoken; false when none could be (no engine, no voice, no
    // answer of the engine).
    QCoro::Task<bool> sample(QString lang);

    QCoro::Task<bool> wanted();
    QCoro::Task<> setWanted(bool on);

    // The monotonic clock of the repeat gates; tests set their own.
    std::function<std::chrono::milliseconds()> monotonicNow;
    // The longest wait for one utterance: a speech engine that never reports
    // its end cannot hold its callers for longer.
    std::chrono::milliseconds speechLimit{20000};

signals:
    // One announcement has finished speaking (or given up); the next may go.
    void turnEnded();

private:
    // False when a sentence was due and could not be spoken.
    QCoro::Task<bool> _announce(double amount, QString name, QString lang, QString id, bool always);
    QCoro::Task<bool> _takeTurn();
    void _endTurn();
    std::optional<QString> _engine();
    QCoro::Task<QString> _swahiliLanguage();
    QCoro::Task<platform::Status> _speak(QString text);

    SafeStorage &_storage;
    platform::Speech *_speech;
    bool _engineReady = false;
    std::optional<QString> _swahili; // empty: the computer has no Swahili voice
    bool _speaking = false;          // an announcement has its turn

    QHash<QString, std::chrono::milliseconds> _said; // payment id to when it was last announced
    QString _lastId;
    qint64 _lastAmount = -1;
    std::optional<std::chrono::milliseconds> _lastAt; // absent before the first announcement
};

} // namespace velmora
