/*
 * Carries out the group operations over HTTP: details, members, listings, applications,
 * invitations, creation, reports and dissolution. Each method builds its arguments, starts a typed
 * request with a decoder and awaits it; reads fill query parameters, while most writes go through
 * chatGroupWriteArgs, which adds the version and idempotency headers. Several methods build on
 * others: findActiveByProviderGroupId chains a listing, a possible creation confirmation and a
 * detail fetch, and prepareReportEvidence yields asset ids for a later reportGroup. Parameters are
 * taken by value because a coroutine can outlive the caller's arguments.
 */
#include "api/chat/network_chat_group_repository.h"

#include "api/chat/chat_group_cursor_page.h"
#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/media/network_image_upload_repository.h"
#include "api/media/uploaded_image.h"
#include "models/chat/chat_group_create_authorization.h"
#include "models/chat/chat_group_creation_bootstrap.h"
#include "models/chat/chat_group_creation_draft.h"
#include "models/chat/chat_group_invitee.h"
#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invitation_summary.h"
#include "models/chat/chat_group_invite_code.h"
#include "models/chat/chat_group_join_application.h"
#include "models/chat/chat_group_member.h"
#include "models/chat/chat_group_summary.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <stdexcept>

namespace {

// Gives "/chat-groups/42" for group 42. Some endpoints below spell the segment "chat_groups" with
// an underscore and write their path out in full, so they can't be switched to this helper.
QString chatGroupPath(qint64 chatGroupId)
{
    return QStringLiteral("/chat-groups/") + QString::number(chatGroupId);
}

// For values sent exactly as given, such as cursors: a cursor of spaces still counts as present.
bool chatGroupNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// For text that is trimmed before sending: text made only of spaces counts as absent, so no empty
// parameter goes out.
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

Json chatGroupDataObject(const Json &data)
{
    return ApiDecoders::object(data);
}

// Decoder for writes whose answer is not used. It accepts whatever data arrives, so the content of
// such an answer can't fail the call; errors of the request itself still reach the caller through
// the await.
bool chatGroupIgnoreData(const Json &)
{
    return true;
}

ChatGroupConversationPreference chatGroupDecodePreference(const Json &data)
{
    return ChatGroupConversationPreference::fromJson(ApiDecoders::object(data));
}

ChatGroupMember chatGroupDecodeMember(const Json &data)
{
    return ChatGroupMember::fromJson(ApiDecoders::object(data));
}

// Common arguments of the writes. A header is set only when its optional holds a value, so passing
// std::nullopt is how a caller leaves it out. The PATCH methods pass an empty Json() here because
// their body travels separately as a RequestBody.
NetworkRequestArgs chatGroupWriteArgs(Json body, std::optional<qint64> ifMatch, std::optional<QString> idempotencyKey)
{
    NetworkRequestArgs args;
    args.data = std::move(body);
    if (idempotencyKey)
        args.options.headers.set(QStringLiteral("Idempotency-Key"), *idempotencyKey);
    // An HTTP entity tag is a quoted string, so version 7 is sent as "7" with the quotes included.
    // The service can then refuse a change based on an outdated version.
    if (ifMatch)
        args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(*ifMatch));
    return args;
}

// The last segment is the member's user id: user 7 in group 42 gives "/chat-groups/42/members/7".
QString chatGroupMemberPath(qint64 chatGroupId, const ChatGroupMember &member)
{
    return chatGroupPath(chatGroupId) + QStringLiteral("/members/") + QString::number(member.userId);
}

} // namespace

// uploads may be null; prepareReportEvidence then makes an uploader from the client.
NetworkChatGroupRepository::NetworkChatGroupRepository(
    std::shared_ptr<NetworkClient> client, std::shared_ptr<ImageUploadRepository> uploads)
    : m_client(std::move(client))
    , m_uploads(std::move(uploads))
{
}

