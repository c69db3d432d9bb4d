/*
 * Serves the purchase catalog from two sources: the revision and three switches come from a single
 * database row, while the plans, prices, legal versions and remaining flags are fixed in the
 * handler. seed has to have written that row, or the route answers 503.
 */
#include "api/membership_purchase_catalog_module.h"

#include "core/json.h"
#include "core/server_context.h"
#include "http/api_router.h"
#include "store/database.h"

void MembershipPurchaseCatalogModule::createSchema(ServerContext &context)
{
    // The table has no key and the reader takes one row with LIMIT 1, so it is meant to hold a
    // single row; a change of switches should update that row rather than add another.
    context.db.exec("CREATE TABLE IF NOT EXISTS membership_purchase_catalog ("
                    " revision TEXT NOT NULL, query_enabled INTEGER NOT NULL, restore_enabled INTEGER NOT NULL,"
                    " manage_enabled INTEGER NOT NULL)");
}

void MembershipPurchaseCatalogModule::seed(ServerContext &context, const Json &)
{
    // Queries start switched on, restoring and managing switched off.
    context.db.run("INSERT INTO membership_purchase_catalog (revision, query_enabled, restore_enabled, manage_enabled)"
                   " VALUES (?, 1, 0, 0)",
        QStringLiteral("purchase-catalog-2026-12"));
}

void MembershipPurchaseCatalogModule::registerRoutes(ServerContext &context)
{
    // The row is read again on each request, so a changed switch shows in the next reply without a
    // restart.
    Database *db = &context.db;
    context.router.addBoth("GET", QStringLiteral("/membership/catalog"), [db](ApiRequest &) {
        const std::optional<SqlRow> row
            = db->row("SELECT revision, query_enabled, restore_enabled, manage_enabled FROM membership_purchase_catalog LIMIT 1");
        if (!row)
            return ApiReply::error(503, 50001, QStringLiteral("会员商品暂不可用"));
        Json plans = Json::array();
        const std::pair<const char *, int> cycles[] = { { "membership_month", 1 }, { "membership_quarter", 3 },
            { "membership_year", 12 } };
        // Paired with cycles by index, in hundredths of a yuan: the quarter at index 1 costs 4800,
        // or 48.00 CNY. The loop runs over the length of cycles, so a new cycle needs its price
        // added here at the same position.
        const int prices[] = { 1800, 4800, 16800 };
        for (std::size_t i = 0; i < std::size(cycles); ++i) {
            plans.push_back(Json { { "code", cycles[i].first }, { "months", cycles[i].second },
                { "price", Json { { "minor_units", prices[i] }, { "currency", "CNY" } } }, { "sellable", false } });
        }
        Json data = Json::object();
        data["catalog_revision"] = json::utf8(row->text("revision"));
        data["benefits_version"] = "membership-benefits-2026-12";
        data["sales_enabled"] = false;
        data["query_enabled"] = row->integer("query_enabled") != 0;
        data["restore_enabled"] = row->integer("restore_enabled") != 0;
        data["manage_enabled"] = row->integer("manage_enabled") != 0;
        data["support_enabled"] = true;
        data["trial_enabled"] = false;
        data["plans"] = std::move(plans);
        data["legal_versions"] = Json { { "terms", "membership-terms-2026-12" }, { "privacy", "membership-privacy-2026-12" } };
        data["unavailable_reason"] = "会员购买仅支持原生 iOS App";
        return ApiReply::ok(data);
    });
}
