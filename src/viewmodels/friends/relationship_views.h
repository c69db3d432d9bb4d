#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class ProviderContainer;

// The after-effects of removing or blocking a user, on every view that shows the relationship: the one-to-one
// chat with the user is marked ended, the friend is hidden until a newer reopening, the friend lists, the
// friend-request lists and their count and the user's add-friend bar load again, the contact matches are cleared,
// the message center's summary refreshes and the friendship synchroniser runs
// (reconciling the local termination) without being waited for.
void invalidateRelationshipViews(ProviderContainer &container, qint64 userId, const std::optional<QString> &imUserId);

// The other user's chat id: the one given (trimmed), else the friend list's, else the one-to-one guard's, else empty.
[[nodiscard]] QString relationshipPeerImUserId(
    ProviderContainer &container, qint64 userId, const std::optional<QString> &imUserId);
