/*
 * Builds and runs the two-step sign-in page, plus its password prompt and backup-codes dialog. The
 * constructor lays out a status card, notices and three action buttons. `_load` fetches GET
 * "twofactor" into `_status` or `_error`, and `_render`/`_present` show or hide every part from
 * that reply. Turning on hands off to the setup page, whose callback runs the static
 * `_afterSetup`; new codes go through `askPassword`, a post through the app's writes, then
 * `CodesDialog`; turning off opens the off sheet. `_codesUnsure` is set whenever a change got no
 * answer and cleared only once new codes have been shown.
 */
#include "shell/two_step.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "shell/two_step_parts.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

// A centred, wrapping label in the body font; plain-text format shows server texts literally
// instead of parsing them as markup.
QLabel *textLine(QWidget *parent, qreal size, int weight = QFont::Medium)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(bodyFont(size, weight));
    return label;
}

// The password prompt: the caller's title, one obscured field, "cancel" and
// "continue"; Enter in the field is "continue".
class PasswordDialog : public CardDialog {
    Q_OBJECT

public:
    PasswordDialog(QWidget *window, const QString &title) : CardDialog(window)
    {
        setObjectName(QStringLiteral("passwordDialog"));
        setPreferredWidth(400);
        addTitle(title);
        _field = new TextField(QStringLiteral("your_password"), card());
        _field->setObjectName(QStringLiteral("password"));
        _field->setObscured(true);
        column()->addWidget(_field);

        auto *cancel = new QPushButton(card());
        cancel->setObjectName(QStringLiteral("cancel"));
        bindText(cancel, QStringLiteral("cancel"));
        setButtonKind(cancel, ButtonKind::text);
        // Neither button is auto-default, so Enter is never taken by a button; it reaches the
        // field's `returnPressed` below, which accepts.
        cancel->setAutoDefault(false);
        auto *go = new QPushButton(card());
        go->setObjectName(QStringLiteral("continue"));
        bindText(go, QStringLiteral("continue"));
        setButtonKind(go, ButtonKind::filled);
        go->setAutoDefault(false);
        addActions({cancel, go});
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(go, &QPushButton::clicked, this, &QDialog::accept);
        connect(_field->edit(), &QLineEdit::returnPressed, this, &QDialog::accept);
        // The field takes focus at once, so the member can type without clicking.
        _field->edit()->setFocus();
    }

    // Read by `askPassword` while the dialog emits `accepted`.
    QString text() const { return _field->text(); }

private:
    TextField *_field = nullptr;
};

// The new backup codes, shown once: each in bold monospace in wrapping rows,
// "copy" (every code on a line of its own) and "saved_them", the only way out.
class CodesDialog : public CardDialog {
    Q_OBJECT

public:
    CodesDialog(QWidget *window, const QStringList &codes) : CardDialog(window, false)
    {
        setObjectName(QStringLiteral("backupCodesDialog"));
        setPreferredWidth(440);
        bindText(addTitle(QString()), QStringLiteral("backup_codes"));
        auto *text = new QLabel(card());
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        bindText(text, QStringLiteral("backup_codes_text"));
        column()->addWidget(text);

        auto *box = new QWidget(card());
        box->setObjectName(QStringLiteral("codes"));
        auto *flow = new FlowLayout(10, 6, box);
        // The system's fixed-width font, bold at 16 px, so the characters of different codes line
        // up.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(16);
        mono.setBold(true);
        for (const QString &code : codes) {
            auto *label = new QLabel(code, box);
            label->setObjectName(QStringLiteral("code"));
            label->setTextFormat(Qt::PlainText);
            label->setFont(mono);
            // Mouse selection lets a single code be copied, beside the copy-all button.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            flow->addWidget(label);
        }
        column()->addWidget(box);

        auto *copy = new QPushButton(card());
        copy->setObjectName(QStringLiteral("copy"));
        bindText(copy, QStringLiteral("copy"));
        copy->setIcon(icon(QStringLiteral("content_copy"), 18, Tone::primary));
        setButtonKind(copy, ButtonKind::text);
        copy->setAutoDefault(false);
        auto *saved = new QPushButton(card());
        saved->setObjectName(QStringLiteral("savedThem"));
        bindText(saved, QStringLiteral("saved_them"));
        setButtonKind(saved, ButtonKind::filled);
        saved->setAutoDefault(false);
        addActions({copy, saved});
        // `codes` is captured by value, so the lambda keeps its own list; two codes become two
        // lines on the clipboard.
        connect(copy, &QPushButton::clicked, this, [this, codes] {
            QGuiApplication::clipboard()->setText(codes.join(QLatin1Char('\n')));
            toast(this, uiText(QStringLiteral("copied")));
        });
        connect(saved, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

// Nothing only when "backup_codes" is absent or not an array; an empty array gives an empty list.
// Each element goes through `textForm`, whatever its JSON type.
std::optional<QStringList> backupCodes(const QJsonObject &reply)
{
    const QJsonValue list = reply.value(QLatin1String("backup_codes"));
    if (!list.isArray())
        return std::nullopt;
    QStringList codes;
    for (const QJsonValue &code : list.toArray())
        codes << textForm(code);
    return codes;
}

QCoro::Task<> showBackupCodes(QPointer<QWidget> window, QStringList codes)
{
    // The window may have closed while the caller was waiting; then nothing is shown and the task
    // ends.
    if (!window)
        co_return;
    co_await openDialog(new CodesDialog(window, codes), window);
}

namespace two_step_form {

QPushButton *mainButton(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    bindText(button, key);
    setButtonKind(button, ButtonKind::filled);
    button->setAutoDefault(false);
    return button;
}

void dropFocus(QWidget *page)
{
    if (QWidget *focused = page->focusWidget())
        focused->clearFocus();
}

} // namespace two_step_form

TwoStepScreen::TwoStepScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("two_step")));

