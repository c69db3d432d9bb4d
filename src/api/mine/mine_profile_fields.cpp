/*
 * Decodes the nested profile records under two standards: regions and interests are strict and
 * throw, while a creator application falls back to defaults. The two meet in the application's
 * interest list, where one bad interest fails an otherwise lenient decode. A region also composes
 * its own display text.
 */
#include "api/mine/mine_profile_fields.h"

#include "utils/json_read.h"
#include "utils/json_type_error.h"

MineRegion MineRegion::fromJson(const Json &json)
{
    // Checked first so that a wrong shape is reported under the record's name, not as a missing
    // field.
    if (!json.is_object())
        throw JsonTypeError("MineRegion must be an object");
    MineRegion region;
    region.provinceCode = JsonRead::typedRequiredString(json, "province_code");
    region.provinceName = JsonRead::typedRequiredString(json, "province_name");
    region.cityCode = JsonRead::typedRequiredString(json, "city_code");
    region.cityName = JsonRead::typedRequiredString(json, "city_name");
    region.districtCode = JsonRead::typedRequiredString(json, "district_code");
    region.districtName = JsonRead::typedRequiredString(json, "district_name");
    return region;
}

QString MineRegion::displayName() const
{
    // Compares names, not codes: 北京市, 北京市, 朝阳区 gives "北京市 朝阳区", while 广东省, 深圳市, 南山区 keeps all
    // three parts.
    if (provinceName == cityName)
        return provinceName + u' ' + districtName;
    return provinceName + u' ' + cityName + u' ' + districtName;
}

MineInterest MineInterest::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonTypeError("MineInterest must be an object");
    MineInterest interest;
    interest.id = JsonRead::typedRequiredString(json, "id");
    interest.name = JsonRead::typedRequiredString(json, "name");
    // After this a null code and an empty one look the same, but a value of another type still
    // throws.
    interest.code = JsonRead::typedOptionalString(json, "code").value_or(QString());
    interest.category = JsonRead::typedOptionalString(json, "category").value_or(QString());
    interest.categoryName = JsonRead::typedOptionalString(json, "category_name").value_or(QString());
    return interest;
}

MineCreatorApplication MineCreatorApplication::fromJson(const Json &json)
{
    MineCreatorApplication application;
    // The fallback repeats the member's default because the assignment would otherwise have
    // nothing to store for an absent status.
    application.status = JsonRead::optionalText(json, "status").value_or(QStringLiteral("none"));
    application.id = JsonRead::optionalText(json, "id");
    application.intro = JsonRead::optionalText(json, "intro");
    application.reviewReasonCode = JsonRead::optionalText(json, "review_reason_code");
    application.reviewReasonNote = JsonRead::optionalText(json, "review_reason_note");
    application.createdAt = JsonRead::optionalText(json, "created_at");
    application.version = JsonRead::lenientIntRefusingFloats(json, "version");
    application.portfolioAssetIds = JsonRead::textFormList(json, "portfolio_asset_ids");
    // An interest without "id" or "name" throws out of the loop, and the whole application is lost
    // with it, not just that interest.
    for (const Json &element : JsonRead::lenientObjectList(json, "main_interests"))
        application.mainInterests.append(MineInterest::fromJson(element));
    return application;
}
