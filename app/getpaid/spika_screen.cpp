/*
 * A full-window navy display polls the service's "home" summary every six seconds and shows
 * today's total and payment count, the latest completed payment in a large card and up to six
 * earlier ones in a list below. Each check collects the completed payments, compares their ids
 * with the set seen so far and treats the unseen ones as fresh; while no set exists yet, the check
 * only fills it and nothing is fresh. Fresh payments bring a haptic, are spoken in turn through
 * Voice by announce, and the latest card is tinted until _highlightFor after the speaking ends.
 * _render rebuilds every view from _online, _voiceOn, _today, _recent and _highlighted, and runs
 * after each change, on resize, on language change and on a 30-second timer so the ages stay
 * current. _busy keeps one check in flight at a time.
 */
#include "getpaid/spika_screen.h"

#include "alerts/voice.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "getpaid/home_summary.h"
#include "getpaid/report_views.h"
#include "getpaid/sale_look.h"
#include "getpaid/voice_wish.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/services.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The polling interval the constructor hands to setPeriods.
constexpr std::chrono::milliseconds kCheckEvery{6000};
// The repaint timer only reruns _render, which refreshes the "minutes ago" texts between checks.
constexpr std::chrono::milliseconds kRepaintEvery{30000};
constexpr qsizetype kAnnounced = 3; // of the fresh payments of one check
constexpr qsizetype kShown = 7;     // the last payment and six before it
constexpr int kLargeFrom = 700;     // window widths above this get the large figures
// Duration of each Swatch colour fade.
constexpr int kFadeMs = 400;
const QColor kNavy = QColor::fromRgb(BrandColors::navy);
const QColor kListening = QColor::fromRgb(0xFF3DDC84);
const QColor kFaintCard = QColor::fromRgbF(1, 1, 1, 0.08f); // white at 8 %

// The payment id as text, the key of the seen set and of the highlight.
QString idOf(const QJsonObject &payment)
{
    return textForm(payment.value(QLatin1String("id")));
}

QString payerOf(const QJsonObject &payment)
{
    const QString name = fieldText(payment, "customer_name");
    // A payment with no customer name shows the translated word for a customer.
    return name.isEmpty() ? uiText(QStringLiteral("customer")) : name;
}

// The time a payment's age counts from: when it was completed, else when it was made.
QString timeOf(const QJsonObject &payment)
{
    const QJsonValue completed = payment.value(QLatin1String("completed_at"));
    // A completed_at that is missing or null falls back to created_at.
    return completed.isUndefined() || completed.isNull() ? fieldText(payment, "created_at") : textForm(completed);
}

// One payment's data for the voice, held by value so announce needs neither the JSON nor any view.
struct Spoken {
    double amount;
    QString name;
    QString id;
    PaymentTies ties;
};

// Hands the payments to the voice one after the other. It waits only on
// Voice::payment, whose wait ends at its own time limit, and touches no view,
// so that it goes on to the end when the display has closed meanwhile.
QCoro::Task<> announce(QList<Spoken> payments, QString lang)
{
    for (const Spoken &payment : payments) {
        // The voice is looked up for each payment, so a voice that has gone ends the rest of the
        // list.
        Voice *voice = Voice::instance();
        if (!voice)
            co_return;
        co_await voice->payment(payment.amount, payment.name, lang, payment.id, payment.ties);
    }
}

} // namespace

