#include "api/creator/creator_detail.h"

#include "api/creator/creator_json.h"
#include "utils/json_read.h"

namespace {

const QString kCreatorDefaultCommunityName = QStringLiteral("社区");

QList<CreatorPinnedWork> creatorPinnedWorks(const Json &json)
{
    QList<CreatorPinnedWork> works;
    for (const Json &element : CreatorJson::objects(json, "pinned_works")) {
        CreatorPinnedWork work = CreatorPinnedWork::fromJson(element);
        if (work.postId <= 0)
            continue;
        works.append(std::move(work));
        if (works.size() == CreatorDetail::kMaxPinnedWorks)
            break;
    }
    return works;
}

} // namespace

EntryCommunity EntryCommunity::fromJson(const Json &json)
{
    EntryCommunity community;
    community.id = CreatorJson::integer(json, "id");
    community.name = CreatorJson::text(json, "name", kCreatorDefaultCommunityName);
    community.isJoined = CreatorJson::flag(json, "is_joined");
    return community;
}

CreatorPinnedWork CreatorPinnedWork::fromJson(const Json &json)
{
    CreatorPinnedWork work;
    work.postId = CreatorJson::integer(json, "post_id");
    work.title = CreatorJson::text(json, "title");
    work.coverUrl = CreatorJson::text(json, "cover_url");
    work.viewCount = CreatorJson::integer(json, "view_count");
    work.likeCount = CreatorJson::integer(json, "like_count");
    return work;
}

CreatorCommunity CreatorCommunity::fromJson(const Json &json)
{
    CreatorCommunity community;
    community.id = CreatorJson::integer(json, "id");
    community.name = CreatorJson::text(json, "name", kCreatorDefaultCommunityName);
    community.memberCount = CreatorJson::integer(json, "member_count");
    community.postCount = CreatorJson::integer(json, "post_count");
    return community;
}

CreatorDetail CreatorDetail::fromJson(const Json &json)
{
    CreatorDetail detail;
    detail.summary = CreatorSummary::fromJson(json);
    if (const Json *entry = JsonRead::find(json, "entry_community"); entry && !entry->is_null())
        detail.entryCommunity = EntryCommunity::fromJson(entry->is_object() ? *entry : Json::object());
    for (const Json &element : CreatorJson::objects(json, "communities"))
        detail.communities.append(CreatorCommunity::fromJson(element));
    for (qsizetype i = 0, n = CreatorJson::objects(json, "chat_groups").size(); i < n; ++i)
        detail.chatGroups.append(CreatorChatGroup {});
    const Json directChat = CreatorJson::object(json, "direct_chat");
    detail.canStartDirectChat = CreatorJson::flag(directChat, "can_start");
    detail.imUserId = CreatorJson::optionalText(CreatorJson::object(directChat, "target"), "im_user_id");
    detail.pinnedWorks = creatorPinnedWorks(json);
    detail.userId = CreatorJson::optionalInteger(json, "user_id");
    detail.isOwner = CreatorJson::flag(json, "is_owner");
    return detail;
}

CreatorDetail CreatorDetail::copyWith(const Changes &changes) const
{
    CreatorDetail copy = *this;
    if (changes.summary)
        copy.summary = *changes.summary;
    if (changes.replaceEntryCommunity)
        copy.entryCommunity = changes.entryCommunity;
    if (changes.pinnedWorks)
        copy.pinnedWorks = *changes.pinnedWorks;
    return copy;
}
