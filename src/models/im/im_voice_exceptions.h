#pragma once

#include "utils/client_error.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

// A recorded voice file that holds no usable audio: a Voice ClientError of kind Format whose message() is the
// text screens show, "录音未成功生成，请重新录制", and whose code() is the reason, for logs.
enum class ImInvalidVoiceReason : qint64 {
    noAudioSamples = 1, // "no_audio_samples": the probe found no samples or no finite length
    noProbe, // "no_probe": nothing can inspect the file
};
[[nodiscard]] ClientError imInvalidVoiceError(ImInvalidVoiceReason reason);
// The reason's text ("no_audio_samples", "no_probe") of an invalid recording, none for any other error.
[[nodiscard]] std::optional<QString> imInvalidVoiceReason(const ClientError &error);

// A downloaded voice file that failed its checks; the file is already deleted when this is thrown.
class ImVoiceUnavailableException final : public std::runtime_error {
public:
    ImVoiceUnavailableException();

    // "该语音文件已损坏，请发送方重新录制".
    [[nodiscard]] QString message() const;
};