namespace spika {

// A rounded shape in one colour: the round mark of the connection, and the
// last payment's card, which draws a change of colour over 400 ms.
class Swatch : public QWidget {
public:
    // _fill is what is drawn and _target what color() reports; they differ only while a fade runs.
    Swatch(qreal radius, QColor color, QWidget *parent) : QWidget(parent), _radius(radius), _fill(color), _target(color)
    {
        _fade.setDuration(kFadeMs);
        connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // Each fade step repaints with the colour between start and end.
            _fill = value.value<QColor>();
            update();
        });
    }

    QColor color() const { return _target; }
    void setColor(const QColor &color, bool fade)
    {
        // Asking for the current target again does nothing, so repeated renders with an unchanged
        // colour do not restart a fade.
        if (color == _target)
            return;
        _target = color;
        // A change during a fade stops it and, when fading again, starts from the colour shown at
        // that moment, so the shift stays smooth.
        _fade.stop();
        if (!fade) {
            _fill = color;
            update();
            return;
        }
        _fade.setStartValue(_fill);
        _fade.setEndValue(color);
        _fade.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
    }

private:
    qreal _radius;
    QColor _fill;
    QColor _target;
    QVariantAnimation _fade;
};

} // namespace spika

SpikaScreen::SpikaScreen(QWidget *parent)
    : QWidget(parent), now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("spikaScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 18);
    column->setSpacing(10);
    column->addWidget(_header());
    column->addWidget(_banner());

    column->addSpacing(8);
    column->addWidget(centredText(QStringLiteral("today_received"), bodyFont(15, QFont::DemiBold)));
    _amount = new FitLabel(bodyFont(52, QFont::Bold), this);
    _amount->setObjectName(QStringLiteral("spikaToday"));
    _amount->setAlignment(Qt::AlignCenter);
    column->addWidget(_amount);
    _count = plainLabel(this, bodyFont(14), Qt::AlignCenter);
    _count->setObjectName(QStringLiteral("spikaCount"));
    setLook(_count, QStringLiteral("spikaPale"));
    column->addWidget(_count);
    column->addSpacing(8);

    // Two pages: the waiting view while there are no recent payments, the payments view otherwise.
    _views = new QStackedWidget(this);
    _waitingView = new QWidget;
    _waitingView->setObjectName(QStringLiteral("spikaWaiting"));
    auto *waiting = new QVBoxLayout(_waitingView);
    waiting->addStretch(1);
    QColor faint(Qt::white);
    faint.setAlphaF(0.3f);
    waiting->addWidget(new GlyphView(QStringLiteral("campaign"), 96, faint, _waitingView), 0, Qt::AlignHCenter);
    QLabel *waitingText = centredText(QStringLiteral("spika_waiting"), bodyFont(15), false, _waitingView);
    setLook(waitingText, QStringLiteral("spikaPale"));
    waiting->addWidget(waitingText);
    waiting->addStretch(1);
    _views->addWidget(_waitingView);
    _paymentsView = _payments();
    _views->addWidget(_paymentsView);
    column->addWidget(_views, 1);

    QLabel *hint = centredText(QStringLiteral("spika_hint"), bodyFont(12), false, this);
    setLook(hint, QStringLiteral("spikaPale"));
    column->addWidget(hint);

    // The platform's full-screen mode has no desktop counterpart; the wake
    // lock is held by _awake while the page lives.
    _readVoice();
    connect(&_checkTimer, &QTimer::timeout, this, [this] { _check(); });
    connect(&_repaintTimer, &QTimer::timeout, this, [this] { _render(); });
    // Passing _highlightFor keeps the highlight span as it is while both timers start.
    setPeriods(kCheckEvery, kRepaintEvery, _highlightFor);
    _render();
    // The first check runs at once instead of after the first six-second wait.
    _check();
}

SpikaScreen::~SpikaScreen() = default;

void SpikaScreen::setPeriods(std::chrono::milliseconds check, std::chrono::milliseconds repaint,
                             std::chrono::milliseconds highlight)
{
    // Starting a running QTimer restarts it, so new periods take effect from this call.
    _checkTimer.start(check);
    _repaintTimer.start(repaint);
    _highlightFor = highlight;
}

