/*
 * Builds and runs the screen for signing in: a credentials step (identifier and password, the
 * Google browser sign-in, links out) and a code step that replaces it when the service answers
 * with "two_factor". Each request runs as a coroutine while holding the shared _busy flag, and its
 * reply is sorted the same way. A "user" object signs in through AppState::signedInAs. A success
 * without one, or an unknown outcome, marks its step in _lost and starts a check of app/me. A
 * two-factor refusal opens the code step, and any other refusal is shown. While a check is
 * pending, the main buttons ask app/me again rather than resending, and all widget state is set
 * again in _render.
 */
#include "shell/sign_in_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"
#include "shell/desk_google.h"
#include "shell/open_account_sheet.h"
#include "ui/common/bind_text.h"
#include "ui/common/brand.h"
#include "ui/common/busy_button.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/language_switch.h"
#include "ui/common/line_input.h"
#include "ui/common/links.h"
#include "ui/common/page_scroll.h"
#include "ui/common/sheet.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/toast.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The frame's brand panel shows the logo from this window width on.
constexpr int kBrandPanelFrom = 900;

// A "gap" in whole seconds; `absent` when the field is missing or unreadable.
int gapOf(const QJsonObject &data, double absent)
{
    // Truncates toward zero, then clamps to 0..86400: 59.7 gives 59, -5 gives 0 and 100000 gives
    // 86400. The `absent` value goes through the same clamp.
    return int(qBound(0.0, std::trunc(fieldNumber(data, "gap", absent)), 86400.0));
}

// Labels built here show plain text, so a service message containing markup characters is shown
// literally, and they wrap to the form's width.
QLabel *plainLabel(QWidget *parent, qreal size, int weight = QFont::Medium)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(bodyFont(size, weight));
    return label;
}

QPushButton *textButton(const QString &name, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    bindText(button, key);
    setButtonKind(button, ButtonKind::text);
    return button;
}

// A thin horizontal line in the card border's colour.
class Rule : public QWidget {
public:
    explicit Rule(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The colour is read from the current theme at each paint, so the line follows a theme switch
    // on its next repaint.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentColors().fieldBorder); }
};

// The bold "G" in Google's blue.
QIcon googleMark()
{
    const qreal ratio = 2;
    // Drawn at twice the size with a device pixel ratio of 2, so the 20 by 20 logical icon stays
    // sharp on high-density screens. The transparent fill leaves only the glyph visible.
    QPixmap picture(QSize(20, 20) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(bodyFont(18, QFont::Bold));
    painter.setPen(QColor::fromRgb(0xFF4285F4));
    painter.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("G"));
    return QIcon(picture);
}

QLineEdit *field(const QString &name, const QString &iconName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFont(bodyFont(15));
    // The code field passes an empty icon name and so gets no leading icon.
    if (!iconName.isEmpty())
        edit->addAction(icon(iconName, 20, Tone::muted), QLineEdit::LeadingPosition);
    return edit;
}

// A field's caption above it.
QLabel *caption(const QString &key, QWidget *buddy, QWidget *parent)
{
    auto *label = plainLabel(parent, 13, QFont::DemiBold);
    bindText(label, key);
    label->setBuddy(buddy);
    return label;
}

// Whether a reply signs the member in: the service's own success with its "user".
bool signsIn(const ApiResult &reply)
{
    return reply.ok() && reply->value(QLatin1String("user")).isObject();
}

// What the member who signed out is told of the writes that her sign-out
// cut short (on their way, or being checked), by what they may have changed:
// each once, the password first, since it decides how she signs in again.
QStringList cutShortNotes(const QStringList &keys)
{
    static const char *const notes[] = {"signed_out_password", "signed_out_withdrawal", "signed_out_refund",
                                        "signed_out_change"};
    // One flag per note, all false at the start. Several keys of the same kind set the same flag,
    // so each note is listed at most once.
    bool told[std::size(notes)] = {};
    for (const QString &key : keys) {
        // Only the part before the first '#' is compared: a key such as "withdraw/7#2" is read as
        // "withdraw/7". Any path that matches none of the three falls to the general note.
        const QString path = key.section(QLatin1Char('#'), 0, 0);
        const std::size_t note = path == QLatin1String("settings/password")        ? 0
                                 : path.startsWith(QLatin1String("withdraw/")) ? 1
                                 : path.startsWith(QLatin1String("refunds/"))  ? 2
                                                                               : 3;
        told[note] = true;
    }
    QStringList out;
    // The output follows the table's order, not the keys' order: keys "refunds/a" then
    // "settings/password" give the password note first, then the refund note. An empty key list
    // gives an empty list.
    for (std::size_t note = 0; note < std::size(notes); ++note)
        if (told[note])
            out.append(QLatin1String(notes[note]));
    return out;
}

} // namespace

