/*
 * Answers two reads: the caller's membership, looked up in the members' store at each request, and
 * a catalog built from constants. createSchema has to run before registerRoutes, which takes the
 * raw pointer of the store made there. The module keeps ownership, so it must outlive the router.
 */
#include "api/membership/membership_purchase_reads_module.h"

#include "api/membership/membership_json.h"
#include "api/membership/membership_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

namespace {

// Each plan is marked as not sellable, in step with "sales_enabled" being false in the catalog.
// Prices are in the currency's minor unit: 1800 in CNY is 18.00 yuan.
Json purchaseReadsPlan(const char *code, int months, qint64 minorUnits)
{
    return Json { { "code", code }, { "months", months }, { "sellable", false },
        { "price", Json { { "minor_units", minorUnits }, { "currency", "CNY" } } } };
}

Json purchaseReadsCatalog()
{
    return Json { { "catalog_revision", "membership-catalog-20250301" }, { "benefits_version", "membership-benefits-20250301" },
        { "sales_enabled", false }, { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false },
        { "support_enabled", true }, { "trial_enabled", false },
        { "plans", Json::array({ purchaseReadsPlan("membership_month", 1, 1800), purchaseReadsPlan("membership_quarter", 3, 4800),
                       purchaseReadsPlan("membership_year", 12, 16800) }) },
        { "legal_versions",
            Json { { "terms", "membership-terms-20250301" }, { "privacy", "membership-privacy-20250301" } } },
        { "unavailable_reason", "display_only" } };
}

} // namespace

// Defined here and not in the header, where MembershipStore is only declared: the unique_ptr needs
// the complete type to destroy it.
MembershipPurchaseReadsModule::MembershipPurchaseReadsModule() = default;
MembershipPurchaseReadsModule::~MembershipPurchaseReadsModule() = default;

void MembershipPurchaseReadsModule::createSchema(ServerContext &context)
{
    // The membership module made the members' tables; this module only reads them.
    m_members = std::make_unique<MembershipStore>(context.db);
}

void MembershipPurchaseReadsModule::registerRoutes(ServerContext &context)
{
    const MembershipStore *members = m_members.get();
    // A user without a membership row is passed on as an empty optional, not refused here.
    context.router.addBoth("GET", QStringLiteral("/me/membership"), [members](ApiRequest &request) {
        return ApiReply::ok(MembershipJson::status(
            request.userId(), members->member(request.userId()), QStringLiteral("production"), times::nowMs()));
    });
    context.router.addBoth("GET", QStringLiteral("/membership/catalog"),
        [](ApiRequest &) { return ApiReply::ok(purchaseReadsCatalog()); });
}
