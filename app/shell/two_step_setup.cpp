/*
 * Builds the page that turns two-step sign-in on, in two stages inside one scrolling column. The
 * first stage offers the ways as WayCards in one button group, with the password and, when needed,
 * an e-mail field; the main button sends a start action. A successful start stores the service's
 * reply in _startReply, hides the first stage and inserts a second stage with a code field for the
 * way the reply names, and from then on the main button sends the enable action. Holds taken in
 * _begin keep the two actions from overlapping, and _render reapplies the e-mail field's
 * visibility and the error line after each change. Through newSetupScreen the caller receives the
 * backup codes, or nullopt when the outcome is unknown.
 */
#include "core/app_state.h"
#include "core/json_fields.h"
#include "shell/two_step_parts.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/qr_view.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

using namespace two_step_form;

// One offered way on a card: the radio choice, its title and what it means.
// A press anywhere on the card chooses it.
class WayCard : public QFrame {
public:
    // The radio is named after the way. The title and subtitle are bound to keys built from it:
    // for example, way "sms" reads "tf_sms" and "tf_sms_text".
    WayCard(const QString &way, QButtonGroup *group, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        _radio = new QRadioButton(this);
        _radio->setObjectName(way);
        // In the shared exclusive group, checking one card's radio unchecks the others.
        group->addButton(_radio);
        row->addWidget(_radio, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(this);
        title->setTextFormat(Qt::PlainText);
        title->setFont(bodyFont(15, QFont::Bold));
        bindText(title, QStringLiteral("tf_") + way);
        auto *subtitle = new QLabel(this);
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        subtitle->setFont(bodyFont(13));
        setMuted(subtitle);
        bindText(subtitle, QStringLiteral("tf_") + way + QStringLiteral("_text"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }

    QRadioButton *radio() const { return _radio; }

protected:
    // click() runs the group's exclusivity and the toggled signal just as a press on the radio
    // would. A checked exclusive radio stays checked, so a second press changes nothing.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            _radio->click();
        QFrame::mousePressEvent(event);
    }

private:
    QRadioButton *_radio = nullptr;
};

// The setup page: the first stage until the service has started a way, the
// second (that way's code) for the rest of the page's life.
class SetupScreen : public QWidget {
    Q_OBJECT

public:
    // _status decides whether the sms way is offered and whether an e-mail is asked for.
    // _onEnabled runs after an enable that succeeded or whose outcome is unknown.
    SetupScreen(TwoStepStatus status, std::function<void(std::optional<QStringList>)> onEnabled)
        : _status(std::move(status)), _onEnabled(std::move(onEnabled))
    {
        setObjectName(QStringLiteral("twoStepSetup"));
        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        page->setSpacing(0);
        page->addWidget(pageBar(QStringLiteral("turn_on")));

        auto *scroll = newPageScroll(QString());
        auto *content = new QWidget;
        _column = new QVBoxLayout(content);
        _column->setContentsMargins(16, 16, 16, 24);
        _column->setSpacing(14);

        _first = new QWidget(content);
        auto *first = new QVBoxLayout(_first);
        first->setContentsMargins(0, 0, 0, 0);
        first->setSpacing(12);
        auto *choose = new QLabel(_first);
        choose->setTextFormat(Qt::PlainText);
        choose->setWordWrap(true);
        choose->setFont(bodyFont(15, QFont::Bold));
        bindText(choose, QStringLiteral("choose_way"));
        first->addWidget(choose);
        auto *group = new QButtonGroup(this);
        // The cards run in this order: app first, sms only when the status has a phone, and e-mail
        // last. Without a phone, two cards are shown.
        QStringList ways{QStringLiteral("app")};
        if (_status.hasPhone())
            ways << QStringLiteral("sms");
        ways << QStringLiteral("email");
        for (const QString &way : ways) {
            auto *card = new WayCard(way, group, _first);
            // _method starts as "app", so the app card starts checked.
            card->radio()->setChecked(way == _method);
            // toggled fires for the card that loses the check as well as for the one that gains
            // it. Only the gaining card updates _method and re-renders, which shows or hides the
            // e-mail field.
            connect(card->radio(), &QRadioButton::toggled, this, [this, way](bool on) {
                if (!on)
                    return;
                _method = way;
                _render();
            });
            first->addWidget(card);
        }
        // This field's visibility is left to _render.
        _email = new TextField(QStringLiteral("email"), _first);
        _email->setObjectName(QStringLiteral("email"));
        _email->setHelperKey(QStringLiteral("tf_email_add"));
        _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        first->addWidget(_email);
        _password = new TextField(QStringLiteral("your_password"), _first);
        _password->setObjectName(QStringLiteral("password"));
        _password->setObscured(true);
        _password->setLeadingIcon(QStringLiteral("lock"));
        // Enter in the password field starts, as the main button does in this stage. A second
        // press while the start runs gets an empty hold in _begin and does nothing.
        connect(_password->edit(), &QLineEdit::returnPressed, this, [this] { _start(); });
        first->addWidget(_password);
        _column->addWidget(_first);

        _errorLine = errorLine(content);
        _main = mainButton(QStringLiteral("continue"), content);
        _main->setObjectName(QStringLiteral("main"));
        // The main button's action depends only on whether a start reply is held: start before it,
        // enable after it.
        connect(_main, &QPushButton::clicked, this, [this] {
            if (_startReply)
                _enable();
            else
                _start();
        });
        // While an action holds the Busy, _main is its control and spinWhileBusy shows a spinner
        // over it.
        _busy = new Busy(this, {_main});
        spinWhileBusy(_main, _busy);
        _column->addWidget(_errorLine);
        _column->addWidget(_main);
        _column->addStretch(1);
        scroll->setWidget(content);
        page->addWidget(deskNarrow(scroll), 1);
        // The first render applies the e-mail visibility for the default way.
        _render();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // A password typed at once goes in: the stage's first field has the keyboard.
        const QWidget *focused = QApplication::focusWidget();
        // Focus moves only when nothing visible inside the page already has it, so a field the
        // member chose keeps focus.
        if (!focused || !isAncestorOf(focused) || !focused->isVisible())
            _focusStage();
    }

private:
    // The first field of the stage shown: the code, or the e-mail when it is
    // asked for and else the password.
    void _focusStage()
    {
        // _code exists only after _showSecondStage, which runs right after _startReply is set.
        // Testing _startReply first keeps _code from being read while null.
        QLineEdit *first = _startReply ? _code->edit() : _email->isVisibleTo(this) ? _email->edit() : _password->edit();
        first->setFocus(Qt::OtherFocusReason);
    }

    // The start of the main action: the page busy, no keyboard focus, no
    // error; an empty hold while the action runs already.
    Busy::Hold _begin()
    {
        Busy::Hold hold = _busy->take();
        // An empty hold means another action holds the Busy. Nothing is reset, and the caller
        // returns at once.
        if (hold) {
            dropFocus(this);
            _error.reset();
            _render();
        }
        return hold;
    }

    // Sends the chosen way, the password and the trimmed e-mail text, even when the e-mail field
    // is hidden. On success it keeps the reply and builds the second stage; on failure it keeps
    // the error text for the error line.
    QCoro::Task<> _start()
    {
        AppState *state = AppState::instance();
        Busy::Hold hold = _begin();
        if (!state || !hold)
            co_return;
        JsonBody body{{QStringLiteral("action"), QStringLiteral("start")},
                      {QStringLiteral("method"), _method},
                      {QStringLiteral("password"), _password->text()},
                      {QStringLiteral("email"), _email->text().trimmed()}};
        const auto reply = co_await whileAlive(this, twoStepAction(state, std::move(body)));
        // An empty reply ends the task without touching the page.
        if (!reply)
            co_return;
        if (reply->ok()) {
            _startReply = reply->value();
            _showSecondStage();
        } else {
            _error = handleApiError(reply->error());
        }
        // The hold is released first, so the page is no longer busy when the error shows and focus
        // returns to the stage.
        hold.release();
        _render();
        _focusStage();
    }

    // Asks for a new code outside the Busy, so it runs even while another action holds the page.
    // Its result is shown as a toast, not on the error line.
    QCoro::Task<> _resend()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return;
        JsonBody body{{QStringLiteral("action"), QStringLiteral("resend")}};
        // A new code, no record: as often as the member asks.
        const auto reply =
            co_await whileAlive(this, state->api.postNotAWrite(QStringLiteral("twofactor/action"), std::move(body)));
        if (reply)
            toastResult(this, *reply);
    }

    QCoro::Task<> _enable()
    {
        AppState *state = AppState::instance();
        Busy::Hold hold = _begin();
        if (!state || !hold)
            co_return;
        JsonBody body{{QStringLiteral("action"), QStringLiteral("enable")},
                      {QStringLiteral("code"), _code->text().trimmed()}};
        // The page may be gone by the time the reply arrives. self is therefore checked before any
        // member is touched, and onEnabled is copied so the callback can still run.
        const QPointer<SetupScreen> self(this);
        const std::function<void(std::optional<QStringList>)> onEnabled = _onEnabled;
        // Waited on the state, not the page: once the service has turned
        // two-step on, its backup codes are shown even if the page was left.
        // Below, members are touched only while `self` still lives.
        const auto reply = co_await whileAlive(state, twoStepAction(state, std::move(body)));
        if (!reply)
            co_return;
        // Without an answer it may be on, with codes the member never saw:
        // the page closes and the status page says so.
        if (outcomeUnknown(*reply)) {
            if (self)
                _close();
            if (onEnabled)
                onEnabled(std::nullopt);
            co_return;
        }
        // The error text is worked out even when the page has gone, but it is shown only while
        // self lives.
        if (!reply->ok()) {
            const std::optional<QString> text = handleApiError(reply->error());
            if (self) {
                _error = text;
                hold.release();
                _render();
                _focusStage();
            }
            co_return;
        }
        // On success the page closes first, then the caller receives the codes. A reply without
        // codes gives an empty list, which differs from the nullopt of an unknown outcome.
        if (self)
            _close();
        if (onEnabled)
            onEnabled(backupCodes(reply->value()).value_or(QStringList{}));
    }

    void _close()
    {
        // The page is popped only when it is the navigator's top. Otherwise, with another page
        // above or no navigator, it is deleted later, so a late close never pops a different page.
        Navigator *navigator = Navigator::nearest(this);
        if (navigator && navigator->top() == this)
            navigator->pop();
        else
            deleteLater();
    }

    // Builds the second stage for the way the service started, which may
    // differ from the one chosen.
    void _showSecondStage()
    {
        // The first stage is hidden, not deleted, so _email and _password stay valid for _render
        // and _focusStage.
        _first->hide();
        auto *second = new QWidget;
        second->setObjectName(QStringLiteral("secondStage"));
        auto *column = new QVBoxLayout(second);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // The reply's method field picks the layout: "app" gets a QR code and a key to type, and
        // any other way gets the service's message and a resend button.
        const bool app = fieldText(*_startReply, "method") == QLatin1String("app");
        if (app) {
            auto *scan = new QLabel(second);
            scan->setTextFormat(Qt::PlainText);
            scan->setWordWrap(true);
            bindText(scan, QStringLiteral("tf_scan"));
            column->addWidget(scan);
            auto *qr = new QrView(fieldText(*_startReply, "uri"), 210, QrLevel::Low, second);
            qr->setObjectName(QStringLiteral("qr"));
            column->addWidget(qr, 0, Qt::AlignHCenter);
            auto *orType = new QLabel(second);
            orType->setTextFormat(Qt::PlainText);
            orType->setAlignment(Qt::AlignCenter);
            orType->setWordWrap(true);
            setMuted(orType);
            bindText(orType, QStringLiteral("tf_or_type"));
            column->addWidget(orType);
            const QString secret = fieldText(*_startReply, "secret");
            auto *key = new QLabel(secret, second);
            key->setObjectName(QStringLiteral("secret"));
            key->setTextFormat(Qt::PlainText);
            key->setAlignment(Qt::AlignCenter);
            key->setWordWrap(true);
            key->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(16);
            mono.setBold(true);
            key->setFont(mono);
            column->addWidget(key);
            auto *copy = new QPushButton(second);
            copy->setObjectName(QStringLiteral("copy"));
            bindText(copy, QStringLiteral("copy"));
            copy->setIcon(icon(QStringLiteral("content_copy"), 18, Tone::primary));
            setButtonKind(copy, ButtonKind::text);
            copy->setAutoDefault(false);
            connect(copy, &QPushButton::clicked, this, [this, secret] {
                // All whitespace is removed from the copied key, so "ABCD EFGH" is copied as
                // "ABCDEFGH". The label keeps the key as sent.
                QGuiApplication::clipboard()->setText(QString(secret).remove(QRegularExpression(QStringLiteral("\\s"))));
                toast(this, uiText(QStringLiteral("copied")));
            });
            column->addWidget(copy, 0, Qt::AlignHCenter);
        } else {
            auto *message = new QLabel(fieldText(*_startReply, "message"), second);
            message->setObjectName(QStringLiteral("message"));
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            column->addWidget(message);
            auto *resend = new QPushButton(second);
            resend->setObjectName(QStringLiteral("resend"));
            bindText(resend, QStringLiteral("resend_code"));
            setButtonKind(resend, ButtonKind::text);
            resend->setAutoDefault(false);
            connect(resend, &QPushButton::clicked, this, [this] { _resend(); });
            column->addWidget(resend, 0, Qt::AlignLeft);
        }
        _code = new TextField(QStringLiteral("code"), second);
        _code->setObjectName(QStringLiteral("code"));
        QLineEdit *edit = _code->edit();
        edit->setMaxLength(12);
        codeInput(edit);
        edit->setAlignment(Qt::AlignCenter);
        QFont big = bodyFont(26, QFont::Bold);
        big.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        edit->setFont(big);
        // App codes get a digits-only keyboard. Sent codes get a Latin keyboard without automatic
        // capitals.
        edit->setInputMethodHints(app ? Qt::ImhDigitsOnly : Qt::ImhPreferLatin | Qt::ImhNoAutoUppercase);
        // Enter in the code field enables, as the relabelled main button does.
        connect(edit, &QLineEdit::returnPressed, this, [this] { _enable(); });
        column->addWidget(_code);
        // The second stage goes right after the hidden first stage, which keeps it above the error
        // line and the main button.
        _column->insertWidget(_column->indexOf(_first) + 1, second);
        bindText(_main, QStringLiteral("turn_on"));
        edit->setFocus(Qt::OtherFocusReason);
    }

    void _render()
    {
        // The e-mail field shows only in the first stage, with the e-mail way chosen, when the
        // status has no e-mail. For example, choosing "email" without an e-mail on the status
        // shows it, and switching to "app" hides it again.
        _email->setVisible(!_startReply && _method == QLatin1String("email") && !_status.hasEmail());
        showError(_errorLine, _error);
    }

    TwoStepStatus _status;
    std::function<void(std::optional<QStringList>)> _onEnabled;
    QString _method = QStringLiteral("app");
    // nullopt leaves the error line empty.
    std::optional<QString> _error;
    // A successful start sets this, and nothing clears it. It both marks the second stage and
    // carries the way's data: method, uri, secret and message.
    std::optional<QJsonObject> _startReply;

    Busy *_busy = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_first = nullptr;
    TextField *_email = nullptr;
    TextField *_password = nullptr;
    TextField *_code = nullptr;
    QLabel *_errorLine = nullptr;
    QPushButton *_main = nullptr;
};

} // namespace

// The page is created without a parent; the caller places and owns it.
QWidget *newSetupScreen(TwoStepStatus status, std::function<void(std::optional<QStringList>)> onEnabled)
{
    return new SetupScreen(std::move(status), std::move(onEnabled));
}

} // namespace velmora

#include "two_step_setup.moc"