SignInScreen::SignInScreen(QWidget *parent) : QWidget(parent)
{
    // Said once, to whoever stands at the frame after a sign-out: what it
    // cut short on its way or being checked (it may have been done), and
    // changes confirmed before it that never left.
    if (Writes *writes = Writes::instance()) {
        // An error set here stays in the error box until the first action resets _error.
        QStringList notes = cutShortNotes(writes->takeCutShort());
        if (writes->takeNotSent() > 0)
            notes.append(QStringLiteral("signed_out_not_sent"));
        if (!notes.isEmpty())
            _error = Message{notes, {}};
    }
    _busy = new Busy(this);
    _resending = new Busy(this);
    _ticker = new QTimer(this);
    _ticker->setObjectName(QStringLiteral("resendTicker"));
    _ticker->setInterval(1000);
    // One tick per second lowers _gap, and at zero or below the timer stops. With a gap of 3 the
    // button reads 3, then 2, then 1, then the plain resend text, enabled again.
    connect(_ticker, &QTimer::timeout, this, [this] {
        --_gap;
        if (_gap <= 0)
            _ticker->stop();
        _render();
    });
    _recheck = new QTimer(this);
    _recheck->setObjectName(QStringLiteral("whoIsHereAgain"));
    _recheck->setSingleShot(true);
    // Single-shot: each unanswered question to app/me arms it once with its next wait. _checkNow
    // stops it before asking at once.
    connect(_recheck, &QTimer::timeout, this, &SignInScreen::_checkNow);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 10, 12, 0);
    top->addStretch(1);
    top->addWidget(_language());
    page->addLayout(top);

    auto *scroll = newPageScroll(QString());
    scroll->setParent(this);
    scroll->viewport()->setAutoFillBackground(false);
    auto *area = new QWidget;
    area->setAutoFillBackground(false);
    auto *centre = new QVBoxLayout(area);
    centre->setContentsMargins(32, 16, 32, 32);
    // _render reads this widget's layout to switch the side margins between 32 and 48.
    _column = area;
    auto *form = new QWidget(area);
    form->setMaximumWidth(400);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // No alignment on the form: its wrapped texts need the height for its
    // width, which an aligned item would not be given.
    auto *middle = new QHBoxLayout;
    middle->addStretch(1);
    // A stretch factor of 100 against 1 on each side gives the form nearly all the width up to its
    // 400 maximum, and the spare width is split evenly around it.
    middle->addWidget(form, 100);
    middle->addStretch(1);
    centre->addStretch(1);
    centre->addLayout(middle);
    centre->addStretch(1);
    scroll->setWidget(area);
    page->addWidget(scroll, 1);

    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _brand = new Brand(48, form);
    column->addWidget(_brand, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    _title = new QLabel(form);
    _title->setObjectName(QStringLiteral("signInTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    _title->setFont(headingFont(26));
    column->addWidget(_title);
    _subtitle = plainLabel(form, 14.5);
    _subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    setMuted(_subtitle);
    column->addWidget(_subtitle);
    _errorBox = plainLabel(form, 14, QFont::DemiBold);
    _errorBox->setObjectName(QStringLiteral("signInError"));
    column->addWidget(_errorBox);
    column->addSpacing(4);

    // The credentials step.
    _credentials = new QWidget(form);
    auto *credentials = new QVBoxLayout(_credentials);
    credentials->setContentsMargins(0, 0, 0, 0);
    credentials->setSpacing(8);
    _identifier = field(QStringLiteral("identifier"), QStringLiteral("person_outline"), _credentials);
    _identifier->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Enter in the identifier moves on to the password instead of signing in.
    connect(_identifier, &QLineEdit::returnPressed, this, [this] { _password->setFocus(); });
    credentials->addWidget(caption(QStringLiteral("identifier"), _identifier, _credentials));
    credentials->addWidget(_identifier);
    credentials->addSpacing(6);
    _password = field(QStringLiteral("password"), QStringLiteral("lock_outline"), _credentials);
    _eye = _password->addAction(QIcon(), QLineEdit::TrailingPosition);
    _eye->setObjectName(QStringLiteral("togglePassword"));
    // The eye only flips the flag; _render sets the echo mode and swaps the icon.
    connect(_eye, &QAction::triggered, this, [this] {
        _hidden = !_hidden;
        _render();
    });
    connect(_password, &QLineEdit::returnPressed, this, [this] { _signIn(); });
    credentials->addWidget(caption(QStringLiteral("password"), _password, _credentials));
    credentials->addWidget(_password);
    auto *forgot = textButton(QStringLiteral("forgotPassword"), QStringLiteral("forgot_password"), _credentials);
    connect(forgot, &QPushButton::clicked, this, [this] { openSite(QStringLiteral("forgot-password"), this); });
    credentials->addWidget(forgot, 0, Qt::AlignRight);
    _signInButton = new BusyButton(_busy, QStringLiteral("sign_in"), _credentials);
    _signInButton->setObjectName(QStringLiteral("signIn"));
    connect(_signInButton, &QPushButton::clicked, this, [this] { _signIn(); });
    credentials->addWidget(_signInButton);

    _googleBlock = new QWidget(_credentials);
    auto *google = new QVBoxLayout(_googleBlock);
    google->setContentsMargins(0, 8, 0, 0);
    google->setSpacing(12);
    auto *divider = new QHBoxLayout;
    divider->setSpacing(12);
    auto *orLabel = plainLabel(_googleBlock, 13);
    orLabel->setWordWrap(false);
    bindText(orLabel, QStringLiteral("or"));
    setMuted(orLabel);
    divider->addWidget(new Rule(_googleBlock), 1, Qt::AlignVCenter);
    divider->addWidget(orLabel);
    divider->addWidget(new Rule(_googleBlock), 1, Qt::AlignVCenter);
    google->addLayout(divider);
    _googleButton = new QPushButton(_googleBlock);
    _googleButton->setObjectName(QStringLiteral("googleButton"));
    setButtonKind(_googleButton, ButtonKind::outlined);
    _googleButton->setIcon(googleMark());
    _googleButton->setIconSize(QSize(20, 20));
    bindText(_googleButton, QStringLiteral("continue_google"));
    connect(_googleButton, &QPushButton::clicked, this, [this] { _google(); });
    google->addWidget(_googleButton);
    _googleWaiting = new QWidget(_googleBlock);
    _googleWaiting->setObjectName(QStringLiteral("googleWaiting"));
    auto *waiting = new QHBoxLayout(_googleWaiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(10);
    waiting->addWidget(new Spinner(16, 2, std::nullopt, _googleWaiting), 0, Qt::AlignVCenter);
    auto *inBrowser = plainLabel(_googleWaiting, 13);
    bindText(inBrowser, QStringLiteral("google_in_browser"));
    setMuted(inBrowser);
    waiting->addWidget(inBrowser, 1);
    auto *cancel = textButton(QStringLiteral("googleCancel"), QStringLiteral("cancel"), _googleWaiting);
    // Cancel only tells the attempt to stop. _googleDesk then sees run() end and clears the
    // waiting row.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (_attempt)
            _attempt->cancel();
    });
    waiting->addWidget(cancel, 0, Qt::AlignVCenter);
    google->addWidget(_googleWaiting);
    credentials->addWidget(_googleBlock);

    auto *noAccount = new QHBoxLayout;
    noAccount->setContentsMargins(0, 8, 0, 0);
    noAccount->setSpacing(2);
    noAccount->addStretch(1);
    auto *noAccountText = plainLabel(_credentials, 14);
    noAccountText->setWordWrap(false);
    bindText(noAccountText, QStringLiteral("no_account"));
    setMuted(noAccountText);
    noAccount->addWidget(noAccountText);
    auto *open = textButton(QStringLiteral("openAccount"), QStringLiteral("open_account"), _credentials);
    connect(open, &QPushButton::clicked, this, [this] { _openAccount(); });
    noAccount->addWidget(open);
    noAccount->addStretch(1);
    credentials->addLayout(noAccount);
    column->addWidget(_credentials);

    // The code step.
    _codeStep = new QWidget(form);
    auto *codeStep = new QVBoxLayout(_codeStep);
    codeStep->setContentsMargins(0, 0, 0, 0);
    codeStep->setSpacing(8);
    _code = field(QStringLiteral("code"), QString(), _codeStep);
    _code->setMaxLength(12);
    codeInput(_code);
    _code->setAlignment(Qt::AlignCenter);
    QFont codeFont = bodyFont(24, QFont::Bold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    _code->setFont(codeFont);
    connect(_code, &QLineEdit::returnPressed, this, [this] { _verify(); });
    codeStep->addWidget(caption(QStringLiteral("code"), _code, _codeStep));
    codeStep->addWidget(_code);
    codeStep->addSpacing(8);
    _confirmButton = new BusyButton(_busy, QStringLiteral("confirm"), _codeStep);
    _confirmButton->setObjectName(QStringLiteral("confirm"));
    connect(_confirmButton, &QPushButton::clicked, this, [this] { _verify(); });
    codeStep->addWidget(_confirmButton);
    _resendButton = new QPushButton(_codeStep);
    _resendButton->setObjectName(QStringLiteral("resend"));
    setButtonKind(_resendButton, ButtonKind::text);
    connect(_resendButton, &QPushButton::clicked, this, [this] { _resend(); });
    codeStep->addWidget(_resendButton, 0, Qt::AlignHCenter);
    auto *back = textButton(QStringLiteral("back"), QStringLiteral("back"), _codeStep);
    connect(back, &QPushButton::clicked, this, [this] {
        // Clearing _method is what makes _render switch back to the credentials step.
        _method.reset();
        // A check under way goes on saying so.
        if (!_checking)
            _error.reset();
        _render();
        _focusStep();
    });
    codeStep->addWidget(back, 0, Qt::AlignHCenter);
    column->addWidget(_codeStep);

    // Any change of either busy flag re-renders, so buttons enable and relabel as requests start
    // and end.
    connect(_busy, &Busy::changed, this, [this] { _render(); });
    connect(_resending, &Busy::changed, this, [this] { _render(); });
    // The state's news re-translate the screen and bring the Google button
    // when the app information arrives late.
    if (AppState *state = AppState::instance())
        connect(state, &AppState::changed, this, &SignInScreen::_render);
    _render();
}

SignInScreen::~SignInScreen()
{
    _ticker->stop();
    if (_attempt)
        _attempt->cancel();
}

QWidget *SignInScreen::_language()
{
    return new LanguageSwitch(this);
}

void SignInScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Title, subtitle, error and resend texts are set in _render rather than bound, so a language
    // change has to re-render them.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void SignInScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The brand panel and the side margins depend on the window width, so every resize re-renders.
    _render();
}

void SignInScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _render();
    // Keys typed at once go to the field the member fills next.
    const QWidget *focused = QApplication::focusWidget();
    // A visible widget of this screen that already has focus keeps it; otherwise the step's field
    // takes it.
    if (focused && isAncestorOf(focused) && focused->isVisible())
        return;
    _focusStep();
}

