#pragma once

#include "models/im/im_enums.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// The identity of one conversation: a one-to-one chat with a peer's chat user id, or a group by its IM
// group id. value() is the key of every map, set, cache row and route that holds conversations.
struct ImConversationKey final {
    ImConversationKind kind = ImConversationKind::C2c;
    QString targetId;

    [[nodiscard]] static ImConversationKey c2c(const QString &peerImUserId);
    [[nodiscard]] static ImConversationKey group(const QString &groupId);

    // The kind's name, ":" and the target id: "c2c:alice", "group:@TGS#1".
    [[nodiscard]] QString value() const;
    // The key of a value() text; none for a text without a kind's name and a colon before the target id.
    [[nodiscard]] static std::optional<ImConversationKey> fromValue(const QString &value);
    // The target id is not blank.
    [[nodiscard]] bool isValid() const;

    // Same kind and target id, which is the same as equal value() texts.
    friend bool operator==(const ImConversationKey &, const ImConversationKey &) = default;
};

inline size_t qHash(const ImConversationKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(key.kind), key.targetId);
}
