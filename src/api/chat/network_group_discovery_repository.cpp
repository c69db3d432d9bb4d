/*
 * Looks a group up by its code and switches whether it can be found that way. Both calls fill in
 * the request arguments, hand them to the shared NetworkClient together with a decoder, and await
 * the typed answer. The search decoder reduces the reply's list to one summary or none.
 */
#include "api/chat/network_group_discovery_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_summary.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

NetworkGroupDiscoveryRepository::NetworkGroupDiscoveryRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<std::optional<ChatGroupSummary>> NetworkGroupDiscoveryRepository::search(QString groupCode)
{
    NetworkRequestArgs args;
    args.queryParameters["group_code"] = JsonRead::toStd(groupCode);
    auto request = m_client->get<std::optional<ChatGroupSummary>>(
        QStringLiteral("/chat-groups/search"), &NetworkGroupDiscoveryRepository::decodeSearch, std::move(args));
    co_return co_await std::move(request);
}

std::optional<ChatGroupSummary> NetworkGroupDiscoveryRepository::decodeSearch(const Json &data)
{
    const Json *items = JsonRead::find(ApiDecoders::object(data), "items");
    // No match is an ordinary answer here, not a failure: a missing, null or empty list gives
    // nullopt, while a list of the wrong shape throws.
    if (!items || items->is_null())
        return std::nullopt;
    if (!items->is_array())
        throw JsonTypeError("group search items is not a list");
    if (items->empty())
        return std::nullopt;
    // A code names one group; several answers mean the service and the client disagree on what a code is.
    if (items->size() > 1)
        throw JsonFormatError("group search answered more than one group");
    return ChatGroupSummary::fromJson(ApiDecoders::object(items->front()));
}

QCoro::Task<ChatGroupDetail> NetworkGroupDiscoveryRepository::update(ChatGroupDetail detail, bool enabled)
{
    NetworkRequestArgs args;
    args.data = Json { { "search_by_code_enabled", enabled } };
    // The bare number, without the quotes of an HTTP entity tag: version 7 goes out as 7. It makes
    // the write conditional, so a change based on a stale detail can be refused.
    args.options.headers.set(QStringLiteral("If-Match"), QString::number(detail.version));
    auto request = m_client->put<ChatGroupDetail>(QStringLiteral("/chat-groups/%1/discovery").arg(detail.id),
        [](const Json &data) { return ChatGroupDetail::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(request);
}
