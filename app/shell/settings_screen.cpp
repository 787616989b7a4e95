/*
 * Builds the settings page from titled groups of tiles, along with the parts only this page uses:
 * switches whose values are held by a service or the tray, the password sheet, the theme sheet and
 * sign-out. The constructor builds every tile once. _render runs on AppState::changed and on
 * language change; it shows or hides tiles by permission, account type and role, and sets
 * subtitles and switches from the state. A switch is set again from its source after a click, not
 * left as clicked. Long actions are coroutines awaited through whileAlive, so an object gone while
 * waiting is not touched. signOutTile and confirmSignOut are also used by the profile screen.
 */
#include "shell/settings_screen.h"

#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "core/translations.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/desk_tray.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/links.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/released.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/spinner.h"
#include "ui/common/switch_button.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/form_save.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace velmora {

namespace {

// The state whose member is being signed out, while that runs.
QPointer<AppState> signingOut;

// Every leading icon is 22 in the primary tone, so the tiles line up.
GlyphView *leadingIcon(const QString &name)
{
    return new GlyphView(name, 22, Tone::primary);
}

// A titled card: the title upper-cased in small bold muted letters above it,
// the tiles inside it in order.
class Group : public QWidget {
public:
    // The object name is "group_" plus the title key; the two business groups share a key and get
    // distinct names after construction.
    Group(QString titleKey, QWidget *parent) : QWidget(parent), _titleKey(std::move(titleKey))
    {
        setObjectName(QStringLiteral("group_") + _titleKey);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        _title = new QLabel(this);
        _title->setTextFormat(Qt::PlainText);
        QFont font = bodyFont(12, QFont::Bold);
        // Letter spacing is in absolute units, for the small upper-cased title.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        _title->setFont(font);
        _title->setContentsMargins(16, 0, 16, 0);
        setMuted(_title);
        column->addWidget(_title);
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("card"));
        _tiles = new QVBoxLayout(card);
        _tiles->setContentsMargins(4, 4, 4, 4);
        _tiles->setSpacing(0);
        column->addWidget(card);
        // Sets the first title now; changeEvent sets it again on each language change.
        _retitle();
    }

    // Returns the tile with the type it was passed, so the constructor can add a tile and keep it
    // in a typed member in one step.
    template <typename T>
    T *add(T *tile)
    {
        _tiles->addWidget(tile);
        return tile;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // Only the group title is set again here.
        if (event->type() == QEvent::LanguageChange)
            _retitle();
    }

private:
    // QString::toUpper applies no locale rules.
    void _retitle() { _title->setText(uiText(_titleKey).toUpper()); }

    QString _titleKey;
    QLabel *_title = nullptr;
    QVBoxLayout *_tiles = nullptr;
};

// The switch of a choice kept in the store, which it shows on until it has been read.
class StoredSwitch : public QWidget {
public:
    // Base for a switch whose value lives in a service. `_wanted` stays empty until the first read
    // returns. While it is empty, both subclasses show the switch as on but disabled, so a click
    // cannot write over a value not yet known.
    StoredSwitch(const QString &titleKey, const QString &subtitleKey, const QString &iconName, QWidget *parent)
        : QWidget(parent)
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(0);
        _tile = new SwitchTile(titleKey, subtitleKey, this);
        _tile->setObjectName(titleKey);
        _tile->setLeading(leadingIcon(iconName));
        // `clicked` carries the toggle's new state; the subclass decides in _change, and _render
        // then sets the toggle from `_wanted`.
        connect(_tile->toggle(), &SwitchButton::clicked, this, [this](bool on) { _change(on); });
        _column->addWidget(_tile);
    }

protected:
    // Keeps what `wanted` reads, while the view lives.
    QCoro::Task<> _read(QCoro::Task<bool> wanted)
    {
        // An empty result ends the read without touching `_wanted` or rendering.
        const std::optional<bool> on = co_await whileAlive(this, std::move(wanted));
        if (!on)
            co_return;
        _wanted = *on;
        _render();
    }
    virtual void _change(bool on) = 0;
    // The base calls _render once a read arrives; each subclass builds everything _render touches
    // before it starts a read.
    virtual void _render() = 0;

    QVBoxLayout *_column = nullptr;
    SwitchTile *_tile = nullptr;
    std::optional<bool> _wanted;
};

// This computer's alerts. Off and fixed while the alert service is not ready.
class AlertsSwitch : public StoredSwitch {
public:
    // Renders at once, disabled until the read, then reads the stored choice only if the service
    // exists.
    explicit AlertsSwitch(QWidget *parent)
        : StoredSwitch(QStringLiteral("pc_alerts"), QStringLiteral("pc_alerts_text"),
                       QStringLiteral("notifications_active"), parent)
    {
        _render();
        if (PushService *push = PushService::instance())
            _read(push->wanted());
    }

private:
    void _change(bool on) override { _store(on); }

