/*
 * A tool button that switches the app between Swahili and English: a click asks the application
 * state to set the other language, and the button's text, kept in step with the state's change
 * signal, names the language a press switches to.
 */
#include "ui/common/language_switch.h"

#include "ui/common/focus_mark.h"

#include "core/app_state.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <qcoro/qcorotask.h>

namespace velmora {

LanguageSwitch::LanguageSwitch(QWidget *parent) : QToolButton(parent)
{
    markFocus(this, 12, 0); // reached by Tab only: the mark shows where the keyboard is
    setObjectName(QStringLiteral("languageSwitch"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFont(bodyFont(13.5, QFont::DemiBold));
    setIcon(velmora::icon(QStringLiteral("language"), 18, Tone::primary));
    setLook(this, QStringLiteral("textButton"));
    connect(this, &QToolButton::clicked, this, [this] {
        AppState *state = AppState::instance();
        // With no application state a click does nothing.
        if (!state)
            return;
        // The empty continuation starts the language task without waiting on it; the text changes
        // only through _refresh.
        QCoro::connect(state->setLang(otherLanguage(state->api.lang)), this, [] {});
    });
    if (AppState *state = AppState::instance())
        connect(state, &AppState::changed, this, &LanguageSwitch::_refresh);
    // Sets the first text, before any change arrives.
    _refresh();
}

QString LanguageSwitch::otherLanguage(const QString &lang)
{
    return lang == QLatin1String("sw") ? QStringLiteral("en") : QStringLiteral("sw");
}

void LanguageSwitch::_refresh()
{
    const AppState *state = AppState::instance();
    // Without a state this reads false, so the text is "Kiswahili".
    const bool swahili = state && state->api.lang == QLatin1String("sw");
    setText(swahili ? QStringLiteral("English") : QStringLiteral("Kiswahili"));
}

} // namespace velmora
