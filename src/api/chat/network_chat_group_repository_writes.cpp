/*
 * Turns each group write into one HTTP request: a method builds a path and, where needed, a JSON
 * body, chatGroupWriteArgs adds the optional If-Match and Idempotency-Key headers, and the awaited
 * client call decodes the answer. Edits to a group, its preferences or a member send the version
 * they were based on; invitation, invite code, application decision and dissolution calls send an
 * idempotency key instead. PATCH calls pass the body as their own argument and leave the one in
 * the args null, while PUT and POST carry it in the args.
 */
#include "api/chat/network_chat_group_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invite_code.h"
#include "models/chat/chat_group_member.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <stdexcept>

// The write half of NetworkChatGroupRepository: every body is built per call, with a fresh header map.
namespace {

QString chatGroupWritePath(qint64 chatGroupId)
{
    return QStringLiteral("/chat-groups/") + QString::number(chatGroupId);
}

std::string chatGroupWriteStd(const QString &text)
{
    return JsonRead::toStd(text);
}

// The optional is tested first because dereferencing an empty one is undefined.
bool chatGroupWriteNonBlank(const std::optional<QString> &text)
{
    return text && !Text::isBlank(*text);
}

Json chatGroupWriteDataObject(const Json &data)
{
    return ApiDecoders::object(data);
}

// Decoder for the void operations: its true only fills the client's result type and is dropped
// after the await.
bool chatGroupWriteIgnoreData(const Json &)
{
    return true;
}

ChatGroupMember chatGroupWriteMember(const Json &data)
{
    return ChatGroupMember::fromJson(ApiDecoders::object(data));
}

// An empty optional leaves its header out entirely, so callers pass std::nullopt for whichever of
// version and key does not apply.
NetworkRequestArgs chatGroupWriteArgs(Json body, std::optional<qint64> ifMatch, std::optional<QString> idempotencyKey)
{
    NetworkRequestArgs args;
    args.data = std::move(body);
    if (idempotencyKey)
        args.options.headers.set(QStringLiteral("Idempotency-Key"), *idempotencyKey);
    // If-Match takes an entity tag, which HTTP requires in double quotes: version 7 is sent as
    // "7", quotes included.
    if (ifMatch)
        args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(*ifMatch));
    return args;
}

// Members are addressed by userId within the group: group 5 and user 42 give
// /chat-groups/5/members/42.
QString chatGroupWriteMemberPath(qint64 chatGroupId, const ChatGroupMember &member)
{
    return chatGroupWritePath(chatGroupId) + QStringLiteral("/members/") + QString::number(member.userId);
}

} // namespace

