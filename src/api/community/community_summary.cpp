/*
 * Decodes community records and makes changed copies of them. CommunitySummary::fromJson() reads
 * its own fields and passes the nested objects to the creator and viewer decoders. The copyWith()
 * methods copy the whole value and then overwrite what Changes sets, leaving the original
 * untouched.
 */
#include "api/community/community_summary.h"

#include "utils/json_read.h"

CommunityViewer CommunityViewer::fromJson(const Json &json)
{
    CommunityViewer viewer;
    viewer.isJoined = JsonRead::lenientTrueOrOneText(json, "is_joined");
    viewer.role = JsonRead::lenientText(json, "role", QStringLiteral("member"));
    viewer.canPost = JsonRead::lenientTrueOrOneText(json, "can_post");
    viewer.canComment = JsonRead::lenientTrueOrOneText(json, "can_comment");
    viewer.canManageContent = JsonRead::lenientTrueOrOneText(json, "can_manage_content");
    viewer.canLeave = JsonRead::lenientTrueOrOneText(json, "can_leave");
    return viewer;
}

CommunityViewer CommunityViewer::copyWith(const Changes &changes) const
{
    CommunityViewer copy = *this;
    // Tests whether a change is present, not its value, so setting false takes effect.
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
    creator.id = JsonRead::lenientParsedInt(json, "id");
    creator.displayName = JsonRead::lenientText(json, "display_name", QStringLiteral("UP 主"));
    return creator;
}

CommunitySummary CommunitySummary::fromJson(const Json &json)
{
    CommunitySummary summary;
    summary.id = JsonRead::lenientParsedInt(json, "id");
    summary.name = JsonRead::lenientText(json, "name", QStringLiteral("社区"));
    summary.description = JsonRead::lenientText(json, "description");
    summary.coverUrl = JsonRead::lenientText(json, "cover_url");
    summary.memberCount = JsonRead::lenientParsedInt(json, "member_count");
    summary.postCount = JsonRead::lenientParsedInt(json, "post_count");
    summary.version = JsonRead::lenientParsedInt(json, "version");
    // A missing or mistyped creator or viewer arrives as an empty object, so the nested decoder
    // falls back to its defaults: a viewer with the role "member", not joined and without rights.
    summary.creator = CommunityCreator::fromJson(JsonRead::lenientObject(json, "creator"));
    summary.viewer = CommunityViewer::fromJson(JsonRead::lenientObject(json, "viewer"));
    return summary;
}

CommunitySummary CommunitySummary::copyWith(const Changes &changes) const
{
    CommunitySummary copy = *this;
    if (changes.memberCount)
        copy.memberCount = *changes.memberCount;
    // Replaces the viewer whole; to change one flag, pass the result of the current viewer's
    // copyWith().
    if (changes.viewer)
        copy.viewer = *changes.viewer;
    return copy;
}
