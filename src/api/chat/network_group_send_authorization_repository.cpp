/*
 * Asks the service whether read receipts are on for a group and accepts the answer only if it
 * names that same group. The request method checks both ids, sends them and passes them on to the
 * decoder, which compares them with the reply before it gives out the flag.
 */
#include "api/chat/network_group_send_authorization_repository.h"

#include "api/client/network_client.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

NetworkGroupSendAuthorizationRepository::NetworkGroupSendAuthorizationRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<bool> NetworkGroupSendAuthorizationRepository::readReceiptsEnabled(
    qint64 chatGroupId, QString providerGroupId)
{
    if (chatGroupId <= 0 || Text::isBlank(providerGroupId))
        throw JsonFormatError("Invalid group identity");
    NetworkRequestArgs args;
    // Sent as given: the answer must echo exactly this text.
    args.queryParameters["provider_group_id"] = JsonRead::toStd(providerGroupId);
    // The decoder captures both ids by value, so it stays valid whenever the client gets to run
    // it.
    auto request = m_client->get<bool>(QStringLiteral("/chat-groups/%1/send-authorization").arg(chatGroupId),
        [chatGroupId, providerGroupId](const Json &data) { return decode(data, chatGroupId, providerGroupId); },
        std::move(args));
    co_return co_await std::move(request);
}

bool NetworkGroupSendAuthorizationRepository::decode(
    const Json &data, qint64 chatGroupId, const QString &providerGroupId)
{
    const Json *id = JsonRead::find(data, "id");
    const Json *provider = JsonRead::find(data, "provider_group_id");
    const Json *enabled = JsonRead::find(data, "read_receipts_enabled");
    // The id is compared as text, so 42 and "42" both match group 42. The provider id must be a
    // JSON string equal to the one sent, surrounding blanks included. A missing or non-boolean
    // flag throws rather than read as off.
    if (!id || JsonRead::textForm(*id) != QString::number(chatGroupId) || !provider || !provider->is_string()
        || JsonRead::textForm(*provider) != providerGroupId || !enabled || !enabled->is_boolean())
        throw JsonFormatError("Invalid group send authorization");
    return enabled->get<bool>();
}