void SignInScreen::_focusStep()
{
    // The step's first field, or, with the identifier filled in, the
    // password: what the member types next after a refusal, Back or Cancel.
    const QWidget *focused = QApplication::focusWidget();
    if (qobject_cast<const QLineEdit *>(focused) && isAncestorOf(focused) && focused->isVisible())
        return;
    // In the code step the target is the code field. In the credentials step it is the identifier
    // while that is blank after trimming, else the password. A hidden or disabled target is left
    // alone.
    QLineEdit *next = _method ? _code : _identifier->text().trimmed().isEmpty() ? _identifier : _password;
    if (next->isVisibleTo(this) && next->isEnabled())
        next->setFocus(Qt::OtherFocusReason);
}

void SignInScreen::_dropFocus()
{
    QWidget *focused = QApplication::focusWidget();
    // Focus is cleared only when it lies inside this screen; focus elsewhere in the application is
    // left where it is.
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

QCoro::Task<> SignInScreen::_signIn()
{
    AppState *state = AppState::instance();
    if (!state || _busy->isBusy())
        co_return; // Enter obeys the busy flag as the button does
    // Nothing is sent again before app/me has answered.
    if (_checking) {
        _checkNow();
        co_return;
    }
    _dropFocus();
    // The identifier is trimmed, but the password is sent exactly as typed.
    const QString identifier = _identifier->text().trimmed();
    const QString password = _password->text();
    if (identifier.isEmpty() || password.isEmpty()) {
        _error = Message{{QStringLiteral("fill_both")}, {}};
        _render();
        _focusStep();
        co_return;
    }
    // The hold covers the request and whatever follows it below, including a check of app/me,
    // which then finds _busy already held.
    Busy::Hold hold = _busy->take();
    _error.reset();
    _render();

    JsonBody body{{QStringLiteral("identifier"), identifier}, {QStringLiteral("password"), password}};
    const auto reply =
        co_await whileAlive(this, state->api.postNotAWrite(QStringLiteral("auth/login"), std::move(body)));
    // Replies are sorted in this order. A "user" object signs in. A success without one, or an
    // outcome the reply leaves unknown, becomes a lost answer to check with app/me. A refusal
    // carrying "two_factor" opens the code step, and any other refusal goes to _refused. An empty
    // result ends here with nothing changed.
    if (!reply)
        co_return;
    // An accepted reply without its member is as unreadable as a lost one.
    if (signsIn(*reply))
        _accept(reply->value());
    else if (reply->ok() || outcomeUnknown(*reply))
        co_await whileAlive(this, _answerLost(Step::login));
    else if (fieldTrue(reply->error().data, "two_factor"))
        _enterCodeStep(Step::login, reply->error());
    else
        co_await whileAlive(this, _refused(Step::login, reply->error()));
}

QCoro::Task<> SignInScreen::_verify()
{
    AppState *state = AppState::instance();
    if (!state || _busy->isBusy())
        co_return;
    // The code is not sent again before app/me has answered: the service may
    // have taken it, and would now call it expired.
    if (_checking) {
        _checkNow();
        co_return;
    }
    _dropFocus();
    const QString code = _code->text().trimmed();
    // An empty code sends nothing and shows no error; the field just takes the keyboard again.
    if (code.isEmpty()) {
        _focusStep();
        co_return;
    }
    Busy::Hold hold = _busy->take();
    _error.reset();
    _render();

    JsonBody body{{QStringLiteral("code"), code}};
    const auto reply =
        co_await whileAlive(this, state->api.postNotAWrite(QStringLiteral("auth/verify_2fa"), std::move(body)));
    // Sorted as in sign-in, but without the two_factor branch, since the code step has no further
    // step to open.
    if (!reply)
        co_return;
    // Never "expired" for a lost answer: the code may have signed the member in.
    if (signsIn(*reply))
        _accept(reply->value());
    else if (reply->ok() || outcomeUnknown(*reply))
        co_await whileAlive(this, _answerLost(Step::code));
    else
        co_await whileAlive(this, _refused(Step::code, reply->error()));
}

QCoro::Task<> SignInScreen::_answerLost(Step step)
{
    // Sets the step's bit (1, 2 or 4), so a later refusal on it waits for app/me. The check starts
    // with no refusal kept, so if app/me reports nobody it shows "sign_in_answer_lost".
    _lost |= unsigned(step);
    return _checkWhoIsHere(step, std::nullopt);
}

QCoro::Task<> SignInScreen::_refused(Step step, ApiException refusal)
{
    // Only a step whose answer was lost earlier defers its refusal. If the login bit is set and a
    // login refusal arrives, the refusal is stored in the check and read only if app/me reports
    // nobody signed in.
    if (_lostOn(step)) {
        // It may answer a repeat of what signed her in already ("expired").
        std::optional<ApiException> pending(std::move(refusal));
        co_await whileAlive(this, _checkWhoIsHere(step, std::move(pending)));
        co_return;
    }
    // Nobody is signed in here: the refusal's words are all there is to show.
    _readRefusal(step, refusal);
}

void SignInScreen::_readRefusal(Step step, const ApiException &refusal)
{
    // The service's message replaces whatever the error box showed before.
    _error = Message{{}, refusal.message};
    // An expired code ends the code step and clears its lost bit, so the next code step starts
    // with nothing in doubt.
    if (step == Step::code && fieldTrue(refusal.data, "expired")) {
        _method.reset();
        _lost &= ~unsigned(Step::code);
    }
    _render();
    _focusStep();
    // A Google refusal marked "signup" also opens the account sheet, after its message is shown.
    if (step == Step::google && fieldTrue(refusal.data, "signup"))
        _openAccount();
}

QCoro::Task<> SignInScreen::_checkWhoIsHere(Step step, std::optional<ApiException> refusal)
{
    // A new check replaces any earlier one and restarts the back-off at its first wait.
    _checking = Check{step, std::move(refusal)};
    _tries = 0;
    co_await whileAlive(this, _askWhoIsHere());
}

void SignInScreen::_checkNow()
{
    // Does nothing when no check is pending or a question is already out. Otherwise the timed
    // retry is cancelled and replaced by an immediate one.
    if (!_checking || _asking)
        return;
    _recheck->stop();
    _askWhoIsHere();
}

QCoro::Task<> SignInScreen::_askWhoIsHere()
{
    AppState *state = AppState::instance();
    if (!state || !_checking || _asking)
        co_return;
    // The main buttons spin; held already when a step's own action asks.
    Busy::Hold hold = _busy->take();
    // _asking blocks overlapping questions from _checkNow and the timer; it is cleared only after
    // app/me returns.
    _asking = true;
    _recheck->stop();
    // While the question is out, the error box shows the checking note in place of any earlier
    // message.
    _error = Message{{QStringLiteral("sign_in_checking")}, {}};
    _render();
    const auto me = co_await whileAlive(this, state->api.get(QStringLiteral("app/me")));
    if (!me)
        co_return;
    _asking = false;
    // The check may have ended while waiting, for instance through _accept; then nothing more is
    // said.
    if (!_checking)
        co_return;
    if (signsIn(*me)) {
        _accept(me->value());
        co_return;
    }
    // Only the service's own word says who is here: a session it no longer
    // knows is nobody too. Anything else (no answer, a gateway's page, a
    // failure of its own) is asked again after a while.
    const bool answered = me->ok() || me->error().signIn || me->error().newToken;
    if (answered) {
        // The check ends here. A refusal kept from a lost step is read now; otherwise the member
        // is told the answer was lost.
        const Check done = *std::exchange(_checking, std::nullopt);
        // Released before _readRefusal, so what it renders no longer shows the buttons as busy.
        hold.release();
        if (done.refusal) {
            _readRefusal(done.step, *done.refusal);
            co_return;
        }
        _error = Message{{QStringLiteral("sign_in_answer_lost")}, {}};
    } else {
        const Writes *writes = Writes::instance();
        const std::vector<std::chrono::milliseconds> waits =
            writes && !writes->backOff.empty() ? writes->backOff : std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)};
        // The wait index grows with each try but stops at the last entry. With three waits, tries
        // 0, 1, 2 and 3 use the first, second, third and third wait. Without Writes, or with an
        // empty back-off, every retry waits one second.
        _recheck->start(waits[std::min(_tries++, waits.size() - 1)]);
        _error = Message{{QStringLiteral("sign_in_not_checked")}, {}};
    }
    // Released before rendering, so the main buttons show "try again" enabled while the next try
    // waits.
    hold.release();
    _render();
    _focusStep();
}

