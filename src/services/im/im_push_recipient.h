#pragma once

#include "providers/state_holder.h"

#include <QString>

#include <optional>

// The chat user id of the current chat login, for the push registration: set by the connection controller after
// each successful login or hard reset, cleared by every identity clean-up and when a sign-out begins.
class ImPushRecipient final : public StateHolder<std::optional<QString>> {
    Q_OBJECT

public:
    ImPushRecipient() = default;

    void set(std::optional<QString> imUserId) { setState(std::move(imUserId)); }
};
