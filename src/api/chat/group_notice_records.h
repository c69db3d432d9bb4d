#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The three sections of the managed-group notices, in display order; wireValue() is the "section" query value.
enum class GroupNoticeSection { pending, processed, removed };

[[nodiscard]] QString groupNoticeSectionWireValue(GroupNoticeSection section);

struct GroupNoticeDecisionResult;

// One join application or member invitation of a group the user manages. Decoding never fails: a missing or
// ill-typed key takes its field's default.
struct ManagedGroupApplicationNotice final {
    qint64 applicationId = 0;
    qint64 groupId = 0;
    QString groupName = QStringLiteral("群聊");
    qint64 applicantUserId = 0;
    QString applicantNickname = QStringLiteral("申请人");
    QString applicantAvatarUrl;
    QString applicationMessage;
    // "pending", "approved", "rejected" and "canceled" are the ones the screen names.
    QString status = QStringLiteral("pending");
    // "member_invite" marks an invitation by a member; anything else an application by the user.
    QString requestSource = QStringLiteral("self");
    qint64 requestedByUserId = 0;
    std::optional<Instant> createdAt;
    // The time of the notice's latest event.
    std::optional<Instant> occurredAt;

    [[nodiscard]] static ManagedGroupApplicationNotice fromJson(const Json &json);
    [[nodiscard]] bool isPending() const { return status == QLatin1String("pending"); }
    // This notice with the result's status, and its reviewed-at time as the latest event.
    [[nodiscard]] ManagedGroupApplicationNotice applyDecision(const GroupNoticeDecisionResult &result) const;
    // The group id, ":" and the application id: names one decision in flight.
    [[nodiscard]] QString processingKey() const;

    friend bool operator==(const ManagedGroupApplicationNotice &, const ManagedGroupApplicationNotice &) = default;
};

// A member who left a managed group or was removed from it.
struct ManagedGroupRemovalNotice final {
    qint64 recordId = 0;
    QString groupName = QStringLiteral("群聊");
    qint64 memberUserId = 0;
    QString memberNickname = QStringLiteral("群成员");
    QString memberAvatarUrl;
    std::optional<Instant> leftAt;
    // "management" marks a removal by the group's managers.
    QString leaveSource;
    std::optional<Instant> occurredAt;

    [[nodiscard]] static ManagedGroupRemovalNotice fromJson(const Json &json);

    friend bool operator==(const ManagedGroupRemovalNotice &, const ManagedGroupRemovalNotice &) = default;
};

// The server's answer to an approve or reject.
struct GroupNoticeDecisionResult final {
    qint64 applicationId = 0;
    qint64 applicantUserId = 0;
    QString status;
    qint64 version = 0;
    std::optional<Instant> reviewedAt;
    std::optional<qint64> reviewedByUserId;
    std::optional<QString> reviewNote;

    [[nodiscard]] static GroupNoticeDecisionResult fromJson(const Json &json);
};

// One page of managed-group notices of one record type.
template<typename T> struct ManagedGroupNoticePage final {
    QList<T> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    std::optional<qint64> totalCount;
};

namespace groupNoticeJson {
// "items" (object elements only, each through decode), "next_cursor" (trimmed, none when empty), "has_more"
// (JSON true only), "total_count" (none when absent or null).
void readPage(const Json &json, const std::function<void(const Json &)> &decode, std::optional<QString> &nextCursor,
    bool &hasMore, std::optional<qint64> &totalCount);
} // namespace groupNoticeJson

template<typename T> [[nodiscard]] ManagedGroupNoticePage<T> managedGroupNoticePageFromJson(const Json &json)
{
    ManagedGroupNoticePage<T> page;
    groupNoticeJson::readPage(
        json, [&page](const Json &item) { page.items.append(T::fromJson(item)); }, page.nextCursor, page.hasMore,
        page.totalCount);
    return page;
}
