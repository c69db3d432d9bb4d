#pragma once

#include <QString>

#include <stdexcept>

// A recorded voice file that holds no usable audio. The reason is for logs; screens show message().
class ImInvalidVoiceException final : public std::runtime_error {
public:
    explicit ImInvalidVoiceException(QString reason);

    [[nodiscard]] const QString &reason() const { return m_reason; }
    // "录音未成功生成，请重新录制".
    [[nodiscard]] QString message() const;

private:
    QString m_reason;
};

// A downloaded voice file that failed its checks; the file is already deleted when this is thrown.
class ImVoiceUnavailableException final : public std::runtime_error {
public:
    ImVoiceUnavailableException();

    // "该语音文件已损坏，请发送方重新录制".
    [[nodiscard]] QString message() const;
};
