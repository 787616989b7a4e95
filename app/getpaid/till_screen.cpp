/*
 * Builds the counter till: a bar with the close and voice buttons above a stack of four views, for
 * typing the amount, waiting on a sale, a paid sale and an ended sale. A SaleSession owned by the
 * till holds the sale; its changed signal drives _render, which refreshes every view from the
 * session's sale, state and error and then picks the view to show, and its paid signal drives
 * _announce. Keypad presses and typed keys build _digits, which _amount turns into the number that
 * _charge hands to the session; _newSale clears both the session and the typed text. openTill
 * pushes a new till onto a navigator, and followTill waits for it to close before reporting a data
 * change.
 */
#include "getpaid/till_screen.h"

#include "alerts/voice.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "core/writes.h"
#include "getpaid/sale_look.h"
#include "getpaid/sale_session.h"
#include "getpaid/voice_wish.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/qr_view.h"
#include "ui/common/services.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace velmora {

namespace {

// How often the session follows an open sale; it goes to the SaleSession made in the constructor.
constexpr std::chrono::milliseconds kPollPeriod{3000};
constexpr qsizetype kKeyLimit = 9; // a key adds digits only below this many
// How long the backspace key must stay down before it clears the whole amount.
constexpr int kLongPressMs = 500;
// Length of the fade-in when the till switches views.
constexpr int kFadeMs = 250;
// Minimum height of the full-width buttons made by bigButton.
constexpr int kBigButton = 58;
const QColor kNavy = QColor::fromRgb(BrandColors::navy);
const QColor kGold = QColor::fromRgb(BrandColors::gold);
// Ink of the cancel button's icon and of the ended view's glyph.
const QColor kLightRed = QColor::fromRgb(0xFFFF8A80);

// A keypad key named "key_" plus its key, such as "key_00"; "back" gets a backspace icon and every
// other key shows its own text. With no focus policy, clicking a key leaves keyboard focus where
// it was.
QPushButton *keyButton(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("key_") + key);
    setLook(button, QStringLiteral("tillKey"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (key == QLatin1String("back")) {
        button->setIcon(icon(QStringLiteral("backspace"), 26, Qt::white));
        button->setIconSize(QSize(26, 26));
    } else {
        button->setText(key);
    }
    return button;
}

// A full-width button of the till's views in one of its looks, with an
// icon and the text of `key`; with `busy`, a spinner in the icon's place
// while it runs.
QPushButton *bigButton(const QString &look, const QString &iconName, const QColor &ink, const QString &key,
                       QWidget *parent, Busy *busy = nullptr)
{
    auto *button = new QPushButton(parent);
    setLook(button, look);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(kBigButton);
    button->setIcon(icon(iconName, 22, ink));
    button->setIconSize(QSize(22, 22));
    bindText(button, key);
    spinWhileBusy(button, busy, ink);
    return button;
}

// Shows `view` in `views`, fading it in.
void crossFade(QStackedWidget *views, QWidget *view)
{
    views->setCurrentWidget(view);
    // Each call makes a new effect; installing it makes Qt delete any effect the view already had.
    auto *effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // A second fade on the same view before this one ends deletes this effect, so the guard and
    // the check below leave the newer effect in place.
    const QPointer<QGraphicsOpacityEffect> faded(effect);
    QObject::connect(fade, &QPropertyAnimation::finished, view, [view, faded] {
        // Once fully opaque, the view drops the effect and paints without it.
        if (faded && view->graphicsEffect() == faded)
            view->setGraphicsEffect(nullptr);
    });
    // The animation deletes itself when it stops.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// The session is a child of the till and lives as long as it.
TillScreen::TillScreen(QWidget *parent) : QWidget(parent), _session(new SaleSession(this, kPollPeriod))
{
    setObjectName(QStringLiteral("tillScreen"));
    markWholeWindow(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(_bar());

    _views = new QStackedWidget;
    _entryView = _entry();
    _saleView = _waiting();
    _doneView = _done();
    _endedView = _ended();
    // All four views are built up front; _render only switches between them.
    for (QWidget *view : {_entryView, _saleView, _doneView, _endedView})
        _views->addWidget(view);
    page->addWidget(centredBox(_views, QSize(440, 820)), 1);

    // Every change of the session redraws the whole till.
    connect(_session, &SaleSession::changed, this, [this] { _render(); });
    connect(_session, &SaleSession::paid, this, [this](const QJsonObject &sale) { _announce(sale); });
    // Draws once before any signal arrives, so every view starts with current text.
    _render();
    // Not awaited: the stored voice choice arrives later and redraws the voice button.
    _readVoice();
}

TillScreen::~TillScreen() = default;

QWidget *TillScreen::_bar()
{
    auto *bar = new QWidget;
    bar->setMinimumHeight(64);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(8);
    // The close button leaves through _close, which pops the till or deletes it.
    QToolButton *close = flatIconButton(QStringLiteral("close"), QStringLiteral("close"), bar);
    close->setObjectName(QStringLiteral("tillClose"));
    close->setIcon(icon(QStringLiteral("close"), 24, Qt::white));
    connect(close, &QToolButton::clicked, this, [this] { _close(); });
    row->addWidget(close);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = plainLabel(bar, headingFont(20));
    title->setObjectName(QStringLiteral("tillTitle"));
    bindText(title, QStringLiteral("till_mode"));
    titles->addWidget(title);
    // Filled in _render from the business name and hidden while that name is empty.
    _business = plainLabel(bar, bodyFont(13));
    _business->setObjectName(QStringLiteral("tillBusiness"));
    setLook(_business, QStringLiteral("tillPale"));
    titles->addWidget(_business);
    row->addLayout(titles, 1);

    // Its icon and tooltip are replaced on every render to match _voiceOn.
    _voice = flatIconButton(QStringLiteral("volume_up"), QStringLiteral("voice_on"), bar);
    _voice->setObjectName(QStringLiteral("tillVoice"));
    connect(_voice, &QToolButton::clicked, this, [this] { _toggleVoice(); });
    row->addWidget(_voice);
    return bar;
}

QWidget *TillScreen::_entry()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("tillEntry"));
    // Strong focus lets the entry view hold the keyboard, so typed digits reach the till.
    view->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    auto *label = plainLabel(view, bodyFont(15), Qt::AlignCenter);
    bindText(label, QStringLiteral("amount"));
    setLook(label, QStringLiteral("tillPale"));
    column->addWidget(label);
    _amountText = new FitLabel(bodyFont(52, QFont::Bold), view);
    _amountText->setObjectName(QStringLiteral("tillAmount"));
    _amountText->setAlignment(Qt::AlignCenter);
    column->addWidget(_amountText);
    _entryError = plainLabel(view, bodyFont(14), Qt::AlignCenter);
    _entryError->setObjectName(QStringLiteral("tillEntryError"));
    // One line is reserved for the error even when it is empty, so the keypad does not move as
    // errors appear and clear.
    _entryError->setMinimumHeight(_entryError->fontMetrics().height());
    setLook(_entryError, QStringLiteral("tillError"));
    column->addWidget(_entryError);

    auto *keypad = new QGridLayout;
    keypad->setSpacing(10);
    const char *const keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "00", "0", "back"};
    // Twelve keys fill four rows of three: row i / 3, column i % 3, so "00" (i = 9) lands at row
    // 3, column 0 and "back" (i = 11) at row 3, column 2.
    for (int i = 0; i < 12; ++i) {
        const QString key = QLatin1String(keys[i]);
        QPushButton *button = keyButton(key, view);
        keepToastsAbove(button);
        keypad->addWidget(button, i / 3, i % 3);
        if (key != QLatin1String("back")) {
            // Every key but "back" sends its own text to _key on click.
            connect(button, &QPushButton::clicked, this, [this, key] { _key(key); });
            continue;
        }
        // A long press clears the amount; the release after it is no key.
        _back = button;
        // Started on press and stopped on release, so it fires only after the key has been held
        // for the full period.
        _backHeld = new QTimer(this);
        _backHeld->setObjectName(QStringLiteral("backHeld"));
        _backHeld->setSingleShot(true);
        _backHeld->setInterval(kLongPressMs);
        connect(_backHeld, &QTimer::timeout, this, [this] {
            // While the session is busy a long hold does nothing, as _key does for a tap.
            if (_session->busy()->isBusy())
                return;
            _backCleared = true;
            _digits.clear();
            _render();
        });
        connect(button, &QPushButton::pressed, this, [this] {
            _backCleared = false;
            _backHeld->start();
        });
        // A short press stops the timer before it fires, so a tap never clears the amount.
        connect(button, &QPushButton::released, _backHeld, &QTimer::stop);
        connect(button, &QPushButton::clicked, this, [this] {
            // std::exchange reads the flag and resets it together: the click that follows a
            // clearing hold is swallowed, and the next one works as a normal backspace.
            if (!std::exchange(_backCleared, false))
                _key(QStringLiteral("back"));
        });
    }
    column->addLayout(keypad, 1);

    // The charge button spins while the session is busy; _render sets whether it is enabled.
    _chargeButton = bigButton(QStringLiteral("gold"), QStringLiteral("qr_code_2"), kNavy, QStringLiteral("charge"), view,
                              _session->busy());
    _chargeButton->setObjectName(QStringLiteral("tillCharge"));
    keepToastsAbove(_chargeButton);
    connect(_chargeButton, &QPushButton::clicked, this, [this] { _charge(); });
    column->addWidget(_chargeButton);
    return view;
}

QWidget *TillScreen::_waiting()
{
    auto *scroll = newPageScroll(QStringLiteral("tillSale"));
    // The viewport and content do not fill their backgrounds, so the navy or green that paintEvent
    // draws shows through the scroll page.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);

    _charged = new FitLabel(bodyFont(44, QFont::Bold), content);
    _charged->setObjectName(QStringLiteral("tillCharged"));
    _charged->setAlignment(Qt::AlignCenter);
    column->addWidget(_charged);
    _feeNote = plainLabel(content, bodyFont(13), Qt::AlignCenter);
    bindText(_feeNote, QStringLiteral("fee_on_top_note"));
    setLook(_feeNote, QStringLiteral("tillPale"));
    column->addWidget(_feeNote);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("tillQrCard"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 18, 18, 14);
    cardColumn->setSpacing(8);
    // Starts empty; _render gives it the sale's url.
    _qr = new QrView(QString(), 230, QrLevel::Low, card);
    _qr->setDark(kNavy);
    cardColumn->addWidget(_qr, 0, Qt::AlignHCenter);
    auto *scan = plainLabel(card, bodyFont(15, QFont::DemiBold), Qt::AlignCenter);
    bindText(scan, QStringLiteral("till_scan"));
    cardColumn->addWidget(scan);
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto *orPhone = plainLabel(content, bodyFont(14), Qt::AlignCenter);
    bindText(orPhone, QStringLiteral("till_or_phone"));
    setLook(orPhone, QStringLiteral("tillPale"));
    column->addWidget(orPhone);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _phone = new QLineEdit(content);
    _phone->setObjectName(QStringLiteral("tillPhone"));
    setLook(_phone, QStringLiteral("tillPhone"));
    _phone->setPlaceholderText(QStringLiteral("07XX XXX XXX"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Return in the phone field follows the same rule as the send button: nothing happens while
    // the button is disabled.
    connect(_phone, &QLineEdit::returnPressed, this, [this] {
        if (_send->isEnabled())
            _prompt();
    });
    row->addWidget(_phone, 1);
    _send = new QPushButton(content);
    _send->setObjectName(QStringLiteral("tillSend"));
    keepToastsAbove(_send);
    setLook(_send, QStringLiteral("gold"));
    _send->setCursor(Qt::PointingHandCursor);
    _send->setMinimumHeight(52);
    bindText(_send, QStringLiteral("send"));
    spinWhileBusy(_send, _session->busy(), kNavy);
    connect(_send, &QPushButton::clicked, this, [this] { _prompt(); });
    row->addWidget(_send);
    column->addLayout(row);

    _saleError = plainLabel(content, bodyFont(14), Qt::AlignCenter);
    _saleError->setObjectName(QStringLiteral("tillSaleError"));
    setLook(_saleError, QStringLiteral("tillError"));
    column->addWidget(_saleError);
    // A spinner beside the session's message; _render shows the row only when there is a message
    // and no error.
    _messageRow = new QWidget(content);
    auto *messageLine = new QHBoxLayout(_messageRow);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->setSpacing(8);
    messageLine->addWidget(new Spinner(14, 2, QColor(Qt::white), _messageRow), 0, Qt::AlignTop);
    _message = plainLabel(_messageRow, bodyFont(14));
    _message->setObjectName(QStringLiteral("tillMessage"));
    setLook(_message, QStringLiteral("tillPale"));
    messageLine->addWidget(_message, 1);
    column->addWidget(_messageRow);

    auto *cancel = new QPushButton(content);
    cancel->setObjectName(QStringLiteral("tillCancel"));
    setLook(cancel, QStringLiteral("tillCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setIcon(icon(QStringLiteral("close"), 18, kLightRed));
    bindText(cancel, QStringLiteral("cancel_sale"));
    // Cancel goes straight to the session; the switch to the ended view arrives through its
    // changed signal.
    connect(cancel, &QPushButton::clicked, this, [this] { _session->cancel(); });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget *TillScreen::_done()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("tillDone"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new GlyphView(QStringLiteral("check_circle"), 110, QColor(Qt::white), view), 0,
                      Qt::AlignHCenter);
    auto *title = plainLabel(view, headingFont(34), Qt::AlignCenter);
    bindText(title, QStringLiteral("till_paid"));
    column->addWidget(title);
    _paidAmount = new FitLabel(bodyFont(48, QFont::Bold), view);
    _paidAmount->setObjectName(QStringLiteral("tillPaidAmount"));
    _paidAmount->setAlignment(Qt::AlignCenter);
    column->addWidget(_paidAmount);
    _paidAt = plainLabel(view, bodyFont(15), Qt::AlignCenter);
    _paidAt->setObjectName(QStringLiteral("tillPaidAt"));
    column->addWidget(_paidAt);
    column->addStretch(1);
    // Both the paid and ended views start over through _newSale.
    QPushButton *again = bigButton(QStringLiteral("onGreen"), QStringLiteral("add"),
                                  QColor::fromRgb(StatusColors::done), QStringLiteral("new_sale"), view);
    again->setObjectName(QStringLiteral("tillNewSale"));
    keepToastsAbove(again);
    connect(again, &QPushButton::clicked, this, [this] { _newSale(); });
    column->addWidget(again);
    return view;
}

QWidget *TillScreen::_ended()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("tillEnded"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new GlyphView(QStringLiteral("cancel"), 96, kLightRed, view), 0, Qt::AlignHCenter);
    _endedText = plainLabel(view, bodyFont(20, QFont::Bold), Qt::AlignCenter);
    _endedText->setObjectName(QStringLiteral("tillEndedText"));
    column->addWidget(_endedText);
    _endedMessage = plainLabel(view, bodyFont(15), Qt::AlignCenter);
    _endedMessage->setObjectName(QStringLiteral("tillEndedMessage"));
    setLook(_endedMessage, QStringLiteral("tillPale"));
    column->addWidget(_endedMessage);
    column->addStretch(1);
    QPushButton *again = bigButton(QStringLiteral("gold"), QStringLiteral("add"), kNavy, QStringLiteral("new_sale"), view);
    again->setObjectName(QStringLiteral("tillEndedNewSale"));
    keepToastsAbove(again);
    connect(again, &QPushButton::clicked, this, [this] { _newSale(); });
    column->addWidget(again);
    return view;
}

qint64 TillScreen::_amount() const
{
    // An empty entry counts as zero. The entry holds at most ten digits, so toLongLong cannot
    // overflow.
    return _digits.isEmpty() ? 0 : _digits.toLongLong();
}

void TillScreen::_key(const QString &key)
{
    // The amount being charged stays as sent while its sale is made or a
    // prompt goes: a key then would change what the next press charges.
    if (_session->busy()->isBusy())
        return;
    // Taps give a selection click only when the platform provides haptics.
    if (platform::Haptics *haptics = services().haptics)
        haptics->selectionClick();
    if (key == QLatin1String("back")) {
        // chop on an empty entry leaves it empty.
        _digits.chop(1);
    } else if (_digits.size() < kKeyLimit) {
        // The limit is tested before the key, so "00" at 8 digits gives 10.
        QString next = _digits + key;
        // Leading zeros are dropped: "0" or "00" on an empty entry leaves it empty, and "00" after
        // "5" gives "500".
        while (next.startsWith(QLatin1Char('0')))
            next.remove(0, 1);
        _digits = next;
    }
    // Any accepted key clears the session's error, including a digit ignored at the limit.
    _session->setError(std::nullopt); // redraws
}

bool TillScreen::_typed(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress) // auto-repeats are presses too
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        _key(QStringLiteral("back"));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter charges only when the charge button would be enabled, and it is always consumed.
        if (!_session->busy()->isBusy() && _amount() > 0)
            _charge();
        return true;
    default:
        break;
    }
    const QString typed = event.text();
    // Only one typed character from 0 to 9 counts; "00" comes only from the keypad. Other keys
    // fall through to QWidget.
    if (typed.size() == 1 && typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9')) {
        _key(typed);
        return true;
    }
    return false;
}

void TillScreen::keyPressEvent(QKeyEvent *event)
{
    // The keyboard rules apply only while the entry view is shown.
    if (_views->currentWidget() == _entryView && _typed(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TillScreen::_charge()
{
    const qint64 amount = _amount();
    // A zero amount goes to the session as an empty text; the second argument is always empty
    // here.
    _session->create(amount > 0 ? QString::number(amount) : QString(), QString());
}

void TillScreen::_prompt()
{
    if (_phone->hasFocus())
        parkFocus(_phone);
    // The phone text goes to the session exactly as typed.
    _session->prompt(_phone->text());
}

void TillScreen::_newSale()
{
    // The session forgets its sale first, so _render below picks the entry view.
    _session->startAgain();
    _digits.clear();
    _phone->clear();
    _render();
    // The next key typed becomes part of the new amount.
    _entryView->setFocus();
}

void TillScreen::_announce(const QJsonObject &sale)
{
    Voice *voice = Voice::instance();
    const AppState *state = AppState::instance();
    // Without a voice or an app state the payment is not read out.
    if (!voice || !state)
        return;
    // Not waited for: the till goes on while the payment is read out.
    voice->payment(fieldNumber(sale, "amount_value", double(_amount())), QString(), state->api.lang,
                   QStringLiteral("sale:") + textForm(sale.value(QLatin1String("id"))), paymentTies(sale));
}

QCoro::Task<> TillScreen::_readVoice()
{
    const std::optional<bool> on = co_await voiceWanted(this);
    // Without a stored answer the till keeps its current voice setting.
    if (!on)
        co_return;
    _voiceOn = *on;
    _render();
}

QCoro::Task<> TillScreen::_toggleVoice()
{
    const bool next = !_voiceOn;
    // _voiceOn flips, and the toast shows, only once the new choice has been stored.
    const bool set = co_await setVoiceWanted(this, next);
    if (!set)
        co_return;
    _voiceOn = next;
    toast(this, uiText(next ? QStringLiteral("voice_on") : QStringLiteral("voice_off")));
    _render();
}

void TillScreen::_close()
{
    Navigator *navigator = Navigator::nearest(this);
    // The till pops itself only when it is the top page of its navigator; otherwise it hides and
    // is deleted later.
    if (navigator && navigator->top() == this && navigator->pop())
        return;
    hide();
    deleteLater();
}

void TillScreen::_render()
{
    const std::optional<QJsonObject> &sale = _session->sale();
    const QString state = _session->state();
    const QString error = _session->error().value_or(QString());
    const qint64 amount = _amount();

    _amountText->setText(money(double(amount)));
    // An amount below one gets the zero look.
    setLook(_amountText, amount < 1 ? QStringLiteral("tillZero") : QString());
    _entryError->setText(error);
    _chargeButton->setEnabled(!_session->busy()->isBusy() && amount > 0);

    // The sale, paid and ended views are refreshed only while a sale exists; with none, they keep
    // their old text but the entry view is shown.
    if (sale) {
        const QString message = fieldText(*sale, "message");
        _charged->setText(saleMoney(*sale, "charge", "amount"));
        _feeNote->setVisible(fieldTrue(*sale, "fee_on_top"));
        _qr->setText(fieldText(*sale, "url"));
        _saleError->setText(error);
        _saleError->setVisible(!error.isEmpty());
        // A sale waiting for the customer's PIN is not prompted again.
        _send->setEnabled(!_session->busy()->isBusy() && state != QLatin1String("waiting"));
        _message->setText(message);
        // An error hides the spinner row, so the error and the message never show together.
        _messageRow->setVisible(error.isEmpty() && !message.isEmpty());

        _paidAmount->setText(saleMoney(*sale, "amount"));
        const QString paidAt = textForm(sale->value(QLatin1String("paid_at")));
        _paidAt->setText(uiText(QStringLiteral("paid_at")) + QLatin1Char(' ') + paidAt);
        _paidAt->setVisible(!paidAt.isEmpty());

        // Every ended state but "expired" is shown as cancelled.
        _endedText->setText(uiText(state == QLatin1String("expired") ? QStringLiteral("sale_expired")
                                                                     : QStringLiteral("sale_cancelled")));
        _endedMessage->setText(message);
        _endedMessage->setVisible(!message.isEmpty());
    }

    _voice->setIcon(_voiceOn ? icon(QStringLiteral("volume_up"), 24, kGold)
                             : icon(QStringLiteral("volume_off"), 24, Qt::white));
    bindToolTip(_voice, _voiceOn ? QStringLiteral("voice_on") : QStringLiteral("voice_off"));
    const AppState *app = AppState::instance();
    _business->setText(app ? app->userText(QStringLiteral("business_name")) : QString());
    _business->setVisible(!_business->text().isEmpty());

    // No sale shows the entry view; "paid" shows the done view; a state that saleClosed accepts
    // shows the ended view; any other state shows the waiting view.
    QWidget *view = !sale                           ? _entryView
                    : state == QLatin1String("paid") ? _doneView
                    : saleClosed(state)              ? _endedView
                                                     : _saleView;
    _show(view);
    update(); // the colour of the whole till
}

void TillScreen::_show(QWidget *view)
{
    // Renders that keep the same view neither fade again nor move focus.
    if (_views->currentWidget() == view)
        return;
    crossFade(_views, view);
    if (view == _entryView) {
        // The entry view takes the keyboard unless another control of the till holds it.
        QWidget *holder = QApplication::focusWidget();
        if (!holder || !isAncestorOf(holder) || !holder->isVisible())
            _entryView->setFocus();
    } else if (view == _saleView && _phone->isVisibleTo(_saleView) && _phone->isEnabled()) {
        // What the member types next is the customer's phone.
        _phone->setFocus(Qt::OtherFocusReason);
    }
}

void TillScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool paid = _session->state() == QLatin1String("paid");
    // The whole till turns the done colour once the sale is paid and is navy otherwise.
    painter.fillRect(rect(), paid ? QColor::fromRgb(StatusColors::done) : kNavy);
}

void TillScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A null focus widget is no descendant, so the entry view then takes focus.
    if (_views->currentWidget() == _entryView && !isAncestorOf(QApplication::focusWidget()))
        _entryView->setFocus();
}

void TillScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language change redraws the texts that _render builds from uiText.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> followTill(TillScreen *till)
{
    const QPointer<AppState> state = AppState::instance();
    const QPointer<Writes> writes(Writes::instance());
    // The write session is noted before waiting, to tell a later sign-out from the same sign-in.
    const quint64 session = writes ? writes->session() : 0;
    // Suspends until the till's page has closed.
    co_await pageClosed(till);
    // Only for the member who made the sales: nothing after a sign-out.
    if (state && writes && writes->inSession() && writes->session() == session)
        state->dataChanged();
}

QCoro::Task<> openTill(QWidget *context)
{
    // A context's root navigator comes first, then the app's root; with neither, no till is made.
    Navigator *navigator = context ? Navigator::root(context) : nullptr;
    if (!navigator)
        navigator = rootNavigator();
    if (!navigator)
        co_return;
    auto *till = new TillScreen;
    navigator->push(till);
    // openTill finishes only after the till has closed and followTill has reported.
    co_await followTill(till);
}

} // namespace velmora
