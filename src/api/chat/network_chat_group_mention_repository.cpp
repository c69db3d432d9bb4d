/*
 * Fetches one page of the members that can be mentioned in a group, turning the query into request
 * parameters and decoding each item through ChatGroupMember::fromJson.
 */
#include "api/chat/network_chat_group_mention_repository.h"

#include "api/chat/chat_group_cursor_page.h"
#include "api/client/network_client.h"
#include "models/chat/chat_group_member.h"
#include "utils/json_read.h"
#include "utils/text.h"

NetworkChatGroupMentionRepository::NetworkChatGroupMentionRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CursorPage<ChatGroupMember>> NetworkChatGroupMentionRepository::fetchCandidates(
    qint64 chatGroupId, ChatGroupMentionQuery query)
{
    NetworkRequestArgs args;
    // This reference points into args, so it must be filled before args is moved into the request.
    Json &parameters = args.queryParameters;
    // A blank value counts as absent and its parameter is left out, not sent empty; " li " goes
    // out as "li".
    if (query.keyword && !Text::isBlank(*query.keyword))
        parameters["keyword"] = JsonRead::toStd(Text::trim(*query.keyword));
    if (query.cursor && !Text::isBlank(*query.cursor))
        parameters["cursor"] = JsonRead::toStd(Text::trim(*query.cursor));
    parameters["limit"] = kPageSize;
    auto request = m_client->get<CursorPage<ChatGroupMember>>(
        QStringLiteral("/chat-groups/%1/mention-candidates").arg(chatGroupId),
        [](const Json &data) { return chatGroupCursorPage<ChatGroupMember>(data, &ChatGroupMember::fromJson); },
        std::move(args));
    co_return co_await std::move(request);
}
