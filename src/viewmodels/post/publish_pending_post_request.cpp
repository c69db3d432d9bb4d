/*
 * Converts a post request to a JSON object and back, so that it can be stored and sent again.
 * toJson writes every key that fromJson asks for, with null for absent ids, and fromJson checks
 * presence and type field by field through the helpers. The two must change together: a key added
 * to the reader alone makes stored objects fail.
 */
#include "viewmodels/post/publish_pending_post_request.h"

#include "api/feed/feed_repository.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

// Finds a missing key, not a null value, so callers can tell the two apart. The result refers into
// object, which must outlive it.
const Json &pendingPostField(const Json &object, const char *key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value)
        throw JsonFormatError(std::string("pending post field missing: ") + key);
    return *value;
}

QString pendingPostText(const Json &value, const char *key)
{
    if (!value.is_string())
        throw JsonFormatError(std::string("pending post field is not text: ") + key);
    return JsonRead::fromStd(value.get<std::string>());
}

qint64 pendingPostInteger(const Json &value, const char *key)
{
    // A number with a fraction part such as 7.0 is held as floating point and is refused rather
    // than converted.
    if (!value.is_number_integer())
        throw JsonFormatError(std::string("pending post field is not an integer: ") + key);
    return value.get<qint64>();
}

// A null gives no value, while an absent key throws.
std::optional<qint64> pendingPostIntegerOrNull(const Json &object, const char *key)
{
    const Json &value = pendingPostField(object, key);
    return value.is_null() ? std::nullopt : std::optional<qint64>(pendingPostInteger(value, key));
}

} // namespace

namespace PublishPendingPostRequest {

Json toJson(const CreatePostRequest &request)
{
    Json topicIds = Json::array();
    for (const qint64 id : request.topicIds)
        topicIds.push_back(id);
    Json json = Json::object();
    json["post_type"] = JsonRead::toStd(request.postType);
    json["content"] = JsonRead::toStd(request.content);
    json["topic_ids"] = std::move(topicIds);
    // An absent id is written as null, not left out, since fromJson rejects an object without the
    // key.
    json["community_id"] = request.communityId ? Json(*request.communityId) : Json(nullptr);
    json["activity_id"] = request.activityId ? Json(*request.activityId) : Json(nullptr);
    json["location_text"] = JsonRead::textOrNull(request.locationText);
    json["show_location"] = request.showLocation;
    return json;
}

CreatePostRequest fromJson(const Json &json, const QString &idempotencyKey)
{
    if (!json.is_object())
        throw JsonFormatError("pending post is not an object");
    CreatePostRequest request;
    request.postType = pendingPostText(pendingPostField(json, "post_type"), "post_type");
    request.content = pendingPostText(pendingPostField(json, "content"), "content");
    const Json &topicIds = pendingPostField(json, "topic_ids");
    if (!topicIds.is_array())
        throw JsonFormatError("pending post field is not a list: topic_ids");
    // One bad element throws and discards the request built so far, so no shortened topic list
    // gets through.
    for (const Json &id : topicIds)
        request.topicIds << pendingPostInteger(id, "topic_ids");
    request.communityId = pendingPostIntegerOrNull(json, "community_id");
    request.activityId = pendingPostIntegerOrNull(json, "activity_id");
    const Json &location = pendingPostField(json, "location_text");
    if (!location.is_null())
        request.locationText = pendingPostText(location, "location_text");
    const Json &show = pendingPostField(json, "show_location");
    if (!show.is_boolean())
        throw JsonFormatError("pending post field is not a flag: show_location");
    request.showLocation = show.get<bool>();
    request.idempotencyKey = idempotencyKey;
    return request;
}

} // namespace PublishPendingPostRequest
