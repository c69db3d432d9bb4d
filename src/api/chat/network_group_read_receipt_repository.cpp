/*
 * Switches a group's read receipts on or off with a conditional PUT and returns the group detail
 * decoded from the reply.
 */
#include "api/chat/network_group_read_receipt_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "models/chat/chat_group_detail.h"

NetworkGroupReadReceiptRepository::NetworkGroupReadReceiptRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ChatGroupDetail> NetworkGroupReadReceiptRepository::update(ChatGroupDetail detail, bool enabled)
{
    NetworkRequestArgs args;
    args.data = Json { { "read_receipts_enabled", enabled } };
    // This switch takes the bare version, unlike the group's own writes.
    args.options.headers.set(QStringLiteral("If-Match"), QString::number(detail.version));
    // The detail passed in is this call's own copy and is not updated; the state after the switch
    // is in the returned one, which callers should go on with.
    auto request = m_client->put<ChatGroupDetail>(QStringLiteral("/chat-groups/%1/read-receipts").arg(detail.id),
        [](const Json &data) { return ChatGroupDetail::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(request);
}