    // Does nothing but render while the service is missing or not ready, while a change is already
    // running, or before the first read; the render puts the toggle back. Otherwise `_wanted`
    // takes the new value at once, and `_busy` keeps the switch disabled until setWanted ends.
    QCoro::Task<> _store(bool on)
    {
        PushService *push = PushService::instance();
        if (!push || !push->ready() || _busy || !_wanted) {
            _render();
            co_return;
        }
        _busy = true;
        _wanted = on;
        _render();
        const auto alive = co_await whileAlive(this, push->setWanted(on));
        // If the view went while waiting, nothing more is touched.
        if (!alive)
            co_return;
        _busy = false;
        _render();
    }

    // Example: ready, read as true and not busy gives checked and enabled; ready but not yet read
    // gives checked but disabled; a service that is not ready gives unchecked and disabled,
    // whatever was read.
    void _render() override
    {
        const PushService *push = PushService::instance();
        const bool ready = push && push->ready();
        _tile->toggle()->setChecked(ready && _wanted.value_or(true));
        _tile->toggle()->setEnabled(ready && !_busy && _wanted.has_value());
    }

    bool _busy = false;
};

// Spoken payments, with "Try it" under the switch, which speaks a sample
// whatever the switch says.
class VoiceSwitch : public StoredSwitch {
public:
    explicit VoiceSwitch(QWidget *parent)
        : StoredSwitch(QStringLiteral("voice_title"), QStringLiteral("voice_text"), QStringLiteral("record_voice_over"),
                       parent)
    {
        // Named "voice" on the whole widget; the switch tile inside keeps its title key as its own
        // name.
        setObjectName(QStringLiteral("voice"));
        auto *tryIt = new QPushButton(this);
        tryIt->setObjectName(QStringLiteral("voice_try"));
        bindText(tryIt, QStringLiteral("voice_try"));
        setButtonKind(tryIt, ButtonKind::text);
        tryIt->setIcon(icon(QStringLiteral("play_arrow"), 20, Tone::primary));
        tryIt->setIconSize(QSize(20, 20));
        connect(tryIt, &QPushButton::clicked, this, [this] { _try(); });
        auto *row = new QHBoxLayout;
        // In line with the switch tile's text: its margin, icon and spacing.
        row->setContentsMargins(16 + 22 + 14 - 12, 0, 0, 8);
        row->addWidget(tryIt);
        row->addStretch(1);
        _column->addLayout(row);
        // Said while the switch reads on and nothing on the computer speaks.
        _silent = new QLabel(this);
        _silent->setObjectName(QStringLiteral("voiceSilent"));
        _silent->setWordWrap(true);
        _silent->setTextFormat(Qt::PlainText);
        // The warning takes the full text indent, 16 + 22 + 14 = 52, on its left; the button row
        // above takes 12 less.
        _silent->setContentsMargins(16 + 22 + 14, 0, 16, 10);
        setTextTone(_silent, TextTone::failed);
        bindText(_silent, QStringLiteral("voice_silent"));
        _column->addWidget(_silent);
        _render();
        if (Voice *voice = Voice::instance()) {
            // The warning follows the computer's speech through silentChanged; the stored choice
            // is read after this connection is made.
            connect(voice, &Voice::silentChanged, this, [this] { _render(); });
            _read(voice->wanted());
        }
    }

private:
    // The sample; a member who hears nothing is told that payments will not be spoken.
    QCoro::Task<> _try()
    {
        Voice *voice = Voice::instance();
        // With no Voice service the sample counts as not spoken, so the member is told; an empty
        // result from whileAlive says nothing.
        const std::optional<bool> spoken =
            voice ? co_await whileAlive(this, voice->sample(uiLang())) : std::optional<bool>(false);
        if (spoken && !*spoken)
            toast(this, uiText(QStringLiteral("voice_off")), true);
    }

    // Unlike the alerts switch, this one has no busy state: `_wanted` is set, rendered, and the
    // write is started without being awaited.
    void _change(bool on) override
    {
        Voice *voice = Voice::instance();
        // No service, or no read yet, leaves `_wanted` unchanged and puts the toggle back.
        if (!voice || !_wanted) {
            _render();
            return;
        }
        _wanted = on;
        _render();
        voice->setWanted(on);
    }

    // The warning shows only while the switch reads on, or is not yet read, and the service
    // reports silence.
    void _render() override
    {
        _tile->toggle()->setChecked(_wanted.value_or(true));
        _tile->toggle()->setEnabled(_wanted.has_value());
        const Voice *voice = Voice::instance();
        _silent->setVisible(_wanted.value_or(true) && voice && voice->silent());
    }

    QLabel *_silent = nullptr;
};

