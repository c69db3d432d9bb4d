/*
 * Shows and changes the signed-in user's CoBo ID. Both routes answer through settings(), which
 * derives the cooldown from the change time in the account's extra data, and the PUT refuses by
 * that same result, so what the client is told and what is enforced agree.
 */
#include "api/me/cobo_id_resource.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QRegularExpression>

namespace {

// The qint64 comes first so that the product is computed in 64 bits: 180 days are 15,552,000,000
// ms, more than an int holds.
constexpr qint64 kCooldownMs = qint64(CoboIdResource::kCooldownDays) * 24 * 3600 * 1000;

// An ID never changed has no change time, which gives 0 and so a change allowed at once with a
// null "next_change_at". The change is allowed from the very millisecond the cooldown ends.
Json settings(const Account &account, qint64 nowMs)
{
    const qint64 changedAt = account.extra.value("cobo_id_changed_at", qint64(0));
    const qint64 nextChange = changedAt > 0 ? changedAt + kCooldownMs : 0;
    Json data = Json::object();
    data["cobo_id"] = json::utf8(account.coboId);
    data["can_change"] = nextChange <= nowMs;
    data["cooldown_days"] = CoboIdResource::kCooldownDays;
    data["next_change_at"] = nextChange > nowMs ? Json(json::utf8(times::iso(nextChange))) : Json(nullptr);
    data["profile_version"] = account.profileVersion;
    return data;
}

Account signedIn(const ServerContext &context, const ApiRequest &request)
{
    std::optional<Account> account = context.accounts.byId(request.userId());
    if (!account)
        throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
    return *account;
}

} // namespace

void CoboIdResource::registerRoutes(ServerContext &context)
{
    context.router.add("GET", v1(QStringLiteral("/me/cobo-id")), [&context](ApiRequest &request) {
        return ApiReply::ok(settings(signedIn(context, request), times::nowMs()));
    });
    context.router.add("PUT", v1(QStringLiteral("/me/cobo-id")), [&context](ApiRequest &request) {
        // One letter and 5 to 19 further characters make the 6 to 20 of the message.
        static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{5,19}")));
        const QString wanted = request.requireText("cobo_id");
        const QString expected = request.requireText("expected_current_id");
        if (!pattern.match(wanted).hasMatch())
            throw ApiError::badRequest(QStringLiteral("请使用 6～20 位字母、数字或下划线，并以字母开头"));
        Account account;
        const qint64 now = times::nowMs();
        // The account is loaded inside the transaction so that the checks and the update work from
        // the same state.
        context.db.transaction([&] {
            account = signedIn(context, request);
            if (account.coboId != expected)
                throw ApiError::stale(QStringLiteral("CoBo 号已变化，请刷新后重试"));
            if (!settings(account, now)["can_change"].get<bool>())
                throw ApiError::conflict(40902, QStringLiteral("距离上次修改不足 %1 天，暂时不能修改").arg(kCooldownDays));
            // Leaving out the user's own row lets them change only the case of their ID.
            if (context.db.scalar(0, "SELECT 1 FROM users WHERE lower(cobo_id) = lower(?) AND id != ?", wanted, account.id) == 1)
                throw ApiError::conflict(40901, QStringLiteral("该 CoBo 号已被使用，请换一个试试"));
            // Saving the same ID must not start a new cooldown or raise the profile version.
            if (wanted == account.coboId)
                return;
            account.coboId = wanted;
            account.extra["cobo_id_changed_at"] = now;
            account.profileVersion += 1;
            context.accounts.update(account);
        });
        return ApiReply::ok(settings(account, now));
    });
}
