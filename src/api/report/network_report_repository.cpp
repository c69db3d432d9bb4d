/*
 * Sends reports about a general target or a single chat message to one endpoint. Each submit
 * method builds the body and the headers from its report, posts them and finishes without a value.
 * The static body builders need no client, so a body can be built without sending it.
 */
#include "api/report/network_report_repository.h"

#include "api/client/network_client.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// "reason_note" only when the trimmed note is not empty, "evidence_asset_ids" only when there are any.
void addReportDetails(Json &body, const QString &reasonNote, const QStringList &evidenceAssetIds)
{
    const QString note = Text::trim(reasonNote);
    if (!note.isEmpty())
        body["reason_note"] = JsonRead::toStd(note);
    if (!evidenceAssetIds.isEmpty())
        body["evidence_asset_ids"] = JsonRead::stringArray(evidenceAssetIds);
}

// The key is the caller's and is never made here, so a retry can carry the same key as the first
// attempt.
RequestOverrides reportHeaders(const QString &idempotencyKey)
{
    RequestOverrides options;
    options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    return options;
}

} // namespace

NetworkReportRepository::NetworkReportRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

Json NetworkReportRepository::submitBody(const ReportSubmission &report)
{
    Json body = Json::object();
    body["target_type"] = JsonRead::toStd(report.targetType);
    body["target_id"] = report.targetId;
    body["reason_code"] = JsonRead::toStd(report.reasonCode);
    addReportDetails(body, report.reasonNote, report.evidenceAssetIds);
    return body;
}

Json NetworkReportRepository::messageBody(const MessageReportSubmission &report)
{
    Json body = Json::object();
    // This fixed type tells a message report from the others, as both go to the same path.
    body["target_type"] = "im_message";
    body["reason_code"] = JsonRead::toStd(report.reasonCode);
    addReportDetails(body, report.reasonNote, report.evidenceAssetIds);
    // Added after the optional details to keep the key order. It identifies the message, so this
    // body has no target_id.
    body["im_message_ref"] = report.message.toJson();
    return body;
}

QCoro::Task<void> NetworkReportRepository::submit(ReportSubmission report)
{
    // The report is taken by value and lives in the coroutine frame, so the caller's own object
    // may go away while the request runs.
    auto posting = m_client->postEmpty(QStringLiteral("/reports"), submitBody(report), reportHeaders(report.idempotencyKey));
    co_await std::move(posting);
}

QCoro::Task<void> NetworkReportRepository::submitMessage(MessageReportSubmission report)
{
    auto posting
        = m_client->postEmpty(QStringLiteral("/reports"), messageBody(report), reportHeaders(report.idempotencyKey));
    co_await std::move(posting);
}