// Keeping the app in the tray and starting it at sign-in, as the tray holds them.
class TraySwitches : public QWidget {
public:
    // `_tray` is a QPointer, so a tray destroyed later reads as missing and both switches then
    // show off.
    explicit TraySwitches(QWidget *parent) : QWidget(parent), _tray(DeskTray::instance())
    {
        setObjectName(QStringLiteral("tray"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        _keep = new SwitchTile(QStringLiteral("pc_tray"), QStringLiteral("pc_tray_text"), this);
        _keep->setObjectName(QStringLiteral("pc_tray"));
        _keep->setLeading(leadingIcon(QStringLiteral("desktop_windows")));
        connect(_keep->toggle(), &SwitchButton::clicked, this, [this](bool on) { _setKeep(on); });
        column->addWidget(_keep);
        _startup = new SwitchTile(QStringLiteral("pc_startup"), QStringLiteral("pc_startup_text"), this);
        _startup->setObjectName(QStringLiteral("pc_startup"));
        _startup->setLeading(leadingIcon(QStringLiteral("power_settings_new")));
        connect(_startup->toggle(), &SwitchButton::clicked, this, [this](bool on) { _setStartup(on); });
        column->addWidget(_startup);
        render();
    }

    // Public so the settings page can run it on every state change; both switches mirror the
    // tray's `keep` and `startup`.
    void render()
    {
        _keep->toggle()->setChecked(_tray && _tray->keep);
        _startup->toggle()->setChecked(_tray && _tray->startup);
    }

private:
    // Awaits the tray's setKeep, then sets both switches from the tray again if this widget still
    // lives.
    QCoro::Task<> _setKeep(bool on)
    {
        if (!_tray)
            co_return;
        const auto alive = co_await whileAlive(this, _tray->setKeep(on));
        if (alive)
            render();
    }

    // setStartup answers at once with an `ok` flag; a failure shows a toast asking to try again.
    void _setStartup(bool on)
    {
        if (!_tray)
            return;
        if (!_tray->setStartup(on).ok)
            toast(this, uiText(QStringLiteral("try_again")), true);
        // A failed change leaves `startup` as it was, and the switch with it.
        render();
    }

    QPointer<DeskTray> _tray;
    SwitchTile *_keep = nullptr;
    SwitchTile *_startup = nullptr;
};

// The change of the account password: current, new and repeated, sent as typed.
class PasswordSheet : public QWidget {
public:
    // Each field is added through _field, which appends its eye action to `_eyes`; the Save button
    // and Enter in the confirm field both run _save.
    explicit PasswordSheet(SheetHandle handle) : _handle(handle)
    {
        setObjectName(QStringLiteral("passwordSheet"));
        _busy = new Busy(this);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 8, 24, 24);
        column->setSpacing(12);

        auto *heading = new QLabel(this);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(headingFont(20));
        bindText(heading, QStringLiteral("change_password"));
        column->addWidget(heading);

        _current = _field(column, QStringLiteral("current_password"));
        _new = _field(column, QStringLiteral("new_password"));
        _confirm = _field(column, QStringLiteral("confirm_password"));
        // Enter in the last field saves, as the Save button does.
        connect(_confirm, &QLineEdit::returnPressed, this, [this] { _save(); });

        auto *rules = new QLabel(this);
        rules->setTextFormat(Qt::PlainText);
        rules->setWordWrap(true);
        rules->setFont(bodyFont(12.5));
        setMuted(rules);
        bindText(rules, QStringLiteral("password_rules"));
        column->addWidget(rules);

        _errorLabel = new QLabel(this);
        _errorLabel->setObjectName(QStringLiteral("error"));
        _errorLabel->setTextFormat(Qt::PlainText);
        _errorLabel->setWordWrap(true);
        _errorLabel->setFont(bodyFont(14, QFont::Bold));
        setTextTone(_errorLabel, TextTone::failed);
        column->addWidget(_errorLabel);

        _saveButton = new QPushButton(this);
        _saveButton->setObjectName(QStringLiteral("save"));
        bindText(_saveButton, QStringLiteral("save"));
        setButtonKind(_saveButton, ButtonKind::filled);
        spinWhileBusy(_saveButton, _busy);
        connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
        column->addWidget(_saveButton);
        // A change on its way from this sheet opened before: held, saying why.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("settings/password")), _saveButton);
        // The first render sets the hidden echo mode and the eye icons before the sheet is shown.
        _render();
    }

private:
    // Adds a label and a line edit to `column`. The label's buddy is the field, so the label's
    // mnemonic focuses it. Each field gets a trailing eye action, and any eye flips `_shown` for
    // all three fields at once.
    QLineEdit *_field(QVBoxLayout *column, const QString &labelKey)
    {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(bodyFont(13, QFont::DemiBold));
        bindText(label, labelKey);
        column->addWidget(label);
        auto *field = new QLineEdit(this);
        field->setObjectName(labelKey);
        label->setBuddy(field);
        QAction *eye = field->addAction(QIcon(), QLineEdit::TrailingPosition);
        eye->setObjectName(QStringLiteral("eye"));
        connect(eye, &QAction::triggered, this, [this] {
            _shown = !_shown;
            _render();
        });
        _eyes.append(eye);
        column->addWidget(field);
        return field;
    }

    QCoro::Task<> _save()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return;
        // The texts are read once here; anything typed while the request runs does not go into it.
        const QString current = _current->text();
        const QString fresh = _new->text();
        const QString confirm = _confirm->text();
        // The repeat is the service's to judge, an empty one included.
        if (current.isEmpty() || fresh.isEmpty()) {
            // A missing current or new password stops here, before any request is made.
            _error = uiText(QStringLiteral("fill_all"));
            _render();
            co_return;
        }
        // Enter in the last field is held back as Save is, and says why.
        if (!_busy->isBusy()) {
            _error.reset();
            _render();
        }
        // The body holds all three fields exactly as typed; nothing is trimmed or compared here.
        JsonBody body;
        body.emplace_back(QStringLiteral("current"), current);
        body.emplace_back(QStringLiteral("new"), fresh);
        body.emplace_back(QStringLiteral("confirm"), confirm);
        // Through the app's writes, its answer awaited for the window: a
        // sheet closed on its way (a click beside, Esc, the page left) does
        // not take the outcome with it. Below, members are touched only
        // while `self` lives.
        const QPointer<PasswordSheet> self(this);
        // The window is taken now, while the sheet is still inside it, so the outcome can be told
        // over it later.
        const QPointer<QWidget> window(this->window());
        const WriteOf kept(QStringLiteral("settings/password"));
        WriteEnds ends{window, _controls, WriteView::none("a password shows on no page")};
        const auto reply = co_await postFrom(std::move(ends), kept, std::move(body));
        // An empty reply ends the save with nothing said.
        if (!reply)
            co_return;
        // A sheet left on its way (Esc, a click beside) is gone or going.
        if (!self || !self->isVisible()) {
            tellLate(window, *reply);
            co_return;
        }
        // Told by the sheet, not its opener: the sheet may outlive the page.
        if (reply->ok()) {
            tellLate(window, *reply);
            // The toast goes over the window first, then the sheet closes with a true result.
            _handle.close(true);
            co_return;
        }
        // Without an answer the service may have changed it: a refusal of the
        // current password after that says so too, not only that it is wrong.
        const QString maybe = uiText(QStringLiteral("password_maybe_changed"));
        // Example: a first try gets no answer, so `_maybeChanged` is set; a retry refused for a
        // wrong current password then shows that refusal followed by the maybe-changed line.
        if (outcomeUnknown(*reply)) {
            _maybeChanged = true;
            _error = maybe;
        } else {
            // handleApiError may give no text; the label is then hidden.
            _error = handleApiError(reply->error());
            if (_error && _maybeChanged)
                _error = *_error + QLatin1Char('\n') + maybe;
        }
        _render();
    }

