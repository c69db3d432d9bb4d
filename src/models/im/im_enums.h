#pragma once

#include <QString>

#include <optional>

// The chat enumerations. Their text forms are the value names, which the chat read cache stores and
// matches exactly (case included); the declaration order is the order the names are listed in.

enum class ImConversationKind { C2c, Group };

enum class ImMessageKind { Text, Image, Voice, File, System, Unsupported };

enum class ImMessageDeliveryState { Sending, Sent, Failed, Unknown };

// Ranked by declaration order: a removal outranks a recall, which outranks the normal form.
enum class ImMessageVisibility { Normal, Recalled, GovernanceRemoved };

namespace ImEnums {

[[nodiscard]] QString name(ImConversationKind kind);
[[nodiscard]] QString name(ImMessageKind kind);
[[nodiscard]] QString name(ImMessageDeliveryState state);
[[nodiscard]] QString name(ImMessageVisibility visibility);

// None for any text that is not exactly one of the names.
[[nodiscard]] std::optional<ImConversationKind> parseConversationKind(const QString &name);
[[nodiscard]] std::optional<ImMessageKind> parseMessageKind(const QString &name);
[[nodiscard]] std::optional<ImMessageDeliveryState> parseDeliveryState(const QString &name);
[[nodiscard]] std::optional<ImMessageVisibility> parseVisibility(const QString &name);

// 0 for normal, 1 for recalled, 2 for a governance removal.
[[nodiscard]] int removalRank(ImMessageVisibility visibility);

} // namespace ImEnums
