/*
 * Picks the entries of a message's menu and gives each kind its label and icon.
 * conversationMessageActionKinds() goes through stages, and the first that applies returns its own
 * list: blocked message, offline page, media draft, local text copy; what is left is tested entry
 * by entry. Nothing is stored here: the answers depend on the arguments alone. The delete and
 * report tests stand apart because the actions holder asks them again when such an entry is run.
 */
#include "viewmodels/messages/conversation_message_action_rules.h"

#include "models/im/im_message_merge.h"

namespace {

using Kind = ConversationMessageActionKind;

// Matched against the untrimmed id, both to refuse deletion and to pick the local text branch of
// the menu.
constexpr QLatin1StringView kLocalTextIdPrefix("local-text:");

} // namespace

bool conversationMessageCanDelete(const ImMessage &message, const QSet<QString> &recalledIds)
{
    // The recalled set is searched by the trimmed id, so " 42 " is found as "42"; an id of spaces
    // only counts as empty and can't be deleted.
    const QString id = message.id.trimmed();
    if (message.id.startsWith(kLocalTextIdPrefix) || message.id.startsWith(QStringLiteral("local-media:")) || id.isEmpty())
        return false;
    return message.isOrdinaryRecallableKind() && message.visibility == ImMessageVisibility::Normal
        && !recalledIds.contains(id);
}

bool conversationMessageCanReport(const ImMessage &message, bool isGroup)
{
    if (message.isMine || message.id.trimmed().isEmpty() || message.senderId.trimmed().isEmpty())
        return false;
    if (!message.isOrdinaryRecallableKind() || message.visibility != ImMessageVisibility::Normal)
        return false;
    // Only the presence of a sequence counts, so a group message with sequence 0 passes; outside a
    // group a missing one doesn't matter.
    return !isGroup || message.sequence.has_value();
}

QList<ConversationMessageActionKind> conversationMessageActionKinds(
    const ImMessage &message, const ConversationMessageActionContext &context)
{
    const QString identity = imMessageIdentity(message);
    // Both sets hold the values of imMessageIdentity(), not raw ids. This test comes first so that
    // it also closes the offline and local copy branches below.
    if (message.visibility != ImMessageVisibility::Normal || context.recallingIdentities.contains(identity)
        || context.deletingIdentities.contains(identity))
        return {};
    // Placed before the local copy branches, so a failed copy offers neither retry nor removal
    // offline. The text decides here, not the kind: an image with a text gets Copy offline, but
    // not online.
    if (context.offlineReadOnly) {
        if (message.text.isEmpty())
            return {};
        return { Kind::Copy };
    }
    QList<Kind> kinds;
    // A failed draft whose source was released keeps only the removal; one being sent gets an
    // empty list, so no menu opens.
    if (context.draft) {
        const ConversationMediaDraftStatus &draft = *context.draft;
        if (draft.failed && !draft.beingSent && !draft.sourceReleased && !context.sending)
            kinds << Kind::RetryMedia;
        if (!draft.beingSent)
            kinds << Kind::RemoveLocalMedia;
        return kinds;
    }
    // Any running send holds back the retry, but only this text's own send holds back the removal.
    // With "local-text:2" being sent, a failed "local-text:1" offers removal and Copy; an unset
    // sendingTextId differs from every id.
    if (message.id.startsWith(kLocalTextIdPrefix)) {
        if (context.hasLink)
            kinds << Kind::OpenLink << Kind::CopyLink;
        if (message.deliveryState == ImMessageDeliveryState::Failed && !context.sending)
            kinds << Kind::RetryText;
        if (context.sendingTextId != message.id)
            kinds << Kind::RemoveLocalText;
        kinds << Kind::Copy;
        return kinds;
    }
    if (context.hasLink)
        kinds << Kind::OpenLink << Kind::CopyLink;
    if (message.kind == ImMessageKind::Text)
        kinds << Kind::Copy;
    if (context.isGroup && message.isMine && message.needsReadReceipt
        && message.deliveryState == ImMessageDeliveryState::Sent && message.isOrdinaryRecallableKind())
        kinds << Kind::ReadMembers;
    if (message.canOfferRecall(context.now))
        kinds << Kind::Recall;
    if (conversationMessageCanDelete(message, context.recalledIds))
        kinds << Kind::Delete;
    // Recalled ids are not looked at here; replyToMessage() checks them once the entry is chosen.
    if (!message.id.trimmed().isEmpty() && !message.senderId.trimmed().isEmpty() && message.kind != ImMessageKind::System)
        kinds << Kind::Reply;
    if (message.kind == ImMessageKind::File)
        kinds << Kind::SaveFile;
    if (message.kind == ImMessageKind::Image)
        kinds << Kind::SaveImage;
    if (conversationMessageCanReport(message, context.isGroup))
        kinds << Kind::Report;
    if (context.canPin)
        kinds << (context.isCurrentPinned ? Kind::Unpin : Kind::Pin);
    return kinds;
}

QString conversationMessageActionLabel(ConversationMessageActionKind kind)
{
    // Without a default case, a kind added to the enum but not here ends up with the empty label
    // below.
    switch (kind) {
    case Kind::OpenLink:
        return QStringLiteral("打开链接");
    case Kind::CopyLink:
        return QStringLiteral("复制链接");
    case Kind::Copy:
        return QStringLiteral("复制");
    // One label serves both, as a single list never holds the two: each comes from a branch that
    // returns.
    case Kind::RetryText:
    case Kind::RetryMedia:
        return QStringLiteral("重试");
    case Kind::RemoveLocalText:
    case Kind::RemoveLocalMedia:
        return QStringLiteral("移除本地记录");
    case Kind::ReadMembers:
        return QStringLiteral("已读成员");
    case Kind::Recall:
        return QStringLiteral("撤回");
    case Kind::Delete:
        return QStringLiteral("删除");
    case Kind::Reply:
        return QStringLiteral("回复");
    case Kind::SaveFile:
        return QStringLiteral("保存文件");
    case Kind::SaveImage:
        return QStringLiteral("另存为图片");
    case Kind::Report:
        return QStringLiteral("举报");
    case Kind::Pin:
        return QStringLiteral("置顶");
    case Kind::Unpin:
        return QStringLiteral("取消置顶");
    }
    return {};
}

ConversationMessageActionIcon conversationMessageActionIcon(ConversationMessageActionKind kind)
{
    using Icon = ConversationMessageActionIcon;
    switch (kind) {
    case Kind::OpenLink:
        return Icon::OpenInNew;
    case Kind::CopyLink:
        return Icon::Link;
    case Kind::Copy:
        return Icon::Copy;
    case Kind::RetryText:
    case Kind::RetryMedia:
        return Icon::Refresh;
    case Kind::RemoveLocalText:
    case Kind::RemoveLocalMedia:
    case Kind::Delete:
        return Icon::DeleteOutline;
    case Kind::ReadMembers:
        return Icon::DoneAll;
    case Kind::Recall:
        return Icon::Undo;
    case Kind::Reply:
        return Icon::Reply;
    case Kind::SaveFile:
    case Kind::SaveImage:
        return Icon::Save;
    case Kind::Report:
        return Icon::Flag;
    case Kind::Pin:
    case Kind::Unpin:
        return Icon::Campaign;
    }
    // Reached only by a value that has no case above.
    return Icon::Copy;
}