QWidget *SpikaScreen::_header()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // A radius of 6 on a 12 by 12 box draws a full circle.
    _dot = new spika::Swatch(6, kListening, header);
    _dot->setFixedSize(12, 12);
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    _status = plainLabel(header, bodyFont(14, QFont::DemiBold));
    _status->setObjectName(QStringLiteral("spikaStatus"));
    _status->setWordWrap(false);
    row->addWidget(_status, 1);
    QLabel *name = plainLabel(header, bodyFont(15, QFont::Bold), Qt::AlignRight | Qt::AlignVCenter);
    name->setWordWrap(false);
    setLook(name, QStringLiteral("spikaGold"));
    bindText(name, QStringLiteral("spika"));
    row->addWidget(name);
    QToolButton *close = flatIconButton(QStringLiteral("close"), QStringLiteral("close"), header);
    close->setObjectName(QStringLiteral("spikaClose"));
    close->setIcon(icon(QStringLiteral("close"), 24, Qt::white));
    // Closing goes through _close, which pops only when this screen is on top.
    connect(close, &QToolButton::clicked, this, [this] { _close(); });
    row->addWidget(close);
    return header;
}

QWidget *SpikaScreen::_banner()
{
    _voiceBanner = new QFrame(this);
    _voiceBanner->setObjectName(QStringLiteral("spikaVoiceOff"));
    auto *row = new QHBoxLayout(_voiceBanner);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(new GlyphView(QStringLiteral("volume_off"), 22, QColor::fromRgb(BrandColors::gold), _voiceBanner));
    QLabel *text = plainLabel(_voiceBanner, bodyFont(13.5));
    bindText(text, QStringLiteral("spika_voice_off"));
    row->addWidget(text, 1);
    auto *turnOn = new QPushButton(_voiceBanner);
    turnOn->setObjectName(QStringLiteral("spikaTurnOn"));
    setButtonKind(turnOn, ButtonKind::text);
    bindText(turnOn, QStringLiteral("turn_on"));
    connect(turnOn, &QPushButton::clicked, this, [this] { _turnVoiceOn(); });
    row->addWidget(turnOn);
    // The banner stays hidden until _render finds the voice off.
    _voiceBanner->hide();
    return _voiceBanner;
}

QWidget *SpikaScreen::_payments()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The card starts with the faint colour; _render fades it to the done colour for a highlighted
    // payment.
    _last = new spika::Swatch(22, kFaintCard, view);
    _last->setObjectName(QStringLiteral("spikaLast"));
    auto *card = new QVBoxLayout(_last);
    card->setContentsMargins(20, 16, 20, 16);
    card->setSpacing(4);
    QLabel *title = plainLabel(_last, bodyFont(13, QFont::DemiBold));
    setLook(title, QStringLiteral("spikaPale"));
    bindText(title, QStringLiteral("last_payment"));
    card->addWidget(title);
    _lastAmount = new FitLabel(bodyFont(40, QFont::Bold), _last);
    _lastAmount->setObjectName(QStringLiteral("spikaLastAmount"));
    card->addWidget(_lastAmount);
    _lastPayer = plainLabel(_last, bodyFont(16, QFont::DemiBold));
    _lastPayer->setObjectName(QStringLiteral("spikaLastPayer"));
    card->addWidget(_lastPayer);
    _lastAge = plainLabel(_last, bodyFont(13));
    _lastAge->setObjectName(QStringLiteral("spikaLastAge"));
    setLook(_lastAge, QStringLiteral("spikaPale"));
    card->addWidget(_lastAge);
    column->addWidget(_last);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("spikaList"));
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(6);
    // The trailing stretch stays last: _render inserts rows before it and removes every item but
    // it.
    _rows->addStretch(1);
    column->addWidget(scrollColumn(list, view), 1);
    return view;
}

void SpikaScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base handles the event first; a language change then rewrites every text.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void SpikaScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The whole screen is painted navy under its children.
    painter.fillRect(rect(), kNavy);
}

void SpikaScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Figure sizes depend on the window width, so every resize renders again.
    _render();
}