    // The outcome of a change over the window it was made in, once its
    // sheet closes or is gone.
    static void tellLate(const QPointer<QWidget> &window, const ApiResult &reply)
    {
        const AppState *state = AppState::instance();
        // Not over the sign-in or the lock: the member who asked is not there.
        if (!window || !state || !state->user || state->locked)
            return;
        if (reply.ok()) {
            toast(window, uiText(QStringLiteral("password_changed")));
        } else if (outcomeUnknown(reply)) {
            Toast::Options options;
            options.error = true;
            options.duration = 8000; // a longer sentence, and the member should read it
            Toast::open(window, uiText(QStringLiteral("password_maybe_changed_closed")), std::move(options));
        } else if (const std::optional<QString> text = handleApiError(reply.error())) {
            toast(window, fill(uiText(QStringLiteral("password_not_changed")), {{QStringLiteral("reason"), *text}}), true);
        }
    }

    // Runs after every change of `_shown` or `_error`; all three fields and all eye icons switch
    // together.
    void _render()
    {
        const QLineEdit::EchoMode mode = _shown ? QLineEdit::Normal : QLineEdit::Password;
        for (QLineEdit *field : {_current, _new, _confirm})
            field->setEchoMode(mode);
        const QString eyeIcon = _shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
        for (QAction *eye : std::as_const(_eyes))
            eye->setIcon(icon(eyeIcon, 20, Tone::muted));
        _errorLabel->setText(_error.value_or(QString()));
        // An empty error string hides the label, just as no error does.
        _errorLabel->setVisible(_error && !_error->isEmpty());
    }

