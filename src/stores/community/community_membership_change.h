#pragma once

#include "providers/changes/entity_change.h"

#include <QString>
#include <QtGlobal>

class EntityChangeBus;

// The change that says the user joined a community somewhere (a creator's entry community entered from the
// creator's page): whatever lists the user's communities or counts them reads them again. The payload is
// whether the user is a member now.
struct CommunityMembershipChange final {
    static inline const QString kCommunity = QStringLiteral("community");
    static inline const QString kJoined = QStringLiteral("joined");

    [[nodiscard]] static EntityChange of(qint64 communityId, bool isMember);
    [[nodiscard]] static bool matches(const EntityChange &change);
    static void publish(EntityChangeBus &bus, qint64 communityId, bool isMember);
};
