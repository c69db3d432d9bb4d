/*
 * Builds the content of the home tab from one server object. fromServerJson goes through five
 * lists in it: categories are decoded in place, banners and category operations share one local
 * decoder, creators have another, and posts are left to HomePost. Missing images and category
 * names are filled in during decoding, so the screens need no fallbacks for them.
 */
#include "api/home/home_content.h"

#include "api/home/home_assets.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// A cover address of blanks alone is trimmed to nothing and gets the bundled image too. The target
// value is stored whatever the target type is, so readers must check the type first.
HomeBanner homeBannerFromServer(const Json &json)
{
    HomeBanner banner;
    banner.id = JsonRead::lenientParsedInt(json, "id");
    banner.title = JsonRead::lenientText(json, "title");
    banner.imageUrl = Text::trim(JsonRead::lenientText(json, "cover_url"));
    if (banner.imageUrl.isEmpty())
        banner.imageUrl = HomeAssets::banner();
    banner.targetType = JsonRead::optionalText(json, "target_type");
    banner.targetUrl = JsonRead::optionalText(json, "target_value");
    banner.creatorId = JsonRead::toParsedInt(json, "creator_id");
    banner.activityId = JsonRead::toParsedInt(json, "activity_id");
    return banner;
}

HomeCreator homeCreatorFromServer(const Json &json)
{
    HomeCreator creator;
    creator.id = JsonRead::lenientParsedInt(json, "id");
    creator.name = JsonRead::lenientText(json, "display_name", QStringLiteral("未命名 UP 主"));
    QStringList interests;
    for (const Json &interest : JsonRead::lenientObjectList(json, "main_interests")) {
        const QString name = Text::trim(JsonRead::lenientText(interest, "name"));
        // Blank names do not use up a place: "", "Art", "Music", "Film", "Food" give "Art · Music
        // · Film". With no usable name the tag is empty.
        if (!name.isEmpty() && interests.size() < 3)
            interests.append(name);
    }
    creator.tag = interests.join(QStringLiteral(" · "));
    creator.intro = JsonRead::lenientText(json, "intro");
    creator.avatarUrl = Text::trim(JsonRead::lenientText(json, "avatar_url"));
    if (creator.avatarUrl.isEmpty())
        creator.avatarUrl = HomeAssets::avatar();
    creator.followerCount = JsonRead::lenientParsedInt(json, "follower_count");
    // Not read from the answer: each creator decoded here counts as verified.
    creator.verified = true;
    creator.isFollowing = JsonRead::lenientTrueOrOne(json, "is_following");
    return creator;
}

} // namespace

HomeContent HomeContent::fromServerJson(const Json &data, Instant now)
{
    HomeContent content;
    // Added ahead of the server's list. Later keys are not compared with it, so a server entry
    // with the same key is appended as well.
    content.categories.append(HomeCategory { QStringLiteral("recommend"), QStringLiteral("推荐") });
    for (const Json &json : JsonRead::lenientObjectList(data, "categories")) {
        HomeCategory category;
        // "code" wins over "category". An entry with neither is dropped even if it has a name,
        // while one with code "music" and a blank name is shown as "music".
        category.key = JsonRead::optionalText(json, "code")
                           .value_or(JsonRead::optionalText(json, "category").value_or(QString()));
        category.name = Text::trim(JsonRead::lenientText(json, "name"));
        if (category.name.isEmpty())
            category.name = category.key;
        if (!category.key.isEmpty())
            content.categories.append(category);
    }
    for (const Json &json : JsonRead::lenientObjectList(data, "banners"))
        content.banners.append(homeBannerFromServer(json));
    for (const Json &json : JsonRead::lenientObjectList(data, "category_operations"))
        content.categoryOperations.append(homeBannerFromServer(json));
    for (const Json &json : JsonRead::lenientObjectList(data, "featured_creators"))
        content.featuredCreators.append(homeCreatorFromServer(json));
    // All posts get the same `now`, so their labels are measured from one moment.
    for (const Json &json : JsonRead::lenientObjectList(data, "new_creator_posts"))
        content.newCreatorPosts.append(HomePost::fromServerJson(json, now));
    return content;
}
