/*
 * Turns the creator homepage settings reply into value types and writes the social links back as
 * JSON. CreatorHomepageSettings::fromJson reads the top-level fields, hands the "social_links"
 * object to CreatorSocialLinks::fromJson, and filters the lists as it goes. Both directions of the
 * links pass through normalized, so an untrimmed or blank link neither enters the model nor leaves
 * it.
 */
#include "api/mine/creator_homepage_settings.h"

#include "api/client/api_decoders.h"
#include "utils/json_read.h"
#include "utils/text.h"

std::optional<QString> CreatorSocialLinks::normalized(const std::optional<QString> &value)
{
    // For example " abc " becomes "abc", while "   " trims to empty and counts as absent, which
    // toJson then writes as null.
    if (!value)
        return std::nullopt;
    QString trimmed = Text::trim(*value);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

CreatorSocialLinks CreatorSocialLinks::fromJson(const Json &json)
{
    CreatorSocialLinks links;
    links.xiaohongshu = normalized(JsonRead::optionalText(json, "xiaohongshu"));
    links.weibo = normalized(JsonRead::optionalText(json, "weibo"));
    links.bilibili = normalized(JsonRead::optionalText(json, "bilibili"));
    return links;
}

Json CreatorSocialLinks::toJson() const
{
    Json json = Json::object();
    // Normalized again because the fields are public and may have been set without going through
    // fromJson.
    json["xiaohongshu"] = JsonRead::textOrNull(normalized(xiaohongshu));
    json["weibo"] = JsonRead::textOrNull(normalized(weibo));
    json["bilibili"] = JsonRead::textOrNull(normalized(bilibili));
    return json;
}

CreatorHomepageSettings CreatorHomepageSettings::fromJson(const Json &json)
{
    CreatorHomepageSettings settings;
    settings.creatorId = JsonRead::lenientIntRefusingFloats(json, "creator_id");
    settings.coverUrl = JsonRead::lenientText(json, "cover_url");
    settings.coverCropRatio = JsonRead::lenientText(json, "cover_crop_ratio", settings.coverCropRatio);
    settings.version = JsonRead::lenientIntRefusingFloats(json, "version");
    // Cut after parsing, so the first three usable entries stay in reply order; a shorter list is
    // unchanged.
    settings.featuredWorks = CreatorFeaturedWork::listFromJson(json, "featured_works").mid(0, kMaxFeaturedWorks);
    // An absent key becomes null here, which the object check refuses, so this one field can fail
    // the whole read.
    settings.socialLinks
        = CreatorSocialLinks::fromJson(ApiDecoders::object(JsonRead::fieldOrNull(json, "social_links")));
    // The presence check keeps "no entry chosen" as an empty optional instead of a number.
    if (const Json *entry = JsonRead::findPresent(json, "entry_community_id"))
        settings.entryCommunityId = JsonRead::lenientIntRefusingFloats(*entry);
    for (const Json &item : JsonRead::lenientObjectList(json, "available_communities")) {
        CreatorHomepageCommunityOption option;
        option.id = JsonRead::lenientIntRefusingFloats(item, "id");
        option.name = JsonRead::lenientText(item, "name", option.name);
        // A missing id reads as 0, so this also drops options that carry no id.
        if (option.id > 0)
            settings.availableCommunities.append(std::move(option));
    }
    return settings;
}
