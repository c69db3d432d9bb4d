#pragma once

#include "providers/changes/entity_change.h"
#include "stores/community/community_membership_change.h"

#include <QString>
#include <QtGlobal>

// The change that says a community's own screens changed what it shows (its cover changed, a post or comment
// held, a report answered) and the server has it: the community's detail and posts, and the discover lists that
// show the community, read it again. The id is the community's id. Published as `bus.publish(of(id))`.
struct CommunityContentChange final {
    static inline const QString kContentChanged = QStringLiteral("content_changed");

    [[nodiscard]] static EntityChange of(qint64 communityId)
    {
        return EntityChange { CommunityMembershipChange::kCommunity, QString::number(communityId), kContentChanged,
            {} };
    }
    [[nodiscard]] static bool matches(const EntityChange &change)
    {
        return change.is(CommunityMembershipChange::kCommunity, kContentChanged);
    }
};

// The stale changes (StaleChange) of a post's moderation disposition (id: the post's id) and of one moderation
// case (id: the case's id), a retry of their screens: the disposition reads itself again.
inline const QString kPostDispositionKind = QStringLiteral("post_disposition");
inline const QString kModerationCaseKind = QStringLiteral("moderation_case");