    SheetHandle _handle;
    Busy *_busy = nullptr;
    WriteControls _controls;
    bool _shown = false;
    bool _maybeChanged = false; // a change got no answer: it may have been made
    std::optional<QString> _error;
    QLineEdit *_current = nullptr;
    QLineEdit *_new = nullptr;
    QLineEdit *_confirm = nullptr;
    QList<QAction *> _eyes;
    QLabel *_errorLabel = nullptr;
    QPushButton *_saveButton = nullptr;
};

// The three theme choices; a tap closes the sheet with the one tapped.
QWidget *themeChoices(SheetHandle handle, const QString &current)
{
    // One row for each of system, light and dark, titled by "theme_" plus the value. Only the row
    // equal to `current` gets the check mark.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("themeChoices"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(0);
    const std::pair<const char *, const char *> choices[] = {
        {"system", "brightness_auto"}, {"light", "light_mode"}, {"dark", "dark_mode"}};
    for (const auto &[value, iconName] : choices) {
        const QString choice = QString::fromLatin1(value);
        auto *row = new Tile(QStringLiteral("theme_") + choice, QString(), list);
        row->setObjectName(QStringLiteral("theme_") + choice);
        row->setLeading(leadingIcon(QString::fromLatin1(iconName)));
        if (choice == current)
            row->setTrailing(new GlyphView(QStringLiteral("check"), 22, QColor::fromRgb(BrandColors::blue)));
        // The tapped value goes back through close(); _pickTheme reads it back as a string.
        row->setAction([handle, choice] { handle.close(choice); });
        column->addWidget(row);
    }
    return list;
}

