#pragma once

#include <QString>

#include <stdexcept>

// The audio player's own failure: its error code and message.
class VoicePlayerError final : public std::runtime_error {
public:
    VoicePlayerError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
    {
    }

    [[nodiscard]] int code() const { return m_code; }

private:
    int m_code;
};
