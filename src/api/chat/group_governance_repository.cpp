/*
 * Sends group management changes to the service and follows them until they finish. submit posts a
 * change for one member, and the answer can be passed to waitFor, which polls by the change's id
 * until it completes or gives up with an exception. retry and pending work on the same change
 * path, while notices and markRead use the user's own notice list. Apart from markRead, the
 * answers are handed back as plain JSON objects.
 */
#include "api/chat/group_governance_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "models/chat/chat_group_member.h"
#include "platform/http/request_ids.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

QString governancePath(qint64 chatGroupId)
{
    return QStringLiteral("/chat-groups/%1/management-changes").arg(chatGroupId);
}

// Returns by value, so the decoded object does not depend on how long the response lives.
Json governanceObject(const Json &data)
{
    return ApiDecoders::object(data);
}

QString governanceStatus(const Json &change)
{
    return JsonRead::lenientString(change, "status");
}

// A missing id becomes an empty string, which governanceChangePath then rejects.
QString governanceChangeId(const Json &change)
{
    const Json *id = JsonRead::find(change, "id");
    return id ? JsonRead::textForm(*id) : QString();
}

// The change id is the server's text and goes into the path as one segment. An empty id would address the change
// list, and QUrl turns an encoded dot segment back into "." or "..", which would walk up to the group: none of them
// names a change, so no request is made for them.
QString governanceChangePath(qint64 chatGroupId, const QString &changeId)
{
    if (changeId.isEmpty() || changeId == QLatin1String(".") || changeId == QLatin1String(".."))
        throw std::invalid_argument("Invalid management change id");
    return governancePath(chatGroupId) + QLatin1Char('/') + Text::encodePathSegment(changeId);
}

// Only "needs_attention" gets the message that asks the user to retry the sync; a missing or
// unknown status counts as still running.
ApiException governanceUnfinished(const Json &change)
{
    return ApiException(ApiExceptionType::business,
        governanceStatus(change) == QLatin1String("needs_attention")
            ? QStringLiteral("群管理变更尚未同步完成，请在群设置中重试同步")
            : QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果"));
}

} // namespace

NetworkGroupGovernanceRepository::NetworkGroupGovernanceRepository(std::shared_ptr<NetworkClient> client, Clock *clock)
    : m_client(std::move(client))
    , m_clock(clock ? *clock : Clock::system())
{
}

// The key follows from group, member, member version and action: group 7, user 42, version 3 and
// action "x" give the text "governance:7:42:3:x". Repeating the same change therefore repeats its
// key, while a new member version makes a new one. The action is appended after the arg() calls,
// so a "%1" inside it stays as it is.
QString GroupGovernanceRepository::idempotencyKey(
    qint64 chatGroupId, const ChatGroupMember &member, const QString &action)
{
    return RequestIds::stable(QStringLiteral("governance:%1:%2:%3:").arg(chatGroupId).arg(member.userId).arg(member.version)
        + action);
}

QCoro::Task<Json> NetworkGroupGovernanceRepository::submit(qint64 chatGroupId, ChatGroupMember member, QString action)
{
    NetworkRequestArgs args;
    args.data = Json { { "target_user_id", member.userId }, { "member_version", member.version },
        { "action", JsonRead::toStd(action) } };
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey(chatGroupId, member, action));
    auto request = m_client->post<Json>(governancePath(chatGroupId), &governanceObject, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkGroupGovernanceRepository::waitFor(qint64 chatGroupId, Json change, std::function<bool()> isCurrent)
{
    // An empty callback counts as current. The reference capture holds across co_await because
    // isCurrent is a parameter kept in the coroutine frame.
    const auto current = [&isCurrent] { return !isCurrent || isCurrent(); };
    // The change passed in is judged first, so one already completed returns without a wait or a
    // request. Otherwise each round sleeps a second and then reads once, at most kMaxPolls times.
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        if (!current())
            break;
        const QString status = governanceStatus(change);
        if (status == QLatin1String("completed"))
            co_return change;
        if (status == QLatin1String("needs_attention"))
            break;
        auto sleeping = sleepFor(m_clock, 1s);
        co_await std::move(sleeping);
        // Asked again because the caller may have moved on during the sleep; this spares the
        // request.
        if (!current())
            break;
        // The path takes its id from the latest answer, so an answer without an id makes the next
        // round throw std::invalid_argument instead of an ApiException.
        auto polling = m_client->get<Json>(governanceChangePath(chatGroupId, governanceChangeId(change)), &governanceObject);
        change = co_await std::move(polling);
    }
    // The loop ends without judging its last reading, so a change completed on the final poll is
    // caught here. A caller no longer current gets the exception even for a completed change.
    if (governanceStatus(change) == QLatin1String("completed") && current())
        co_return change;
    throw governanceUnfinished(change);
}

QCoro::Task<Json> NetworkGroupGovernanceRepository::retry(qint64 chatGroupId, QString changeId)
{
    // A bad id throws before the post, and the caller sees it when awaiting the task.
    auto request = m_client->post<Json>(
        governanceChangePath(chatGroupId, changeId) + QStringLiteral("/retry"), &governanceObject);
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkGroupGovernanceRepository::pending(qint64 chatGroupId)
{
    auto request = m_client->get<Json>(governancePath(chatGroupId) + QStringLiteral("/pending"), &governanceObject);
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkGroupGovernanceRepository::notices(std::optional<QString> before)
{
    NetworkRequestArgs args;
    if (before)
        args.queryParameters["before"] = JsonRead::toStd(*before);
    auto request = m_client->get<Json>(QStringLiteral("/me/group-management-notices"), &governanceObject, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkGroupGovernanceRepository::markRead(QStringList ids)
{
    // Starts as an explicit array, so that no ids are sent as [] and not as null.
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(JsonRead::toStd(id));
    NetworkRequestArgs args;
    args.data = Json { { "ids", std::move(list) } };
    // The answer's content is ignored; a failed request still reaches the caller as an exception
    // from the await.
    auto request = m_client->post<bool>(
        QStringLiteral("/me/group-management-notices/read"), [](const Json &) { return true; }, std::move(args));
    (void)co_await std::move(request);
}
