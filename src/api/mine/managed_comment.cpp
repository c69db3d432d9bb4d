/*
 * Parses one managed post or comment. Three ids are mandatory and go through requiredManagedId,
 * which throws and abandons the record; the remaining fields fall back to a default or stay empty.
 * The fallbacks for texts are the initializers of the fresh item itself.
 */
#include "api/mine/managed_comment.h"

#include "utils/json_read.h"

namespace {

qint64 requiredManagedId(const Json &json, const char *key)
{
    const std::optional<qint64> value = JsonRead::toParsedInt(json, key);
    // Zero is a value like any other here; only a missing or unparsable one throws, and the
    // message names the key.
    if (!value)
        throw JsonFormatError(std::string("Invalid managed content field ") + key);
    return *value;
}

QString managedText(const Json &json, const char *key, const QString &fallback)
{
    // The fallback replaces an absent value only; an empty text in the reply is kept as it is.
    return JsonRead::optionalText(json, key).value_or(fallback);
}

} // namespace

ManagedComment ManagedComment::fromJson(const Json &json)
{
    ManagedComment item;
    item.targetType = managedText(json, "target_type", item.targetType);
    item.id = requiredManagedId(json, "id");
    item.postId = requiredManagedId(json, "post_id");
    item.communityId = requiredManagedId(json, "community_id");
    // Optional, unlike the ids above: a record without a user id still loads.
    item.userId = JsonRead::toParsedInt(json, "user_id");
    item.authorName = managedText(json, "author_name", item.authorName);
    item.communityName = managedText(json, "community_name", item.communityName);
    item.postTitle = managedText(json, "post_title", item.postTitle);
    item.actorName = managedText(json, "actor_name", item.actorName);
    item.content = JsonRead::optionalText(json, "content");
    item.replyContent = JsonRead::optionalText(json, "reply_content");
    item.deleteReasonCode = JsonRead::optionalText(json, "delete_reason_code");
    item.deleteReasonNote = JsonRead::optionalText(json, "delete_reason_note");
    // Compares an optional with a text, so an absent status simply gives false; the match is exact
    // and case-sensitive.
    item.deleted = JsonRead::optionalText(json, "status") == QStringLiteral("deleted");
    item.createdAt = JsonRead::lenientInstant(json, "created_at");
    item.deletedAt = JsonRead::lenientInstant(json, "deleted_at");
    return item;
}
