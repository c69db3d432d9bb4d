/*
 * Converts SDK messages, conversations and receipts into client records, keeping no state between
 * calls beyond the trust store and clock it was given. message() first settles whether a message
 * is recalled or a capture notice, because that decides the displayed content and whose message it
 * is, and only then fills in the other fields. conversation() builds its preview from the same
 * status and content helpers and turns an exception into an empty result with a log line. Small
 * helpers reduce blank text and negative numbers to nullopt, so later code needs to test only for
 * presence.
 */
#include "services/im/tencent_im_model_mapper.h"

#include "models/im/im_message_metadata_codec.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_types.h"
#include "platform/logging/named_log.h"
#include "services/im/tencent_im_content.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QHash>
#include <QSet>

#include <stdexcept>
#include <typeinfo>

namespace {

// Limits the distinct ids kept, not the entries read: blanks and repeats do not use up a place.
constexpr int kMapperMaxMentionedIds = 30;
constexpr QLatin1StringView kImSystemConversationId("@TIM#SYSTEM");

bool sdkHasStatus(const ImSdkMessage &message, ImSdkMessageStatus status)
{
    return message.status == static_cast<int>(status);
}

// A locally revoked message counts as Sent; the recall itself is carried by the visibility that
// message() sets.
ImMessageDeliveryState mappedDeliveryState(std::optional<int> status)
{
    switch (status.value_or(0)) {
    case static_cast<int>(ImSdkMessageStatus::Sending):
        return ImMessageDeliveryState::Sending;
    case static_cast<int>(ImSdkMessageStatus::SendSucc):
    case static_cast<int>(ImSdkMessageStatus::LocalRevoked):
        return ImMessageDeliveryState::Sent;
    case static_cast<int>(ImSdkMessageStatus::SendFail):
        return ImMessageDeliveryState::Failed;
    default:
        return ImMessageDeliveryState::Unknown;
    }
}

QStringList mappedMentionedIds(const QStringList &atUserList)
{
    QStringList ids;
    QSet<QString> seen;
    for (const QString &entry : atUserList) {
        // Tested before the next entry is read, so a 31st distinct id is dropped. The entries "a",
        // " a ", "" and "b" give just "a" and "b".
        if (ids.size() == kMapperMaxMentionedIds)
            break;
        const QString id = Text::trim(entry);
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

std::optional<qint64> mapperNonNegative(std::optional<qint64> value)
{
    // Zero is a valid value and passes; only a negative number is treated as absent.
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

std::optional<QString> mapperNonEmptyTrimmed(const QString &text)
{
    const QString trimmed = Text::trim(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<int> sdkGroupReportType(const ImSdkMessage &message)
{
    // No report element and a report without a type both give nullopt, so isHiddenGroupReport()
    // has to accept an empty type.
    return message.groupReportElem ? message.groupReportElem->reportType : std::nullopt;
}

// A conversation the mapping refuses (unknown type, no target id) is a chat format ClientError, logged under the
// name the log has always used for it.
QString rejectionTypeName(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // so they fall through to the runtime type name, whose spelling depends on the compiler.
    if (const auto *client = dynamic_cast<const ClientError *>(&error);
        client && client->is(ClientError::Domain::Chat, ClientError::Kind::Format))
        return QStringLiteral("ImConversationRejected");
    return QString::fromLatin1(typeid(error).name());
}

} // namespace

TencentImModelMapper::TencentImModelMapper(std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock)
    : m_trustStore(std::move(trustStore))
    , m_clock(clock)
{
}

ImMessage TencentImModelMapper::message(const ImSdkMessage &sdk) const
{
    const QString groupId = sdk.groupId;
    const bool isGroup = !groupId.isEmpty();
    const bool recalled = sdkHasStatus(sdk, ImSdkMessageStatus::LocalRevoked);
    const QString customData = sdk.customElem ? sdk.customElem->data : QString();

    std::optional<ImGroupCaptureNotice> captureNotice;
    std::optional<ImGroupCaptureEventType> legacyCapture;
    // Direct chats and recalled messages leave both capture values empty, so a recalled notice
    // shows the recall text and not the capture text.
    if (isGroup && !recalled) {
        // Stays empty when there is no store or the store has no context for this group; the
        // decoder then gets no list of senders to accept.
        std::optional<ImCaptureNoticeTrust> trust;
        if (m_trustStore) {
            if (const std::optional<GroupCaptureContext> context = m_trustStore->contextFor(groupId))
                trust = ImCaptureNoticeTrust { context->chatGroupId, context->providerGroupId,
                    context->trustedSenderAccounts };
        }
        captureNotice = ImMessageMetadataCodec::decodeTrustedCaptureNotice(customData, trust, groupId, sdk.sender);
        // The older event format is decoded without the trust data, and its result is used only
        // when no verified notice was found.
        legacyCapture = ImMessageMetadataCodec::decodeCaptureEvent(customData);
    }

    // A verified notice may be posted by another account than the one that made the capture, so
    // ownership comes from the actor. If a service account reports actor "7", the notice is "mine"
    // for user "7" although isSelf is false.
    const bool isMine = captureNotice
        ? m_trustStore && m_trustStore->currentUserId() == captureNotice->actorUserId
        : sdk.isSelf;

    TencentImContent::Content content;
    // The order of these branches matters. Recall wins over everything, and a verified notice wins
    // over the older format. A payload that looks like a capture notice but passed neither decoder
    // must stop at the Unsupported branch, or it would reach elementContent() and be shown as
    // ordinary content. That test also covers direct chats, where no decoding was tried.
    if (recalled) {
        content = { ImMessageKind::System, ImMessage::kRecalledText, {}, {}, {} };
    } else if (captureNotice) {
        content = { ImMessageKind::System, captureNotice->label(), {}, {}, {} };
    } else if (legacyCapture) {
        content = { ImMessageKind::System, TencentImContent::legacyCaptureText(*legacyCapture, sdk.sender, isMine),
            {}, {}, {} };
    } else if (ImMessageMetadataCodec::isCapturePayload(customData)) {
        content = { ImMessageKind::Unsupported, QStringLiteral("[无法验证的截录屏提醒]"), {}, {}, {} };
    } else {
        content = TencentImContent::elementContent(sdk);
    }

    ImMessage message;
    // The local id stands in while the SDK message has no msgId.
    message.id = !sdk.msgId.isEmpty() ? sdk.msgId : sdk.localMsgId;
    message.conversationKey = isGroup ? ImConversationKey::group(groupId) : ImConversationKey::c2c(sdk.userId);
    message.senderId = sdk.sender;
    message.text = content.text;
    // A direct message without a usable timestamp gets a default Instant. A group message gets the
    // current time, so mapping it twice can give two different times.
    if (const std::optional<Instant> sentAt = TencentImContent::timestampToInstant(sdk.timestamp))
        message.sentAt = *sentAt;
    else
        message.sentAt = isGroup ? m_clock.now() : Instant();
    message.isMine = isMine;
    message.kind = content.kind;
    // The nickname goes before the group name card; a nickname of spaces counts as none and lets
    // the card through.
    message.senderName = mapperNonEmptyTrimmed(sdk.nickName);
    if (!message.senderName)
        message.senderName = mapperNonEmptyTrimmed(sdk.nameCard);
    message.senderAvatarUrl = mapperNonEmptyTrimmed(sdk.faceUrl);
    message.image = content.image;
    message.voice = content.voice;
    message.file = content.file;
    message.sequence = mapperNonNegative(sdk.seq);
    message.random = mapperNonNegative(sdk.random);
    // A recalled message gets no mentions, reply, share or management notice, so nothing of the
    // original is passed on through them.
    if (!recalled) {
        message.mentionedImUserIds = mappedMentionedIds(sdk.groupAtUserList);
        message.replyTo = ImMessageMetadataCodec::decodeReply(sdk.cloudCustomData);
        // Tests the mapped kind, not the SDK element type, so a message turned into a notice above
        // carries no share.
        if (content.kind == ImMessageKind::Text)
            message.share = ImMessageMetadataCodec::decodeShare(sdk.cloudCustomData);
        // decodeMentions() takes the text and the id list, so both must already be set here.
        if (!message.mentionedImUserIds.isEmpty())
            message.mentions = ImMessageMetadataCodec::decodeMentions(
                sdk.cloudCustomData, message.text, message.mentionedImUserIds);
        if (isGroup && sdk.elemType == static_cast<int>(ImSdkElemType::GroupTips) && sdk.groupTipsElem)
            message.managementNotice = TencentImContent::managementNotice(*sdk.groupTipsElem);
    }
    message.captureNotice = captureNotice;
    message.deliveryState = mappedDeliveryState(sdk.status);
    // The two kinds of read state exclude each other: peerRead exists only for direct chats,
    // receipt requests only for groups.
    message.peerRead = isGroup ? std::nullopt : sdk.isPeerRead;
    message.needsReadReceipt = isGroup && sdk.needReadReceipt;
    // Comes last so that asRecalled() works on the completed record.
    if (recalled) {
        message.visibility = ImMessageVisibility::Recalled;
        return message.asRecalled();
    }
    return message;
}

std::optional<ImConversation> TencentImModelMapper::conversation(const ImSdkConversation &sdk) const
{
    // The try block spans the whole mapping, so one bad conversation is dropped without an
    // exception reaching the caller's loop.
    try {
        // Leaves without a log line, since skipping this conversation is expected and not a
        // rejection.
        if (Text::trim(sdk.conversationId) == kImSystemConversationId)
            return std::nullopt;
        ImConversationKey key;
        if (sdk.type == static_cast<int>(ImSdkConversationType::C2c))
            key = ImConversationKey::c2c(Text::trim(sdk.userId));
        else if (sdk.type == static_cast<int>(ImSdkConversationType::Group))
            key = ImConversationKey::group(Text::trim(sdk.groupId));
        else
            throw ClientError::chat(ClientError::Kind::Format, QStringLiteral("unknown conversation type"));
        // The ids were trimmed above, so one made of spaces is refused too. The exception is
        // caught at the end of this method.
        if (key.targetId.isEmpty())
            throw ClientError::chat(ClientError::Kind::Format, QStringLiteral("conversation without a target id"));

        ImConversation conversation;
        conversation.key = key;
        // Only a blank name is replaced by the id; any other name is kept with its spaces.
        conversation.title = Text::isBlank(sdk.showName) ? key.targetId : sdk.showName;
        conversation.unreadCount = sdk.unreadCount;
        conversation.avatarUrl = mapperNonEmptyTrimmed(sdk.faceUrl);

        std::optional<Instant> lastMessageAt;
        if (sdk.lastMessage) {
            const ImSdkMessage &last = *sdk.lastMessage;
            // A hidden report gives no preview text, yet its time, id and sequence are still taken
            // below, so the conversation's position follows the real last message.
            if (shouldIncludeMessage(last)) {
                conversation.lastMessageText = sdkHasStatus(last, ImSdkMessageStatus::LocalRevoked)
                    ? ImMessage::kRecalledText
                    : TencentImContent::elementContent(last).text;
            }
            lastMessageAt = TencentImContent::timestampToInstant(last.timestamp);
            conversation.lastMessageId = mapperNonEmptyTrimmed(last.msgId);
            conversation.lastMessageSequence = mapperNonNegative(last.seq);
        }
        const std::optional<Instant> orderKeyAt = TencentImContent::timestampToInstant(sdk.orderKey);
        conversation.lastMessageAt = lastMessageAt;
        // The two fallbacks run in opposite directions. With a last message at 100 and an order
        // key at 250, updatedAt is 100 and sortAt is 250; if one is absent both take the other,
        // and without either both stay empty.
        conversation.updatedAt = lastMessageAt ? lastMessageAt : orderKeyAt;
        conversation.sortAt = orderKeyAt ? orderKeyAt : lastMessageAt;
        conversation.isPinned = sdk.isPinned;
        if (key.kind == ImConversationKind::Group) {
            for (const ImSdkGroupAtInfo &at : sdk.groupAtInfoList) {
                // Any other at-type leaves the flag as it was; one match is enough to end the
                // search.
                if (at.atType == static_cast<int>(ImSdkGroupAtType::AtMe)
                    || at.atType == static_cast<int>(ImSdkGroupAtType::AtAllAndMe)) {
                    conversation.hasUnreadMention = true;
                    break;
                }
            }
        }
        return conversation;
    } catch (const std::exception &error) {
        // Logs the kind of error only, not the conversation id or the exception text.
        NamedLog::imConversations().line(QStringLiteral("conversation_mapping_rejected error=") + rejectionTypeName(error));
        return std::nullopt;
    }
}

bool TencentImModelMapper::shouldRequestSyncAfterRejectedConversation(const ImSdkConversation &sdk) const
{
    // Does not repeat the mapping, so it also answers true for a conversation that maps well. Ask
    // only after conversation() returned none.
    return Text::trim(sdk.conversationId) != kImSystemConversationId;
}

bool TencentImModelMapper::shouldIncludeMessage(const ImSdkMessage &sdk) const
{
    // The report type counts only for group report elements; every other element type is included.
    return !(sdk.elemType == static_cast<int>(ImSdkElemType::GroupReport)
        && TencentImContent::isHiddenGroupReport(sdkGroupReportType(sdk)));
}

std::optional<ImConversationKey> TencentImModelMapper::conversationKeyFromProviderId(const QString &providerId)
{
    const QString id = Text::trim(providerId);
    static const QString kC2cPrefix = QStringLiteral("c2c_");
    static const QString kGroupPrefix = QStringLiteral("group_");
    // The prefix is matched case-sensitively and the rest is trimmed: "c2c_ 42" gives peer "42",
    // while "c2c_" alone falls through to nullopt.
    if (id.startsWith(kC2cPrefix)) {
        const QString peer = Text::trim(id.mid(kC2cPrefix.size()));
        if (!peer.isEmpty())
            return ImConversationKey::c2c(peer);
    } else if (id.startsWith(kGroupPrefix)) {
        const QString group = Text::trim(id.mid(kGroupPrefix.size()));
        if (!group.isEmpty())
            return ImConversationKey::group(group);
    }
    return std::nullopt;
}

QList<ImGroupReadReceipt> TencentImModelMapper::groupReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts) const
{
    QList<ImGroupReadReceipt> mapped;
    for (const ImSdkGroupReadReceipt &receipt : receipts) {
        const QString groupId = Text::trim(receipt.groupId);
        const QString messageId = Text::trim(receipt.msgId);
        // Zero counts are accepted. A bad receipt is skipped alone and the others keep their
        // order.
        if (groupId.isEmpty() || messageId.isEmpty() || receipt.readCount < 0 || receipt.unreadCount < 0)
            continue;
        mapped.append({ groupId, messageId, receipt.readCount, receipt.unreadCount });
    }
    return mapped;
}

QList<ImC2cReadReceipt> TencentImModelMapper::c2cReadReceipts(const QList<ImSdkC2cReadReceipt> &receipts) const
{
    QList<ImC2cReadReceipt> latest;
    // Maps a peer to its position in the list, which stays valid when append() reallocates.
    // Receipts A at 10, B at 12, A at 15 and A at 11 give A at 15, then B at 12.
    QHash<QString, qsizetype> indexOfPeer;
    for (const ImSdkC2cReadReceipt &receipt : receipts) {
        const QString peer = Text::trim(receipt.userId);
        const std::optional<Instant> readAt = TencentImContent::timestampToInstant(receipt.timestamp);
        if (peer.isEmpty() || !readAt)
            continue;
        const auto found = indexOfPeer.constFind(peer);
        if (found == indexOfPeer.constEnd()) {
            indexOfPeer.insert(peer, latest.size());
            latest.append({ peer, *readAt });
        } else if (*readAt > latest[*found].readAt) {
            latest[*found].readAt = *readAt;
        }
    }
    return latest;
}
