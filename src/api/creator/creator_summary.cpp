#include "api/creator/creator_summary.h"

#include "api/creator/creator_json.h"
#include "utils/text.h"

namespace {

QList<CreatorTaxonomyItem> creatorTaxonomy(const Json &json, std::string_view key)
{
    QList<CreatorTaxonomyItem> items;
    for (const Json &element : CreatorJson::objects(json, key))
        items.append(CreatorTaxonomyItem::fromJson(element));
    return items;
}

} // namespace

CreatorTaxonomyItem CreatorTaxonomyItem::fromJson(const Json &json)
{
    return CreatorTaxonomyItem { CreatorJson::text(json, "name") };
}

CreatorContacts CreatorContacts::fromJson(const Json &json)
{
    CreatorContacts contacts;
    contacts.weibo = CreatorJson::text(json, "weibo");
    contacts.xiaohongshu = CreatorJson::text(json, "xiaohongshu");
    contacts.bilibili = CreatorJson::text(json, "bilibili");
    return contacts;
}

bool CreatorContacts::hasAny() const
{
    return !Text::isBlank(weibo) || !Text::isBlank(xiaohongshu) || !Text::isBlank(bilibili);
}

CreatorSummary CreatorSummary::fromJson(const Json &json)
{
    CreatorSummary summary;
    summary.id = CreatorJson::integer(json, "id");
    summary.displayName = CreatorJson::text(json, "display_name", QString::fromUtf16(kUnnamedCreator));
    summary.avatarUrl = CreatorJson::text(json, "avatar_url");
    summary.intro = CreatorJson::text(json, "intro");
    summary.followerCount = CreatorJson::integer(json, "follower_count");
    summary.likeCount = CreatorJson::integer(json, "like_count");
    summary.postCount = CreatorJson::integer(json, "post_count");
    summary.communityCount = CreatorJson::integer(json, "community_count");
    summary.startedAt = CreatorJson::dateTime(json, "started_at");
    summary.featuredCount = CreatorJson::integer(json, "featured_count");
    summary.contacts = CreatorContacts::fromJson(CreatorJson::object(json, "contacts"));
    summary.isFollowing = CreatorJson::flag(json, "is_following");
    summary.isSelf = CreatorJson::flag(json, "is_self");
    summary.coverUrl = CreatorJson::text(json, "cover_url");
    summary.mainInterests = creatorTaxonomy(json, "main_interests");
    summary.categories = creatorTaxonomy(json, "categories");
    return summary;
}

CreatorSummary CreatorSummary::copyWith(const Changes &changes) const
{
    CreatorSummary copy = *this;
    if (changes.displayName)
        copy.displayName = *changes.displayName;
    if (changes.avatarUrl)
        copy.avatarUrl = *changes.avatarUrl;
    if (changes.coverUrl)
        copy.coverUrl = *changes.coverUrl;
    if (changes.contacts)
        copy.contacts = *changes.contacts;
    if (changes.followerCount)
        copy.followerCount = *changes.followerCount;
    if (changes.isFollowing)
        copy.isFollowing = *changes.isFollowing;
    return copy;
}