// A "mailto:" link with the address as the whole path: a "?" in it is part of
// the path, never the start of fields.
QString linkTo(const QString &scheme, const QString &path)
{
    // DecodedMode takes the text as literal characters, so a "%" in it is encoded instead of being
    // read as an escape; FullyEncoded then escapes whatever the path may not hold raw.
    QUrl url;
    url.setScheme(scheme);
    url.setPath(path, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

SettingsScreen::SettingsScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(tabBar(QStringLiteral("tab_settings")));

    auto *scroll = newPageScroll(QStringLiteral("settingsList"));
    // The page's frame first, each part in its final parent, and the tiles
    // into it: nothing is polished before the page is shown where it stays,
    // where a built tree would be styled again at each move.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(20);
    scroll->setWidget(content);
    page->addWidget(deskNarrow(scroll), 1);

    auto *appearance = new Group(QStringLiteral("appearance"), content);
    auto *language = appearance->add(new Tile(QStringLiteral("language")));
    language->setObjectName(QStringLiteral("language"));
    language->setLeading(leadingIcon(QStringLiteral("translate")));
    // The bar has no parent until setTrailing places it in the tile.
    _languages = new SegmentedBar({{QStringLiteral("sw"), QStringLiteral("SW"), {}}, {QStringLiteral("en"), QStringLiteral("EN"), {}}},
                                  QString(), nullptr, SegmentedBar::Width::fit);
    // setLang runs only for a real change. _render runs either way, so the bar shows the state's
    // language again if the change did not take.
    connect(_languages, &SegmentedBar::chosen, this, [this](const QString &lang) {
        AppState *state = AppState::instance();
        if (state && state->api.lang != lang)
            state->setLang(lang);
        _render();
    });
    language->setTrailing(_languages);
    _theme = appearance->add(new Tile(QStringLiteral("theme")));
    _theme->setObjectName(QStringLiteral("theme"));
    _theme->setLeading(leadingIcon(QStringLiteral("palette")));
    _theme->setTrailing(new GlyphView(QStringLiteral("chevron_right"), 22, Tone::muted));
    _theme->setAction([this] { _pickTheme(); });
    column->addWidget(appearance);

    auto *security = new Group(QStringLiteral("security"), content);
    // The switch flips on click, but _setLock sets it again from the state right away.
    _lock = security->add(new SwitchTile(QStringLiteral("app_lock")));
    _lock->setObjectName(QStringLiteral("app_lock"));
    _lock->setLeading(leadingIcon(QStringLiteral("lock")));
    connect(_lock->toggle(), &SwitchButton::clicked, this, [this](bool on) { _setLock(on); });
    security->add(_arrow(QStringLiteral("password"), QStringLiteral("change_password"), QString(),
                         [this] { _changePassword(); }));
    security->add(_arrow(QStringLiteral("verified_user"), QStringLiteral("two_step"),
                         QStringLiteral("two_step_settings_text"), [this] { _push(QStringLiteral("two_step")); }));
    column->addWidget(security);

    auto *money = new Group(QStringLiteral("money"), content);
    _paymentSettings = money->add(_arrow(QStringLiteral("tune"), QStringLiteral("payment_settings"),
                                         QStringLiteral("payment_settings_text"),
                                         [this] { _push(QStringLiteral("paysettings")); }));
    // The payout account opens no page: it switches the app to the withdraw tab.
    _payoutAccount = money->add(_arrow(QStringLiteral("account_balance"), QStringLiteral("payout_account"),
                                       QStringLiteral("payout_account_text"), [] {
                                           if (AppState *state = AppState::instance())
                                               state->goTab(QStringLiteral("withdraw"));
                                       }));
    _statements = money->add(_arrow(QStringLiteral("receipt_long"), QStringLiteral("statements"), QString(),
                                    [this] { _push(QStringLiteral("statements")); }));
    // The pay address also switches tab, here to the scan tab.
    money->add(_arrow(QStringLiteral("qr_code_2"), QStringLiteral("pay_address"), QStringLiteral("pay_address_text"), [] {
        if (AppState *state = AppState::instance())
            state->goTab(QStringLiteral("scan"));
    }));
    _paymentLinks = money->add(_arrow(QStringLiteral("link"), QStringLiteral("payment_links"), QString(),
                                      [this] { _push(QStringLiteral("links")); }));
    money->add(_arrow(QStringLiteral("notifications"), QStringLiteral("notifications"), QString(),
                      [this] { _openNotifications(); }));
    // The alerts switch is not kept in a member; it is never hidden and renders itself.
    money->add(new AlertsSwitch(content));
    _traySwitches = money->add(new TraySwitches(content));
    _voiceSwitch = money->add(new VoiceSwitch(content));
    _spika = money->add(_arrow(QStringLiteral("campaign"), QStringLiteral("spika"), QStringLiteral("spika_text"),
                               [this] { _push(QStringLiteral("spika")); }));
    column->addWidget(money);

    // Both business groups use the "business" title key; the object names set after construction
    // tell them apart, and _render shows at most one of them.
    auto *owner = new Group(QStringLiteral("business"), content);
    owner->setObjectName(QStringLiteral("group_business_owner"));
    owner->add(_arrow(QStringLiteral("groups"), QStringLiteral("team"), QStringLiteral("team_text"),
                      [this] { _push(QStringLiteral("team")); }));
    owner->add(_arrow(QStringLiteral("workspace_premium"), QStringLiteral("subscription"),
                      QStringLiteral("subscription_text"), [this] { _push(QStringLiteral("subscription")); }));
    // Without `inArea` the path opens as given, here "merchant/api-keys" for personal and business
    // accounts alike.
    owner->add(_web(QStringLiteral("api"), QStringLiteral("api_keys"), QStringLiteral("api_keys_text"),
                    QStringLiteral("merchant/api-keys")));
    _ownerGroup = owner;
    column->addWidget(owner);

    auto *personal = new Group(QStringLiteral("business"), content);
    personal->setObjectName(QStringLiteral("group_business_personal"));
    personal->add(_web(QStringLiteral("upgrade"), QStringLiteral("upgrade"), QStringLiteral("upgrade_text"),
                       QStringLiteral("personal/upgrade")));
    _personalGroup = personal;
    column->addWidget(personal);

    auto *help = new Group(QStringLiteral("help_support"), content);
    // With `inArea` the area goes first, so "/help" opens "merchant/help" or "personal/help".
    help->add(_web(QStringLiteral("help"), QStringLiteral("help"), QString(), QStringLiteral("/help"), true));
    _supportTickets = help->add(_arrow(QStringLiteral("support_agent"), QStringLiteral("support_tickets"), QString(),
                                       [this] { _push(QStringLiteral("support")); }));
    _callUs = help->add(new Tile(QStringLiteral("call_us")));
    _callUs->setObjectName(QStringLiteral("call_us"));
    _callUs->setLeading(leadingIcon(QStringLiteral("call")));
    _callUs->setAction([this] {
        if (const AppState *state = AppState::instance())
            openUri(callLink(fieldText(state->appInfo, "support_phone")), this);
    });
    _emailUs = help->add(new Tile(QStringLiteral("email_us")));
    _emailUs->setObjectName(QStringLiteral("email_us"));
    _emailUs->setLeading(leadingIcon(QStringLiteral("email")));
    _emailUs->setAction([this] {
        if (const AppState *state = AppState::instance())
            openUri(linkTo(QStringLiteral("mailto"), fieldText(state->appInfo, "support_email")), this);
    });
    help->add(_web(QStringLiteral("public"), QStringLiteral("website"), QString(), QStringLiteral("/dashboard"), true));
    help->add(_web(QStringLiteral("description"), QStringLiteral("terms"), QString(),
                   QStringLiteral("terms-of-service")));
    help->add(_web(QStringLiteral("privacy_tip"), QStringLiteral("privacy"), QString(), QStringLiteral("privacy-policy")));
    column->addWidget(help);

    auto *leave = new QFrame(content);
    leave->setObjectName(QStringLiteral("card"));
    auto *leaveRow = new QVBoxLayout(leave);
    leaveRow->setContentsMargins(4, 4, 4, 4);
    leaveRow->addWidget(signOutTile(this));
    column->addWidget(leave);
    _version = new QLabel(content);
    _version->setObjectName(QStringLiteral("version"));
    _version->setTextFormat(Qt::PlainText);
    _version->setAlignment(Qt::AlignCenter);
    _version->setFont(bodyFont(12));
    setMuted(_version);
    column->addWidget(_version);
    column->addStretch(1);

    // Connected through a member function, so the connection ends when this widget is destroyed.
    if (AppState *state = AppState::instance())
        connect(state, &AppState::changed, this, &SettingsScreen::_render);
    _render();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language change runs the full render, which sets the translated subtitles and the version
    // line again.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QString SettingsScreen::_area() const
{
    const AppState *state = AppState::instance();
    // Without a state the area is "merchant".
    return state && state->isPersonal() ? QStringLiteral("personal") : QStringLiteral("merchant");
}

// The area is read when the tile is tapped, not when it is built, so it follows a change of
// account type without a rebuild.
Tile *SettingsScreen::_web(const QString &icon, const QString &titleKey, const QString &subtitleKey, QString path,
                           bool inArea)
{
    auto *tile = new Tile(titleKey, subtitleKey);
    tile->setObjectName(titleKey);
    tile->setLeading(leadingIcon(icon));
    tile->setTrailing(new GlyphView(QStringLiteral("open_in_new"), 18, Tone::muted));
    tile->setAction([this, path, inArea] { openSite(inArea ? _area() + path : path, this); });
    return tile;
}

// For tiles that lead on within the app; the caller's action runs on tap.
Tile *SettingsScreen::_arrow(const QString &icon, const QString &titleKey, const QString &subtitleKey,
                             std::function<void()> action)
{
    auto *tile = new Tile(titleKey, subtitleKey);
    tile->setObjectName(titleKey);
    tile->setLeading(leadingIcon(icon));
    tile->setTrailing(new GlyphView(QStringLiteral("chevron_right"), 22, Tone::muted));
    tile->setAction(std::move(action));
    return tile;
}

void SettingsScreen::_push(const QString &screenId)
{
    // The screen is pushed onto the page stack from this page.
    pushPage(this, newScreen(screenId));
}

void SettingsScreen::_openNotifications()
{
    // As the shell's bell: inside the shell's content area while it is shown,
    // else the root's route, a full page.
    if (Navigator *content = Desk::wide ? Desk::navigator() : nullptr) {
        content->push(newScreen(QStringLiteral("notifications")));
        return;
    }
    // With no navigator above this page the tap does nothing.
    if (Navigator *navigator = Navigator::nearest(this))
        navigator->pushNamed(QStringLiteral("/notifications"));
}

void SettingsScreen::_render()
{
    const AppState *state = AppState::instance();
    // Without a state, every tile stays as it was built.
    if (!state)
        return;
    const QString lang = state->api.lang;
    _languages->setSelected(lang);
    // The subtitle is the key "theme_" plus the stored theme, for example "theme_dark".
    _theme->setSubtitle(state->t(QStringLiteral("theme_") + state->theme));

    _lock->setSubtitle(state->t(state->lockAvailable ? QStringLiteral("app_lock_text") : QStringLiteral("app_lock_none")));
    // A stored lock shows as on, also where nothing can verify it now; it can
    // then be turned off once a verification works again.
    _lock->toggle()->setChecked(state->lockEnabled);
    // Example: a lock stored as off where no verification is available is unchecked and disabled,
    // so it cannot be turned on.
    _lock->toggle()->setEnabled(state->lockAvailable || state->lockEnabled);

    // The lambda relies on `state`, which was checked above.
    const auto may = [state](const char *permission) { return state->can(QLatin1String(permission)); };
    setShown(_paymentSettings, may("settings"));
    setShown(_payoutAccount, may("withdraw"));
    setShown(_statements, may("reports"));
    setShown(_paymentLinks, may("links.view"));
    const DeskTray *tray = DeskTray::instance();
    setShown(_traySwitches, tray && tray->ready);
    // The cast holds because `_traySwitches` was set from a TraySwitches in the constructor; the
    // tray switches are refreshed on every render.
    static_cast<TraySwitches *>(_traySwitches)->render();
    setShown(_voiceSwitch, may("payments.view"));
    setShown(_spika, may("payments.view"));

    const bool personal = state->isPersonal();
    // Only the owner of a business account sees team, subscription and API keys; personal accounts
    // see the upgrade group instead, and other business roles see neither group.
    setShown(_ownerGroup, !personal && state->role() == QLatin1String("owner"));
    setShown(_personalGroup, personal);

    setShown(_supportTickets, may("support"));
    const QString phone = fieldText(state->appInfo, "support_phone");
    const QString email = fieldText(state->appInfo, "support_email");
    _callUs->setSubtitle(phone);
    setShown(_callUs, !phone.isEmpty());
    _emailUs->setSubtitle(email);
    setShown(_emailUs, !email.isEmpty());
    // Only the word for "version" goes through the state's texts; the version and build number are
    // inserted as they are.
    _version->setText(QStringLiteral("Velmora · %1 %2 (%3)")
                          .arg(state->t(QStringLiteral("version")), QLatin1String(AppState::appVersion))
                          .arg(AppState::buildNumber));
}

QCoro::Task<> SettingsScreen::_setLock(bool on)
{
    AppState *state = AppState::instance();
    // The switch follows the state, which changes only once verified.
    _render();
    if (!state)
        co_return;
    // After the attempt, the switch is set again from whatever lockEnabled ended as, if this page
    // still lives.
    const auto alive = co_await whileAlive(this, state->setLock(on));
    if (alive)
        _render();
}

QCoro::Task<> SettingsScreen::_pickTheme()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // The current theme is copied into the builder, so the sheet marks the choice as it stood when
    // opened.
    const QString current = state->theme;
    SheetBuilder choices = [current](SheetHandle handle) { return themeChoices(handle, current); };
    const auto picked = co_await whileAlive(this, showSheet(std::move(choices), this));
    // An empty outer value means the page went while the sheet was open; an empty inner one means
    // the sheet closed without a choice.
    if (!picked || !*picked)
        co_return;
    // The state is fetched again after the wait, since the one held before it may be gone.
    if ((state = AppState::instance()))
        state->setTheme((*picked)->toString());
}

QCoro::Task<> SettingsScreen::_changePassword()
{
    const auto closed = co_await whileAlive(
        this, showSheet([](SheetHandle handle) -> QWidget * { return new PasswordSheet(handle); }, this, true));
    // The sheet says how its change ended, also when this page is gone by then.
    (void)closed;
}

// The tile keeps `screen` as a raw pointer; confirmSignOut guards it with a QPointer once it runs.
Tile *signOutTile(QWidget *screen)
{
    auto *tile = new Tile(QStringLiteral("sign_out"));
    tile->setObjectName(QStringLiteral("sign_out"));
    tile->setLeading(new GlyphView(QStringLiteral("logout"), 22, QColor::fromRgb(StatusColors::failed)));
    tile->titleLabel()->setFont(bodyFont(15, QFont::Bold));
    setTextTone(tile->titleLabel(), TextTone::failed);
    tile->setAction([screen] { confirmSignOut(screen); });
    return tile;
}

// Asks first, then signs out at most once per state: `signingOut` names the state being signed
// out, so a second confirmation during the first is dropped. After the question, pages on the root
// navigator are marked released and the nearest navigator pops to its first page. Push alerts
// stop, the stored lock is cleared if asked, and logout follows.
QCoro::Task<> confirmSignOut(QWidget *context, bool dropLock)
{
    AppState *state = AppState::instance();
    if (!state || !context)
        co_return;
    const QPointer<QWidget> caller(context);
    const QPointer<AppState> guard(state);
    const bool yes = co_await confirmDialog(context, state->t(QStringLiteral("sign_out_confirm")),
                                            state->t(QStringLiteral("sign_out")));
    // A no, a state gone while the dialog was open, or a sign-out of this state already under way
    // ends here.
    if (!yes || !guard || signingOut == guard)
        co_return;
    signingOut = guard;
    // If the caller went during the dialog, no pages are touched, but the sign-out still goes on.
    if (caller) {
        // The signed-in pages are let go of before the pop: a page it reveals
        // must not load again with the token being signed out.
        if (Navigator *root = Navigator::root(caller))
            for (QWidget *page : root->pages())
                markReleased(page);
        if (Navigator *navigator = Navigator::nearest(caller))
            navigator->popToFirst();
    }
    if (PushService *push = PushService::instance())
        push->stop();
    if (dropLock) {
        // A lock that nothing here can open goes with the token, so that the
        // next start does not lock again (turning it off the ordinary way
        // needs the verification that fails).
        guard->lockEnabled = false;
        // lockEnabled is cleared in memory first, then stored as "0"; a state gone during the
        // write ends before logout.
        co_await guard->storage.write(QStringLiteral("lock"), QStringLiteral("0"));
        if (!guard)
            co_return;
    }
    co_await guard->logout();
    // `signingOut` is cleared only if it still names this state once logout has finished.
    if (signingOut == guard)
        signingOut.clear();
}

} // namespace velmora
