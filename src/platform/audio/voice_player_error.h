#pragma once

#include "utils/client_error.h"

#include <QString>

// The audio player's own failure: an Audio ClientError with the player's error code as code() and its message.
[[nodiscard]] inline ClientError voicePlayerError(int code, const QString &message)
{
    return ClientError(ClientError::Domain::Audio, ClientError::Kind::State, message, false).withCode(code);
}
