/*
 * Reads the signed-in user's reports, a page at a time or one by id. Both routes end in
 * ReportRecord::fromJson, so they share its rules on what a record must hold. To go on, the caller
 * passes a page's nextCursor back to records.
 */
#include "api/report/network_report_status_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_read.h"

NetworkReportStatusRepository::NetworkReportStatusRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

CursorPage<ReportRecord> NetworkReportStatusRepository::decodePage(const Json &data)
{
    const Json &page = ApiDecoders::object(data);
    CursorPage<ReportRecord> result;
    // Missing or null items give an empty page instead of an error; any other value is left to the
    // list decoder.
    if (const Json *items = JsonRead::find(page, "items"); items && !items->is_null())
        result.items = ApiDecoders::list<ReportRecord>(*items, &ReportRecord::fromJson);
    result.nextCursor = JsonRead::optionalText(page, "next_cursor");
    result.hasMore = JsonRead::lenientBool(page, "has_more");
    return result;
}

QCoro::Task<CursorPage<ReportRecord>> NetworkReportStatusRepository::records(std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    // Presence alone decides: a cursor that is given but empty is still sent.
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    auto request = m_client->get<CursorPage<ReportRecord>>(
        QStringLiteral("/me/reports"), &NetworkReportStatusRepository::decodePage, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<ReportRecord> NetworkReportStatusRepository::detail(qint64 reportId)
{
    // The id is a number, so it needs no escaping in the path.
    auto request = m_client->get<ReportRecord>(QStringLiteral("/me/reports/") + QString::number(reportId),
        [](const Json &data) { return ReportRecord::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}
