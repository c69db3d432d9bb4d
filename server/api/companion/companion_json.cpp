/*
 * Shapes stored companion records for an answer and runs companion writes in a transaction.
 * product and booking change their own copy of the record, so the stored paths stay as they are.
 */
#include "api/companion/companion_json.h"

#include "api/companion/companion_store.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_request.h"
#include "store/database.h"

namespace {

void absolutize(const ServerContext &context, Json &object, const char *key)
{
    // A missing, null or non-text picture is left alone, and so is a provider_profile that is
    // null.
    if (object.is_object() && object.contains(key) && object[key].is_string())
        object[key] = json::utf8(context.absoluteUrl(json::text(object[key].get<std::string>())));
}

} // namespace

Json CompanionJson::product(const ServerContext &context, Json product)
{
    absolutize(context, product, "cover_image_url");
    return product;
}

Json CompanionJson::booking(const ServerContext &context, Json booking)
{
    absolutize(context, booking, "cover_image_url");
    if (booking.contains("provider_profile"))
        absolutize(context, booking["provider_profile"], "avatar_url");
    return booking;
}

QString CompanionJson::serviceDay(const ApiRequest &request)
{
    const QString day = request.query(QStringLiteral("service_date")).value_or(QString()).trimmed();
    // A missing or blank parameter passes as empty text, meaning no day was asked for.
    if (!day.isEmpty() && !CompanionStore::beijingDay(day))
        throw ApiError::badRequest(QStringLiteral("service_date 参数无效"));
    return day;
}

ApiReply CompanionJson::written(Database &db, const std::function<Json()> &write)
{
    Json answer;
    // A refusal leaves write as an exception, so the ok answer below is not reached.
    db.transaction([&] { answer = write(); });
    return ApiReply::ok(std::move(answer));
}
