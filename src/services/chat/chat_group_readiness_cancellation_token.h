#pragma once

#include "async/cancel_token.h"

#include <stdexcept>

// What a cancelled readiness wait ends with; callers drop it without a message.
class ChatGroupReadinessCancelledException final : public std::runtime_error {
public:
    ChatGroupReadinessCancelledException();
};

// The caller's handle on one readiness wait: cancelled once, when a new wait starts or the screen goes.
class ChatGroupReadinessCancellationToken final {
public:
    ChatGroupReadinessCancellationToken();

    // Further calls do nothing.
    void cancel();
    [[nodiscard]] bool isCancelled() const;
    void throwIfCancelled() const;
    // Fires once on the first cancel(); for racing a pause against it.
    [[nodiscard]] const CancelTokenPtr &signal() const { return m_token; }

private:
    CancelTokenPtr m_token;
};
