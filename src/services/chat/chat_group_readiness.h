#pragma once

#include "models/chat/chat_group_detail.h"

#include <chrono>

// Where the chat binding of a group the user just joined stands.
enum class ChatGroupReadinessState {
    ready,
    syncing,
    failed,
    timedOut,
};

// The outcome of a wait: its state and the last detail fetched (a timed-out wait carries it too).
struct ChatGroupReadinessResult final {
    ChatGroupReadinessState state = ChatGroupReadinessState::syncing;
    ChatGroupDetail detail;

    // Ready, with a chat group id to open.
    [[nodiscard]] bool canEnterChat() const;
};

// How often to look: the pause before attempt n > 0 is interval * backoffFactor^n.
struct ChatGroupReadinessPollingPolicy final {
    std::chrono::milliseconds initialDelay { 0 };
    std::chrono::milliseconds interval { 2000 };
    int maxAttempts = 30;
    int backoffFactor = 1;

    // The one policy the screens pass: at once, then every 2 s, 30 attempts.
    [[nodiscard]] static ChatGroupReadinessPollingPolicy standard() { return {}; }
};

// The state one detail says: ready when it lets the user in with a chat group id; failed when the group is not
// active or its binding or the user's membership in the chat group failed; else still syncing.
[[nodiscard]] ChatGroupReadinessState evaluateChatGroupReadiness(const ChatGroupDetail &detail);
