/*
 * Measures a recorded voice through an exchangeable probe and refuses it when no audio is found.
 * inspect() only forwards the path to the stored probe; the native one sends it over the platform
 * channel and turns the JSON answer into a duration or an error.
 */
#include "services/im/im_voice_media_validator.h"

#include "async/with_timeout.h"
#include "models/im/im_voice_exceptions.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/platform_method_channel.h"

#include <cmath>

namespace {

constexpr std::chrono::seconds kVoiceInspectTimeout{5};

// The messenger and the path are taken by value so that they live in the coroutine until the
// answer arrives.
QCoro::Task<VoiceMediaInfo> probeOverChannel(std::shared_ptr<PlatformMessenger> messenger, QString path)
{
    const PlatformMethodChannel channel(QString::fromLatin1(PlatformChannels::kVoiceMedia), std::move(messenger));
    auto call = withTimeout(channel.invokeMethod(QStringLiteral("inspect"), Json{{"path", path.toStdString()}}),
        kVoiceInspectTimeout, QStringLiteral("voice inspect"));
    const Json answer = co_await call;
    // The type of each field is tested before it is read, so a malformed answer ends in the same
    // noAudioSamples error as a silent file. A length of 1499.6 becomes 1500 ms.
    if (answer.is_object() && answer.contains("hasSamples") && answer["hasSamples"].is_boolean()
        && answer["hasSamples"].get<bool>() && answer.contains("durationMs") && answer["durationMs"].is_number()) {
        const double durationMs = answer["durationMs"].get<double>();
        if (std::isfinite(durationMs))
            co_return VoiceMediaInfo{std::chrono::milliseconds(std::llround(durationMs))};
    }
    throw imInvalidVoiceError(ImInvalidVoiceReason::noAudioSamples);
}

} // namespace

ImVoiceMediaValidator::ImVoiceMediaValidator(Probe probe)
    : m_probe(std::move(probe))
{
}

ImVoiceMediaValidator::Probe ImVoiceMediaValidator::nativeProbe(std::shared_ptr<PlatformMessenger> messenger)
{
    return [messenger = std::move(messenger)](QString path) { return probeOverChannel(messenger, std::move(path)); };
}

QCoro::Task<VoiceMediaInfo> ImVoiceMediaValidator::inspect(QString path) const
{
    // This function is not a coroutine itself, so a missing probe throws straight from the call
    // and not when the task is awaited.
    if (!m_probe)
        throw imInvalidVoiceError(ImInvalidVoiceReason::noProbe);
    return m_probe(std::move(path));
}