    auto *scroll = newPageScroll(QString());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("card"));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 24, 20, 24);
    inside->setSpacing(10);
    // Both icons sit in the card; once a status exists, `_present` shows exactly one of them.
    _onIcon = new GlyphView(QStringLiteral("verified_user"), 56, QColor::fromRgba(StatusColors::done), card);
    _offIcon = new QLabel(card);
    _offIcon->setObjectName(QStringLiteral("offIcon"));
    _offIcon->setPixmap(iconPixmap(QStringLiteral("shield"), 56, QColor::fromRgba(StatusColors::waiting), true));
    _offIcon->setAlignment(Qt::AlignCenter);
    _heading = textLine(card, 18, QFont::Bold);
    _heading->setObjectName(QStringLiteral("heading"));
    _line = textLine(card, 14);
    _line->setObjectName(QStringLiteral("statusLine"));
    setMuted(_line);
    inside->addWidget(_onIcon, 0, Qt::AlignHCenter);
    inside->addWidget(_offIcon, 0, Qt::AlignHCenter);
    inside->addWidget(_heading);
    inside->addWidget(_line);
    column->addWidget(card);

    _required = textLine(content, 14, QFont::Bold);
    _required->setObjectName(QStringLiteral("required"));
    setTextTone(_required, TextTone::failed);
    bindText(_required, QStringLiteral("two_step_required"));
    column->addWidget(_required);

    _unavailable = textLine(content, 14);
    _unavailable->setObjectName(QStringLiteral("unavailable"));
    setMuted(_unavailable);
    bindText(_unavailable, QStringLiteral("two_step_unavailable"));
    column->addWidget(_unavailable);

    _turnOnButton = two_step_form::mainButton(QStringLiteral("turn_on"), content);
    _turnOnButton->setObjectName(QStringLiteral("turnOn"));
    _turnOnButton->setIcon(icon(QStringLiteral("lock"), 20, Tone::onPrimary));
    connect(_turnOnButton, &QPushButton::clicked, this, [this] { _turnOn(); });
    column->addWidget(_turnOnButton);

    _unsure = textLine(content, 14, QFont::DemiBold);
    _unsure->setObjectName(QStringLiteral("codesMaybeReplaced"));
    setTextTone(_unsure, TextTone::failed);
    bindText(_unsure, QStringLiteral("codes_maybe_replaced"));
    column->addWidget(_unsure);

    _newCodesButton = new QPushButton(content);
    _newCodesButton->setObjectName(QStringLiteral("newBackupCodes"));
    bindText(_newCodesButton, QStringLiteral("new_backup_codes"));
    _newCodesButton->setProperty("tall", true); // 50 high
    setButtonKind(_newCodesButton, ButtonKind::outlined);
    _newCodesButton->setIcon(icon(QStringLiteral("key"), 20, Tone::primary));
    // `_newCodes` takes a `Hold` from this `Busy` for the password question, so a second click
    // meanwhile gets no hold and ends.
    _newCodesBusy = new Busy(this, {_newCodesButton});
    connect(_newCodesButton, &QPushButton::clicked, this, [this] { _newCodes(); });
    column->addWidget(_newCodesButton);
    // New codes on their way or being checked, also from this page opened
    // before: held, saying why; codes whose answer was lost may have
    // replaced the ones the member has.
    const WriteOf codes(QStringLiteral("twofactor/action"), QStringLiteral("backup"));
    // These controls go to `postFrom` in `_newCodes`, tying the button to the backup-codes write.
    _newCodesControls = writeControls(_newCodesBusy, codes, _newCodesButton);
    // Only the checking phase sets the flag here; a write still merely on its way leaves it false.
    if (Writes *writes = Writes::instance(); writes && writes->phase(codes.key()) == Writes::Phase::checking)
        _codesUnsure = true;

    _turnOffButton = new QPushButton(content);
    _turnOffButton->setObjectName(QStringLiteral("turnOff"));
    bindText(_turnOffButton, QStringLiteral("turn_off"));
    setButtonKind(_turnOffButton, ButtonKind::text);
    setTextTone(_turnOffButton, TextTone::failed);
    connect(_turnOffButton, &QPushButton::clicked, this, [this] { _turnOff(); });
    column->addWidget(_turnOffButton, 0, Qt::AlignHCenter);
    // A turn-off on its way or being checked, also from this page opened
    // before: held, saying why; the status loads again once it is known.
    _turnOffBusy = new Busy(this, {_turnOffButton});
    // The turn-off write's own controls are made in the off sheet; the page only follows it.
    followWrite(_turnOffBusy, WriteOf(QStringLiteral("twofactor/action"), QStringLiteral("disable")), _turnOffButton);
    // The view of two-step sign-in: new codes or a turn-off end once this
    // page shows what Velmora has, and are held until then.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("twofactor"), QString(), [this] { return _load(); },
                            QStringLiteral("twofactor"));
    // The stretch keeps the card and buttons at the top when the page is taller than its content.
    column->addStretch(1);
    scroll->setWidget(content);

    // The retry callback discards `_load`'s task; the load still runs and renders its result.
    _body = new LoadView(scroll, [this] { _load(); });
    page->addWidget(deskNarrow(_body), 1);

    // Rendered before loading, so the load view shows the loading state (`_loading` starts true)
    // while the request is out.
    _render();
    _load();
}

