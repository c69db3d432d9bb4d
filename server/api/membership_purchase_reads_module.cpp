/*
 * Serves the signed-in user's membership status and a catalog of display plans, both as plain
 * reads. The status comes through a MembershipStore made when the routes are registered, the
 * catalog straight from the two display tables, which have to exist before the first request since
 * this module creates no schema.
 */
#include "api/membership_purchase_reads_module.h"

#include "api/membership_json.h"
#include "api/membership_store.h"
#include "core/json.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"
#include "store/database.h"

// Defined here rather than in the header because the unique_ptr member needs the complete
// MembershipStore to destroy it, and the header just declares that class.
MembershipPurchaseReadsModule::MembershipPurchaseReadsModule() = default;
MembershipPurchaseReadsModule::~MembershipPurchaseReadsModule() = default;

void MembershipPurchaseReadsModule::registerRoutes(ServerContext &context)
{
    // The module owns the store and the handler keeps a raw pointer to it, so the module has to
    // outlive the router, and registering again would leave earlier handlers with a dangling
    // pointer.
    m_members = std::make_unique<MembershipStore>(context.db);
    MembershipStore *members = m_members.get();
    context.router.addBoth("GET", QStringLiteral("/me/membership"), [members](ApiRequest &request) {
        return ApiReply::ok(
            MembershipJson::status(request.userId(), members->member(request.userId()), QStringLiteral("production"), times::nowMs()));
    });
    Database *db = &context.db;
    context.router.addBoth("GET", QStringLiteral("/membership/catalog"), [db](ApiRequest &) {
        Json plans = Json::array();
        // The plans follow the position column and carry no price, just a code, a length in months
        // and sellable set to false.
        for (const SqlRow &row : db->rows("SELECT code, months FROM membership_display_plans ORDER BY position")) {
            plans.push_back(Json { { "code", json::utf8(row.text("code")) }, { "months", row.integer("months") },
                { "sellable", false } });
        }
        const std::optional<SqlRow> catalog = db->row("SELECT revision FROM membership_display_catalog LIMIT 1");
        Json data = Json::object();
        // An empty catalog table is not an error: the reply falls back to a fixed revision name.
        data["catalog_revision"] = json::utf8(catalog ? catalog->text("revision") : QStringLiteral("display-catalog"));
        data["benefits_version"] = "benefits-2026-12";
        data["sales_enabled"] = false;
        data["query_enabled"] = true;
        data["restore_enabled"] = false;
        data["manage_enabled"] = false;
        data["support_enabled"] = true;
        data["trial_enabled"] = false;
        data["plans"] = std::move(plans);
        data["legal_versions"] = Json { { "terms", "membership-terms-20250301" }, { "privacy", "membership-privacy-20250301" } };
        data["unavailable_reason"] = "当前平台仅支持查看会员信息";
        return ApiReply::ok(data);
    });
}
