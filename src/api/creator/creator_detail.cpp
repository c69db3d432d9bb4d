/*
 * Decodes the creator detail answer and makes changed copies of it. CreatorDetail::fromJson reads
 * the summary and the owner fields from the root object and passes nested objects to the small
 * records' own decoders. Missing parts turn into defaults, empty lists or none. The limit on
 * pinned works is applied while decoding; copyWith takes a new list as given.
 */
#include "api/creator/creator_detail.h"

#include "utils/json_read.h"

namespace {

constexpr QStringView kCreatorDefaultCommunityName = u"社区";

QList<CreatorPinnedWork> creatorPinnedWorks(const Json &json)
{
    QList<CreatorPinnedWork> works;
    for (const Json &element : JsonRead::lenientObjectList(json, "pinned_works")) {
        CreatorPinnedWork work = CreatorPinnedWork::fromJson(element);
        // Entries without a positive id are skipped before the limit counts them: ids 0, 5, 6, 7,
        // 8 give 5, 6, 7.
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
    community.id = JsonRead::lenientParsedInt(json, "id");
    community.name = JsonRead::lenientText(json, "name", kCreatorDefaultCommunityName.toString());
    community.isJoined = JsonRead::lenientTrueOrOneText(json, "is_joined");
    return community;
}

CreatorPinnedWork CreatorPinnedWork::fromJson(const Json &json)
{
    CreatorPinnedWork work;
    work.postId = JsonRead::lenientParsedInt(json, "post_id");
    work.title = JsonRead::lenientText(json, "title");
    work.coverUrl = JsonRead::lenientText(json, "cover_url");
    work.viewCount = JsonRead::lenientParsedInt(json, "view_count");
    work.likeCount = JsonRead::lenientParsedInt(json, "like_count");
    return work;
}

CreatorCommunity CreatorCommunity::fromJson(const Json &json)
{
    CreatorCommunity community;
    community.id = JsonRead::lenientParsedInt(json, "id");
    community.name = JsonRead::lenientText(json, "name", kCreatorDefaultCommunityName.toString());
    community.memberCount = JsonRead::lenientParsedInt(json, "member_count");
    community.postCount = JsonRead::lenientParsedInt(json, "post_count");
    return community;
}

CreatorDetail CreatorDetail::fromJson(const Json &json)
{
    CreatorDetail detail;
    detail.summary = CreatorSummary::fromJson(json);
    // Null or a missing key means no entry community. Another value that is not an object still
    // gives one, filled from an empty object, so its id is 0.
    if (const Json *entry = JsonRead::find(json, "entry_community"); entry && !entry->is_null())
        detail.entryCommunity = EntryCommunity::fromJson(entry->is_object() ? *entry : Json::object());
    for (const Json &element : JsonRead::lenientObjectList(json, "communities"))
        detail.communities.append(CreatorCommunity::fromJson(element));
    // Each object in the list becomes an empty record, so the size of chatGroups is the count and
    // nothing else of a group is kept.
    for (qsizetype i = 0, n = JsonRead::lenientObjectList(json, "chat_groups").size(); i < n; ++i)
        detail.chatGroups.append(CreatorChatGroup {});
    // Both nested reads fall back to an empty object, so without "direct_chat" or its "target" the
    // lines below yield false and none and need no checks of their own.
    const Json directChat = JsonRead::lenientObject(json, "direct_chat");
    detail.canStartDirectChat = JsonRead::lenientTrueOrOneText(directChat, "can_start");
    detail.imUserId = JsonRead::optionalText(JsonRead::lenientObject(directChat, "target"), "im_user_id");
    detail.pinnedWorks = creatorPinnedWorks(json);
    // Keeps an unreadable user id as none, unlike the ids above, which fall back to 0.
    detail.userId = JsonRead::toParsedInt(json, "user_id");
    detail.isOwner = JsonRead::lenientTrueOrOneText(json, "is_owner");
    return detail;
}

// Fields that Changes does not name, such as communities and isOwner, are carried over as they
// are.
CreatorDetail CreatorDetail::copyWith(const Changes &changes) const
{
    CreatorDetail copy = *this;
    if (changes.summary)
        copy.summary = *changes.summary;
    // The flag decides, not the value: the flag with no community removes the present one, and a
    // community given without the flag is ignored.
    if (changes.replaceEntryCommunity)
        copy.entryCommunity = changes.entryCommunity;
    if (changes.pinnedWorks)
        copy.pinnedWorks = *changes.pinnedWorks;
    return copy;
}
