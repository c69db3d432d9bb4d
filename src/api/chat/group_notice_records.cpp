/*
 * Turns the service's JSON for managed-group notices and decisions into plain records. A page is
 * read by managedGroupNoticePageFromJson, which passes its own fields and a decode callback to
 * readPage; the callback calls the record's fromJson for each object element. After a decision,
 * applyDecision combines the decoded result with the old notice into a new value, so nothing here
 * changes a record in place or keeps state between calls.
 */
#include "api/chat/group_notice_records.h"

#include "utils/json_read.h"

QString groupNoticeSectionWireValue(GroupNoticeSection section)
{
    switch (section) {
    case GroupNoticeSection::pending:
        return QStringLiteral("pending");
    case GroupNoticeSection::processed:
        return QStringLiteral("processed");
    case GroupNoticeSection::removed:
        return QStringLiteral("removed");
    }
    // Reached only by a value outside the enum. With no default label in the switch, a compiler
    // can warn when a new section has no wire value.
    return {};
}

namespace groupNoticeJson {

// Works through references so that this part need not be a template: the typed page stays with the
// caller, and decode appends to it in the order of the array.
void readPage(const Json &json, const std::function<void(const Json &)> &decode, std::optional<QString> &nextCursor,
    bool &hasMore, std::optional<qint64> &totalCount)
{
    for (const Json &item : JsonRead::lenientObjectList(json, "items"))
        decode(item);
    nextCursor = JsonRead::nonEmptyTrimmedText(json, "next_cursor");
    hasMore = JsonRead::lenientTrueOnly(json, "has_more");
    // An absent count leaves the caller's value untouched, while a count of 0 is still stored,
    // because the condition tests presence and not the number.
    if (const std::optional<qint64> total = JsonRead::optionalTruncatedOrParsedInt(json, "total_count"))
        totalCount = total;
}

} // namespace groupNoticeJson

ManagedGroupApplicationNotice ManagedGroupApplicationNotice::fromJson(const Json &json)
{
    ManagedGroupApplicationNotice notice;
    notice.applicationId = JsonRead::lenientTruncatedOrParsedInt(json, "id");
    notice.groupId = JsonRead::lenientTruncatedOrParsedInt(json, "chat_group_id");
    // The field's own initial value serves as the fallback, so the default text is kept in one
    // place, the struct declaration.
    notice.groupName = JsonRead::lenientText(json, "chat_group_name", notice.groupName);
    notice.applicantUserId = JsonRead::lenientTruncatedOrParsedInt(json, "user_id");
    notice.applicantNickname = JsonRead::lenientText(json, "nickname", notice.applicantNickname);
    notice.applicantAvatarUrl = JsonRead::lenientText(json, "avatar_url", {});
    notice.applicationMessage = JsonRead::lenientText(json, "application_message", {});
    notice.status = JsonRead::lenientText(json, "status", notice.status);
    notice.requestSource = JsonRead::lenientText(json, "request_source", notice.requestSource);
    notice.requestedByUserId = JsonRead::lenientTruncatedOrParsedInt(json, "requested_by_user_id");
    notice.createdAt = JsonRead::lenientInstant(json, "created_at");
    notice.occurredAt = JsonRead::lenientInstant(json, "occurred_at");
    return notice;
}

// Copies the notice, then replaces two fields. The result's ids are not compared with this
// notice's, so the caller has to pair them. A result without a reviewed-at time clears occurredAt.
ManagedGroupApplicationNotice ManagedGroupApplicationNotice::applyDecision(const GroupNoticeDecisionResult &result) const
{
    ManagedGroupApplicationNotice decided = *this;
    decided.status = result.status;
    decided.occurredAt = result.reviewedAt;
    return decided;
}

QString ManagedGroupApplicationNotice::processingKey() const
{
    // The separator keeps pairs apart that would otherwise run together: group 1 with application
    // 23 gives "1:23", group 12 with application 3 gives "12:3".
    return QStringLiteral("%1:%2").arg(groupId).arg(applicationId);
}

ManagedGroupRemovalNotice ManagedGroupRemovalNotice::fromJson(const Json &json)
{
    ManagedGroupRemovalNotice notice;
    notice.recordId = JsonRead::lenientTruncatedOrParsedInt(json, "id");
    notice.groupName = JsonRead::lenientText(json, "chat_group_name", notice.groupName);
    notice.memberUserId = JsonRead::lenientTruncatedOrParsedInt(json, "user_id");
    notice.memberNickname = JsonRead::lenientText(json, "nickname", notice.memberNickname);
    notice.memberAvatarUrl = JsonRead::lenientText(json, "avatar_url", {});
    notice.leftAt = JsonRead::lenientInstant(json, "left_at");
    notice.leaveSource = JsonRead::lenientText(json, "leave_source", {});
    notice.occurredAt = JsonRead::lenientInstant(json, "occurred_at");
    return notice;
}

GroupNoticeDecisionResult GroupNoticeDecisionResult::fromJson(const Json &json)
{
    GroupNoticeDecisionResult result;
    result.applicationId = JsonRead::lenientTruncatedOrParsedInt(json, "id");
    result.applicantUserId = JsonRead::lenientTruncatedOrParsedInt(json, "user_id");
    // Falls back to an empty status, not to "pending" as a notice does, so an answer without a
    // status never reads as still undecided.
    result.status = JsonRead::lenientText(json, "status", {});
    result.version = JsonRead::lenientTruncatedOrParsedInt(json, "version");
    result.reviewedAt = JsonRead::lenientInstant(json, "reviewed_at");
    if (JsonRead::find(json, "reviewed_by_user_id")) {
        const qint64 id = JsonRead::lenientTruncatedOrParsedInt(json, "reviewed_by_user_id");
        // Ids start at 1 here: a reviewer id of 0 or below leaves the optional empty instead of
        // naming user 0.
        if (id >= 1)
            result.reviewedByUserId = id;
    }
    result.reviewNote = JsonRead::nonEmptyTrimmedText(json, "review_note");
    return result;
}