QCoro::Task<ChatGroupDetail> NetworkChatGroupRepository::updateGroup(ChatGroupDetail detail, ChatGroupUpdate update)
{
    // A default Json is null, so starting from an object makes an update with no fields set go out
    // as {}. Only set fields get a key, which keeps untouched ones out of the patch.
    Json body = Json::object();
    // Presence decides, not content: a name or notice of spaces alone is still sent, trimmed to an
    // empty string.
    if (update.name)
        body["name"] = chatGroupWriteStd(Text::trim(*update.name));
    if (update.pinnedNotice)
        body["pinned_notice"] = chatGroupWriteStd(Text::trim(*update.pinnedNotice));
    // Unlike name and notice, a blank avatar id counts as not set and adds no key.
    if (chatGroupWriteNonBlank(update.avatarAssetId))
        body["avatar_asset_id"] = chatGroupWriteStd(Text::trim(*update.avatarAssetId));
    if (update.joinPolicy)
        body["join_policy"] = chatGroupWriteStd(*update.joinPolicy);
    // The body goes to patch directly, so these args carry just the version header.
    NetworkRequestArgs args = chatGroupWriteArgs(Json(), detail.version, std::nullopt);
    auto request = m_client->patch<ChatGroupDetail>(
        chatGroupWritePath(detail.id), RequestBody(std::move(body)),
        [](const Json &data) { return ChatGroupDetail::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkChatGroupRepository::confirmClientCreation(qint64 chatGroupId, QString providerGroupId)
{
    // Throwing inside a coroutine stores the exception in the task, so the caller sees it on
    // awaiting, not at the call itself. An id of 0 is refused like a negative one.
    if (chatGroupId < 1 || Text::isBlank(providerGroupId))
        throw std::invalid_argument("client group creation confirmation is incomplete");
    const Json body { { "provider_group_id", chatGroupWriteStd(Text::trim(providerGroupId)) } };
    auto request
        = m_client->put<bool>(chatGroupWritePath(chatGroupId) + QStringLiteral("/client-creation-confirmation"),
            &chatGroupWriteIgnoreData, chatGroupWriteArgs(body, std::nullopt, std::nullopt));
    co_await std::move(request);
}

QCoro::Task<ChatGroupConversationPreference> NetworkChatGroupRepository::updateConversationPreference(
    ChatGroupConversationPreferenceUpdate update)
{
    Json body = Json::object();
    // The tests ask whether a value was given, so a given false still goes out as false and can
    // switch muting or pinning off.
    if (update.muteNotifications)
        body["mute_notifications"] = *update.muteNotifications;
    if (update.pinned)
        body["pinned"] = *update.pinned;
    if (update.conversationRemark)
        body["conversation_remark"] = chatGroupWriteStd(Text::trim(*update.conversationRemark));
    auto request = m_client->put<ChatGroupConversationPreference>(
        QStringLiteral("/me/chat_groups/%1/conversation_preferences").arg(update.chatGroupId),
        [](const Json &data) { return ChatGroupConversationPreference::fromJson(ApiDecoders::object(data)); },
        chatGroupWriteArgs(std::move(body), update.version, std::nullopt));
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkChatGroupRepository::setMembership(
    qint64 chatGroupId, bool join, std::optional<QString> applicationMessage)
{
    const QString path = chatGroupWritePath(chatGroupId) + QStringLiteral("/membership");
    // Leaving is a bare DELETE on the same path that joining PUTs to; it returns here, so the
    // message is never read.
    if (!join) {
        auto leaving = m_client->deleteRequest<Json>(path, &chatGroupWriteDataObject);
        co_return co_await std::move(leaving);
    }
    // A join without a usable message sends {} rather than null.
    Json body = Json::object();
    if (chatGroupWriteNonBlank(applicationMessage))
        body["application_message"] = chatGroupWriteStd(Text::trim(*applicationMessage));
    auto joining = m_client->put<Json>(
        path, &chatGroupWriteDataObject, chatGroupWriteArgs(std::move(body), std::nullopt, std::nullopt));
    co_return co_await std::move(joining);
}

QCoro::Task<Json> NetworkChatGroupRepository::redeemInviteCode(
    QString inviteCode, QString idempotencyKey, std::optional<QString> applicationMessage)
{
    // The code goes out exactly as passed, while the message is trimmed, and dropped when blank.
    Json body { { "invite_code", chatGroupWriteStd(inviteCode) } };
    if (chatGroupWriteNonBlank(applicationMessage))
        body["application_message"] = chatGroupWriteStd(Text::trim(*applicationMessage));
    auto request = m_client->post<Json>(QStringLiteral("/chat_group_invite_codes/redemptions"),
        &chatGroupWriteDataObject, chatGroupWriteArgs(std::move(body), std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkChatGroupRepository::decideJoinApplication(
    qint64 chatGroupId, qint64 applicationId, QString decision, QString idempotencyKey)
{
    const QString path
        = chatGroupWritePath(chatGroupId) + QStringLiteral("/join-applications/%1/decisions").arg(applicationId);
    auto request = m_client->post<Json>(path, &chatGroupWriteDataObject,
        chatGroupWriteArgs(Json { { "decision", chatGroupWriteStd(decision) } }, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<ChatGroupMember> NetworkChatGroupRepository::updateMemberRole(
    qint64 chatGroupId, ChatGroupMember member, QString role)
{
    auto request = m_client->patch<ChatGroupMember>(chatGroupWriteMemberPath(chatGroupId, member),
        RequestBody(Json { { "role", chatGroupWriteStd(role) } }), &chatGroupWriteMember,
        chatGroupWriteArgs(Json(), member.version, std::nullopt));
    // member lives in the coroutine frame, so it is still valid after the await, when mergeState
    // combines it with the answer.
    const ChatGroupMember updated = co_await std::move(request);
    co_return member.mergeState(updated);
}

QCoro::Task<Json> NetworkChatGroupRepository::removeMember(qint64 chatGroupId, ChatGroupMember member)
{
    auto request = m_client->deleteRequest<Json>(chatGroupWriteMemberPath(chatGroupId, member),
        &chatGroupWriteDataObject, chatGroupWriteArgs(Json(), member.version, std::nullopt));
    co_return co_await std::move(request);
}

QCoro::Task<ChatGroupMember> NetworkChatGroupRepository::updateMemberMute(
    qint64 chatGroupId, ChatGroupMember member, std::optional<Instant> muteUntil)
{
    Json body = Json::object();
    // An empty optional becomes an explicit null rather than a missing key. Both branches are
    // wrapped in Json because the conditional needs one common type.
    body["mute_until"] = muteUntil ? Json(chatGroupWriteStd(muteUntil->toIsoUtc())) : Json(nullptr);
    auto request = m_client->patch<ChatGroupMember>(chatGroupWriteMemberPath(chatGroupId, member),
        RequestBody(std::move(body)), &chatGroupWriteMember, chatGroupWriteArgs(Json(), member.version, std::nullopt));
    const ChatGroupMember updated = co_await std::move(request);
    co_return member.mergeState(updated);
}

QCoro::Task<Json> NetworkChatGroupRepository::cancelInvitation(qint64 invitationId, QString idempotencyKey)
{
    auto request = m_client->deleteRequest<Json>(QStringLiteral("/chat-group-invitations/%1").arg(invitationId),
        &chatGroupWriteDataObject, chatGroupWriteArgs(Json(), std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkChatGroupRepository::decideInvitation(
    qint64 invitationId, QString decision, QString idempotencyKey)
{
    auto request = m_client->post<Json>(QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitationId),
        &chatGroupWriteDataObject,
        chatGroupWriteArgs(Json { { "decision", chatGroupWriteStd(decision) } }, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkChatGroupRepository::dissolveGroup(
    qint64 chatGroupId, std::optional<QString> confirmationToken, QString idempotencyKey)
{
    Json body = Json::object();
    // The key is written even when there is no token, so the body is never an empty object.
    body["confirmation_token"] = JsonRead::textOrNull(confirmationToken);
    auto request = m_client->post<bool>(QStringLiteral("/chat_groups/%1/dissolutions").arg(chatGroupId),
        &chatGroupWriteIgnoreData, chatGroupWriteArgs(std::move(body), std::nullopt, idempotencyKey));
    co_await std::move(request);
}

QCoro::Task<ChatGroupInviteCode> NetworkChatGroupRepository::createInviteCode(
    qint64 chatGroupId, QString idempotencyKey)
{
    // 86400 seconds is 24 hours, so a code is requested for one day and at most 100 uses.
    const Json body { { "expires_in_seconds", 86400 }, { "max_uses", 100 } };
    auto request = m_client->post<ChatGroupInviteCode>(
        QStringLiteral("/chat_groups/%1/invite_codes").arg(chatGroupId),
        [](const Json &data) { return ChatGroupInviteCode::fromJson(ApiDecoders::object(data)); },
        chatGroupWriteArgs(body, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}
