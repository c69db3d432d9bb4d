#include "api/chat/network_chat_group_repository.h"

#include "api/chat/chat_group_cursor_page.h"
#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invitation_summary.h"
#include "models/chat/chat_group_invite_code.h"
#include "models/chat/chat_group_join_application.h"
#include "models/chat/chat_group_member.h"
#include "models/chat/chat_group_summary.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <stdexcept>

namespace {

const QString kChatGroupsPath = QStringLiteral("/chat-groups/");

QString chatGroupPath(qint64 chatGroupId)
{
    return kChatGroupsPath + QString::number(chatGroupId);
}

bool chatGroupNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool chatGroupNonBlank(const std::optional<QString> &text)
{
    return text && !Text::isBlank(*text);
}

std::string chatGroupStd(const QString &text)
{
    return JsonRead::toStd(text);
}

ChatGroupDetail chatGroupDecodeDetail(const Json &data)
{
    return ChatGroupDetail::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkChatGroupRepository::NetworkChatGroupRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ChatGroupDetail> NetworkChatGroupRepository::fetchDetail(
    qint64 chatGroupId, std::optional<QString> providerGroupId)
{
    NetworkRequestArgs args;
    if (chatGroupNonBlank(providerGroupId))
        args.queryParameters["provider_group_id"] = chatGroupStd(Text::trim(*providerGroupId));
    auto request = m_client->get<ChatGroupDetail>(chatGroupPath(chatGroupId), &chatGroupDecodeDetail, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<ChatGroupMember>> NetworkChatGroupRepository::fetchMembers(
    qint64 chatGroupId, QString status, ChatGroupMemberQuery query)
{
    NetworkRequestArgs args;
    Json &parameters = args.queryParameters;
    if (chatGroupNonEmpty(query.role))
        parameters["role"] = chatGroupStd(*query.role);
    parameters["status"] = chatGroupStd(status);
    if (chatGroupNonEmpty(query.cursor))
        parameters["cursor"] = chatGroupStd(*query.cursor);
    if (chatGroupNonBlank(query.keyword))
        parameters["keyword"] = chatGroupStd(Text::trim(*query.keyword));
    parameters["limit"] = 50;
    auto request = m_client->get<CursorPage<ChatGroupMember>>(
        chatGroupPath(chatGroupId) + QStringLiteral("/members"),
        [](const Json &data) { return chatGroupCursorPage<ChatGroupMember>(data, &ChatGroupMember::fromJson); },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<ChatGroupConversationPreference> NetworkChatGroupRepository::fetchConversationPreference(qint64 chatGroupId)
{
    auto request = m_client->get<ChatGroupConversationPreference>(
        QStringLiteral("/me/chat_groups/%1/conversation_preferences").arg(chatGroupId),
        [](const Json &data) { return ChatGroupConversationPreference::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<ChatGroupSummary>> NetworkChatGroupRepository::fetchMine(
    QString status, ChatGroupMineQuery query)
{
    NetworkRequestArgs args;
    Json &parameters = args.queryParameters;
    parameters["status"] = chatGroupStd(status);
    if (chatGroupNonEmpty(query.cursor))
        parameters["cursor"] = chatGroupStd(*query.cursor);
    const bool byProvider = chatGroupNonBlank(query.providerGroupId);
    if (byProvider)
        parameters["provider_group_id"] = chatGroupStd(Text::trim(*query.providerGroupId));
    if (query.managedOnly)
        parameters["managed_only"] = true;
    parameters["limit"] = query.limit;
    if (!byProvider)
        args.offlineSection = QStringLiteral("groups");
    args.offlineView = query.managedOnly ? QStringLiteral("groups:managed") : QStringLiteral("groups:joined");
    auto request = m_client->get<CursorPage<ChatGroupSummary>>(
        QStringLiteral("/me/chat-groups"),
        [](const Json &data) { return chatGroupCursorPage<ChatGroupSummary>(data, &ChatGroupSummary::fromJson); },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<ChatGroupJoinApplication>> NetworkChatGroupRepository::fetchJoinApplications(
    qint64 chatGroupId, QString status, std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    args.queryParameters["status"] = chatGroupStd(status);
    if (chatGroupNonEmpty(cursor))
        args.queryParameters["cursor"] = chatGroupStd(*cursor);
    auto request = m_client->get<CursorPage<ChatGroupJoinApplication>>(
        chatGroupPath(chatGroupId) + QStringLiteral("/join-applications"),
        [](const Json &data) {
            return chatGroupCursorPage<ChatGroupJoinApplication>(data, &ChatGroupJoinApplication::fromJson);
        },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<ChatGroupInvitationSummary>> NetworkChatGroupRepository::fetchInvitations(
    QString direction, std::optional<QString> status, std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    args.queryParameters["direction"] = chatGroupStd(direction);
    if (chatGroupNonEmpty(status))
        args.queryParameters["status"] = chatGroupStd(*status);
    if (chatGroupNonEmpty(cursor))
        args.queryParameters["cursor"] = chatGroupStd(*cursor);
    auto request = m_client->get<CursorPage<ChatGroupInvitationSummary>>(
        QStringLiteral("/me/chat-group-invitations"),
        [](const Json &data) {
            return chatGroupCursorPage<ChatGroupInvitationSummary>(data, &ChatGroupInvitationSummary::fromJson);
        },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<ChatGroupSummary>> NetworkChatGroupRepository::fetchRecommendations(
    std::optional<QString> cursor, int limit)
{
    NetworkRequestArgs args;
    if (chatGroupNonEmpty(cursor))
        args.queryParameters["cursor"] = chatGroupStd(*cursor);
    args.queryParameters["limit"] = limit;
    args.offlineSection = QStringLiteral("groups");
    args.offlineView = QStringLiteral("groups:recommended");
    auto request = m_client->get<CursorPage<ChatGroupSummary>>(
        QStringLiteral("/chat-groups/recommendations"),
        [](const Json &data) { return chatGroupCursorPage<ChatGroupSummary>(data, &ChatGroupSummary::fromJson); },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<std::optional<ChatGroupDetail>> NetworkChatGroupRepository::findActiveByProviderGroupId(
    QString providerGroupId)
{
    const QString id = Text::trim(providerGroupId);
    if (id.isEmpty())
        co_return std::nullopt;
    ChatGroupMineQuery query;
    query.providerGroupId = id;
    query.limit = 1;
    auto listing = fetchMine(QStringLiteral("active"), query);
    const CursorPage<ChatGroupSummary> page = co_await std::move(listing);
    if (page.items.size() != 1)
        co_return std::nullopt;
    const ChatGroupSummary &summary = page.items.first();
    if (summary.myStatus != u"active")
        co_return std::nullopt;
    const bool usable
        = summary.status == u"active" && summary.providerGroupId && Text::trim(*summary.providerGroupId) == id;
    const bool unconfirmed = summary.status == u"disabled" && summary.myRole == u"owner" && !summary.providerGroupId;
    if (!usable && !unconfirmed)
        co_return std::nullopt;
    if (unconfirmed) {
        auto confirming = confirmClientCreation(summary.id, id);
        co_await std::move(confirming);
    }
    auto fetching = fetchDetail(summary.id, id);
    ChatGroupDetail detail = co_await std::move(fetching);
    if (detail.id != summary.id || !detail.canEnterChat || detail.status != u"active"
        || detail.membershipStatus != u"active" || !detail.providerGroupId || Text::trim(*detail.providerGroupId) != id)
        co_return std::nullopt;
    co_return detail;
}
