/*
 * Reads and changes a group's pinned messages and resolves the profiles of IM user ids, all
 * through one shared NetworkClient. Each pin call returns the pin state decoded from its own
 * reply. The pin writes also carry the version the caller expects and an idempotency key. Profile
 * resolution cleans its id list first and sends nothing when no id is left.
 */
#include "api/chat/network_group_message_context_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "models/chat/group_message_pin_state.h"
#include "models/chat/group_message_profiles_resolution.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QSet>

#include <stdexcept>

namespace {

QString groupMessagePinsPath(qint64 chatGroupId)
{
    return QStringLiteral("/chat-groups/%1/message-pins").arg(chatGroupId);
}

// Headers shared by the three pin writes. The key lets a repeated send be recognised as the same
// write, so a retry has to reuse the key of the first attempt; the version ties the write to the
// pins the caller last knew.
NetworkRequestArgs groupMessagePinWriteArgs(qint64 expectedPinVersion, const QString &idempotencyKey)
{
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // Quoted like an HTTP entity tag: version 3 goes out as "3", quotes included, whereas the
    // group's discovery and read receipt switches send the bare number.
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(expectedPinVersion));
    return args;
}

GroupMessagePinState groupMessageDecodePinState(const Json &data)
{
    return GroupMessagePinState::fromJson(ApiDecoders::object(data));
}

GroupMessageProfilesResolution groupMessageDecodeProfiles(const Json &data)
{
    return GroupMessageProfilesResolution::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkGroupMessageContextRepository::NetworkGroupMessageContextRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<GroupMessagePinState> NetworkGroupMessageContextRepository::fetchPin(qint64 chatGroupId)
{
    auto request = m_client->get<GroupMessagePinState>(groupMessagePinsPath(chatGroupId), &groupMessageDecodePinState);
    co_return co_await std::move(request);
}

QCoro::Task<GroupMessagePinState> NetworkGroupMessageContextRepository::pinMessage(GroupMessagePinRequest request)
{
    Json body = Json::object();
    body["provider_group_id"] = JsonRead::toStd(Text::trim(request.providerGroupId));
    body["provider_message_id"] = JsonRead::toStd(Text::trim(request.providerMessageId));
    // The sequence key is written in either case, as null when there is no value. The random value
    // and the preview text below are left out of the body instead.
    body["provider_message_sequence"]
        = request.providerMessageSequence ? Json(*request.providerMessageSequence) : Json(nullptr);
    if (request.providerMessageRandom)
        body["provider_message_random"] = *request.providerMessageRandom;
    body["sender_im_user_id"] = JsonRead::toStd(Text::trim(request.senderImUserId));
    // Sent as given, like the preview text; the three ids in this body are trimmed.
    body["message_kind"] = JsonRead::toStd(request.messageKind);
    if (request.previewText)
        body["preview_text"] = JsonRead::toStd(*request.previewText);
    body["sent_at"] = JsonRead::toStd(request.sentAt.toIsoUtc());
    NetworkRequestArgs args = groupMessagePinWriteArgs(request.expectedPinVersion, request.idempotencyKey);
    args.data = std::move(body);
    auto posting = m_client->post<GroupMessagePinState>(
        groupMessagePinsPath(request.chatGroupId), &groupMessageDecodePinState, std::move(args));
    co_return co_await std::move(posting);
}

QCoro::Task<GroupMessagePinState> NetworkGroupMessageContextRepository::unpinMessage(
    qint64 chatGroupId, qint64 expectedPinVersion, QString idempotencyKey, QString pinId)
{
    // Trimmed before the checks, so an id made of blanks counts as empty and fails before any
    // request is sent.
    const QString id = Text::trim(pinId);
    // A blank id would address the whole pin list, and QUrl turns an encoded dot segment back into "." or "..",
    // which would walk up to the group itself: neither is a pin.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("Invalid pin id");
    auto request = m_client->deleteRequest<GroupMessagePinState>(
        groupMessagePinsPath(chatGroupId) + QLatin1Char('/') + Text::encodePathSegment(id),
        &groupMessageDecodePinState, groupMessagePinWriteArgs(expectedPinVersion, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<GroupMessagePinState> NetworkGroupMessageContextRepository::unpinAll(
    qint64 chatGroupId, qint64 expectedPinVersion, QString idempotencyKey)
{
    // The DELETE goes to the list path itself, with no id segment; the headers and the decoder are
    // those of unpinMessage.
    auto request = m_client->deleteRequest<GroupMessagePinState>(groupMessagePinsPath(chatGroupId),
        &groupMessageDecodePinState, groupMessagePinWriteArgs(expectedPinVersion, idempotencyKey));
    co_return co_await std::move(request);
}

QCoro::Task<GroupMessageProfilesResolution> NetworkGroupMessageContextRepository::resolveUserProfiles(
    qint64 chatGroupId, QStringList imUserIds, QString providerGroupId)
{
    Json ids = Json::array();
    // Duplicates are found after trimming, and the first appearance keeps its place: "u1", " u1 ",
    // "" and "u2" are sent as u1, u2.
    QSet<QString> seen;
    for (const QString &raw : imUserIds) {
        const QString id = Text::trim(raw);
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.push_back(JsonRead::toStd(id));
    }
    // With no usable id there is nothing to ask, so the caller gets a default resolution without a
    // round trip.
    if (ids.empty())
        co_return GroupMessageProfilesResolution {};
    NetworkRequestArgs args;
    // The group id travels in the body as decimal text, not as a JSON number: 42 is sent as "42".
    args.data = Json { { "chat_group_id", JsonRead::toStd(QString::number(chatGroupId)) },
        { "provider_group_id", JsonRead::toStd(Text::trim(providerGroupId)) }, { "im_user_ids", std::move(ids) } };
    auto request = m_client->post<GroupMessageProfilesResolution>(
        QStringLiteral("/im/user-profiles/resolve"), &groupMessageDecodeProfiles, std::move(args));
    co_return co_await std::move(request);
}
