/*
 * Connects the staff endpoints to CompanionStaffStore. Every handler first calls require with
 * CompanionNeed::On, so an account that is "off" or "history_only" is refused before its
 * parameters or body are looked at, while "sales_closed" still passes. Staff approval is a
 * separate condition, tested in the store. The reads answer directly; the two writes hand their
 * store call to CompanionJson::written together with the database.
 */
#include "api/companion/companion_staff_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_staff_store.h"
#include "api/companion/companion_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"


namespace {

Json staffProfileAnswer(const ServerContext &context, Json profile)
{
    // The store answers with the account's avatar path; the absolute address is made here, where
    // the context is at hand. An empty or absent avatar is left as it is.
    const QString avatar = json::string(profile, "avatar_url").value_or(QString());
    if (!avatar.isEmpty())
        profile["avatar_url"] = json::utf8(context.absoluteUrl(avatar));
    return profile;
}

} // namespace

// The handlers keep references to the context, its database, the states and the staff store, so
// all of these must outlive the routes.
void CompanionStaffResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionStaffStore &staff)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/provider/profile"), [&context, &states, &staff](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        return ApiReply::ok(staffProfileAnswer(context, staff.profile(request.userId())));
    });
    router.addBoth("GET", QStringLiteral("/companion/provider/dashboard"), [&states, &staff](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        return ApiReply::ok(staff.dashboard(request.userId()));
    });
    router.addBoth("GET", QStringLiteral("/companion/open-requests"), [&context, &states, &staff](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        // An account that is not approved gets an empty page here, not an error.
        const CompanionStaffStore::RequestPage page = staff.openRequests(
            request.userId(), CompanionJson::serviceDay(request), request.offsetCursor(), request.limit());
        Json items = Json::array();
        for (const Json &booking : page.items)
            items.push_back(CompanionJson::booking(context, booking));
        // nextOffset 0 marks the end and gives a null string as cursor; 40 is sent as "40".
        return ApiReply::ok(
            ApiReply::page(std::move(items), page.nextOffset > 0 ? QString::number(page.nextOffset) : QString()));
    });
    router.addBoth("GET", QStringLiteral("/companion/open-requests/:request_id"), [&context, &states, &staff](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        const std::optional<Json> found = staff.openRequest(request.param(QStringLiteral("request_id")), request.userId());
        // An unknown id, a request offered to somebody else and a caller without approval all end
        // in this one answer.
        if (!found)
            throw ApiError::notFound(QStringLiteral("需求不存在或已被接单"));
        return ApiReply::ok(CompanionJson::booking(context, *found));
    });
    router.addBoth("POST", QStringLiteral("/companion/provider/applications"),
        [&context, &db, &states, &staff](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            CompanionStaffStore::Application application;
            // Absent fields become empty text, so that apply refuses them with the message that
            // names the field.
            application.realName = request.optionalText("real_name").value_or(QString());
            application.identityReference = request.optionalText("identity_reference").value_or(QString());
            application.introduction = request.optionalText("introduction").value_or(QString());
            application.languages = request.optionalText("languages").value_or(QString());
            return CompanionJson::written(db, [&] {
                return staffProfileAnswer(context, staff.apply(request.userId(), application, times::nowMs()));
            });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/provider/availability"),
        [&context, &db, &states, &staff](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const Json &body = request.json();
            // A missing choice must not pass for false. The order of the tests matters too:
            // operator[] on a const Json needs the key to exist, and get<bool> needs a boolean.
            if (!body.contains("accepting_orders") || !body["accepting_orders"].is_boolean())
                throw ApiError::badRequest(QStringLiteral("请选择是否接单"));
            const bool accepting = body["accepting_orders"].get<bool>();
            // The version the caller read in the profile; setAccepting answers 409 when the stored
            // one differs.
            const qint64 version = request.requireInteger("expected_version");
            return CompanionJson::written(db, [&] {
                return staffProfileAnswer(context, staff.setAccepting(request.userId(), accepting, version));
            });
        },
        CompanionJson::kWrite);
}