QCoro::Task<> SignInScreen::_resend()
{
    AppState *state = AppState::instance();
    // A resend already running leaves the hold false and this call returns. The confirm button's
    // _busy is separate, so a code check and a resend can run at the same time.
    Busy::Hold hold = _resending->take();
    if (!state || !hold)
        co_return;
    // The button waits for its countdown: the keyboard goes on in the code
    // field, where the new code is typed.
    if (_resendButton->hasFocus())
        _code->setFocus(Qt::OtherFocusReason);
    const auto reply = co_await whileAlive(this, state->api.postNotAWrite(QStringLiteral("auth/resend_2fa")));
    if (!reply)
        co_return;
    if (reply->ok()) {
        // The subtitle text is replaced only when the reply carries a message string; otherwise
        // the earlier one stays.
        if (reply->value().value(QLatin1String("message")).isString())
            _message = fieldText(reply->value(), "message");
        // A success without a gap still starts a 60-second countdown, while a refusal without one
        // (below) starts none.
        _countdown(gapOf(reply->value(), 60));
        _focusStep();
        co_return;
    }
    // The countdown from the refusal is set before the refusal is handled, so the button's wait
    // holds whichever path _refused takes.
    _countdown(gapOf(reply->error().data, 0));
    co_await whileAlive(this, _refused(Step::code, reply->error()));
}

