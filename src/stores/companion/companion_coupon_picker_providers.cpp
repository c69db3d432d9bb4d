/*
 * Reads one page of selectable coupons for each cursor. The provider family passes its key to a
 * coroutine, which takes the session's repository, asks it for the page and hands the decoded
 * result back. The key's equality and hash decide which watchers share a read.
 */
#include "stores/companion/companion_coupon_picker_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"
#include "utils/json_read.h"

#include <QHashFunctions>

namespace {

QCoro::Task<CompanionPage<CompanionSelectableCoupon>> readCouponPage(Ref ref, CompanionCouponPageKey key)
{
    // The shared pointer lives in the coroutine, so the repository survives the wait even if its
    // provider drops it.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    CompanionReadOptions options;
    // A cursor that is present but empty is still sent; only an absent one is left out.
    if (key.cursor)
        options.query["cursor"] = JsonRead::toStd(*key.cursor);
    auto reading = repository->page<CompanionSelectableCoupon>(
        QStringLiteral("/coupons"), &CompanionSelectableCoupon::fromJson, std::move(options));
    CompanionPage<CompanionSelectableCoupon> page = co_await std::move(reading);
    co_return page;
}

} // namespace

size_t qHash(const CompanionCouponPageKey &key, size_t seed)
{
    // No cursor hashes as (false, "") and an empty one as (true, ""), matching their inequality
    // under operator==.
    return qHashMulti(seed, key.cursor.has_value(), key.cursor.value_or(QString()));
}

constinit const AsyncProviderFamily<CompanionPage<CompanionSelectableCoupon>, CompanionCouponPageKey>
    companionSelectableCouponsProvider
    = AsyncProviderFamily<CompanionPage<CompanionSelectableCoupon>, CompanionCouponPageKey>::autoDispose(
        "companionSelectableCouponsProvider",
        [](Ref ref, CompanionCouponPageKey key) { return readCouponPage(std::move(ref), std::move(key)); });