void TwoStepScreen::changeEvent(QEvent *event)
{
    // The heading and status line are set with `uiText` during rendering, so a language change has
    // to rebuild them.
    if (event->type() == QEvent::LanguageChange)
        _render();
    QWidget::changeEvent(event);
}

// Each call takes a ticket, and only the newest ticket's reply is applied. If load A starts, then
// load B, and A answers last, `newest(A)` is false and A is dropped. A dropped reply, or a page
// destroyed while waiting (`whileAlive` gives nothing), still returns true.
QCoro::Task<bool> TwoStepScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("twofactor")));
    if (!reply || !_order.newest(ticket))
        co_return true;
    // Stays false from the first applied reply on, so later loads keep the page's content in
    // place.
    _loading = false;
    if (reply->ok()) {
        _status = reply->value();
        _error.reset();
    } else {
        // A failure leaves the previous `_status` in place. `_error` is set even when
        // `handleApiError` gives no text, then to an empty string.
        _error = handleApiError(reply->error()).value_or(QString());
    }
    _render();
    // The result reaches the writes through the record callback registered in the constructor.
    co_return reply->ok();
}

void TwoStepScreen::_render()
{
    // A button the member was on may go (Turn on once it is on): the
    // keyboard stays on the page, on the button that takes its place. The
    // window's own focus, kept also while a dialog over it is the active one.
    QWidget *focused = window()->focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    _present();
    focused = window()->focusWidget();
    // Nothing to move when the keyboard was elsewhere, or when it is still on a visible widget of
    // this page.
    if (!hadFocus || (focused && isAncestorOf(focused) && focused->isVisible()))
        return;
    // The first visible, enabled button in page order gets focus. After turning on, for example,
    // Turn on is hidden and New backup codes takes its place.
    for (QPushButton *button : {_turnOnButton, _newCodesButton, _turnOffButton}) {
        if (button->isVisibleTo(this) && button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With no usable button, the load view keeps the keyboard on the page.
    _body->setFocus(Qt::OtherFocusReason);
}

void TwoStepScreen::_present()
{
    _body->present(_loading, _error, _status.has_value());
    // Without any status yet, only the load view's state counts; the card and buttons keep their
    // last settings.
    if (!_status)
        return;
    const TwoStepStatus status{*_status};
    const bool active = status.active();
    _onIcon->setVisible(active);
    _offIcon->setVisible(!active);
    if (active) {
        _heading->setText(uiText(QStringLiteral("two_step_on")));
        // The method picks the text key: method "app" reads key "tf_app". The target, when
        // present, and the backup count follow, each after " · ".
        QString line = uiText(QStringLiteral("tf_") + status.method());
        if (!status.target().isEmpty())
            line += QStringLiteral(" · ") + status.target();
        line += QStringLiteral(" · ") +
                fill(uiText(QStringLiteral("backup_left")), {{QStringLiteral("n"), status.backupLeft()}});
        _line->setText(line);
    } else {
        _heading->setText(uiText(QStringLiteral("two_step_is_off")));
        _line->setText(uiText(QStringLiteral("two_step_why")));
    }
    // The required notice shows only while two-step is off, since it asks to turn it on.
    _required->setVisible(status.required() && !active);
    // When the feature is off, the unavailable notice shows and none of the three buttons does.
    _unavailable->setVisible(!status.featureOn());
    _turnOnButton->setVisible(status.featureOn() && !active);
    _newCodesButton->setVisible(status.featureOn() && active);
    // The codes notice waits until two-step is active, since only then do codes exist.
    _unsure->setVisible(_codesUnsure && active);
    // A required two-step sign-in cannot be turned off from here. With the feature on, active and
    // required, only New backup codes shows.
    _turnOffButton->setVisible(status.featureOn() && active && !status.required());
}

void TwoStepScreen::_turnOn()
{
    // The setup page is built from the current status, so there is nothing to start before the
    // first load.
    if (!_status)
        return;
    // Weak pointers, because the setup callback can run after this page or the window is gone.
    const QPointer<QWidget> window(this->window());
    const QPointer<TwoStepScreen> page(this);
    pushPage(this, newSetupScreen(TwoStepStatus{*_status}, [window, page](std::optional<QStringList> codes) {
                 _afterSetup(window, page, codes);
             }));
}

QCoro::Task<> TwoStepScreen::_afterSetup(QPointer<QWidget> window, QPointer<TwoStepScreen> page,
                                         std::optional<QStringList> codes)
{
    // No codes means the enable got no answer. A live page says the codes may have been replaced
    // and reloads; otherwise a longer toast goes over the window.
    if (!codes) {
        if (page)
            co_await page->_maybeReplaced();
        else
            tellOver(window, std::nullopt);
    } else {
        co_await showBackupCodes(window, *codes);
        if (page) {
            // The codes just shown are the ones that work, as after new backup codes.
            page->_codesUnsure = false;
            // The reload picks up the new active state and backup count.
            co_await page->_load();
        }
    }
    AppState *state = AppState::instance();
    if (state && state->user)
        state->refresh();
}

QCoro::Task<> TwoStepScreen::_newCodes()
{
    AppState *state = AppState::instance();
    // Through the password question: one question at a time.
    Busy::Hold hold = _newCodesBusy->take();
    // An empty hold means the password question is already open from an earlier click.
    if (!state || !hold)
        co_return;
    const QPointer<TwoStepScreen> self(this);
    const QPointer<QWidget> window(this->window());
    const std::optional<QString> password = co_await askPassword(this, uiText(QStringLiteral("new_backup_codes")));
    // All three are checked after the await: the page or window may have closed, or the member
    // cancelled.
    if (!self || !password || !window)
        co_return;
    // The hold covers only the question; the write controls in `ends` govern the button while the
    // post runs.
    hold.release();
    JsonBody body;
    body.emplace_back(QStringLiteral("action"), QStringLiteral("backup"));
    body.emplace_back(QStringLiteral("password"), *password);
    // Sent over the window, not the page: codes made while the page was left
    // are shown all the same, since the old ones no longer work. The writes
    // hold it until this page (or one opened again) shows what Velmora has.
    WriteEnds ends{window, _newCodesControls, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("twofactor/action"), QStringLiteral("backup")),
                                         std::move(body));
    // An empty reply ends quietly.
    if (!reply)
        co_return;
    if (outcomeUnknown(*reply)) {
        // They may have been replaced: said on the page until new ones are shown.
        if (self) {
            self->_codesUnsure = true;
            self->_render();
            toastUnknown(self);
        } else {
            tellOver(window, std::nullopt);
        }
        co_return;
    }
    // A refusal with no text from `handleApiError` shows nothing; a text goes red on the page, or
    // over the window when the page is gone.
    if (!reply->ok()) {
        const std::optional<QString> text = handleApiError(reply->error());
        if (self && text)
            toast(self, *text, true);
        else if (text)
            tellOver(window, text);
        co_return;
    }
    const std::optional<QStringList> codes = backupCodes(reply->value());
    // A success without a list gets an error toast only while the page still exists.
    if (!codes) {
        if (self)
            toast(self, uiText(QStringLiteral("backup_codes_missing")), true);
        co_return;
    }
    // Shown over the window even when the page is gone, since the old codes have stopped working.
    co_await showBackupCodes(window, *codes);
    // The codes just shown are the working ones, so the notice goes.
    if (self) {
        self->_codesUnsure = false;
        self->_render();
    }
}

void TwoStepScreen::tellOver(const QPointer<QWidget> &window, const std::optional<QString> &refusal)
{
    // Not over the sign-in or the lock: the member who asked is not there.
    const AppState *state = AppState::instance();
    if (!window || !state || !state->user || state->locked)
        return;
    if (refusal) {
        toast(window, *refusal, true);
        return;
    }
    // Without a refusal, the toast says two-step may have changed.
    Toast::Options options;
    options.error = true;
    options.duration = 8000; // a longer sentence, and the member should read it
    Toast::open(window, uiText(QStringLiteral("two_step_maybe_changed")), std::move(options));
}

QCoro::Task<> TwoStepScreen::_maybeReplaced()
{
    // Set before rendering, so the notice appears without waiting for the reload; it still shows
    // only while two-step is active.
    _codesUnsure = true;
    toastUnknown(this);
    _render();
    co_await _load();
}

QCoro::Task<> TwoStepScreen::_turnOff()
{
    if (!_status)
        co_return;
    // An empty method counts as "app", so the sheet offers no "send me a code" button.
    QString method = fieldText(*_status, "method");
    if (method.isEmpty())
        method = QStringLiteral("app");
    // A named builder: a lambda made inside the awaited expression is
    // destroyed twice by GCC 12's coroutines.
    const QPointer<TwoStepScreen> self(this);
    SheetBuilder builder = [method, self](SheetHandle handle) { return newOffSheet(method, handle, self.data()); };
    const auto closed = co_await whileAlive(this, showSheet(std::move(builder), this, true));
    // Nothing when the page died while the sheet was open, or when the sheet closed without a
    // value (Escape, a click beside it).
    if (!closed || !*closed)
        co_return;
    // Either way the writes load this page again, the button held until then.
    if ((*closed)->canConvert<FormOutcome>()) {
        _codesUnsure = true;
        toastUnknown(this);
        _render();
        co_return;
    }
    // True means the service turned it off; the reload comes through the writes.
    if ((*closed)->toBool())
        toast(this, uiText(QStringLiteral("two_step_off")));
}

QCoro::Task<std::optional<QString>> askPassword(QWidget *context, QString title)
{
    // Without a widget or its window there is nowhere to ask, so no password.
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        co_return std::nullopt;
    auto *dialog = new PasswordDialog(window, title);
    // The text is taken as the dialog accepts, before it is released.
    auto typed = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, typed] { *typed = dialog->text(); });
    co_await openDialog(dialog, window);
    // Stays empty when the dialog was rejected, because only `accepted` fills it.
    co_return *typed;
}

} // namespace velmora

#include "two_step.moc"