void SignInScreen::_countdown(int seconds)
{
    _ticker->stop();
    // Negative seconds become 0; zero leaves the timer stopped and the button enabled at once.
    _gap = qMax(0, seconds);
    if (_gap > 0)
        _ticker->start();
    _render();
}

void SignInScreen::_enterCodeStep(Step step, const ApiException &refusal)
{
    // A new code step: nothing of the lost answers before it is in doubt.
    _lost &= ~(unsigned(step) | unsigned(Step::code));
    // The refusal's "method" chooses the step's texts. "app" shows the fixed app subtitle and
    // hides resend. Any other value, or none (taken as "email"), shows the service's message and
    // offers resend.
    const QString method = fieldText(refusal.data, "method");
    _method = method.isEmpty() ? QStringLiteral("email") : method;
    _message = refusal.message;
    // The field is cleared so a code typed for an earlier step is not sent again.
    _code->clear();
    _countdown(gapOf(refusal.data, 0));
    _code->setFocus(Qt::OtherFocusReason);
}

void SignInScreen::_accept(const ApiReply &reply)
{
    AppState *state = AppState::instance();
    if (!state)
        return;
    // The check and its timer stop before signing in, so no later app/me answer acts on this
    // screen.
    _checking.reset();
    _recheck->stop();
    // The root replaces this screen by the signed-in layout.
    state->signedInAs(reply.value(QLatin1String("user")).toObject());
}