QCoro::Task<ChatGroupDetail> NetworkChatGroupRepository::fetchDetail(
    qint64 chatGroupId, std::optional<QString> providerGroupId)
{
    NetworkRequestArgs args;
    // The provider id only goes along as a parameter. Whether the answer carries the same id is
    // not compared here; findActiveByProviderGroupId does that for itself.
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
    // status is sent in every case, even when empty, whereas role, cursor and keyword are left out
    // when they hold nothing. Only the keyword is trimmed; a cursor is the service's own token and
    // goes back unchanged.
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
        &chatGroupDecodePreference);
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
    // Decides between a lookup of one group and an ordinary listing. A blank provider id counts as
    // a listing.
    const bool byProvider = chatGroupNonBlank(query.providerGroupId);
    if (byProvider)
        parameters["provider_group_id"] = chatGroupStd(Text::trim(*query.providerGroupId));
    // Sent only when true, so an ordinary listing carries no managed_only parameter at all.
    if (query.managedOnly)
        parameters["managed_only"] = true;
    parameters["limit"] = query.limit;
    // Only a full listing is assigned to the offline section; a lookup by provider id leaves it
    // unset.
    if (!byProvider)
        args.offlineSection = QStringLiteral("groups");
    // Managed and joined groups get separate view names, so the two listings stay distinguishable
    // under the one section.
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
    // No limit goes with this request, so the page size is the service's choice. The cursor of the
    // previous page continues the listing.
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
    // Unlike the status of fetchJoinApplications, this one is optional: without it the request
    // does not restrict the invitations by status.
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
    // The limit is passed on as given, without clamping.
    args.queryParameters["limit"] = limit;
    args.offlineSection = QStringLiteral("groups");
    args.offlineView = QStringLiteral("groups:recommended");
    auto request = m_client->get<CursorPage<ChatGroupSummary>>(
        QStringLiteral("/chat-groups/recommendations"),
        [](const Json &data) { return chatGroupCursorPage<ChatGroupSummary>(data, &ChatGroupSummary::fromJson); },
        std::move(args));
    co_return co_await std::move(request);
}

// Finds the user's active group behind a provider id, or answers std::nullopt when there is no
// such group the user can chat in. Failures of the requests in between are not turned into
// std::nullopt but reach the caller as exceptions.
QCoro::Task<std::optional<ChatGroupDetail>> NetworkChatGroupRepository::findActiveByProviderGroupId(
    QString providerGroupId)
{
    const QString id = Text::trim(providerGroupId);
    if (id.isEmpty())
        co_return std::nullopt;
    ChatGroupMineQuery query;
    query.providerGroupId = id;
    // One match is enough. The size check below then also covers an empty page, which must not
    // reach first().
    query.limit = 1;
    auto listing = fetchMine(QStringLiteral("active"), query);
    const CursorPage<ChatGroupSummary> page = co_await std::move(listing);
    if (page.items.size() != 1)
        co_return std::nullopt;
    // Refers into page, which lives in the coroutine frame, so it stays valid across the awaits
    // that follow.
    const ChatGroupSummary &summary = page.items.first();
    if (summary.myStatus != u"active")
        co_return std::nullopt;
    // The listing's own provider id is compared again after trimming, so a group returned for
    // another id is not accepted.
    const bool usable
        = summary.status == u"active" && summary.providerGroupId && Text::trim(*summary.providerGroupId) == id;
    // A disabled group that the user owns and that has no provider id yet is taken as one whose
    // creation was not confirmed. For any other role, or once a provider id is present, a disabled
    // group gives std::nullopt.
    const bool unconfirmed = summary.status == u"disabled" && summary.myRole == u"owner" && !summary.providerGroupId;
    if (!usable && !unconfirmed)
        co_return std::nullopt;
    if (unconfirmed) {
        // Has to finish before the detail is fetched, since the detail must already show the group
        // as active with its provider id. If it throws, the lookup ends there.
        auto confirming = confirmClientCreation(summary.id, id);
        co_await std::move(confirming);
    }
    auto fetching = fetchDetail(summary.id, id);
    ChatGroupDetail detail = co_await std::move(fetching);
    // The summary may date from before the confirmation, so every condition is tested again on the
    // fresh detail. For example, a detail still "disabled" after confirming gives std::nullopt.
    if (detail.id != summary.id || !detail.canEnterChat || detail.status != u"active"
        || detail.membershipStatus != u"active" || !detail.providerGroupId || Text::trim(*detail.providerGroupId) != id)
        co_return std::nullopt;
    co_return detail;
}

