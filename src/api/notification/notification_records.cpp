/*
 * Decodes the notification, announcement and badge count records from JSON objects. The fromJson
 * methods look fields up through the helpers at the top, which treat null like an absent field and
 * turn what they find into text, whole numbers, flags or times. A field that cannot be read
 * therefore ends as its default or as none, and the rest of the record is still decoded. The page
 * decoders build their rows with the record decoders and read the paging fields separately.
 */
#include "api/notification/notification_records.h"

#include "utils/json_read.h"

namespace {

// The field unless it is absent or null.
const Json *presentNotificationField(const Json &object, std::string_view key)
{
    // Folding null into absent here lets the other helpers test a single pointer.
    const Json *value = JsonRead::find(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// The first of two spellings that is present.
const Json *eitherNotificationField(const Json &object, std::string_view key, std::string_view otherKey)
{
    // Presence alone decides, not usefulness: an empty text under the first key still wins over a
    // filled one under the second.
    const Json *value = presentNotificationField(object, key);
    return value ? value : presentNotificationField(object, otherKey);
}

// The fallback covers only an absent or null field; an empty text sent by the server stays empty.
QString notificationText(const Json &object, std::string_view key, const QString &fallback = {})
{
    const Json *value = presentNotificationField(object, key);
    return value ? JsonRead::textForm(*value) : fallback;
}

std::optional<QString> optionalNotificationText(const Json *value)
{
    if (!value)
        return std::nullopt;
    QString text = JsonRead::textForm(*value);
    // Empty text counts as none, so a cursor of "" is not mistaken for a position to continue
    // from.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The text form parsed as a whole decimal integer: 42 and "42" are 42, 42.0, 12.5, "abc" and "" are none.
std::optional<qint64> optionalNotificationInt(const Json *value)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    // A number outside the 64-bit range also clears ok and so gives none, not a clipped value.
    const qint64 number = JsonRead::textForm(*value).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

qint64 notificationInt(const Json &object, std::string_view key)
{
    // Zero stands for both a sent 0 and an unreadable field; callers that must tell them apart use
    // optionalNotificationInt.
    return optionalNotificationInt(presentNotificationField(object, key)).value_or(0);
}

// True only for the JSON true, the number 1 or the text "1"; the text "true" is false.
bool notificationFlag(const Json *value)
{
    if (!value)
        return false;
    // The type is tested before each get, because reading a JSON value as a type it does not hold
    // would throw and break the lenient decoding.
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer() || value->is_number_unsigned())
        return value->get<qint64>() == 1;
    if (value->is_number_float())
        return value->get<double>() == 1.0;
    return value->is_string() && value->get<std::string>() == "1";
}

std::optional<Instant> notificationTime(const Json *value)
{
    if (!value)
        return std::nullopt;
    return Instant::parseIso(JsonRead::textForm(*value));
}

} // namespace

NotificationItem NotificationItem::fromJson(const Json &object)
{
    NotificationItem item;
    item.id = notificationInt(object, "id");
    // Passing the member as its own fallback keeps the default set in the struct, so that text is
    // written in one place only.
    item.type = notificationText(object, "type", item.type);
    item.title = notificationText(object, "title", item.title);
    if (const Json *summary = eitherNotificationField(object, "summary", "content"))
        item.summary = JsonRead::textForm(*summary);
    item.targetType = optionalNotificationText(presentNotificationField(object, "target_type"));
    item.targetId = optionalNotificationInt(presentNotificationField(object, "target_id"));
    // An explicit flag outranks the read time: is_read false together with a read_at stays unread.
    // Only when both spellings of the flag are absent or null does the time decide, and then one
    // that does not parse leaves the notice unread.
    if (const Json *read = eitherNotificationField(object, "is_read", "isRead"))
        item.isRead = notificationFlag(read);
    else
        item.isRead = notificationTime(eitherNotificationField(object, "read_at", "readAt")).has_value();
    item.createdAt = notificationTime(presentNotificationField(object, "created_at"));
    item.eventType = optionalNotificationText(presentNotificationField(object, "event_type"));
    item.occurredAt = notificationTime(presentNotificationField(object, "occurred_at"));
    item.contextPostId = optionalNotificationInt(presentNotificationField(object, "context_post_id"));
    item.contextRootCommentId = optionalNotificationInt(presentNotificationField(object, "context_root_comment_id"));
    item.contextCommentId = optionalNotificationInt(presentNotificationField(object, "context_comment_id"));
    item.contextReplyToCommentId
        = optionalNotificationInt(presentNotificationField(object, "context_reply_to_comment_id"));
    item.actorName = optionalNotificationText(presentNotificationField(object, "actor_name"));
    return item;
}

// Takes no arguments and changes only the read flag; the original is untouched, so a caller has to
// store the result.
NotificationItem NotificationItem::copyWith() const
{
    NotificationItem copy = *this;
    copy.isRead = true;
    return copy;
}

NotificationPage NotificationPage::fromJson(const Json &object)
{
    NotificationPage page;
    if (const Json *items = JsonRead::find(object, "items"); items && items->is_array()) {
        for (const Json &entry : *items) {
            // Entries that are not objects are skipped, so one bad entry does not cost the page,
            // and the list can be shorter than the one sent. An object without a usable id is
            // still kept, with id 0.
            if (entry.is_object())
                page.items.append(NotificationItem::fromJson(entry));
        }
    }
    page.nextCursor = optionalNotificationText(eitherNotificationField(object, "next_cursor", "nextCursor"));
    // Decoded independently of the cursor: has_more true with an empty next_cursor gives hasMore
    // true and no nextCursor, so code that loads on has to check both.
    page.hasMore = notificationFlag(eitherNotificationField(object, "has_more", "hasMore"));
    page.unreadCount = notificationInt(object, "unread_count");
    page.readThroughCursor
        = optionalNotificationText(eitherNotificationField(object, "read_through_cursor", "readThroughCursor"));
    return page;
}

ReadStateResult ReadStateResult::fromJson(const Json &object)
{
    // The values are matched by position with markedCount and unreadCount. Both have the same
    // type, so reordering the members would swap them without a compile error.
    return ReadStateResult{notificationInt(object, "marked_count"), notificationInt(object, "unread_count")};
}

MessageCenterSummary MessageCenterSummary::fromJson(const Json &object)
{
    MessageCenterSummary summary;
    // A count that is missing or unreadable becomes 0 and simply adds nothing to total().
    summary.systemMessageUnreadCount = notificationInt(object, "system_message_unread_count");
    summary.announcementUnreadCount = notificationInt(object, "announcement_unread_count");
    summary.incomingFriendRequestCount = notificationInt(object, "incoming_friend_request_count");
    summary.groupNotificationCount = notificationInt(object, "group_notification_count");
    return summary;
}

// An empty argument keeps the current count, while 0 is a real value that clears it. From counts
// 3, 2, 1 and 0, copyWith(0) gives 0, 2, 1 and 0, and total() drops from 6 to 3. The friend
// request and group counts are always carried over.
MessageCenterSummary MessageCenterSummary::copyWith(
    std::optional<qint64> systemMessageUnreadCount, std::optional<qint64> announcementUnreadCount) const
{
    MessageCenterSummary copy = *this;
    if (systemMessageUnreadCount)
        copy.systemMessageUnreadCount = *systemMessageUnreadCount;
    if (announcementUnreadCount)
        copy.announcementUnreadCount = *announcementUnreadCount;
    return copy;
}

AnnouncementSummary AnnouncementSummary::fromJson(const Json &object)
{
    AnnouncementSummary summary;
    summary.id = notificationInt(object, "id");
    summary.title = notificationText(object, "title", summary.title);
    // No fallback is passed here, so a missing summary or cover is an empty string, unlike the
    // title and the type with their preset texts.
    summary.summary = notificationText(object, "summary");
    summary.coverUrl = notificationText(object, "cover_url");
    summary.isRead = notificationFlag(presentNotificationField(object, "is_read"));
    summary.announcementType = notificationText(object, "announcement_type", summary.announcementType);
    return summary;
}

AnnouncementDetail AnnouncementDetail::fromJson(const Json &object)
{
    AnnouncementDetail detail;
    detail.title = notificationText(object, "title", detail.title);
    detail.summary = notificationText(object, "summary");
    detail.content = notificationText(object, "content");
    detail.coverUrl = notificationText(object, "cover_url");
    detail.isRead = notificationFlag(presentNotificationField(object, "is_read"));
    detail.publishedAt = notificationTime(presentNotificationField(object, "published_at"));
    detail.announcementType = notificationText(object, "announcement_type", detail.announcementType);
    detail.lifecycleState = notificationText(object, "lifecycle_state", detail.lifecycleState);
    // The guard is needed because the default is true: notificationFlag answers false for an
    // absent field, which would mark the announcement as unavailable.
    if (const Json *available = presentNotificationField(object, "is_available"))
        detail.isAvailable = notificationFlag(available);
    return detail;
}

CursorPage<AnnouncementSummary> announcementPageFromJson(const Json &object)
{
    CursorPage<AnnouncementSummary> page;
    const Json *items = presentNotificationField(object, "items");
    // "list" is consulted only when "items" is absent or null. An "items" of another type blocks
    // it, and the page then has no rows.
    if (!items)
        items = presentNotificationField(object, "list");
    if (items && items->is_array()) {
        for (const Json &entry : *items) {
            if (entry.is_object())
                page.items.append(AnnouncementSummary::fromJson(entry));
        }
    }
    page.nextCursor = optionalNotificationText(presentNotificationField(object, "next_cursor"));
    page.hasMore = notificationFlag(presentNotificationField(object, "has_more"));
    return page;
}
