/*
 * Sends moderation requests through one shared NetworkClient and decodes the answers into flags,
 * single cases or pages of cases. Each request coroutine copies the shared_ptr into a local before
 * it waits, so the client outlives the wait even if the repository is destroyed meanwhile; members
 * are read before that wait and not after it. Capability reads and the lookup of a disposition by
 * target turn failures into false or no case, while the other calls let the error reach whoever
 * awaits them.
 */
#include "api/community/network_community_moderation_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/feed/feed_cursor_page.h"
#include "utils/json_read.h"

namespace {

// Decoder for answers that carry one case. The payload passes through ApiDecoders::object first,
// because ModerationCase::fromJson is lenient and would fill in defaults where fields are missing.
ModerationCase decodeModerationCase(const Json &data)
{
    return ModerationCase::fromJson(ApiDecoders::object(data));
}

CursorPage<ModerationCase> decodeModerationCasePage(const Json &data)
{
    return cursorPageFromJson(ApiDecoders::object(data), [](const Json &item) { return ModerationCase::fromJson(item); });
}

// The reason of a hold or an answer, added to its body: the note is sent as null when there is none.
void addModerationReason(Json &body, const QString &reasonCode, const std::optional<QString> &reasonNote)
{
    body["reason_code"] = JsonRead::toStd(reasonCode);
    body["reason_note"] = reasonNote ? Json(JsonRead::toStd(*reasonNote)) : Json(nullptr);
}

} // namespace

NetworkCommunityModerationRepository::NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

bool NetworkCommunityModerationRepository::capabilityFlag(const Json &data, const char *key)
{
    if (!data.is_object())
        return false;
    const auto found = data.find(key);
    // The type is tested before the value is read, so a number or a text ends as false without any
    // conversion being tried.
    return found != data.end() && found->is_boolean() && found->get<bool>();
}

// Shared by enabled() and canHide(), which differ only in the key they pass. Each call issues its
// own get on the capabilities path, so the two answers can come from different moments.
QCoro::Task<bool> NetworkCommunityModerationRepository::readFlag(const char *key)
{
    const auto client = m_client;
    // The decoder runs later than this line, so it captures an owned copy of the key and does not
    // depend on the caller's pointer.
    const std::string name = key;
    try {
        auto request = client->get<bool>(QString::fromLatin1(kCapabilitiesPath),
            [name](const Json &data) { return capabilityFlag(data, name.c_str()); });
        // The wait has to stay inside the try block: handing the request back without awaiting it
        // here would let its errors bypass the catch.
        const bool value = co_await std::move(request);
        co_return value;
    } catch (...) {
        // Every failure reads as "not available".
        co_return false;
    }
}

QCoro::Task<bool> NetworkCommunityModerationRepository::enabled()
{
    return readFlag("enabled");
}

QCoro::Task<bool> NetworkCommunityModerationRepository::canHide()
{
    return readFlag("can_hide");
}

// Base address of the report tasks, for example /communities/12/report-tasks for community 12
// before contentPolicyEndpoint places it. task() and submit() append the case id to the finished
// result.
QString NetworkCommunityModerationRepository::tasksEndpoint(qint64 communityId) const
{
    return contentPolicyEndpoint(
        *m_client, QStringLiteral("/communities/") + QString::number(communityId) + QStringLiteral("/report-tasks"));
}

// Takes its texts by value because a coroutine can outlive the caller's arguments. The task yields
// nothing, so a caller learns of failure only through the exception.
QCoro::Task<void> NetworkCommunityModerationRepository::hold(qint64 communityId, QString targetType, qint64 targetId,
    QString idempotencyKey, std::optional<QString> reasonNote, QString reasonCode)
{
    const auto client = m_client;
    Json body = Json::object();
    body["target_type"] = JsonRead::toStd(targetType);
    body["target_id"] = targetId;
    addModerationReason(body, reasonCode, reasonNote);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // The key comes from the caller, who can therefore repeat the same hold under the same key. A
    // key made here would differ on every attempt.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    auto request = client->post<bool>(contentPolicyEndpoint(*client,
                                          QStringLiteral("/communities/") + QString::number(communityId)
                                              + QStringLiteral("/content-holds")),
        [](const Json &data) {
            (void)ApiDecoders::object(data);
            // The request needs a result type, so a fixed true stands for success; the answer's
            // content is dropped after passing through ApiDecoders::object.
            return true;
        },
        std::move(args));
    co_await std::move(request);
}

QCoro::Task<CursorPage<ModerationCase>> NetworkCommunityModerationRepository::tasks(
    qint64 communityId, std::optional<QString> cursor, QString status)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    // The status filter is sent whatever its value, even when the text is empty.
    args.queryParameters["status"] = JsonRead::toStd(status);
    // An empty cursor is still a cursor: it is sent as given.
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    auto request = client->get<CursorPage<ModerationCase>>(
        tasksEndpoint(communityId), &decodeModerationCasePage, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::task(qint64 communityId, qint64 caseId)
{
    const auto client = m_client;
    auto request = client->get<ModerationCase>(
        tasksEndpoint(communityId) + u'/' + QString::number(caseId), &decodeModerationCase);
    co_return co_await std::move(request);
}

// Posts a manager's answer to one case and returns the case as the server describes it afterwards.
// canSubmit() is not checked here, so that test belongs to the caller.
QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::submit(qint64 communityId, qint64 caseId,
    QString action, QString idempotencyKey, std::optional<QString> reasonNote, QString reasonCode)
{
    const auto client = m_client;
    Json body = Json::object();
    body["action"] = JsonRead::toStd(action);
    addModerationReason(body, reasonCode, reasonNote);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // For community 12 and case 34 the path ends in /report-tasks/34/submissions.
    auto request = client->post<ModerationCase>(
        tasksEndpoint(communityId) + u'/' + QString::number(caseId) + QStringLiteral("/submissions"),
        &decodeModerationCase, std::move(args));
    co_return co_await std::move(request);
}

std::optional<ModerationCase> NetworkCommunityModerationRepository::firstDisposition(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const auto items = data.find("items");
    // The emptiness test must precede front(), which has no valid result on an empty array. A list
    // such as [null, {...}] gives no case, since later elements are not searched.
    if (items == data.end() || !items->is_array() || items->empty() || !items->front().is_object())
        return std::nullopt;
    return ModerationCase::fromJson(items->front());
}

// Looks up a case by its target. A failed request and an empty list give the same result, so a
// caller that must tell them apart cannot use this method.
QCoro::Task<std::optional<ModerationCase>> NetworkCommunityModerationRepository::disposition(
    QString targetType, qint64 targetId)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.queryParameters["target_type"] = targetType.toStdString();
    args.queryParameters["target_id"] = targetId;
    try {
        auto request = client->get<std::optional<ModerationCase>>(
            QString::fromLatin1(kDispositionsPath), &firstDisposition, std::move(args));
        std::optional<ModerationCase> found = co_await std::move(request);
        co_return found;
    } catch (...) {
        // No case is what the caller shows on any failure.
        co_return std::nullopt;
    }
}

// Unlike disposition(), this has no catch: the caller asked for a particular case, and a failure
// arrives as an exception.
QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::dispositionById(qint64 caseId)
{
    const auto client = m_client;
    auto request = client->get<ModerationCase>(
        QString::fromLatin1(kDispositionsPath) + QLatin1Char('/') + QString::number(caseId), &decodeModerationCase);
    co_return co_await std::move(request);
}
