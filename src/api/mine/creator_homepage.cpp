/*
 * Reads the creator homepage and its featured works with the lenient readers. The homepage hands
 * its "featured_works" field to the list reader, which decodes each object and keeps the usable
 * ones, so an unusable work costs only itself and not the page.
 */
#include "api/mine/creator_homepage.h"

#include "utils/json_read.h"

// Does not judge the id, so a direct caller can receive a work whose postId is 0; only
// listFromJson filters.
CreatorFeaturedWork CreatorFeaturedWork::fromJson(const Json &json)
{
    CreatorFeaturedWork work;
    work.postId = JsonRead::lenientIntRefusingFloats(json, "post_id");
    work.title = JsonRead::lenientText(json, "title");
    work.coverUrl = JsonRead::lenientText(json, "cover_url");
    work.viewCount = JsonRead::lenientIntRefusingFloats(json, "view_count");
    work.likeCount = JsonRead::lenientIntRefusingFloats(json, "like_count");
    return work;
}

QList<CreatorFeaturedWork> CreatorFeaturedWork::listFromJson(const Json &json, std::string_view key)
{
    QList<CreatorFeaturedWork> works;
    for (const Json &item : JsonRead::lenientObjectList(json, key)) {
        CreatorFeaturedWork work = fromJson(item);
        // Ids of 7, 0 and -3 leave only the work with 7, and the order of the kept ones is
        // unchanged.
        if (work.postId > 0)
            works.append(std::move(work));
    }
    return works;
}

CreatorHomepage CreatorHomepage::fromJson(const Json &json)
{
    CreatorHomepage homepage;
    homepage.certificationName = JsonRead::lenientText(json, "certification_name");
    homepage.verifiedAt = JsonRead::lenientText(json, "verified_at");
    homepage.industryTags = JsonRead::textFormList(json, "industry_tags");
    homepage.intro = JsonRead::lenientText(json, "intro");
    homepage.version = JsonRead::lenientIntRefusingFloats(json, "version");
    homepage.communityCount = JsonRead::lenientIntRefusingFloats(json, "community_count");
    homepage.groupCount = JsonRead::lenientIntRefusingFloats(json, "group_count");
    homepage.featuredWorks = CreatorFeaturedWork::listFromJson(json, "featured_works");
    return homepage;
}
