#include "alerts/voice.h"

#include "core/json_fields.h"
#include "core/safe_storage.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

using platform::Status;
using std::chrono::milliseconds;

namespace {

const char *const ones[] = {"sifuri", "moja", "mbili", "tatu", "nne", "tano", "sita", "saba", "nane", "tisa"};
const char *const tens[] = {"", "kumi", "ishirini", "thelathini", "arobaini",
                            "hamsini", "sitini", "sabini", "themanini", "tisini"};

Voice *current = nullptr;

// The payer of the sample announcement.
const char *const sampleName = "Asha Juma";

constexpr milliseconds repeatWindow{45000};
constexpr milliseconds idWindow{600000};
// How far apart a till sale and the listed payment of it may be heard: the
// poll asks every 30 seconds, and a check may wait on three announcements.
constexpr milliseconds pairWindow{120000};

const QLatin1String saleIds("sale:");
const QLatin1String sampleId("sample");

// Whether both hold a value and the values differ.
bool differ(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && a != b;
}

bool bothAre(const QString &a, const QString &b)
{
    return !a.isEmpty() && a == b;
}

// Whether a tie of each tells two reports apart as two payments.
bool toldApart(const PaymentTies &a, const PaymentTies &b)
{
    return differ(a.reference, b.reference) || differ(a.receiptCode, b.receiptCode) || differ(a.phone, b.phone);
}

void fillIn(QString &mine, const QString &theirs)
{
    if (mine.isEmpty())
        mine = theirs;
}

QString under100(qint64 k)
{
    if (k < 10)
        return QLatin1String(ones[k]);
    QString words = QLatin1String(tens[k / 10]);
    if (k % 10 != 0)
        words += QLatin1String(" na ") + QLatin1String(ones[k % 10]);
    return words;
}

QString under1000(qint64 k)
{
    if (k < 100)
        return under100(k);
    QString words = QLatin1String("mia ") + QLatin1String(ones[k / 100]);
    if (k % 100 != 0)
        words += QLatin1String(" na ") + under100(k % 100);
    return words;
}

// Nearest whole number, a half away from zero; out-of-range values clamp.
qint64 rounded(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    const double r = std::round(amount);
    if (r >= 9.0e18)
        return std::numeric_limits<qint64>::max();
    if (r <= -9.0e18)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

milliseconds steadyNow()
{
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void logFailure(const QString &error)
{
    qDebug().noquote() << QStringLiteral("Voice: not spoken (") + error + QLatin1Char(')');
}

// One sentence handed to the engine; ends once, with the engine's answer or
// with the time limit, whichever comes first.
class Utterance : public QObject {
    Q_OBJECT
public:
    bool done = false;
    Status status;
    void end(Status result)
    {
        if (done)
            return;
        done = true;
        status = std::move(result);
        emit ended();
    }
signals:
    void ended();
};

QCoro::Task<> speakInto(platform::Speech *speech, QString text, QPointer<Utterance> utterance)
{
    Status status = co_await speech->speak(std::move(text));
    if (utterance)
        utterance->end(std::move(status));
}

} // namespace

QString swahiliNumber(qint64 n)
{
    if (n <= 0)
        return QStringLiteral("sifuri");
    QStringList parts;
    const qint64 millions = n / 1000000;
    if (millions > 0)
        parts << QLatin1String("milioni ") + (millions <= 999 ? under1000(millions) : QString::number(millions));
    const qint64 rest = n % 1000000;
    const qint64 lakhs = rest / 100000;
    if (lakhs > 0)
        parts << QLatin1String("laki ") + QLatin1String(ones[lakhs]);
    const qint64 thousands = (rest % 100000) / 1000;
    if (thousands > 0)
        parts << QLatin1String("elfu ") + under100(thousands);
    const qint64 units = rest % 1000;
    if (units > 0)
        parts << under1000(units);
    return parts.join(QLatin1String(" na "));
}

PaymentTies paymentTies(const QJsonObject &record)
{
    PaymentTies ties;
    ties.reference = fieldText(record, "reference").trimmed();
    const QJsonObject receipt = record.value(QLatin1String("receipt")).toObject();
    ties.receiptCode = fieldText(receipt, "code").trimmed();
    ties.receiptUrl = fieldText(receipt, "url").trimmed();
    QString phone = fieldText(record, "phone_number");
    if (phone.trimmed().isEmpty())
        phone = fieldText(record, "phone");
    for (const QChar c : phone)
        if (c.isDigit())
            ties.phone += c;
    if (ties.phone.startsWith(QLatin1Char('0')))
        ties.phone = QStringLiteral("255") + ties.phone.mid(1);
    return ties;
}

Voice::Voice(SafeStorage &storage, platform::Speech *speech, QObject *parent)
    : QObject(parent)
    , monotonicNow(steadyNow)
    , _storage(storage)
    , _speech(speech)
{
    current = this;
}

Voice::~Voice()
{
    if (current == this)
        current = nullptr;
}

Voice *Voice::instance()
{
    return current;
}

QCoro::Task<bool> Voice::wanted()
{
    co_return co_await _storage.readSwitch(QStringLiteral("voice"));
}

QCoro::Task<> Voice::setWanted(bool on)
{
    if (on)
        _warm();
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    co_await _storage.write(QStringLiteral("voice"), value);
}

QCoro::Task<> Voice::payment(double amount, QString name, QString lang, QString id, PaymentTies ties)
{
    co_await _announce(amount, std::move(name), std::move(lang), std::move(id), std::move(ties), false);
}

QCoro::Task<> Voice::prepare()
{
    QPointer<Voice> self(this);
    const bool on = co_await wanted();
    if (self && on)
        _warm();
}

void Voice::_warm()
{
    // The question makes the engine on its own thread (and starts the speech
    // service with it) without waiting here; its answer is not kept: the
    // first Swahili announcement asks again, when the engine is ready.
    if (_speech && !_swahili && !_warmed) {
        _warmed = true;
        // No answer at all: no engine could start, and payments would go
        // unheard while the switch reads on.
        QCoro::connect(_speech->isLanguageAvailable(QStringLiteral("sw-TZ")), this,
                       [this](std::optional<bool> answer) {
                           if (!answer)
                               _setSilent(true);
                       });
    }
}

void Voice::_setSilent(bool silent)
{
    if (_silent == silent)
        return;
    _silent = silent;
    emit silentChanged();
}

QCoro::Task<bool> Voice::sample(QString lang)
{
    _lastAmount = -1;
    // The sample plays whatever the switch says, without touching the stored
    // setting, so that neither a quit nor a change of the switch during the
    // sample can leave the setting other than the member made it.
    co_return co_await _announce(25000, QLatin1String(sampleName), std::move(lang), sampleId, {}, true);
}

bool Voice::_heardBefore(const QString &id, const PaymentTies &ties, qint64 amount, milliseconds now)
{
    const bool sale = id.startsWith(saleIds);
    const auto tied = [&](const Heard &heard) {
        return bothAre(heard.id, id) || bothAre(heard.ties.reference, ties.reference)
            || bothAre(heard.ties.receiptCode, ties.receiptCode) || bothAre(heard.ties.receiptUrl, ties.receiptUrl);
    };
    // A sale and a payment that nothing tells apart: the same amount, no
    // reference, receipt code or phone that differs, neither paired yet.
    const auto pairs = [&](const Heard &heard) {
        return heard.sale != sale && !heard.paired && heard.id != sampleId && heard.amount == amount
            && now - heard.at < pairWindow && !differ(heard.ties.reference, ties.reference)
            && !differ(heard.ties.receiptCode, ties.receiptCode) && !differ(heard.ties.phone, ties.phone);
    };
    auto found = std::find_if(_heard.begin(), _heard.end(), tied);
    if (found == _heard.end()) {
        // The oldest first: the poll reports a check's payments oldest first.
        found = std::find_if(_heard.begin(), _heard.end(), pairs);
        if (found == _heard.end())
            return false;
    }
    if (found->sale != sale)
        found->paired = true;
    // What this report adds ties a third report to the same announcement.
    fillIn(found->ties.reference, ties.reference);
    fillIn(found->ties.receiptCode, ties.receiptCode);
    fillIn(found->ties.receiptUrl, ties.receiptUrl);
    fillIn(found->ties.phone, ties.phone);
    return true;
}

QCoro::Task<bool> Voice::_announce(double amount, QString name, QString lang, QString id, PaymentTies ties,
                                   bool always)
{
    QPointer<Voice> self(this);
    if (!always) {
        const bool on = co_await wanted();
        if (!self || !on)
            co_return true;
    }

    // The gates and the record take effect before the first wait of the
    // speech, so a second report arriving meanwhile meets them.
    const milliseconds now = monotonicNow();
    const qint64 amountNow = rounded(amount);
    std::erase_if(_heard, [now](const Heard &heard) { return now - heard.at >= idWindow; });
    if (always) {
        std::erase_if(_heard, [](const Heard &heard) { return heard.id == sampleId; });
    } else {
        if (_heardBefore(id, ties, amountNow, now))
            co_return true;
        // The same amount soon after is held back only when nothing tells the
        // two apart: a reference, receipt or phone that differs is another payer.
        if (_lastAt && now - *_lastAt < repeatWindow && amountNow == _lastAmount && !_heard.empty()
            && !toldApart(_heard.back().ties, ties))
            co_return true;
    }
    _heard.push_back(Heard{id, std::move(ties), amountNow, id.startsWith(saleIds), false, now});
    _lastAmount = amountNow;
    _lastAt = now;

    // Announcements speak one after the other: each sets its language and
    // starts its time limit only when its turn comes, never while another
    // is still being read out.
    const bool ourTurn = co_await _takeTurn();
    if (!ourTurn)
        co_return false;
    struct TurnGuard {
        QPointer<Voice> voice;
        ~TurnGuard()
        {
            if (voice)
                voice->_endTurn();
        }
    } turn{self};

    if (const std::optional<QString> failure = _engine()) {
        logFailure(*failure);
        _setSilent(true);
        co_return false;
    }
    QString language;
    if (lang != QLatin1String("en")) {
        language = co_await _swahiliLanguage();
        if (!self)
            co_return false;
    }
    const QString payer = name.trimmed();
    QString sentence;
    Status set;
    if (!language.isEmpty()) {
        set = _speech->setLanguage(language);
        sentence = QStringLiteral("Velmora. Umepokea shilingi ") + swahiliNumber(amountNow)
            + (payer.isEmpty() ? QString() : QStringLiteral(" kutoka kwa ") + payer) + QLatin1Char('.');
    } else {
        set = _speech->setLanguage(QStringLiteral("en-US"));
        sentence = QStringLiteral("Velmora. Payment received: ") + QString::number(amountNow)
            + QStringLiteral(" shillings") + (payer.isEmpty() ? QString() : QStringLiteral(" from ") + payer)
            + QLatin1Char('.');
    }
    if (!set.ok) {
        logFailure(set.error);
        _setSilent(true);
        co_return false;
    }
    const Status spoken = co_await _speak(sentence);
    if (!spoken.ok)
        logFailure(spoken.error);
    if (self)
        self->_setSilent(!spoken.ok);
    co_return spoken.ok;
}

QCoro::Task<bool> Voice::_takeTurn()
{
    QPointer<Voice> self(this);
    while (_speaking) {
        // Bounded, so that a wait outlives neither the turn's own limit nor
        // this object by long.
        co_await qCoro(this, &Voice::turnEnded, speechLimit + std::chrono::seconds(1));
        if (!self)
            co_return false;
    }
    _speaking = true;
    co_return true;
}

void Voice::_endTurn()
{
    _speaking = false;
    emit turnEnded();
}

std::optional<QString> Voice::_engine()
{
    if (_engineReady)
        return std::nullopt;
    if (!_speech)
        return QStringLiteral("no speech engine");
    // The rate is on the interface's scale, where 0.5 is normal speed.
    for (const Status &status : {_speech->setVolume(1.0), _speech->setRate(0.45)}) {
        if (!status.ok)
            return status.error;
    }
    _engineReady = true;
    return std::nullopt;
}

QCoro::Task<QString> Voice::_swahiliLanguage()
{
    // Copies are returned throughout: a task handed the member itself would
    // move it out.
    if (_swahili)
        co_return QString(*_swahili);
    QPointer<Voice> self(this);
    platform::Speech *speech = _speech;
    static constexpr const char *candidates[] = {"sw-TZ", "sw-KE", "sw"};
    QString chosen;
    for (const char *candidate : candidates) {
        const std::optional<bool> available = co_await speech->isLanguageAvailable(QLatin1String(candidate));
        if (!self)
            co_return QString();
        // Another announcement may have chosen while this one asked.
        if (_swahili)
            co_return QString(*_swahili);
        if (available.value_or(false)) {
            chosen = QLatin1String(candidate);
            break;
        }
    }
    _swahili = chosen;
    co_return chosen;
}

QCoro::Task<Status> Voice::_speak(QString text)
{
    // The utterance is not a child of the voice: its time limit still ends
    // the wait when the voice goes away meanwhile.
    QPointer<Voice> self(this);
    platform::Speech *speech = _speech;
    auto *utterance = new Utterance;
    speakInto(speech, std::move(text), QPointer<Utterance>(utterance));
    if (!utterance->done)
        co_await qCoro(utterance, &Utterance::ended, speechLimit);
    const bool ended = utterance->done;
    const Status status = ended ? utterance->status : Status::failure(QStringLiteral("the speech did not end in time"));
    // A sentence still being read is stopped before the next announcement
    // sets its language.
    if (!ended && self && speech)
        speech->stop();
    // A late answer of the engine finds the utterance gone and is dropped.
    utterance->deleteLater();
    co_return status;
}

} // namespace velmora

#include "voice.moc"
