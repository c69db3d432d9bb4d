/*
 * Reads the staff member's service history and supplies the labels and request paths its screens
 * need. A segment's own status is put in place of the general one before the shared
 * CompanionServiceHistory decoder runs, so that decoder needs no knowledge of "segment_status".
 * The detail record wraps such a history and adds the times and place of the service. Whether an
 * appeal may be filed follows from the history's allowed actions and the statuses of its appeals.
 */
#include "api/companion/companion_history.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_values.h"

#include <QHash>

#include <algorithm>

CompanionServiceHistory companionHistoryRecord(const Json &json)
{
    const QString segmentStatus = companionTextField(json, "segment_status");
    // Without a segment status the input is decoded as it is, with no copy made. The object test
    // also keeps the write by key below away from other kinds of JSON.
    if (segmentStatus.isEmpty() || !json.is_object())
        return CompanionServiceHistory::fromJson(json);
    Json copy = json;
    // Changed on a copy because the input is const. A "status" of "completed" with a
    // "segment_status" of "replaced" decodes as "replaced".
    copy["status"] = JsonRead::toStd(segmentStatus);
    return CompanionServiceHistory::fromJson(copy);
}

bool companionHistoryAppealIsOpen(const QString &status)
{
    return status == QLatin1String("open") || status == QLatin1String("review_pending");
}

// False when there are no appeals.
bool CompanionHistoryDetail::hasOpenAppeal() const
{
    return std::any_of(history.appeals.cbegin(), history.appeals.cend(),
        [](const CompanionServiceAppeal &appeal) { return companionHistoryAppealIsOpen(appeal.status); });
}

bool CompanionHistoryDetail::canAppeal() const
{
    // The local check still matters when the list of actions offers "appeal": an appeal already
    // waiting blocks a second one.
    return history.allowedActions.contains(QStringLiteral("appeal")) && !hasOpenAppeal();
}

CompanionHistoryDetail CompanionHistoryDetail::fromJson(const Json &json)
{
    CompanionHistoryDetail detail;
    // The substituted status reaches the history alone; the fields below are read from the
    // untouched input.
    detail.history = companionHistoryRecord(json);
    detail.serviceStartedAt = companionDateField(json, "service_started_at");
    detail.serviceEndedAt = companionDateField(json, "service_ended_at");
    detail.locationName = companionTextField(json, "location_name");
    return detail;
}

QString companionHistoryStatus(const QString &status)
{
    // Built once, on the first call, and then shared by later calls.
    static const QHash<QString, QString> labels {
        { QStringLiteral("held"), QStringLiteral("候选占位") },
        { QStringLiteral("booked"), QStringLiteral("预约已生效") },
        { QStringLiteral("awaiting_payment"), QStringLiteral("等待用户付款") },
        { QStringLiteral("in_service"), QStringLiteral("服务中") },
        { QStringLiteral("awaiting_completion"), QStringLiteral("服务结束，待确认") },
        { QStringLiteral("completed"), QStringLiteral("服务已完成") },
        { QStringLiteral("closed"), QStringLiteral("订单已关闭") },
        { QStringLiteral("replaced"), QStringLiteral("本段已被替换") },
        { QStringLiteral("expired"), QStringLiteral("占位已过期") },
        { QStringLiteral("cancelled"), QStringLiteral("已取消") },
        { QStringLiteral("withdrawn"), QStringLiteral("已放弃抢占") },
        { QStringLiteral("rejected"), QStringLiteral("用户未选择") },
        { QStringLiteral("previous_rejection"), QStringLiteral("未承接服务") },
    };
    return labels.value(status, QStringLiteral("服务记录"));
}

QString companionHistoryAppealStatus(const QString &status)
{
    static const QHash<QString, QString> labels {
        { QStringLiteral("open"), QStringLiteral("待处理") },
        { QStringLiteral("review_pending"), QStringLiteral("审核中") },
        { QStringLiteral("resolved"), QStringLiteral("已处理") },
        { QStringLiteral("closed"), QStringLiteral("已关闭") },
    };
    return labels.value(status, QStringLiteral("处理中"));
}

QString companionHistoryPath(const QString &assignmentId)
{
    return QStringLiteral("/provider/history/") + companionPathSegment(assignmentId);
}

QString companionHistoryAppealsPath(const QString &assignmentId)
{
    // Extends the detail path, so the id is turned into a path segment in one place.
    return companionHistoryPath(assignmentId) + QStringLiteral("/appeals");
}
