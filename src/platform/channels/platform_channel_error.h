#pragma once

#include "utils/json.h"

#include <QString>

#include <stdexcept>

// A method call on a platform channel that did not succeed: nobody on the platform side handles the channel
// or method, the reply could not be decoded, or the platform side answered with an error.
class PlatformChannelError final : public std::runtime_error {
public:
    enum class Kind { missingHandler, malformedReply, platform };

    PlatformChannelError(Kind kind, QString code, QString message, Json details = nullptr)
        : std::runtime_error("platform channel call failed")
        , m_kind(kind)
        , m_code(std::move(code))
        , m_message(std::move(message))
        , m_details(std::move(details))
    {
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const Json &details() const { return m_details; }

private:
    Kind m_kind;
    QString m_code;
    QString m_message;
    Json m_details;
};
