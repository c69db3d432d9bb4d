/*
 * Handles the profile edit as a read, check and write inside one transaction, guarded by the
 * version the client last saw. applyDetails validates and applies the text fields to a copy of the
 * account, ProfileAvatar handles the picture, and only then is the copy saved with a raised
 * version. The nickname is required in every edit; the other fields change only when the body
 * names them.
 */
#include "api/me/me_profile_resource.h"

#include "api/me/me_profile_json.h"
#include "api/me/profile_avatar.h"
#include "api/me/profile_options.h"
#include "core/form_text.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QDate>

namespace {

// The limits of the edit page's text sheets, counted as they count.
constexpr int kNicknameMax = 20;
constexpr int kBioMax = 240;

// Tells a field left out, which keeps its value, from one sent empty, which clears it. A key with
// a null value counts as present.
bool present(const Json &body, const char *key)
{
    return body.contains(key);
}

// Changes the account field by field and throws at the first invalid one, so earlier fields may
// already be changed by then. The caller must pass a copy and save it only after a normal return.
void applyDetails(const ApiRequest &request, const ProfileOptions &options, Account &account)
{
    const Json &body = request.json();
    const QString nickname = request.requireText("nickname", QStringLiteral("请输入昵称"));
    if (formText::length(nickname) > kNicknameMax)
        throw ApiError::badRequest(QStringLiteral("昵称最多%1个字符").arg(kNicknameMax));
    account.nickname = nickname;

    if (present(body, "bio")) {
        const QString bio = request.optionalText("bio").value_or(QString());
        if (formText::length(bio) > kBioMax)
            throw ApiError::badRequest(QStringLiteral("个人简介最多%1个字符").arg(kBioMax));
        account.bio = bio;
    }
    if (present(body, "gender")) {
        const QString gender = request.optionalText("gender").value_or(QString());
        // An empty text is allowed and clears the gender, which the profile then answers as null.
        if (!gender.isEmpty() && gender != QLatin1String("male") && gender != QLatin1String("female")
            && gender != QLatin1String("secret") && gender != QLatin1String("unknown"))
            throw ApiError::badRequest(QStringLiteral("性别无效"));
        account.gender = gender;
    }
    if (present(body, "birthday")) {
        const QString birthday = request.optionalText("birthday").value_or(QString());
        const QDate date = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
        // An empty text clears the birthday. Otherwise the date must exist and lie between
        // 1900-01-01 and today, both included: "2023-02-30" gives no valid date and "1899-12-31"
        // is too early.
        if (!birthday.isEmpty() && (!date.isValid() || date.year() < 1900 || date > QDate::currentDate()))
            throw ApiError::badRequest(QStringLiteral("生日无效"));
        account.birthday = birthday;
    }
    if (present(body, "occupation_code")) {
        const QString code = request.optionalText("occupation_code").value_or(QString());
        // Both keys go together, so no name is left behind without its code.
        if (code.isEmpty()) {
            account.extra.erase("occupation_code");
            account.extra.erase("occupation_name");
        } else {
            const std::optional<QString> name = options.occupationName(code);
            if (!name)
                throw ApiError::badRequest(QStringLiteral("职业无效"));
            account.extra["occupation_code"] = json::utf8(code);
            account.extra["occupation_name"] = json::utf8(*name);
        }
    }
    // One of the three codes is enough to start a region change. Those left out are passed as
    // empty texts, not filled from the stored region, so a client should send the full set.
    if (present(body, "region_province_code") || present(body, "region_city_code") || present(body, "region_district_code")) {
        const std::optional<Json> region = options.region(request.optionalText("region_province_code").value_or(QString()),
            request.optionalText("region_city_code").value_or(QString()),
            request.optionalText("region_district_code").value_or(QString()));
        if (!region)
            throw ApiError::badRequest(QStringLiteral("地区无效"));
        account.extra["region"] = *region;
    }
}

} // namespace

void MeProfileResource::registerRoutes(ServerContext &context, const InterestCatalog &interests,
    const ProfileOptions &options, const MediaAssetStore &assets)
{
    context.router.add("PATCH", v1(QStringLiteral("/me/profile")), [&context, &interests, &options, &assets](ApiRequest &request) {
        const std::optional<qint64> expected = request.ifMatchVersion();
        if (!expected)
            throw ApiError(428, 42800, QStringLiteral("缺少资料版本，请刷新后重试"));
        // Declared outside the transaction so that the answer can be built from the saved record
        // once it has ended.
        Account account;
        context.db.transaction([&] {
            std::optional<Account> current = context.accounts.byId(request.userId());
            if (!current)
                throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
            // Compared inside the transaction, so no other edit can slip in between check and
            // write. With version 7 stored, an edit naming 7 is saved as 8, and a second one still
            // naming 7 is refused.
            if (current->profileVersion != *expected)
                throw ApiError::stale(QStringLiteral("资料已在其他地方更新，请刷新后重试"));
            account = *current;
            applyDetails(request, options, account);
            // A missing or empty id keeps the present avatar; this route does not remove it.
            if (const std::optional<QString> assetId = request.optionalText("avatar_asset_id"); assetId && !assetId->isEmpty())
                ProfileAvatar::apply(assets, account, *assetId);
            account.profileVersion += 1;
            context.accounts.update(account);
        });
        return ApiReply::ok(MeProfileJson::build(context, account, interests));
    });
}
