/*
 * Decodes the creator record that lists and the detail answer share, and makes changed copies of
 * it. The root's fields are read one by one, with nested contacts and taxonomy lists going to
 * their own decoders. A missing field ends up as its default, so an empty object still gives a
 * usable summary. No state is shared, and each call returns a new value.
 */
#include "api/creator/creator_summary.h"

#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// Keeps the order of the answer and any duplicates; elements that are not objects are left out.
QList<CreatorTaxonomyItem> creatorTaxonomy(const Json &json, std::string_view key)
{
    QList<CreatorTaxonomyItem> items;
    for (const Json &element : JsonRead::lenientObjectList(json, key))
        items.append(CreatorTaxonomyItem::fromJson(element));
    return items;
}

} // namespace

CreatorTaxonomyItem CreatorTaxonomyItem::fromJson(const Json &json)
{
    return CreatorTaxonomyItem { JsonRead::lenientText(json, "name") };
}

CreatorContacts CreatorContacts::fromJson(const Json &json)
{
    CreatorContacts contacts;
    contacts.weibo = JsonRead::lenientText(json, "weibo");
    contacts.xiaohongshu = JsonRead::lenientText(json, "xiaohongshu");
    contacts.bilibili = JsonRead::lenientText(json, "bilibili");
    return contacts;
}

bool CreatorContacts::hasAny() const
{
    // Blank is wider than empty: a record whose only address is a few spaces has none to show.
    return !Text::isBlank(weibo) || !Text::isBlank(xiaohongshu) || !Text::isBlank(bilibili);
}

CreatorSummary CreatorSummary::fromJson(const Json &json)
{
    CreatorSummary summary;
    summary.id = JsonRead::lenientParsedInt(json, "id");
    // The placeholder is the member's own default too, so a decoded and a default-built summary
    // show the same name.
    summary.displayName = JsonRead::lenientText(json, "display_name", QString::fromUtf16(kUnnamedCreator));
    summary.avatarUrl = JsonRead::lenientText(json, "avatar_url");
    summary.intro = JsonRead::lenientText(json, "intro");
    summary.followerCount = JsonRead::lenientParsedInt(json, "follower_count");
    summary.likeCount = JsonRead::lenientParsedInt(json, "like_count");
    summary.postCount = JsonRead::lenientParsedInt(json, "post_count");
    summary.communityCount = JsonRead::lenientParsedInt(json, "community_count");
    summary.startedAt = JsonRead::lenientInstant(json, "started_at");
    summary.featuredCount = JsonRead::lenientParsedInt(json, "featured_count");
    // Without a "contacts" object the decoder gets an empty one, and all three addresses come out
    // empty.
    summary.contacts = CreatorContacts::fromJson(JsonRead::lenientObject(json, "contacts"));
    summary.isFollowing = JsonRead::lenientTrueOrOneText(json, "is_following");
    summary.isSelf = JsonRead::lenientTrueOrOneText(json, "is_self");
    summary.coverUrl = JsonRead::lenientText(json, "cover_url");
    summary.mainInterests = creatorTaxonomy(json, "main_interests");
    summary.categories = creatorTaxonomy(json, "categories");
    return summary;
}

// Fields that Changes does not name, such as id, isSelf and likeCount, are carried over. A value
// counts as given when its optional is set, so a given empty text does replace the old one.
CreatorSummary CreatorSummary::copyWith(const Changes &changes) const
{
    CreatorSummary copy = *this;
    if (changes.displayName)
        copy.displayName = *changes.displayName;
    if (changes.avatarUrl)
        copy.avatarUrl = *changes.avatarUrl;
    if (changes.coverUrl)
        copy.coverUrl = *changes.coverUrl;
    // Contacts are replaced as a whole: to change one address, start from the present contacts, or
    // the other two are lost.
    if (changes.contacts)
        copy.contacts = *changes.contacts;
    if (changes.followerCount)
        copy.followerCount = *changes.followerCount;
    // The flag and the follower count are independent here, so a caller that flips one has to pass
    // the matching count itself.
    if (changes.isFollowing)
        copy.isFollowing = *changes.isFollowing;
    return copy;
}
