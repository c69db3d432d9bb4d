#pragma once

#include "utils/json.h"

struct ImMessage;

// The JSON object of one cached message, which exists only inside a sealed row of the chat cache. It carries
// every stored field of the record but the group capture and management notices and the warning flag, which
// come back absent, absent and false.
class ChatMessageCodec final {
public:
    ChatMessageCodec() = delete;

    static constexpr int kFormatVersion = 1;

    [[nodiscard]] static Json encode(const ImMessage &message);
    // Throws ClientError::chatCache for another format version or an unknown enumeration name, JsonFormatError for a
    // missing or mistyped field.
    [[nodiscard]] static ImMessage decode(const Json &object);
    // Only service messages worth showing again: a valid conversation, an id, not a system or unsupported
    // kind, and for own messages only those that were sent (or recalled).
    [[nodiscard]] static bool canPersist(const ImMessage &message);
};