// Writes: every body is built per call, with a fresh header map.

QCoro::Task<ChatGroupDetail> NetworkChatGroupRepository::updateGroup(ChatGroupDetail detail, ChatGroupUpdate update)
{
    // Only fields present in the update enter the body. A present but blank name or pinned notice
    // is sent as an empty string, while a blank avatar asset id is left out. With just a name of "
    // Team " the body is {"name":"Team"}.
    Json body = Json::object();
    if (update.name)
        body["name"] = chatGroupStd(Text::trim(*update.name));
    if (update.pinnedNotice)
        body["pinned_notice"] = chatGroupStd(Text::trim(*update.pinnedNotice));
    if (chatGroupNonBlank(update.avatarAssetId))
        body["avatar_asset_id"] = chatGroupStd(Text::trim(*update.avatarAssetId));
    if (update.joinPolicy)
        body["join_policy"] = chatGroupStd(*update.joinPolicy);
    // The version comes from the detail the caller was editing, so the edit is tied to the state
    // that the user saw.
    NetworkRequestArgs args = chatGroupWriteArgs(Json(), detail.version, std::nullopt);
    auto request = m_client->patch<ChatGroupDetail>(
        chatGroupPath(detail.id), RequestBody(std::move(body)),
        &chatGroupDecodeDetail, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkChatGroupRepository::confirmClientCreation(qint64 chatGroupId, QString providerGroupId)
{
    // Both ids are needed to link the two sides, so an incomplete pair is refused before anything
    // is sent. The exception surfaces when the task is awaited.
    if (chatGroupId < 1 || Text::isBlank(providerGroupId))
        throw std::invalid_argument("client group creation confirmation is incomplete");
    const Json body { { "provider_group_id", chatGroupStd(Text::trim(providerGroupId)) } };
    auto request
        = m_client->put<bool>(chatGroupPath(chatGroupId) + QStringLiteral("/client-creation-confirmation"),
            &chatGroupIgnoreData, chatGroupWriteArgs(body, std::nullopt, std::nullopt));
    co_await std::move(request);
}

QCoro::Task<ChatGroupConversationPreference> NetworkChatGroupRepository::updateConversationPreference(
    ChatGroupConversationPreferenceUpdate update)
{
    Json body = Json::object();
    // Tests whether the value is present, not whether it is true: switching a setting off sends
    // false, and an untouched setting is left out. A blank remark is sent as an empty string.
    if (update.muteNotifications)
        body["mute_notifications"] = *update.muteNotifications;
    if (update.pinned)
        body["pinned"] = *update.pinned;
    if (update.conversationRemark)
        body["conversation_remark"] = chatGroupStd(Text::trim(*update.conversationRemark));
    auto request = m_client->put<ChatGroupConversationPreference>(
        QStringLiteral("/me/chat_groups/%1/conversation_preferences").arg(update.chatGroupId),
        &chatGroupDecodePreference,
        chatGroupWriteArgs(std::move(body), update.version, std::nullopt));
    co_return co_await std::move(request);
}

// Joining and leaving share one path and differ in the method, PUT or DELETE. Both answer with the
// service's raw object, which the caller has to interpret.
QCoro::Task<Json> NetworkChatGroupRepository::setMembership(
    qint64 chatGroupId, bool join, std::optional<QString> applicationMessage)
{
    const QString path = chatGroupPath(chatGroupId) + QStringLiteral("/membership");
    // Leaving carries no body, so an application message passed along with it is ignored.
    if (!join) {
        auto leaving = m_client->deleteRequest<Json>(path, &chatGroupDataObject);
        co_return co_await std::move(leaving);
    }
    // Starts as an empty object, so joining without a message still sends {} and not null.
    Json body = Json::object();
    if (chatGroupNonBlank(applicationMessage))
        body["application_message"] = chatGroupStd(Text::trim(*applicationMessage));
    auto joining = m_client->put<Json>(
        path, &chatGroupDataObject, chatGroupWriteArgs(std::move(body), std::nullopt, std::nullopt));
    co_return co_await std::move(joining);
}

QCoro::Task<Json> NetworkChatGroupRepository::redeemInviteCode(
    QString inviteCode, QString idempotencyKey, std::optional<QString> applicationMessage)
{
    // The code is sent exactly as given; any trimming is up to the caller. Only the application
    // message is trimmed.
    Json body { { "invite_code", chatGroupStd(inviteCode) } };
    if (chatGroupNonBlank(applicationMessage))
        body["application_message"] = chatGroupStd(Text::trim(*applicationMessage));
    auto request = m_client->post<Json>(QStringLiteral("/chat_group_invite_codes/redemptions"),
        &chatGroupDataObject, chatGroupWriteArgs(std::move(body), std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

// Posts to the same endpoint as NetworkGroupNoticeRepository::decideApplication, but passes the
// decision on unchecked and answers with the raw object instead of a typed result.
QCoro::Task<Json> NetworkChatGroupRepository::decideJoinApplication(
    qint64 chatGroupId, qint64 applicationId, QString decision, QString idempotencyKey)
{
    const QString path
        = chatGroupPath(chatGroupId) + QStringLiteral("/join-applications/%1/decisions").arg(applicationId);
    auto request = m_client->post<Json>(path, &chatGroupDataObject,
        chatGroupWriteArgs(Json { { "decision", chatGroupStd(decision) } }, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<ChatGroupMember> NetworkChatGroupRepository::updateMemberRole(
    qint64 chatGroupId, ChatGroupMember member, QString role)
{
    auto request = m_client->patch<ChatGroupMember>(chatGroupMemberPath(chatGroupId, member),
        RequestBody(Json { { "role", chatGroupStd(role) } }), &chatGroupDecodeMember,
        chatGroupWriteArgs(Json(), member.version, std::nullopt));
    const ChatGroupMember updated = co_await std::move(request);
    // Merges the answer into the member the caller passed in, so the caller gets back that member
    // with its state updated, not the bare answer. member is a by-value parameter and therefore
    // still valid after the await.
    co_return member.mergeState(updated);
}

QCoro::Task<Json> NetworkChatGroupRepository::removeMember(qint64 chatGroupId, ChatGroupMember member)
{
    // The member's version goes along as If-Match, so a removal based on an outdated member can be
    // refused. The body argument stays null.
    auto request = m_client->deleteRequest<Json>(chatGroupMemberPath(chatGroupId, member),
        &chatGroupDataObject, chatGroupWriteArgs(Json(), member.version, std::nullopt));
    co_return co_await std::move(request);
}

QCoro::Task<ChatGroupMember> NetworkChatGroupRepository::updateMemberMute(
    qint64 chatGroupId, ChatGroupMember member, std::optional<Instant> muteUntil)
{
    Json body = Json::object();
    // The key is written in both cases, so std::nullopt reaches the service as an explicit null
    // and not as a missing field. Both branches are wrapped in Json because the conditional
    // operator needs a common type.
    body["mute_until"] = muteUntil ? Json(chatGroupStd(muteUntil->toIsoUtc())) : Json(nullptr);
    auto request = m_client->patch<ChatGroupMember>(chatGroupMemberPath(chatGroupId, member),
        RequestBody(std::move(body)), &chatGroupDecodeMember, chatGroupWriteArgs(Json(), member.version, std::nullopt));
    const ChatGroupMember updated = co_await std::move(request);
    co_return member.mergeState(updated);
}

// An invitation is addressed by its own id, without the group's, and the request carries no
// version. The caller's key marks a repeated cancel as the same request.
QCoro::Task<Json> NetworkChatGroupRepository::cancelInvitation(qint64 invitationId, QString idempotencyKey)
{
    auto request = m_client->deleteRequest<Json>(QStringLiteral("/chat-group-invitations/%1").arg(invitationId),
        &chatGroupDataObject, chatGroupWriteArgs(Json(), std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<Json> NetworkChatGroupRepository::decideInvitation(
    qint64 invitationId, QString decision, QString idempotencyKey)
{
    auto request = m_client->post<Json>(QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitationId),
        &chatGroupDataObject,
        chatGroupWriteArgs(Json { { "decision", chatGroupStd(decision) } }, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkChatGroupRepository::dissolveGroup(
    qint64 chatGroupId, std::optional<QString> confirmationToken, QString idempotencyKey)
{
    Json body = Json::object();
    // The key is part of the body even when the caller has no token.
    body["confirmation_token"] = JsonRead::textOrNull(confirmationToken);
    auto request = m_client->post<bool>(QStringLiteral("/chat_groups/%1/dissolutions").arg(chatGroupId),
        &chatGroupIgnoreData, chatGroupWriteArgs(std::move(body), std::nullopt, idempotencyKey));
    co_await std::move(request);
}

QCoro::Task<ChatGroupInviteCode> NetworkChatGroupRepository::createInviteCode(
    qint64 chatGroupId, QString idempotencyKey)
{
    // Fixed terms for each code: 86400 seconds, which is 24 hours, and at most 100 uses. The
    // caller can't choose others.
    const Json body { { "expires_in_seconds", 86400 }, { "max_uses", 100 } };
    auto request = m_client->post<ChatGroupInviteCode>(
        QStringLiteral("/chat_groups/%1/invite_codes").arg(chatGroupId),
        [](const Json &data) { return ChatGroupInviteCode::fromJson(ApiDecoders::object(data)); },
        chatGroupWriteArgs(body, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

// Asks the endpoint of fetchMine for the active groups the user manages, but takes two things from
// the one answer: the page of groups and the creation policy beside it. No offline section or view
// is set.
QCoro::Task<ChatGroupCreationBootstrap> NetworkChatGroupRepository::fetchCreationBootstrap()
{
    NetworkRequestArgs args;
    args.queryParameters["status"] = "active";
    args.queryParameters["managed_only"] = true;
    auto request = m_client->get<ChatGroupCreationBootstrap>(
        QStringLiteral("/me/chat-groups"),
        [](const Json &data) {
            ChatGroupCreationBootstrap bootstrap;
            bootstrap.managedGroups = chatGroupCursorPage<ChatGroupSummary>(data, &ChatGroupSummary::fromJson);
            bootstrap.creationPolicy
                = ChatGroupCreationPolicy::fromJson(JsonRead::fieldOrNull(data, "creation_policy"));
            return bootstrap;
        },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<QList<ChatGroupInvitationSummary>> NetworkChatGroupRepository::createInvitations(
    qint64 chatGroupId, QString idempotencyKey, QList<ChatGroupInvitee> invitees)
{
    const Json body { { "invitees", chatGroupInviteesRequestJson(invitees) } };
    // The group id is captured by value because the decoder runs when the answer arrives, not
    // while this statement is built.
    auto request = m_client->post<QList<ChatGroupInvitationSummary>>(chatGroupPath(chatGroupId) + QStringLiteral("/invitations"),
        [chatGroupId](const Json &data) {
            QList<ChatGroupInvitationSummary> invitations;
            const Json *items = JsonRead::find(ApiDecoders::object(data), "items");
            // An answer without an "items" array gives an empty list, not an error. Elements that
            // aren't objects are skipped, so the result can be shorter than the list of invitees.
            if (!items || !items->is_array())
                return invitations;
            for (const Json &item : *items) {
                if (!item.is_object())
                    continue;
                // The element is const, so a copy receives the group id of this request before
                // decoding, replacing whatever id it carried. Each summary then names the group it
                // was created for.
                Json copy = item;
                copy["chat_group_id"] = chatGroupId;
                invitations.append(ChatGroupInvitationSummary::fromJson(copy));
            }
            return invitations;
        },
        chatGroupWriteArgs(body, std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

// The answer is an authorization for the creation, not a finished group detail. The same key on a
// repeated call marks it as the same creation.
QCoro::Task<ChatGroupCreateAuthorization> NetworkChatGroupRepository::createGroup(
    std::optional<QString> avatarAssetId, QString idempotencyKey, QList<ChatGroupInvitee> invitees)
{
    auto request = m_client->post<ChatGroupCreateAuthorization>(QStringLiteral("/chat-groups"),
        [](const Json &data) { return ChatGroupCreateAuthorization::fromJson(ApiDecoders::object(data)); },
        chatGroupWriteArgs(chatGroupCreationBody(avatarAssetId, invitees), std::nullopt, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<ChatGroupCreateAuthorization> NetworkChatGroupRepository::recoverClientCreationAuthorization(
    qint64 chatGroupId)
{
    // Needs neither a body nor extra headers, as the path alone names the group.
    auto request = m_client->post<ChatGroupCreateAuthorization>(
        chatGroupPath(chatGroupId) + QStringLiteral("/client-creation-authorization"),
        [](const Json &data) { return ChatGroupCreateAuthorization::fromJson(ApiDecoders::object(data)); });
    ChatGroupCreateAuthorization authorization = co_await std::move(request);
    // An authorization for another group would let the caller continue with the wrong one, so a
    // differing id fails the call before anything is returned.
    if (authorization.id != chatGroupId)
        throw JsonFormatError("建群授权返回的群标识不一致");
    co_return authorization;
}

QCoro::Task<void> NetworkChatGroupRepository::reportGroup(ChatGroupReport report)
{
    Json body = Json::object();
    body["target_type"] = "chat_group";
    body["target_id"] = report.chatGroupId;
    body["reason_code"] = chatGroupStd(report.reasonCode);
    if (chatGroupNonBlank(report.reasonNote))
        body["reason_note"] = chatGroupStd(Text::trim(*report.reasonNote));
    // An empty list is left out entirely. Otherwise the asset ids go out unchanged and in their
    // order, so each image has to be uploaded first, through prepareReportEvidence.
    if (!report.evidenceAssetIds.isEmpty()) {
        Json ids = Json::array();
        for (const QString &id : report.evidenceAssetIds)
            ids.push_back(chatGroupStd(id));
        body["evidence_asset_ids"] = std::move(ids);
    }
    auto request = m_client->post<bool>(QStringLiteral("/reports"), &chatGroupIgnoreData,
        chatGroupWriteArgs(std::move(body), std::nullopt, report.idempotencyKey));
    co_await std::move(request);
}

QCoro::Task<QString> NetworkChatGroupRepository::prepareReportEvidence(
    QByteArray bytes, QString fileName, QString contentType)
{
    // Prefers the injected uploader and otherwise makes one over the same client. The local
    // shared_ptr keeps an uploader made just for this call alive until the upload has finished.
    const std::shared_ptr<ImageUploadRepository> uploads
        = m_uploads ? m_uploads : std::make_shared<NetworkImageUploadRepository>(m_client);
    auto uploading = uploads->uploadImage(
        std::move(bytes), std::move(fileName), std::move(contentType), QStringLiteral("report_evidence"));
    const UploadedImage uploaded = co_await std::move(uploading);
    co_return uploaded.requireAssetId();
}
