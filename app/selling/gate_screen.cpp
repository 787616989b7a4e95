#include "selling/gate_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/pages.h"
#include "ui/common/services.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kRepeat = std::chrono::seconds(4);
constexpr int kShown = 4000; // milliseconds a verdict stays
constexpr QRgb kPanel = 0xFF0C3550;

// The rounded panel the verdicts show on.
class Panel : public QWidget {
public:
    explicit Panel(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(kPanel));
        painter.drawRoundedRect(QRectF(rect()), 24, 24);
    }
};

// The dimmed layer over the whole panel that holds the verdict; a click on
// it clears the verdict.
class Overlay : public QWidget {
public:
    Overlay(QWidget *panel, std::function<void()> onClick) : QWidget(panel), _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        panel->installEventFilter(this);
        setGeometry(panel->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115));
        painter.drawRoundedRect(QRectF(rect()), 24, 24);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

QString figureText(const QJsonObject &inside, const char *key)
{
    return textForm(inside.value(QLatin1String(key)));
}

} // namespace

GateScreen::GateScreen(QString eventId, QString title, Clock clock, QWidget *parent)
    : QWidget(parent), _eventId(std::move(eventId)), _title(std::move(title)), _clock(std::move(clock))
{
    if (!_clock)
        _clock = [] { return std::chrono::steady_clock::now(); };
    setObjectName(QStringLiteral("gateScreen"));
    _timer = new QTimer(this);
    _timer->setObjectName(QStringLiteral("cardTimer"));
    _timer->setSingleShot(true);
    _timer->setInterval(kShown);
    connect(_timer, &QTimer::timeout, this, [this] { _clearAnswer(); });

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    PageBar *bar = pageBar(QStringLiteral("scan_tickets"));
    if (!_title.isEmpty())
        bar->setTitle(_title);
    bar->backButton()->setIcon(icon(QStringLiteral("arrow_back"), 24, QColor(Qt::white)));
    page->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(14);
    _panel = new Panel(this);
    _panel->setObjectName(QStringLiteral("gatePanel"));
    auto *panelColumn = new QVBoxLayout(_panel);
    panelColumn->setContentsMargins(20, 24, 20, 24);
    QLabel *hint = centredText(QStringLiteral("gate_type_code"), bodyFont(15), false, _panel);
    setLook(hint, QStringLiteral("gateText"));
    panelColumn->addWidget(hint);
    panelColumn->addStretch(1);
    _spinner = new Spinner(40, 4, QColor(Qt::white), _panel);
    _spinner->setObjectName(QStringLiteral("gateSpinner"));
    panelColumn->addWidget(_spinner, 0, Qt::AlignCenter);
    panelColumn->addStretch(1);
    _overlay = new Overlay(_panel, [this] {
        _clearAnswer();
        _field->setFocus(Qt::OtherFocusReason);
    });
    _overlay->setObjectName(QStringLiteral("gateOverlay"));
    _overlayColumn = new QVBoxLayout(_overlay);
    _overlayColumn->setContentsMargins(16, 16, 16, 16);
    body->addWidget(_panel, 1);

    _counter = new QLabel(this);
    _counter->setObjectName(QStringLiteral("gateCounter"));
    _counter->setTextFormat(Qt::PlainText);
    _counter->setAlignment(Qt::AlignCenter);
    _counter->setFont(bodyFont(17, QFont::ExtraBold));
    body->addWidget(_counter);

    // The codes to try again, each its own button; shown while there are any.
    _failedBox = new QWidget(this);
    _failedBox->setObjectName(QStringLiteral("gateFailed"));
    auto *failedColumn = new QVBoxLayout(_failedBox);
    failedColumn->setContentsMargins(0, 0, 0, 0);
    failedColumn->setSpacing(8);
    QLabel *failedTitle = centredText(QStringLiteral("gate_try_again"), bodyFont(14, QFont::DemiBold), false, _failedBox);
    setLook(failedTitle, QStringLiteral("gateText"));
    failedColumn->addWidget(failedTitle);
    auto *codes = new QWidget(_failedBox);
    auto *flow = new FlowLayout(8, 8, codes);
    flow->setCentred(true);
    _failedCodes = flow;
    failedColumn->addWidget(codes);
    body->addWidget(_failedBox);

    auto *entry = new QHBoxLayout;
    entry->setSpacing(10);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("ticketCode"));
    _field->setPlaceholderText(QStringLiteral("ABCD-EFGH-JKLM"));
    // A hint to the keyboard only: the code goes out as typed.
    _field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    QFont code = bodyFont(17, QFont::Bold);
    code.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    _field->setFont(code);
    setLook(_field, QStringLiteral("gateCode"));
    connect(_field, &QLineEdit::returnPressed, this, [this] { _check(_field->text()); });
    entry->addWidget(_field, 1);
    _letIn = new QPushButton(this);
    _letIn->setObjectName(QStringLiteral("letIn"));
    _letIn->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus in the field, where a scanner types the next code.
    _letIn->setFocusPolicy(Qt::NoFocus);
    bindText(_letIn, QStringLiteral("let_in"));
    setLook(_letIn, QStringLiteral("letIn"));
    connect(_letIn, &QPushButton::clicked, this, [this] { _check(_field->text()); });
    entry->addWidget(_letIn);
    body->addLayout(entry);
    page->addLayout(body, 1);

    setFocusProxy(_field);
    _render();
}