void SignInScreen::_openAccount()
{
    showSheet(openAccountSheet, this);
}

void SignInScreen::_google()
{
    _googleDesk();
}

QCoro::Task<> SignInScreen::_googleDesk()
{
    // A second Google attempt, or one started during another request, is ignored.
    if (_attempt || _busy->isBusy())
        co_return;
    auto *attempt = new DeskGoogle(this);
    _attempt = attempt;
    _error.reset();
    _render();

    // Control waits here while the browser flow runs. The waiting row and its cancel button show
    // because _attempt is set.
    const auto end = co_await whileAlive(this, attempt->run());
    if (!end)
        co_return; // closed: the attempt was cancelled with it
    // Deleted later from the event loop. _attempt is a QPointer and so becomes null once the
    // object is gone.
    attempt->deleteLater();
    if (end->kind == DeskGoogleEnd::Kind::failure) {
        _error = Message{{QStringLiteral("google_failed")}, {}};
    } else if (end->kind == DeskGoogleEnd::Kind::answer) {
        const DeskGoogleAnswer &answer = end->answer;
        if (answer.signup) {
            _error = Message{{QStringLiteral("google_finish_signup")}, {}};
        } else if (!answer.code) {
            const QString error = answer.error.value_or(QString());
            _error = Message{{error == QLatin1String("cancelled") ? QStringLiteral("google_cancelled")
                              : error == QLatin1String("timeout") ? QStringLiteral("google_timeout")
                                                                   : QStringLiteral("google_failed")},
                             {}};
        } else {
            // The waiting row goes away before the exchange, and the main buttons spin under _busy
            // while the code and verifier are traded.
            _attempt = nullptr;
            Busy::Hold hold = _busy->take();
            JsonBody body{{QStringLiteral("code"), *answer.code}, {QStringLiteral("verifier"), answer.verifier}};
            const auto alive = co_await whileAlive(this, _googleTrade(std::move(body)));
            if (!alive)
                co_return;
        }
    }
    // Each ending reached here clears the attempt and re-renders. The Google button comes back
    // enabled when nothing is busy and no check is pending.
    _attempt = nullptr;
    _render();
    _focusStep();
}

