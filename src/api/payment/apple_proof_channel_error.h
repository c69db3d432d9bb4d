#pragma once

#include "utils/json.h"

#include <QString>

#include <stdexcept>

// A failure of the host's StoreKit channel: either no native handler is registered (always so on this desktop), or
// the native side answered with an error code, message and details.
class AppleProofChannelError final : public std::runtime_error {
public:
    [[nodiscard]] static AppleProofChannelError missingHandler()
    {
        return AppleProofChannelError(true, QString(), QStringLiteral("no native handler"), Json());
    }
    [[nodiscard]] static AppleProofChannelError native(QString code, QString message, Json details = Json())
    {
        return AppleProofChannelError(false, std::move(code), std::move(message), std::move(details));
    }

    [[nodiscard]] bool isMissingHandler() const { return m_missingHandler; }
    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const Json &details() const { return m_details; }

private:
    AppleProofChannelError(bool missingHandler, QString code, QString message, Json details)
        : std::runtime_error("storekit channel error")
        , m_missingHandler(missingHandler)
        , m_code(std::move(code))
        , m_message(std::move(message))
        , m_details(std::move(details))
    {
    }

    bool m_missingHandler;
    QString m_code;
    QString m_message;
    Json m_details;
};
