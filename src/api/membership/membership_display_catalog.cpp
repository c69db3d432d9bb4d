/*
 * Loads the display prices of the membership plans and answers lookups on them. Each plan is
 * checked on its own and against the codes already read, and a single bad plan refuses the whole
 * catalog. The detailed field errors raised on the way are replaced by one user-facing message in
 * decode. A missing price is not an error: it stays visible through priceFor and hasMissingPrices.
 */
#include "api/membership/membership_display_catalog.h"

#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "utils/json_read.h"

#include <QSet>

namespace {

// The caller owns seen and passes the same set for every plan of one reply; that is what makes the
// uniqueness check span the list.
MembershipDisplayPlan displayPlanFrom(const Json &plan, QSet<QString> &seen)
{
    if (!plan.is_object())
        JsonRead::raiseFieldFormatError("plans", "must hold objects");
    MembershipDisplayPlan decoded;
    decoded.code = JsonRead::requireNonBlankString(plan, "code");
    const qint64 months = JsonRead::requireCount(plan, "months");
    decoded.price = MembershipMoney::readOptional(plan, "price");
    if (seen.contains(decoded.code) || months <= 0)
        JsonRead::raiseFieldFormatError("code", "must be unique with positive months");
    seen.insert(decoded.code);
    // Only the three known codes have a fixed length: a quarter plan with 4 months is refused,
    // while an unknown code may have any positive number.
    if (const std::optional<int> known = membershipKnownPlanMonths(decoded.code); known && months != *known)
        JsonRead::raiseFieldFormatError("months", "must match the plan");
    // A plan without a price passes, but a price of 0 minor units or in another currency is
    // refused.
    if (decoded.price && (decoded.price->minorUnits < 1 || decoded.price->currency != u"CNY"))
        JsonRead::raiseFieldFormatError("price", "must be CNY of at least one minor unit");
    return decoded;
}

QCoro::Task<MembershipDisplayCatalog> requestMembershipDisplayCatalog(std::shared_ptr<NetworkClient> client)
{
    auto reading = client->get<MembershipDisplayCatalog>(
        QStringLiteral("/membership/display-catalog"), &MembershipDisplayCatalog::decode);
    MembershipDisplayCatalog catalog = co_await std::move(reading);
    co_return catalog;
}

} // namespace

QString membershipDisplayCatalogErrorMessage()
{
    return QStringLiteral("会员展示价格响应不完整，请重新获取");
}

// None means the code is not one of the three known plans, not that the plan is invalid.
std::optional<int> membershipKnownPlanMonths(const QString &code)
{
    if (code == QLatin1String(kMembershipMonthPlan))
        return 1;
    if (code == QLatin1String(kMembershipQuarterPlan))
        return 3;
    if (code == QLatin1String(kMembershipYearPlan))
        return 12;
    return std::nullopt;
}

// The try block covers the whole body and catches everything, so the specific messages raised
// inside do not reach callers.
MembershipDisplayCatalog MembershipDisplayCatalog::decode(const Json &data)
try {
    if (!data.is_object())
        JsonRead::raiseFieldFormatError("data", "must be an object");
    MembershipDisplayCatalog catalog;
    QSet<QString> seen;
    for (const Json &plan : JsonRead::requireArray(data, "plans"))
        catalog.plans.append(displayPlanFrom(plan, seen));
    catalog.catalogRevision = JsonRead::requireNonBlankString(data, "catalog_revision");
    return catalog;
} catch (...) {
    // Whatever broke, the reply as a whole is refused with the one text.
    throw ApiException(ApiExceptionType::invalidResponse, membershipDisplayCatalogErrorMessage());
}

// None covers two cases, a code that is not listed and a listed plan without a price. Codes are
// unique after decoding, so the first match is the only one.
std::optional<MembershipMoney> MembershipDisplayCatalog::priceFor(const QString &code) const
{
    for (const MembershipDisplayPlan &plan : plans) {
        if (plan.code == code)
            return plan.price;
    }
    return std::nullopt;
}

// Only the three known plans count: a catalog with no plans reports true, while an unpriced plan
// under another code makes no difference.
bool MembershipDisplayCatalog::hasMissingPrices() const
{
    for (const char *code : { kMembershipMonthPlan, kMembershipQuarterPlan, kMembershipYearPlan }) {
        if (!priceFor(QLatin1String(code)))
            return true;
    }
    return false;
}

NetworkMembershipDisplayCatalogRepository::NetworkMembershipDisplayCatalogRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

// The coroutine gets its own copy of the client pointer, so the request can outlive this
// repository.
QCoro::Task<MembershipDisplayCatalog> NetworkMembershipDisplayCatalogRepository::load() const
{
    return requestMembershipDisplayCatalog(m_client);
}

const Provider<std::shared_ptr<MembershipDisplayCatalogRepository>> membershipDisplayCatalogRepositoryProvider(
    "membershipDisplayCatalogRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MembershipDisplayCatalogRepository> {
        // Hands out the network-backed repository under its abstract type, built around the client
        // from networkClientProvider.
        return std::make_shared<NetworkMembershipDisplayCatalogRepository>(ref.watch(networkClientProvider));
    });
