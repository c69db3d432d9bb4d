/*
 * Picks at most one preview for a message by walking its parsed links and stopping at the first
 * that qualifies. The other two functions read their answer from that same choice, so the
 * collapsed link is the one whose share card was chosen.
 */
#include "components/messages/conversation_preview_choice.h"

#include "models/im/im_message.h"
#include "models/chat/web_page_preview_rule.h"
#include "utils/text.h"

namespace {

bool linkOverlapsMention(const ChatMessageLink &link, const ImMessage &message)
{
    const qint64 textLength = message.text.size();
    for (const ImMentionEntity &mention : message.mentions) {
        const bool valid = mention.offset >= 0 && mention.length >= 2 && mention.offset + mention.length <= textLength;
        // Both ranges exclude their end: a mention at offset 5 with length 3 overlaps a link
        // starting at 7 but not one starting at 8. An invalid mention blocks no link.
        if (valid && link.start < mention.offset + mention.length && link.end > mention.offset)
            return true;
    }
    return false;
}

std::optional<ChatShareReference> previewShareReference(const ChatMessageLink &link, const QString &siteOrigin)
{
    return siteOrigin.isEmpty() ? ChatShareReference::fromLink(link) : ChatShareReference::fromLink(link, siteOrigin);
}

} // namespace

ConversationPreviewChoice ConversationPreviewChoice::of(const ImMessage &message, const QString &siteOrigin)
{
    ConversationPreviewChoice choice;
    if (message.kind != ImMessageKind::Text || message.visibility != ImMessageVisibility::Normal)
        return choice;
    for (const ChatMessageLink &link : parseChatMessageLinks(message.text)) {
        if (linkOverlapsMention(link, message))
            continue;
        // Share comes before web for the same link only. An earlier web link still wins over a
        // later share link, and then nothing collapses.
        if (std::optional<ChatShareReference> reference = previewShareReference(link, siteOrigin)) {
            choice.share = std::move(reference);
            return choice;
        }
        if (canPreviewWebPage(link.uri)) {
            choice.web = link;
            return choice;
        }
    }
    return choice;
}

std::optional<ChatShareReference> collapsedShareReference(const ImMessage &message, const QString &siteOrigin)
{
    return ConversationPreviewChoice::of(message, siteOrigin).share;
}

bool conversationShareCardStandsAlone(const ImMessage &message, const QString &siteOrigin)
{
    const std::optional<ChatShareReference> reference = collapsedShareReference(message, siteOrigin);
    if (!reference)
        return false;
    const qsizetype start = qsizetype(reference->link.start);
    const qsizetype end = qsizetype(reference->link.end);
    // Cuts out just the chosen link. Any other word, or a second link, stays in the rest and keeps
    // the text bubble visible.
    const QString rest = message.text.left(start) + message.text.mid(end);
    return Text::isBlank(rest);
}
