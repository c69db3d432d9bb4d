/*
 * Keeps the membership prices shown to users in two tables and serves them as one JSON catalogue.
 * createSchema must come before seed, and the route reads both tables on each request, so a
 * changed row appears in the next answer without registering again. Nothing here sells a plan; the
 * rows are only turned into display data.
 */
#include "api/membership/membership_display_catalog_resource.h"

#include "core/json.h"
#include "core/server_context.h"
#include "http/api_router.h"
#include "store/database.h"

void MembershipDisplayCatalogResource::createSchema(Database &db)
{
    // The price columns may be null, which is how a plan is listed without a price. The position
    // is both primary key and display order, so two plans cannot share a place.
    db.exec("CREATE TABLE IF NOT EXISTS membership_display_plans ("
            " position INTEGER PRIMARY KEY, code TEXT NOT NULL, months INTEGER NOT NULL,"
            " minor_units INTEGER, currency TEXT)");
    db.exec("CREATE TABLE IF NOT EXISTS membership_display_catalog (revision TEXT NOT NULL)");
}

// Meant for empty tables: the positions 1 to 3 are fixed keys, so inserting them a second time
// would collide.
void MembershipDisplayCatalogResource::seed(Database &db)
{
    db.run("INSERT INTO membership_display_catalog (revision) VALUES (?)", QStringLiteral("display-catalog-2026-12"));
    // Prices are in minor units, hundredths of a yuan: 1800 is 18.00 CNY for one month, 4800 is
    // 48.00 for three and 16800 is 168.00 for twelve.
    db.run("INSERT INTO membership_display_plans (position, code, months, minor_units, currency) VALUES"
           " (1, 'membership_month', 1, 1800, 'CNY'), (2, 'membership_quarter', 3, 4800, 'CNY'),"
           " (3, 'membership_year', 12, 16800, 'CNY')");
}

void MembershipDisplayCatalogResource::registerRoutes(ServerContext &context)
{
    Database *db = &context.db;
    context.router.addBoth("GET", QStringLiteral("/membership/display-catalog"), [db](ApiRequest &) {
        Json plans = Json::array();
        for (const SqlRow &row : db->rows("SELECT code, months, minor_units, currency FROM membership_display_plans"
                                          " ORDER BY position")) {
            Json plan = Json::object();
            plan["code"] = json::utf8(row.text("code"));
            plan["months"] = row.integer("months");
            // The price is left out entirely rather than sent as null or zero, so a plan without
            // one cannot be taken for free.
            if (!row.isNull("minor_units")) {
                plan["price"] = Json { { "minor_units", row.integer("minor_units") },
                    { "currency", json::utf8(row.text("currency")) } };
            }
            plans.push_back(std::move(plan));
        }
        // The catalogue is read as a single row; with none, the revision is answered as an empty
        // string while the plans are still listed.
        const std::optional<SqlRow> catalog = db->row("SELECT revision FROM membership_display_catalog LIMIT 1");
        Json data = Json::object();
        data["catalog_revision"] = json::utf8(catalog ? catalog->text("revision") : QString());
        data["plans"] = std::move(plans);
        return ApiReply::ok(data);
    });
}
