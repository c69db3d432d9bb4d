#pragma once

#include <QString>

#include <stdexcept>

// A failure of the chat read cache's own checks: an unsupported payload or schema, a foreign or invalid
// namespace, a bad key, a binding still being destroyed. The cache front turns every one of them into its
// unavailable state; none reaches the chat client or a screen.
class ChatCacheError final : public std::runtime_error {
public:
    explicit ChatCacheError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
