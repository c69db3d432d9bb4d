#pragma once

#include "utils/client_error.h"

#include <QString>

#include <optional>

// A failure of the platform share bridge: a Share ClientError whose message() is shown to the user unchanged.
[[nodiscard]] inline ClientError shareSystemError(const QString &message)
{
    return ClientError(ClientError::Domain::Share, ClientError::Kind::State, message, true);
}

// The text of a share bridge failure, none for any other.
[[nodiscard]] inline std::optional<QString> shareSystemFailureText(const ClientError &error)
{
    return error.domain() == ClientError::Domain::Share ? std::optional<QString>(error.message()) : std::nullopt;
}
