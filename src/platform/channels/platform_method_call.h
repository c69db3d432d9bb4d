#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// A method call on a platform channel, as the method codecs encode and decode it.
struct PlatformMethodCall final {
    QString method;
    Json arguments;
};

// A decoded reply envelope: a success with its value, or an error with its code, message and details.
struct PlatformMethodResult final {
    bool success = true;
    // The result on success, the error details otherwise.
    Json value;
    QString errorCode;
    std::optional<QString> errorMessage;
};
