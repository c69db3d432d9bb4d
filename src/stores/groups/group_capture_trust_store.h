#pragma once

#include "models/chat/group_capture_context.h"

#include <QHash>
#include <QString>

#include <optional>

// The capture contexts of the groups whose conversations were opened by the signed-in account, by the group's
// chat service id, and that account's user id. The chat mapper believes a group's capture notice only from a
// sender this store names; the store is emptied whenever the session identity changes, so nothing of one
// account is trusted for the next.
class GroupCaptureTrustStore final {
public:
    // Stores a usable context under its provider group id, replacing an earlier one; ignores any other.
    void remember(const GroupCaptureContext &context);
    [[nodiscard]] std::optional<GroupCaptureContext> contextFor(const QString &providerGroupId) const;
    void clear();

    // Empties the store for a new session identity and takes its user id.
    void resetForAccount(const std::optional<QString> &userId);
    // The user id of the identity the store was last reset for.
    [[nodiscard]] std::optional<QString> currentUserId() const { return m_currentUserId; }

private:
    QHash<QString, GroupCaptureContext> m_contexts;
    std::optional<QString> m_currentUserId;
};
