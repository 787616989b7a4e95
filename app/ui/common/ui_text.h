#pragma once

#include "core/app_state.h"
#include "core/translations.h"

#include <QString>

namespace velmora {

// The text of a translation key in the app's language; Swahili, the app's
// first language, while no application state exists.
inline QString uiText(const QString &key)
{
    if (const AppState *state = AppState::instance())
        return state->t(key);
    return velmora::tr(QStringLiteral("sw"), key);
}

// The app's language code.
inline QString uiLang()
{
    if (const AppState *state = AppState::instance())
        return state->api.lang;
    return QStringLiteral("sw");
}

} // namespace velmora
