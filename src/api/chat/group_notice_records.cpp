#include "api/chat/group_notice_records.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <cmath>

namespace {

// None when absent or null, else the trimmed text form, none when that is empty.
std::optional<QString> groupNoticeTrimmedText(const Json &object, std::string_view key)
{
    const Json *field = JsonRead::find(object, key);
    if (!field || field->is_null())
        return std::nullopt;
    const QString trimmed = Text::trim(JsonRead::lenientText(*field));
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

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
    return {};
}

namespace groupNoticeJson {

qint64 integer(const Json &object, std::string_view key)
{
    const Json *field = JsonRead::find(object, key);
    if (!field)
        return 0;
    if (field->is_number_integer())
        return field->get<qint64>();
    if (field->is_number_float()) {
        const double value = field->get<double>();
        // Out of range or not finite: no integer to keep.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            return 0;
        return qint64(std::trunc(value));
    }
    return JsonRead::lenientParsedInt(*field);
}

void readPage(const Json &json, const std::function<void(const Json &)> &decode, std::optional<QString> &nextCursor,
    bool &hasMore, std::optional<qint64> &totalCount)
{
    for (const Json &item : JsonRead::lenientObjectList(json, "items"))
        decode(item);
    nextCursor = groupNoticeTrimmedText(json, "next_cursor");
    hasMore = JsonRead::lenientTrueOnly(json, "has_more");
    const Json *total = JsonRead::find(json, "total_count");
    if (total && !total->is_null())
        totalCount = integer(json, "total_count");
}

} // namespace groupNoticeJson

using groupNoticeJson::integer;

ManagedGroupApplicationNotice ManagedGroupApplicationNotice::fromJson(const Json &json)
{
    ManagedGroupApplicationNotice notice;
    notice.applicationId = integer(json, "id");
    notice.groupId = integer(json, "chat_group_id");
    notice.groupName = JsonRead::lenientText(json, "chat_group_name", notice.groupName);
    notice.applicantUserId = integer(json, "user_id");
    notice.applicantNickname = JsonRead::lenientText(json, "nickname", notice.applicantNickname);
    notice.applicantAvatarUrl = JsonRead::lenientText(json, "avatar_url", {});
    notice.applicationMessage = JsonRead::lenientText(json, "application_message", {});
    notice.status = JsonRead::lenientText(json, "status", notice.status);
    notice.requestSource = JsonRead::lenientText(json, "request_source", notice.requestSource);
    notice.requestedByUserId = integer(json, "requested_by_user_id");
    notice.createdAt = JsonRead::lenientInstant(json, "created_at");
    notice.occurredAt = JsonRead::lenientInstant(json, "occurred_at");
    return notice;
}

ManagedGroupApplicationNotice ManagedGroupApplicationNotice::applyDecision(const GroupNoticeDecisionResult &result) const
{
    ManagedGroupApplicationNotice decided = *this;
    decided.status = result.status;
    decided.occurredAt = result.reviewedAt;
    return decided;
}

QString ManagedGroupApplicationNotice::processingKey() const
{
    return QStringLiteral("%1:%2").arg(groupId).arg(applicationId);
}

ManagedGroupRemovalNotice ManagedGroupRemovalNotice::fromJson(const Json &json)
{
    ManagedGroupRemovalNotice notice;
    notice.recordId = integer(json, "id");
    notice.groupName = JsonRead::lenientText(json, "chat_group_name", notice.groupName);
    notice.memberUserId = integer(json, "user_id");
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
    result.applicationId = integer(json, "id");
    result.applicantUserId = integer(json, "user_id");
    result.status = JsonRead::lenientText(json, "status", {});
    result.version = integer(json, "version");
    result.reviewedAt = JsonRead::lenientInstant(json, "reviewed_at");
    if (JsonRead::find(json, "reviewed_by_user_id")) {
        const qint64 id = integer(json, "reviewed_by_user_id");
        if (id >= 1)
            result.reviewedByUserId = id;
    }
    result.reviewNote = groupNoticeTrimmedText(json, "review_note");
    return result;
}
