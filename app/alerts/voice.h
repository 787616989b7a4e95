#pragma once

#include "platform/platform.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class SafeStorage;

// The amount in Swahili number words: 1250 is "elfu moja na mia mbili na
// hamsini"; 0 and below are "sifuri".
QString swahiliNumber(qint64 n);

// What a report tells of its payment besides the id, so that a paid sale at
// the till and the payment the alert poll lists for it are known as one:
// the payment's reference, its receipt's code and page, and the payer's phone.
struct PaymentTies {
    QString reference;
    QString receiptCode;
    QString receiptUrl;
    QString phone; // digits only, with 255 for a leading 0
};

// The ties of a payment record ("reference", "receipt", "phone_number") or of
// a paid sale ("reference", "receipt", "phone").
PaymentTies paymentTies(const QJsonObject &record);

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
    // "sale:" and the sale id, the alert poll and the speaker display the
    // payment's id.
    // A payment is heard once, whichever parts report it and in whatever
    // order: a report is silent when an announcement of the last 10 minutes
    // had its id or one of its ties, and a till sale and a listed payment
    // that carry nothing that tells them apart (same amount, no reference,
    // receipt code or phone that differs) are taken as one when they come
    // within 2 minutes of each other, each at most once. Besides, a report
    // of the same rounded amount as the last announcement within 45 seconds
    // is silent, unless a reference, receipt code or phone that differs
    // tells the two apart.
    QCoro::Task<> payment(double amount, QString name, QString lang, QString id, PaymentTies ties = {});
    // Makes the speech engine ready now, off the UI thread, when the
    // announcements are wanted, so that the first one does not wait for the
    // speech service to start.
    QCoro::Task<> prepare();
    // The sample announcement of the settings screen; speaks even while the
    // announcements are off and leaves the setting untouched. True when the
    // sentence was spoken; false when none could be (no engine, no voice, no
    // answer of the engine).
    QCoro::Task<bool> sample(QString lang);

    QCoro::Task<bool> wanted();
    QCoro::Task<> setWanted(bool on);

    // True while payments go unheard: the last announcement (or the sample)
    // found nothing on the computer that would speak it, or the speech engine
    // could not start. The next sentence spoken clears it.
    bool silent() const { return _silent; }

    // The monotonic clock of the repeat gates; tests set their own.
    std::function<std::chrono::milliseconds()> monotonicNow;
    // The longest wait for one utterance: a speech engine that never reports
    // its end cannot hold its callers for longer.
    std::chrono::milliseconds speechLimit{20000};

signals:
    // One announcement has finished speaking (or given up); the next may go.
    void turnEnded();
    void silentChanged();

private:
    // One payment as it was announced.
    struct Heard {
        QString id;
        PaymentTies ties;
        qint64 amount = 0;
        bool sale = false;   // reported by the till
        bool paired = false; // a report of the other kind was taken as this payment
        std::chrono::milliseconds at{0};
    };

    // False when a sentence was due and could not be spoken.
    QCoro::Task<bool> _announce(double amount, QString name, QString lang, QString id, PaymentTies ties, bool always);
    // True when the report is of a payment already announced (and notes what it adds).
    bool _heardBefore(const QString &id, const PaymentTies &ties, qint64 amount, std::chrono::milliseconds now);
    void _warm();
    void _setSilent(bool silent);
    QCoro::Task<bool> _takeTurn();
    void _endTurn();
    std::optional<QString> _engine();
    QCoro::Task<QString> _swahiliLanguage();
    QCoro::Task<platform::Status> _speak(QString text);

    SafeStorage &_storage;
    platform::Speech *_speech;
    bool _engineReady = false;
    bool _warmed = false;
    std::optional<QString> _swahili; // empty: the computer has no Swahili voice
    bool _speaking = false;          // an announcement has its turn
    bool _silent = false;

    std::vector<Heard> _heard; // the announcements of the last 10 minutes, oldest first
    qint64 _lastAmount = -1;
    std::optional<std::chrono::milliseconds> _lastAt; // absent before the first announcement
};

} // namespace velmora