QCoro::Task<> SpikaScreen::_check()
{
    AppState *state = AppState::instance();
    // Skips while a check is in flight, with no app state, or with no signed-in user.
    if (_busy || !state || !state->user)
        co_return;
    _busy = true;
    const QPointer<SpikaScreen> self(this);
    const ApiResult reply = co_await state->api.get(QStringLiteral("home"));
    // A failed request marks the screen offline and keeps the last figures shown.
    if (!reply.ok()) {
        // A sign-in the service no longer accepts shows as offline too: nobody is signed out here.
        qDebug().noquote() << QStringLiteral("Vezid: not checked (") + reply.error().message + QLatin1Char(')');
        if (self) {
            _online = false;
            _busy = false;
            _render();
        }
        co_return;
    }
    // Closed during the request: the reply is dropped and nothing is announced.
    if (!self)
        co_return;

    const HomeSummary summary(reply.value());
    // Only completed payments are kept, in the order the reply lists them; _render treats the
    // first one as the last payment.
    QList<QJsonObject> recent;
    for (const QJsonObject &payment : summary.recent.value_or(QList<QJsonObject>()))
        if (fieldText(payment, "status") == QLatin1String("completed"))
            recent << payment;
    QList<QJsonObject> fresh;
    // While no seen set exists yet, nothing is fresh.
    if (_seen)
        for (const QJsonObject &payment : std::as_const(recent))
            if (!_seen->contains(idOf(payment)))
                fresh << payment;

    // Ids are only ever added, so a payment that leaves the reply and comes back is not announced
    // again.
    QSet<QString> seen = _seen.value_or(QSet<QString>());
    for (const QJsonObject &payment : std::as_const(recent))
        seen.insert(idOf(payment));
    _seen = std::move(seen);
    _today = summary.today;
    _recent = recent;
    _online = true;
    if (!fresh.isEmpty())
        _highlighted = idOf(fresh.first());
    _render();

    if (!fresh.isEmpty()) {
        if (platform::Haptics *haptics = services().haptics)
            haptics->heavyImpact();
        // The newest three, the oldest of them first; the rest are seen and never said.
        QList<Spoken> said;
        // Example: five fresh payments f0 to f4 give i from 2 down to 0, so f2, f1 and f0 are
        // spoken in that order and f3 and f4 are never said.
        for (qsizetype i = qMin(kAnnounced, fresh.size()) - 1; i >= 0; --i) {
            const QJsonObject &payment = fresh.at(i);
            said << Spoken{fieldNumber(payment, "amount"), fieldText(payment, "customer_name"), idOf(payment),
                           paymentTies(payment)};
        }
        // The check awaits the whole announcement with _busy still set, so timer ticks during the
        // speaking start no new check.
        co_await announce(std::move(said), uiLang());
        if (!self)
            co_return;
        // The highlight clears _highlightFor after the speaking ends; the timer is tied to this
        // screen and does not fire once it is destroyed.
        QTimer::singleShot(_highlightFor, this, [this] {
            _highlighted.reset();
            _render();
        });
    }
    _busy = false;
}

QCoro::Task<> SpikaScreen::_readVoice()
{
    const std::optional<bool> on = co_await voiceWanted(this);
    // No answer keeps the current _voiceOn and the banner as it is.
    if (!on)
        co_return;
    _voiceOn = *on;
    _render();
}

QCoro::Task<> SpikaScreen::_turnVoiceOn()
{
    const bool set = co_await setVoiceWanted(this, true);
    // Only a saved setting hides the banner; a failed save leaves it showing.
    if (!set)
        co_return;
    _voiceOn = true;
    _render();
}

