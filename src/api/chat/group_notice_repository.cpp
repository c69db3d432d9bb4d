/*
 * Reads the managed-group notices page by page and posts the decision on a single application.
 * Both fetches share one path and groupNoticePageArgs, and differ in the section they ask for and
 * the record type they decode. Argument checks come before the request is built, and as these
 * methods are coroutines, a failed check reaches the caller when the task is awaited. The only
 * state is the shared network client.
 */
#include "api/chat/group_notice_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/client_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

constexpr QLatin1StringView kManagedNoticesPath("/me/managed-chat-group-notices");

NetworkRequestArgs groupNoticePageArgs(GroupNoticeSection section, const std::optional<QString> &cursor,
    CancelTokenPtr cancelToken)
{
    NetworkRequestArgs args;
    args.queryParameters["section"] = JsonRead::toStd(groupNoticeSectionWireValue(section));
    // A missing cursor and a blank one both end up as an empty string and are left out, which asks
    // for the first page; " abc " is sent as "abc".
    const QString trimmed = cursor ? Text::trim(*cursor) : QString();
    if (!trimmed.isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(trimmed);
    args.queryParameters["limit"] = GroupNoticeRepository::kPageSize;
    args.cancelToken = std::move(cancelToken);
    return args;
}

} // namespace

NetworkGroupNoticeRepository::NetworkGroupNoticeRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ManagedGroupNoticePage<ManagedGroupApplicationNotice>> NetworkGroupNoticeRepository::fetchApplicationNotices(
    GroupNoticeSection section, std::optional<QString> cursor, CancelTokenPtr cancelToken)
{
    // Removed notices have another record shape and are read by fetchRemovalNotices; decoded here
    // they would turn into applications full of default values.
    if (section == GroupNoticeSection::removed)
        throw ClientError::invalidArgument(QStringLiteral("section"), QStringLiteral("must be an application section"));
    auto request = m_client->get<ManagedGroupNoticePage<ManagedGroupApplicationNotice>>(kManagedNoticesPath,
        [](const Json &data) {
            return managedGroupNoticePageFromJson<ManagedGroupApplicationNotice>(ApiDecoders::object(data));
        },
        groupNoticePageArgs(section, cursor, std::move(cancelToken)));
    co_return co_await std::move(request);
}

QCoro::Task<ManagedGroupNoticePage<ManagedGroupRemovalNotice>> NetworkGroupNoticeRepository::fetchRemovalNotices(
    std::optional<QString> cursor, CancelTokenPtr cancelToken)
{
    auto request = m_client->get<ManagedGroupNoticePage<ManagedGroupRemovalNotice>>(kManagedNoticesPath,
        [](const Json &data) { return managedGroupNoticePageFromJson<ManagedGroupRemovalNotice>(ApiDecoders::object(data)); },
        groupNoticePageArgs(GroupNoticeSection::removed, cursor, std::move(cancelToken)));
    co_return co_await std::move(request);
}

QCoro::Task<GroupNoticeDecisionResult> NetworkGroupNoticeRepository::decideApplication(qint64 groupId,
    qint64 applicationId, QString decision, QString idempotencyKey, CancelTokenPtr cancelToken)
{
    // The comparison is exact, so "Approve" or "approve " is refused as well.
    if (decision != QLatin1String("approve") && decision != QLatin1String("reject"))
        throw ClientError::invalidArgument(QStringLiteral("decision"), QStringLiteral("must be approve or reject"));
    NetworkRequestArgs args;
    // The inner braces form a key and value pair, which makes the body an object such as
    // {"decision":"approve"}.
    args.data = Json { { "decision", JsonRead::toStd(decision) } };
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    args.cancelToken = std::move(cancelToken);
    // Group 7 and application 31 give "/chat-groups/7/join-applications/31/decisions". Both ids
    // are numbers, so the path needs no escaping.
    auto request = m_client->post<GroupNoticeDecisionResult>(
        QStringLiteral("/chat-groups/%1/join-applications/%2/decisions").arg(groupId).arg(applicationId),
        [](const Json &data) { return GroupNoticeDecisionResult::fromJson(ApiDecoders::object(data)); },
        std::move(args));
    co_return co_await std::move(request);
}
