#include "api/community/community_summary.h"

#include "api/community/community_json.h"

CommunityViewer CommunityViewer::fromJson(const Json &json)
{
    CommunityViewer viewer;
    viewer.isJoined = CommunityJson::flag(json, "is_joined");
    viewer.role = CommunityJson::text(json, "role", QStringLiteral("member"));
    viewer.canPost = CommunityJson::flag(json, "can_post");
    viewer.canComment = CommunityJson::flag(json, "can_comment");
    viewer.canManageContent = CommunityJson::flag(json, "can_manage_content");
    viewer.canLeave = CommunityJson::flag(json, "can_leave");
    return viewer;
}

CommunityViewer CommunityViewer::copyWith(const Changes &changes) const
{
    CommunityViewer copy = *this;
    if (changes.isJoined)
        copy.isJoined = *changes.isJoined;
    if (changes.canPost)
        copy.canPost = *changes.canPost;
    if (changes.canLeave)
        copy.canLeave = *changes.canLeave;
    return copy;
}

CommunityCreator CommunityCreator::fromJson(const Json &json)
{
    CommunityCreator creator;
    creator.id = CommunityJson::integer(json, "id");
    creator.displayName = CommunityJson::text(json, "display_name", QStringLiteral("UP 主"));
    return creator;
}

CommunitySummary CommunitySummary::fromJson(const Json &json)
{
    CommunitySummary summary;
    summary.id = CommunityJson::integer(json, "id");
    summary.name = CommunityJson::text(json, "name", QStringLiteral("社区"));
    summary.description = CommunityJson::text(json, "description");
    summary.coverUrl = CommunityJson::text(json, "cover_url");
    summary.memberCount = CommunityJson::integer(json, "member_count");
    summary.postCount = CommunityJson::integer(json, "post_count");
    summary.version = CommunityJson::integer(json, "version");
    summary.creator = CommunityCreator::fromJson(CommunityJson::object(json, "creator"));
    summary.viewer = CommunityViewer::fromJson(CommunityJson::object(json, "viewer"));
    return summary;
}

CommunitySummary CommunitySummary::copyWith(const Changes &changes) const
{
    CommunitySummary copy = *this;
    if (changes.memberCount)
        copy.memberCount = *changes.memberCount;
    if (changes.viewer)
        copy.viewer = *changes.viewer;
    return copy;
}
