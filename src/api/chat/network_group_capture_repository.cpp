/*
 * Reads a group's capture context and reports capture events over the REST client. A report
 * completes only when the answer confirms acceptance; otherwise the decoder throws from inside the
 * client call, and the error reaches whoever awaits the report.
 */
#include "api/chat/network_group_capture_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "models/chat/group_capture_context.h"
#include "models/chat/group_capture_event.h"
#include "utils/json_read.h"

namespace {

// An answer that does not say "accepted" for a named event leaves the report unconfirmed: it is retried.
bool confirmsAcceptance(const Json &data)
{
    if (!data.is_object() || JsonRead::optionalText(data, "status") != QLatin1String("accepted"))
        return false;
    // An accepted status alone is not enough: the event id must be there and not empty.
    const std::optional<QString> eventId = JsonRead::optionalText(data, "event_id");
    return eventId && !eventId->isEmpty();
}

} // namespace

NetworkGroupCaptureRepository::NetworkGroupCaptureRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<GroupCaptureContext> NetworkGroupCaptureRepository::fetchContext(qint64 chatGroupId)
{
    // The copy sits in the coroutine frame, so the client outlives the await even if this
    // repository is destroyed in the meantime.
    const auto client = m_client;
    auto reading = client->get<GroupCaptureContext>(QStringLiteral("/chat-groups/%1/capture-context").arg(chatGroupId),
        [](const Json &data) { return GroupCaptureContext::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(reading);
}

QCoro::Task<void> NetworkGroupCaptureRepository::report(GroupCaptureEvent event, CancelTokenPtr cancelToken)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.data = RequestBody(event.toRequest());
    // The event's own id is the key, so reporting the same event again repeats the key.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), event.clientEventId);
    args.cancelToken = std::move(cancelToken);
    auto reporting = client->post<bool>(QStringLiteral("/chat-groups/%1/capture-events").arg(event.chatGroupId),
        [](const Json &data) {
            if (!confirmsAcceptance(data))
                throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("截录屏提醒受理结果无法确认"));
            return true;
        },
        std::move(args));
    co_await std::move(reporting);
}
