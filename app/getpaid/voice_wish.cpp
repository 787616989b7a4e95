/*
 * Reads or sets whether the voice is wanted through the shared Voice instance, waiting only while
 * `owner` lives; both return at once when there is no instance.
 */
#include "getpaid/voice_wish.h"

#include "alerts/voice.h"
#include "ui/common/wait.h"

namespace velmora {

QCoro::Task<std::optional<bool>> voiceWanted(const QObject *owner)
{
    Voice *voice = Voice::instance();
    if (!voice)
        co_return std::nullopt;
    co_return co_await whileAlive(owner, voice->wanted());
}

QCoro::Task<bool> setVoiceWanted(const QObject *owner, bool on)
{
    Voice *voice = Voice::instance();
    if (!voice)
        co_return false;
    co_return co_await whileAlive(owner, voice->setWanted(on));
}

} // namespace velmora
