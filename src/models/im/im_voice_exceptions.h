#pragma once

#include "utils/client_error.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// A recorded voice file that holds no usable audio: a Voice ClientError of kind Format whose message() is the
// text screens show, "录音未成功生成，请重新录制", and whose code() is the reason, for logs.
enum class ImInvalidVoiceReason : qint64 {
    noAudioSamples = 1, // "no_audio_samples": the probe found no samples or no finite length
    noProbe, // "no_probe": nothing can inspect the file
};
[[nodiscard]] ClientError imInvalidVoiceError(ImInvalidVoiceReason reason);
// The reason's text ("no_audio_samples", "no_probe") of an invalid recording, none for any other error.
[[nodiscard]] std::optional<QString> imInvalidVoiceReason(const ClientError &error);

// The Voice domain's codes after the invalid recording's reasons.
enum class ImVoiceFailure : qint64 {
    damagedDownload = 3, // a downloaded voice file failed its checks
    noSourcePlayed, // every source of a voice failed to start
};

// A downloaded voice file that failed its checks (the file is already deleted when this is thrown): a Voice
// ClientError of kind Format, code damagedDownload, whose message() screens show: "该语音文件已损坏，请发送方重新录制".
[[nodiscard]] ClientError imVoiceUnavailableError();
[[nodiscard]] bool isImVoiceUnavailable(const ClientError &error);

// The name the logs give a damaged download ("ImVoiceUnavailableException") and a playback with no source that
// played ("ImVoicePlaybackException"), as they always did; none for any other error.
[[nodiscard]] std::optional<QString> imVoiceFailureLogName(const ClientError &error);
