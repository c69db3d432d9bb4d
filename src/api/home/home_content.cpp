#include "api/home/home_content.h"

#include "api/home/home_assets.h"
#include "api/home/home_json.h"
#include "utils/text.h"

namespace {

HomeBanner homeBannerFromServer(const Json &json)
{
    HomeBanner banner;
    banner.id = HomeJson::integer(json, "id");
    banner.title = HomeJson::text(json, "title");
    banner.imageUrl = Text::trim(HomeJson::text(json, "cover_url"));
    if (banner.imageUrl.isEmpty())
        banner.imageUrl = HomeAssets::banner();
    banner.targetType = HomeJson::optionalText(json, "target_type");
    banner.targetUrl = HomeJson::optionalText(json, "target_value");
    banner.creatorId = HomeJson::optionalInteger(json, "creator_id");
    banner.activityId = HomeJson::optionalInteger(json, "activity_id");
    return banner;
}

HomeCreator homeCreatorFromServer(const Json &json)
{
    HomeCreator creator;
    creator.id = HomeJson::integer(json, "id");
    creator.name = HomeJson::text(json, "display_name", QStringLiteral("未命名 UP 主"));
    QStringList interests;
    for (const Json &interest : HomeJson::objectList(json, "main_interests")) {
        const QString name = Text::trim(HomeJson::text(interest, "name"));
        if (!name.isEmpty() && interests.size() < 3)
            interests.append(name);
    }
    creator.tag = interests.join(QStringLiteral(" · "));
    creator.intro = HomeJson::text(json, "intro");
    creator.avatarUrl = Text::trim(HomeJson::text(json, "avatar_url"));
    if (creator.avatarUrl.isEmpty())
        creator.avatarUrl = HomeAssets::avatar();
    creator.followerCount = HomeJson::integer(json, "follower_count");
    creator.verified = true;
    creator.isFollowing = HomeJson::flag(json, "is_following");
    return creator;
}

} // namespace

HomeContent HomeContent::fromServerJson(const Json &data, Instant now)
{
    HomeContent content;
    content.categories.append(HomeCategory { QStringLiteral("recommend"), QStringLiteral("推荐") });
    for (const Json &json : HomeJson::objectList(data, "categories")) {
        HomeCategory category;
        category.key = HomeJson::optionalText(json, "code")
                           .value_or(HomeJson::optionalText(json, "category").value_or(QString()));
        category.name = Text::trim(HomeJson::text(json, "name"));
        if (category.name.isEmpty())
            category.name = category.key;
        if (!category.key.isEmpty())
            content.categories.append(category);
    }
    for (const Json &json : HomeJson::objectList(data, "banners"))
        content.banners.append(homeBannerFromServer(json));
    for (const Json &json : HomeJson::objectList(data, "category_operations"))
        content.categoryOperations.append(homeBannerFromServer(json));
    for (const Json &json : HomeJson::objectList(data, "featured_creators"))
        content.featuredCreators.append(homeCreatorFromServer(json));
    for (const Json &json : HomeJson::objectList(data, "new_creator_posts"))
        content.newCreatorPosts.append(HomePost::fromServerJson(json, now));
    return content;
}
