/*
 * Builds regions, interests and creator applications from JSON, using the QNUserJson readers where
 * a text is required and the MineJson readers where a default will do. An application decodes its
 * interests through MineInterest::fromJson, so a strict failure there passes through to the
 * application's caller.
 */
#include "api/mine/mine_profile_parts.h"

#include "api/mine/mine_json.h"
#include "models/user/qn_user_json.h"
#include "utils/json_type_error.h"

MineRegion MineRegion::fromJson(const Json &json)
{
    // A JSON null is refused here as well, so a caller with an optional region has to test for
    // absence before calling.
    if (!json.is_object())
        throw JsonTypeError("MineRegion must be an object");
    // A throw from any field below leaves before the return, so no half-filled region gets out.
    MineRegion region;
    region.provinceCode = QNUserJson::requiredText(json, "province_code");
    region.provinceName = QNUserJson::requiredText(json, "province_name");
    region.cityCode = QNUserJson::requiredText(json, "city_code");
    region.cityName = QNUserJson::requiredText(json, "city_name");
    region.districtCode = QNUserJson::requiredText(json, "district_code");
    region.districtName = QNUserJson::requiredText(json, "district_name");
    return region;
}

QString MineRegion::displayName() const
{
    // Without this case a municipality would show its name twice: 上海市, 上海市, 徐汇区 becomes "上海市 徐汇区".
    if (provinceName == cityName)
        return provinceName + u' ' + districtName;
    return provinceName + u' ' + cityName + u' ' + districtName;
}

MineInterest MineInterest::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonTypeError("MineInterest must be an object");
    MineInterest interest;
    interest.id = QNUserJson::requiredText(json, "id");
    interest.name = QNUserJson::requiredText(json, "name");
    interest.code = QNUserJson::optionalText(json, "code").value_or(QString());
    interest.category = QNUserJson::optionalText(json, "category").value_or(QString());
    interest.categoryName = QNUserJson::optionalText(json, "category_name").value_or(QString());
    return interest;
}

MineCreatorApplication MineCreatorApplication::fromJson(const Json &json)
{
    MineCreatorApplication application;
    application.status = MineJson::text(json, "status").value_or(QStringLiteral("none"));
    application.id = MineJson::text(json, "id");
    application.intro = MineJson::text(json, "intro");
    application.reviewReasonCode = MineJson::text(json, "review_reason_code");
    application.reviewReasonNote = MineJson::text(json, "review_reason_note");
    application.createdAt = MineJson::text(json, "created_at");
    // Both 3 and "3" give 3, while a missing version or 3.0 gives 0.
    application.version = MineJson::integer(json, "version");
    // Nothing is filtered, so a null in the array stays as the text "null" among the asset ids.
    application.portfolioAssetIds = MineJson::textList(json, "portfolio_asset_ids");
    // objectList has already skipped elements that are not objects, so what can still throw here
    // is an object with a missing or mistyped field.
    for (const Json &element : MineJson::objectList(json, "main_interests"))
        application.mainInterests.append(MineInterest::fromJson(element));
    return application;
}
