/*
 * Makes the voice errors and recognises them again by domain and code, not by their message. The
 * codes of both enums share the Voice domain: 1 and 2 are invalid recordings, 3 and 4 are playback
 * failures, so a new code must not reuse a number.
 */
#include "models/im/im_voice_exceptions.h"

namespace {

const char *const kInvalidVoiceText = "录音未成功生成，请重新录制";
const char *const kVoiceUnavailableText = "该语音文件已损坏，请发送方重新录制";

} // namespace

ClientError imInvalidVoiceError(ImInvalidVoiceReason reason)
{
    // The reason travels only as the code; both reasons show the same message.
    return ClientError(
        ClientError::Domain::Voice, ClientError::Kind::Format, QString::fromUtf8(kInvalidVoiceText), true)
        .withCode(qint64(reason));
}

std::optional<QString> imInvalidVoiceReason(const ClientError &error)
{
    if (error.isCode(ClientError::Domain::Voice, qint64(ImInvalidVoiceReason::noAudioSamples)))
        return QStringLiteral("no_audio_samples");
    if (error.isCode(ClientError::Domain::Voice, qint64(ImInvalidVoiceReason::noProbe)))
        return QStringLiteral("no_probe");
    return std::nullopt;
}

ClientError imVoiceUnavailableError()
{
    return ClientError(
        ClientError::Domain::Voice, ClientError::Kind::Format, QString::fromUtf8(kVoiceUnavailableText), true)
        .withCode(qint64(ImVoiceFailure::damagedDownload));
}

bool isImVoiceUnavailable(const ClientError &error)
{
    return error.isCode(ClientError::Domain::Voice, qint64(ImVoiceFailure::damagedDownload));
}

std::optional<QString> imVoiceFailureLogName(const ClientError &error)
{
    if (isImVoiceUnavailable(error))
        return QStringLiteral("ImVoiceUnavailableException");
    if (error.isCode(ClientError::Domain::Voice, qint64(ImVoiceFailure::noSourcePlayed)))
        return QStringLiteral("ImVoicePlaybackException");
    // Invalid recordings also end here; imInvalidVoiceReason names those.
    return std::nullopt;
}
