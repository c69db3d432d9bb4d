/*
 * Keeps a table of restore operations and reads one back by account and operation id. Nothing in
 * this module inserts rows; registerRoutes relies on the table createSchema made and on the
 * context's database outliving the router.
 */
#include "api/membership/membership_restores_module.h"

#include "core/server_context.h"
#include "http/api_router.h"
#include "store/database.h"

void MembershipRestoresModule::createSchema(ServerContext &context)
{
    // "result" is the restore result's JSON object as the devices' registrations left it, or null.
    context.db.exec("CREATE TABLE IF NOT EXISTS membership_restore_operations ("
                    " user_id INTEGER NOT NULL, operation_id TEXT NOT NULL, state TEXT NOT NULL, result TEXT,"
                    " PRIMARY KEY (user_id, operation_id))");
}

void MembershipRestoresModule::registerRoutes(ServerContext &context)
{
    Database *db = &context.db;
    context.router.addBoth("GET", QStringLiteral("/me/membership-operations/:operation_id"), [db](ApiRequest &request) {
        const QString operationId = request.param(QStringLiteral("operation_id"));
        // Matching on the account as well makes another account's operation id indistinguishable
        // from an unknown one.
        const std::optional<SqlRow> row = db->row(
            "SELECT state, result FROM membership_restore_operations WHERE user_id = ? AND operation_id = ?",
            request.userId(), operationId);
        if (!row)
            return ApiReply::ok(Json { { "operation_id", operationId.toStdString() }, { "state", "not_found" } });
        // The kind is a constant because the table has no column for it.
        Json operation { { "operation_id", operationId.toStdString() }, { "kind", "restore_apple" },
            { "state", row->text("state").toStdString() } };
        // Only text that parses to a JSON object is attached. Otherwise the key is left out and
        // the state is still answered.
        if (const std::optional<Json> result = json::parse(row->text("result").toUtf8()); result && result->is_object())
            operation["result"] = *result;
        return ApiReply::ok(operation);
    });
}
