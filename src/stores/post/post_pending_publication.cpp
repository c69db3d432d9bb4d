/*
 * Writes a pending request as a JSON object and reads it back. Reading checks each of the four
 * fields before anything is returned, so a caller gets a complete record or a JsonFormatError,
 * never a partly filled one.
 */
#include "stores/post/post_pending_publication.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

// Part of the stored form: with a different string here, records written earlier would be refused
// as being of an unknown kind.
constexpr QLatin1StringView kPendingKindPublication("publication");
constexpr QLatin1StringView kPendingKindPost("post");

// A missing field and one of another type raise the same error, which names the key.
QString pendingText(const Json &object, const char *key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_string())
        throw JsonFormatError(std::string("pending publication field is not text: ") + key);
    return JsonRead::fromStd(value->get<std::string>());
}

} // namespace

Json PostPendingPublication::toJson() const
{
    Json json = Json::object();
    json["kind"] = JsonRead::toStd(kind == Kind::Post ? kPendingKindPost : kPendingKindPublication);
    json["account_id"] = JsonRead::toStd(accountId);
    json["idempotency_key"] = JsonRead::toStd(idempotencyKey);
    json["request"] = request;
    return json;
}

PostPendingPublication PostPendingPublication::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonFormatError("pending publication is not an object");
    PostPendingPublication pending;
    const QString kind = pendingText(json, "kind");
    if (kind == kPendingKindPublication)
        pending.kind = Kind::Publication;
    else if (kind == kPendingKindPost)
        pending.kind = Kind::Post;
    else
        throw JsonFormatError("pending publication of an unknown kind");
    pending.accountId = pendingText(json, "account_id");
    pending.idempotencyKey = pendingText(json, "idempotency_key");
    // An empty account id passes, but not an empty key, as the request can only be repeated under
    // the key it was sent with.
    if (pending.idempotencyKey.isEmpty())
        throw JsonFormatError("pending publication without a key");
    const Json *request = JsonRead::find(json, "request");
    if (!request || !request->is_object())
        throw JsonFormatError("pending publication request is not an object");
    pending.request = *request;
    return pending;
}