GateScreen::~GateScreen() = default;

void GateScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(BrandColors::navy));
}

void GateScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _field->setFocus();
}

void GateScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void GateScreen::_check(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return;
    // Emptied whatever becomes of the code: a failed one is kept in the list
    // of codes to try again, never in the field, where it would join the
    // next scan once a click or a focus change dropped its selection.
    _field->clear();
    const auto now = _clock();
    // Whole seconds since that code was last taken: 3.9 s is a repeat, 4 s is not.
    if (code == _lastCode && std::chrono::duration_cast<std::chrono::seconds>(now - _lastAt) < kRepeat)
        return;
    _take(code, now);
}

void GateScreen::_tryAgain(const QString &code)
{
    // A press on the button, not a scanner's repeat: no 4-second rule.
    if (!_failed.contains(code) || code == _checking || _waiting.contains(code))
        return;
    _take(code, _clock());
}

void GateScreen::_take(const QString &code, std::chrono::steady_clock::time_point now)
{
    _lastCode = code;
    _lastAt = now;
    if (_busy) {
        // A scanner sends codes faster than the service answers: this one
        // is checked when the running check has answered.
        _waiting << code;
        _renderFailed();
        return;
    }
    _run(code);
}

QCoro::Task<> GateScreen::_run(QString code)
{
    _busy = true;
    for (;;) {
        _checking = code;
        _render();
        const auto answer = co_await whileAlive(this, checkInTicket(this, code, _eventId));
        if (!answer)
            co_return;
        if (const std::optional<GateAnswer> &verdict = *answer) {
            // The card of this code, in place of any before it.
            _answer = verdict;
            ++_answers;
            if (verdict->inside)
                _inside = verdict->inside;
            if (verdict->ok())
                ++_admitted;
            if (platform::Haptics *haptics = services().haptics) {
                if (verdict->ok())
                    haptics->heavyImpact();
                else
                    haptics->vibrate();
            }
            _timer->start();
            _failed.removeAll(code);
        } else if (!_failed.contains(code)) {
            // No answer (its toast said why): kept, by name, for another try.
            _failed << code;
        }
        if (_waiting.isEmpty())
            break;
        code = _waiting.takeFirst();
    }
    _busy = false;
    _checking.clear();
    _render();
    _field->setFocus(Qt::OtherFocusReason);
}

void GateScreen::_clearAnswer()
{
    if (!_answer)
        return;
    _answer.reset();
    _render();
}

void GateScreen::_render()
{
    _spinner->setVisible(_busy);
    if (_inside)
        _counter->setText(uiText(QStringLiteral("inside_word")) + QStringLiteral(": ") +
                          figureText(*_inside, "checked_in") + QStringLiteral(" / ") + figureText(*_inside, "sold"));
    else
        _counter->setText(uiText(QStringLiteral("let_in_now")) + QStringLiteral(": ") + QString::number(_admitted));

    // The card of the answer on show, made anew for each answer.
    auto *shown = _overlay->findChild<GateResultView *>();
    if (shown && (!_answer || _answerShown != _answers)) {
        delete shown;
        shown = nullptr;
    }
    if (!shown && _answer) {
        _overlayColumn->addWidget(new GateResultView(*_answer, _overlay), 0, Qt::AlignVCenter);
        _answerShown = _answers;
    }
    _overlay->setVisible(_answer.has_value());
    _overlay->raise();
    _renderFailed();
}

void GateScreen::_renderFailed()
{
    while (QLayoutItem *item = _failedCodes->takeAt(0)) {
        // Later: the button pressed may be the one whose press got here.
        if (QWidget *button = item->widget()) {
            button->hide();
            button->deleteLater();
        }
        delete item;
    }
    QWidget *host = _failedCodes->parentWidget();
    for (const QString &code : std::as_const(_failed)) {
        auto *button = new QPushButton(code, host);
        button->setObjectName(QStringLiteral("gateRetry"));
        button->setCursor(Qt::PointingHandCursor);
        // The focus stays in the field, where a scanner types the next code.
        button->setFocusPolicy(Qt::NoFocus);
        setLook(button, QStringLiteral("gateRetry"));
        // Held while its check is on its way or waits its turn.
        button->setEnabled(code != _checking && !_waiting.contains(code));
        connect(button, &QPushButton::clicked, this, [this, code] { _tryAgain(code); });
        _failedCodes->addWidget(button);
    }
    _failedBox->setVisible(!_failed.isEmpty());
}

} // namespace velmora
