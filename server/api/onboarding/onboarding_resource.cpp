/*
 * Handles the single request that completes a profile. Nickname and interests are validated first;
 * the account is then loaded, changed and saved inside one transaction, and the reply is built
 * from that changed copy. The handler captures its context, catalogue and asset store by
 * reference, so all three must outlive the route.
 */
#include "api/onboarding/onboarding_resource.h"

#include "api/me/interest_catalog.h"
#include "api/me/me_profile_json.h"
#include "api/me/profile_avatar.h"
#include "core/form_text.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

constexpr int kOnboardingNicknameMax = 20;
constexpr int kMaxInterests = 30;

// Returns the chosen ids in request order without duplicates. The upper limit of 30 applies to the
// list as sent, before duplicates are removed.
Json interestIds(const ApiRequest &request, const InterestCatalog &catalog)
{
    const Json ids = request.json().value("interest_ids", Json());
    if (!ids.is_array() || ids.size() > size_t(kMaxInterests))
        throw ApiError::badRequest(QStringLiteral("请选择至少 %1 个兴趣标签").arg(OnboardingResource::kMinInterests));
    Json kept = Json::array();
    for (const Json &id : ids) {
        if (!id.is_string() || !catalog.knows(json::text(id.get<std::string>())))
            throw ApiError::badRequest(QStringLiteral("兴趣标签不存在，请刷新后重试"));
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            kept.push_back(id);
    }
    // The minimum is checked after removing duplicates: three entries with one repeated leave two,
    // which is below 3 and is refused.
    if (kept.size() < size_t(OnboardingResource::kMinInterests))
        throw ApiError::badRequest(QStringLiteral("请选择至少 %1 个兴趣标签").arg(OnboardingResource::kMinInterests));
    return kept;
}

} // namespace

void OnboardingResource::registerRoutes(ServerContext &context, const InterestCatalog &interests, const MediaAssetStore &assets)
{
    context.router.add("PUT", v1(QStringLiteral("/me/onboarding")), [&context, &interests, &assets](ApiRequest &request) {
        const QString nickname = request.requireText("nickname", QStringLiteral("请输入昵称"));
        if (formText::length(nickname) > kOnboardingNicknameMax)
            throw ApiError::badRequest(QStringLiteral("昵称最多%1个字符").arg(kOnboardingNicknameMax));
        const Json ids = interestIds(request, interests);
        const QString assetId = request.optionalText("avatar_asset_id").value_or(QString());
        Account account;
        context.db.transaction([&] {
            std::optional<Account> current = context.accounts.byId(request.userId());
            if (!current)
                throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
            account = *current;
            // An avatar id is optional when the account already has a picture. The check below
            // runs after applying it, so it accepts either source and stops the update when
            // neither exists.
            if (!assetId.isEmpty())
                ProfileAvatar::apply(assets, account, assetId);
            if (account.avatarPath.isEmpty())
                throw ApiError::badRequest(QStringLiteral("请先上传头像"));
            account.nickname = nickname;
            account.extra["interests"] = ids;
            account.nextStep = QStringLiteral("entry_home");
            account.profileVersion += 1;
            context.accounts.update(account);
        });
        return ApiReply::ok(MeProfileJson::build(context, account, interests));
    });
}
