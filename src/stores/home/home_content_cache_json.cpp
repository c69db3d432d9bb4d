/*
 * Turns home content into a JSON tree and back. Writing builds one array per list from small
 * per-record functions, and reading walks the same five lists with matching functions, so a key
 * renamed in one half has to be renamed in the other. Reading decides field by field what a
 * missing value becomes, so one odd field does not cost the whole record; only a category without
 * a key is left out. The round trip is not exact for long posts, whose title and content are
 * shortened on writing.
 */
#include "stores/home/home_content_cache_json.h"

#include "utils/json_read.h"
#include "utils/text.h"

namespace {

using JsonRead::toStd;

// Writes an absent id as null instead of 0, so a banner without a creator stays distinct from one
// whose creator id is 0.
Json homeCacheOptionalInt(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Serves both the banners and the category operations, which share the HomeBanner type; a field
// added here appears in both lists.
Json homeCacheBanner(const HomeBanner &banner)
{
    Json json = Json::object();
    json["id"] = banner.id;
    json["title"] = toStd(banner.title);
    json["image_url"] = toStd(banner.imageUrl);
    json["target_type"] = JsonRead::textOrNull(banner.targetType);
    json["target_url"] = JsonRead::textOrNull(banner.targetUrl);
    json["creator_id"] = homeCacheOptionalInt(banner.creatorId);
    json["activity_id"] = homeCacheOptionalInt(banner.activityId);
    return json;
}

Json homeCacheCreator(const HomeCreator &creator)
{
    Json json = Json::object();
    json["id"] = creator.id;
    json["name"] = toStd(creator.name);
    json["tag"] = toStd(creator.tag);
    json["intro"] = toStd(creator.intro);
    json["avatar_url"] = toStd(creator.avatarUrl);
    json["follower_count"] = creator.followerCount;
    json["verified"] = creator.verified;
    json["is_following"] = creator.isFollowing;
    return json;
}

Json homeCachePost(const HomePost &post)
{
    Json json = Json::object();
    json["id"] = post.id;
    json["creator_id"] = post.creatorId;
    json["creator_name"] = toStd(post.creatorName);
    json["joined_label"] = toStd(post.joinedLabel);
    json["author_id"] = post.authorId;
    json["post_type"] = toStd(post.postType);
    json["published_at"] = JsonRead::textOrNull(post.publishedAt);
    json["like_count"] = post.likeCount;
    json["comment_count"] = post.commentCount;
    json["is_liked"] = post.isLiked;
    json["is_bookmarked"] = post.isBookmarked;
    // The home card shows an excerpt: a post of megabytes is kept as its beginning, not written whole into the
    // preferences file at every save.
    json["title"] = toStd(Text::truncateCodePoints(post.title, HomeContentCacheJson::kPostTextLimit));
    // The limit applies to title and content separately, so a post can keep 2000 code points of
    // each. A content of 5000 is stored as its first 2000, and decoding returns that excerpt: the
    // full text can't be recovered from the cache.
    json["content"] = toStd(Text::truncateCodePoints(post.content, HomeContentCacheJson::kPostTextLimit));
    json["avatar_url"] = toStd(post.avatarUrl);
    json["cover_url"] = toStd(post.coverUrl);
    json["verified"] = post.verified;
    json["is_following"] = post.isFollowing;
    return json;
}

// For fields that must hold a number. A missing one becomes 0, so a caller can't tell it from a
// stored 0; where that matters, homeCacheOptionalIntOf keeps the difference.
qint64 homeCacheInt(const Json &object, std::string_view key)
{
    return JsonRead::toInt(object, key).value_or(0);
}

std::optional<qint64> homeCacheOptionalIntOf(const Json &object, std::string_view key)
{
    return JsonRead::toInt(object, key);
}

QString homeCacheText(const Json &object, std::string_view key)
{
    return JsonRead::lenientText(object, key);
}

// Bool as it is; 1, "1" and "true" are true; anything else is `otherwise`.
bool homeCacheFlag(const Json &object, std::string_view key, bool otherwise = false)
{
    const Json *value = JsonRead::find(object, key);
    // A real boolean is decided first, so a stored false wins even when `otherwise` is true.
    if (value && value->is_boolean())
        return value->get<bool>();
    if (JsonRead::numberEquals(object, key, 1))
        return true;
    if (value && value->is_string()) {
        const QString text = JsonRead::textForm(*value);
        if (text == QLatin1String("1") || text == QLatin1String("true"))
            return true;
    }
    // Also reached by 0 and by the text "false", so the result then depends on the caller:
    // "verified": 0 reads as true because its default is true, while "is_following": 0 reads as
    // false.
    return otherwise;
}

HomeBanner homeCacheReadBanner(const Json &json)
{
    HomeBanner banner;
    banner.id = homeCacheInt(json, "id");
    banner.title = homeCacheText(json, "title");
    banner.imageUrl = homeCacheText(json, "image_url");
    // Optional texts go through the non-empty reader, so an empty stored string comes back as no
    // value, not as a present but empty target.
    banner.targetType = JsonRead::nonEmptyTrimmedText(json, "target_type");
    banner.targetUrl = JsonRead::nonEmptyTrimmedText(json, "target_url");
    banner.creatorId = homeCacheOptionalIntOf(json, "creator_id");
    banner.activityId = homeCacheOptionalIntOf(json, "activity_id");
    return banner;
}

HomeCreator homeCacheReadCreator(const Json &json)
{
    HomeCreator creator;
    creator.id = homeCacheInt(json, "id");
    creator.name = homeCacheText(json, "name");
    creator.tag = homeCacheText(json, "tag");
    creator.intro = homeCacheText(json, "intro");
    creator.avatarUrl = homeCacheText(json, "avatar_url");
    creator.followerCount = homeCacheInt(json, "follower_count");
    // The encoder writes this flag as a boolean, so the default of true matters only for data that
    // lacks the key or holds another form.
    creator.verified = homeCacheFlag(json, "verified", true);
    creator.isFollowing = homeCacheFlag(json, "is_following");
    return creator;
}

HomePost homeCacheReadPost(const Json &json)
{
    HomePost post;
    post.id = homeCacheInt(json, "id");
    post.creatorId = homeCacheInt(json, "creator_id");
    post.creatorName = homeCacheText(json, "creator_name");
    post.joinedLabel = homeCacheText(json, "joined_label");
    post.authorId = homeCacheInt(json, "author_id");
    // A post without a usable type counts as a "creator" post, so code after decoding need not
    // handle an empty type.
    post.postType = JsonRead::nonEmptyTrimmedText(json, "post_type").value_or(QStringLiteral("creator"));
    post.publishedAt = JsonRead::nonEmptyTrimmedText(json, "published_at");
    post.likeCount = homeCacheInt(json, "like_count");
    post.commentCount = homeCacheInt(json, "comment_count");
    post.isLiked = homeCacheFlag(json, "is_liked");
    post.isBookmarked = homeCacheFlag(json, "is_bookmarked");
    post.title = homeCacheText(json, "title");
    post.content = homeCacheText(json, "content");
    post.avatarUrl = homeCacheText(json, "avatar_url");
    post.coverUrl = homeCacheText(json, "cover_url");
    post.verified = homeCacheFlag(json, "verified", true);
    post.isFollowing = homeCacheFlag(json, "is_following");
    return post;
}

} // namespace

Json HomeContentCacheJson::encode(const HomeContent &content)
{
    Json categories = Json::array();
    // The braces yield an object, not nested arrays, because each inner pair starts with a string
    // key.
    for (const HomeCategory &category : content.categories)
        categories.push_back(Json { { "key", toStd(category.key) }, { "name", toStd(category.name) } });
    Json banners = Json::array();
    for (const HomeBanner &banner : content.banners)
        banners.push_back(homeCacheBanner(banner));
    Json operations = Json::array();
    for (const HomeBanner &operation : content.categoryOperations)
        operations.push_back(homeCacheBanner(operation));
    Json creators = Json::array();
    for (const HomeCreator &creator : content.featuredCreators)
        creators.push_back(homeCacheCreator(creator));
    Json posts = Json::array();
    for (const HomePost &post : content.newCreatorPosts)
        posts.push_back(homeCachePost(post));
    Json json = Json::object();
    // The finished arrays are moved in to avoid copying whole lists; the local variables must not
    // be read after this.
    json["categories"] = std::move(categories);
    json["banners"] = std::move(banners);
    json["category_operations"] = std::move(operations);
    json["featured_creators"] = std::move(creators);
    json["new_creator_posts"] = std::move(posts);
    return json;
}

HomeContent HomeContentCacheJson::decode(const Json &json)
{
    HomeContent content;
    for (const Json &category : JsonRead::lenientObjectList(json, "categories")) {
        HomeCategory entry { homeCacheText(category, "key"), homeCacheText(category, "name") };
        // The key identifies the category, so an entry without one is skipped: from {"key": "a"}
        // and {"name": "B"} only the first is kept, with its name read leniently.
        if (!entry.key.isEmpty())
            content.categories.append(entry);
    }
    for (const Json &banner : JsonRead::lenientObjectList(json, "banners"))
        content.banners.append(homeCacheReadBanner(banner));
    for (const Json &operation : JsonRead::lenientObjectList(json, "category_operations"))
        content.categoryOperations.append(homeCacheReadBanner(operation));
    for (const Json &creator : JsonRead::lenientObjectList(json, "featured_creators"))
        content.featuredCreators.append(homeCacheReadCreator(creator));
    // Unlike categories, posts, creators and banners are not filtered here: a record whose id is
    // missing is still appended, with id 0, and the stored order is kept.
    for (const Json &post : JsonRead::lenientObjectList(json, "new_creator_posts"))
        content.newCreatorPosts.append(homeCacheReadPost(post));
    return content;
}