QCoro::Task<> SignInScreen::_googleTrade(JsonBody body)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Sorted as in the password sign-in, with lost and refused outcomes tagged Step::google so
    // that a "signup" refusal can open the account sheet.
    const auto reply =
        co_await whileAlive(this, state->api.postNotAWrite(QStringLiteral("auth/google_code"), std::move(body)));
    if (!reply)
        co_return;
    // The service may have signed her in with a code no answer came back for.
    if (signsIn(*reply))
        _accept(reply->value());
    else if (reply->ok() || outcomeUnknown(*reply))
        co_await whileAlive(this, _answerLost(Step::google));
    else if (fieldTrue(reply->error().data, "two_factor"))
        _enterCodeStep(Step::google, reply->error());
    else
        co_await whileAlive(this, _refused(Step::google, reply->error()));
}

void SignInScreen::_render()
{
    const AppState *state = AppState::instance();
    const auto text = [](const char *key) { return uiText(QLatin1String(key)); };
    const bool codeStep = _method.has_value();
    const bool app = codeStep && *_method == QLatin1String("app");
    const bool busy = _busy->isBusy();

    // The brand panel counts only when this screen sits inside a larger window at least 900 wide.
    // Then the form hides its own logo and widens its side margins from 32 to 48.
    const QWidget *top = window();
    const bool panel = top && top != this && top->width() >= kBrandPanelFrom;
    _brand->setVisible(!panel);
    const int side = panel ? 48 : 32;
    if (QLayout *layout = _column->layout())
        layout->setContentsMargins(side, 16, side, 32);

    _title->setText(text(codeStep ? "code_title" : "sign_in_title"));
    // The credentials step shows the fixed subtitle. The code step shows the app text for method
    // "app", else the service's _message; an empty message hides the label.
    _subtitle->setText(!codeStep ? text("sign_in_sub") : app ? text("code_app") : _message);
    _subtitle->setVisible(!_subtitle->text().isEmpty());
    _errorBox->setVisible(_error.has_value());
    if (_error) {
        QStringList paragraphs;
        // Translation keys come first, one paragraph each, then the service's text, all joined by
        // a blank line. Keys "signed_out_password" and "signed_out_not_sent" give two paragraphs.
        for (const QString &key : _error->keys)
            paragraphs.append(uiText(key));
        if (!_error->text.isEmpty())
            paragraphs.append(_error->text);
        _errorBox->setText(paragraphs.join(QStringLiteral("\n\n")));
    }

    _credentials->setVisible(!codeStep);
    _codeStep->setVisible(codeStep);
    _password->setEchoMode(_hidden ? QLineEdit::Password : QLineEdit::Normal);
    _eye->setIcon(icon(_hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 20, Tone::muted));

    // The block is hidden when there is no state or the app information has no Google client id.
    const bool googleAvailable = state && !fieldId(state->appInfo, "google_client_id").isEmpty();
    _googleBlock->setVisible(googleAvailable);
    // Disabled during any request, during its own attempt, and while a check is pending.
    _googleButton->setEnabled(!busy && !_attempt && !_checking);
    // While app/me is waited for, the main action asks it again, and only that.
    bindText(_signInButton, _checking ? QStringLiteral("try_again") : QStringLiteral("sign_in"));
    bindText(_confirmButton, _checking ? QStringLiteral("try_again") : QStringLiteral("confirm"));
    _googleWaiting->setVisible(bool(_attempt));

    // Method "app" gets number hints; any other method allows letters and marks the text as
    // sensitive.
    _code->setInputMethodHints(app ? Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText
                                   : Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    _resendButton->setVisible(codeStep && !app);
    // Enabled only after the countdown ends, with no resend running and no check pending. During
    // the wait the text shows the seconds left through the "n" placeholder.
    _resendButton->setEnabled(_gap <= 0 && !_resending->isBusy() && !_checking);
    _resendButton->setText(_gap > 0 ? fill(text("resend_in"), {{QStringLiteral("n"), QString::number(_gap)}})
                                    : text("resend_code"));
}

} // namespace velmora