QString SpikaScreen::_ago(const QString &time) const
{
    const std::optional<QDateTime> at = parseDateTime(time);
    // A time that does not parse shows no age at all.
    if (!at)
        return QString();
    const QDateTime current = now();
    // Whole minutes, cut toward zero: a time in the future is "just now" too.
    const qint64 minutes = at->secsTo(current) / 60;
    if (minutes < 1)
        return uiText(QStringLiteral("just_now"));
    if (minutes < 60)
        return fill(uiText(QStringLiteral("min_ago")), {{QStringLiteral("n"), QString::number(minutes)}});
    return when(uiLang(), time, current);
}

void SpikaScreen::_close()
{
    Navigator *navigator = Navigator::nearest(this);
    // A press while another page covers this screen pops nothing.
    if (navigator && navigator->top() == this)
        navigator->pop();
}

void SpikaScreen::_render()
{
    // The status dot changes colour without a fade.
    _dot->setColor(_online ? kListening : QColor::fromRgb(StatusColors::failed), false);
    _status->setText(uiText(_online ? QStringLiteral("spika_listening") : QStringLiteral("spika_offline")));
    _voiceBanner->setVisible(!_voiceOn);
    // The large figures follow the window's width, not this widget's.
    const bool large = window()->width() > kLargeFrom;
    _amount->setFont(bodyFont(large ? 72 : 52, QFont::Bold));
    // With no summary yet the total shows as 0 and the count as "0".
    _amount->setText(money(_today ? fieldNumber(*_today, "amount") : 0));
    _count->setText(fill(uiText(QStringLiteral("payments_today")),
                         {{QStringLiteral("n"), _today ? asSent(*_today, "count") : QStringLiteral("0")}}));

    // Removes and deletes every row, keeping only the final stretch.
    while (_rows->count() > 1) {
        QLayoutItem *item = _rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    // With no payments the card keeps its last look while the waiting view covers it.
    if (_recent.isEmpty()) {
        _views->setCurrentWidget(_waitingView);
        return;
    }
    _views->setCurrentWidget(_paymentsView);
    const QJsonObject &last = _recent.first();
    const bool marked = _highlighted && *_highlighted == idOf(last);
    // The card fades to the done colour while its payment is highlighted and back to faint once
    // the highlight clears.
    _last->setColor(marked ? QColor::fromRgb(StatusColors::done) : kFaintCard, true);
    _lastAmount->setFont(bodyFont(large ? 56 : 40, QFont::Bold));
    _lastAmount->setText(money(fieldNumber(last, "amount")));
    _lastPayer->setText(payerOf(last));
    _lastAge->setText(_ago(timeOf(last)));

    // Example: ten recent payments give rows for indices 1 to 6, six under the card; with two, one
    // row.
    for (qsizetype i = 1; i < qMin(kShown, _recent.size()); ++i) {
        const QJsonObject &payment = _recent.at(i);
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("spikaRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(10);
        line->addWidget(new GlyphView(QStringLiteral("check_circle"), 20, kListening, row));
        auto *payer = new ElidedLabel(payerOf(payment), row);
        payer->setObjectName(QStringLiteral("payer"));
        payer->setFont(bodyFont(14, QFont::DemiBold));
        line->addWidget(payer, 1);
        auto *ends = new QVBoxLayout;
        ends->setSpacing(0);
        QLabel *amount = plainLabel(row, bodyFont(14, QFont::Bold), Qt::AlignRight | Qt::AlignVCenter);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setWordWrap(false);
        amount->setText(money(fieldNumber(payment, "amount")));
        ends->addWidget(amount);
        QLabel *age = plainLabel(row, bodyFont(11.5), Qt::AlignRight | Qt::AlignVCenter);
        age->setObjectName(QStringLiteral("age"));
        age->setWordWrap(false);
        setLook(age, QStringLiteral("spikaPale"));
        age->setText(_ago(timeOf(payment)));
        ends->addWidget(age);
        line->addLayout(ends);
        // Each row goes just before the trailing stretch, keeping the list top-aligned in _recent
        // order.
        _rows->insertWidget(_rows->count() - 1, row);
    }
}

} // namespace velmora
