#pragma once

// Whether the member wants payments read out, as the screens that read them
// out ask and change it.

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// Whether the voice is wanted; nothing when there is no voice or `owner`
// was destroyed during the wait.
QCoro::Task<std::optional<bool>> voiceWanted(const QObject *owner);

// Records that the voice is wanted on or off; false when there is no voice
// or `owner` was destroyed during the wait.
QCoro::Task<bool> setVoiceWanted(const QObject *owner, bool on);

} // namespace velmora
