/*
 * Checks which menu entries a message offers and in which order, given the message and a context
 * describing the page. A table drives most of it: every row starts from the same plain message and
 * a context ten seconds after sending, changes what it needs, and names the full expected list.
 * Because whole lists are compared, a row also fails on an extra or misplaced entry. The checks
 * for deleting and reporting are then called directly for ids and senders the table does not
 * cover.
 */
#include "viewmodels/messages/conversation_message_action_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using Kind = ConversationMessageActionKind;

// A fixed moment, so the recall rows depend on the difference between two instants and not on the
// real clock.
const Instant kActionRulesBase = Instant::fromMillis(1'700'000'000'000);

ImMessage actionRulesMessage(ImMessageKind kind = ImMessageKind::Text, bool mine = false, bool group = false)
{
    ImMessage message;
    message.id = QStringLiteral("m-1");
    message.conversationKey = group ? ImConversationKey::group(QStringLiteral("g-1")) : ImConversationKey::c2c(QStringLiteral("peer"));
    message.senderId = mine ? QStringLiteral("me") : QStringLiteral("peer");
    message.isMine = mine;
    message.kind = kind;
    // Any kind other than text carries a placeholder as its text, which is what the offline image
    // row copies.
    message.text = kind == ImMessageKind::Text ? QStringLiteral("你好") : QStringLiteral("[图片]");
    message.sentAt = kActionRulesBase;
    message.deliveryState = ImMessageDeliveryState::Sent;
    // Only group messages get a sequence here; the report rule for groups depends on it.
    if (group)
        message.sequence = 42;
    return message;
}

// Turns kinds into their labels so that a failed comparison can be read as a menu.
QStringList actionRulesLabels(const QList<Kind> &kinds)
{
    QStringList labels;
    for (const Kind kind : kinds)
        labels << conversationMessageActionLabel(kind);
    return labels;
}

struct ActionRulesCase {
    const char *name;
    // Changes the fresh message and context in place, before the rules are asked.
    std::function<void(ImMessage &, ConversationMessageActionContext &)> arrange;
    QList<Kind> expected;
    // These defaults stand last so that a row about a peer's one-to-one text can leave them out.
    ImMessageKind kind = ImMessageKind::Text;
    bool mine = false;
    bool group = false;
};

TEST(ConversationMessageActionRulesTest, EachMessageOffersItsEntriesInMenuOrder)
{
    // For rows where the starting message and context already say everything.
    const auto none = [](ImMessage &, ConversationMessageActionContext &) {};
    // The message is sent at the base instant, so recall is offered at 10 s and 119 s and gone at
    // 121 s. Recall, delete in progress and a removed message each empty the whole list instead of
    // taking out one entry.
    const QList<ActionRulesCase> cases = {
        { "peer text", none, { Kind::Copy, Kind::Delete, Kind::Reply, Kind::Report } },
        { "own text inside the recall window", none, { Kind::Copy, Kind::Recall, Kind::Delete, Kind::Reply },
            ImMessageKind::Text, true },
        { "own text past the recall window",
            [](ImMessage &, ConversationMessageActionContext &c) { c.now = kActionRulesBase + 121s; },
            { Kind::Copy, Kind::Delete, Kind::Reply }, ImMessageKind::Text, true },
        { "own text at 119 s keeps recall",
            [](ImMessage &, ConversationMessageActionContext &c) { c.now = kActionRulesBase + 119s; },
            { Kind::Copy, Kind::Recall, Kind::Delete, Kind::Reply }, ImMessageKind::Text, true },
        { "recalled message offers nothing",
            [](ImMessage &m, ConversationMessageActionContext &) { m.visibility = ImMessageVisibility::Recalled; }, {} },
        { "removed by governance offers nothing",
            [](ImMessage &m, ConversationMessageActionContext &) {
                m.visibility = ImMessageVisibility::GovernanceRemoved;
            },
            {} },
        { "recall running offers nothing",
            [](ImMessage &, ConversationMessageActionContext &c) { c.recallingIdentities = { QStringLiteral("m-1") }; },
            {}, ImMessageKind::Text, true },
        { "delete running offers nothing",
            [](ImMessage &, ConversationMessageActionContext &c) { c.deletingIdentities = { QStringLiteral("m-1") }; },
            {} },
        { "offline image copies its placeholder",
            [](ImMessage &, ConversationMessageActionContext &c) { c.offlineReadOnly = true; }, { Kind::Copy },
            ImMessageKind::Image },
        { "offline with an empty text offers nothing",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                c.offlineReadOnly = true;
                // Offline reading leaves nothing but Copy, and Copy needs text, so clearing the
                // text empties the menu.
                m.text.clear();
            },
            {} },
        { "failed local text while idle",
            [](ImMessage &m, ConversationMessageActionContext &) {
                // The id prefix marks a copy that exists only on this device. Such a copy gets
                // retry and remove entries in place of recall, delete and reply.
                m.id = QStringLiteral("local-text:a");
                m.deliveryState = ImMessageDeliveryState::Failed;
            },
            { Kind::RetryText, Kind::RemoveLocalText, Kind::Copy }, ImMessageKind::Text, true },
        { "failed local text while another send runs",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.id = QStringLiteral("local-text:a");
                m.deliveryState = ImMessageDeliveryState::Failed;
                c.sending = true;
                // The running send belongs to another message: retry is withheld until it ends,
                // but this copy can still be removed.
                c.sendingTextId = QStringLiteral("local-text:b");
            },
            { Kind::RemoveLocalText, Kind::Copy }, ImMessageKind::Text, true },
        { "local text being sent is never removed",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.id = QStringLiteral("local-text:a");
                m.deliveryState = ImMessageDeliveryState::Sending;
                c.sending = true;
                // Must follow the new id, since it copies it. The match between the two is what
                // withholds the remove entry.
                c.sendingTextId = m.id;
            },
            { Kind::Copy }, ImMessageKind::Text, true },
        { "local text with a link puts the link entries first",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.id = QStringLiteral("local-text:a");
                // The state is Sending here too, but the context names no running send, so the
                // copy can be removed, unlike in the row above.
                m.deliveryState = ImMessageDeliveryState::Sending;
                // The rules take the link from the context; the message text here contains none.
                c.hasLink = true;
            },
            { Kind::OpenLink, Kind::CopyLink, Kind::RemoveLocalText, Kind::Copy }, ImMessageKind::Text, true },
        { "failed local media",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.id = QStringLiteral("local-media:a");
                // The delivery state stays Sent from the builder, so it is the draft status that
                // makes this a failed upload. The first flag alone gives retry and remove.
                c.draft = ConversationMediaDraftStatus { true, false, false };
            },
            { Kind::RetryMedia, Kind::RemoveLocalMedia }, ImMessageKind::Image, true },
        { "failed local media whose source is gone",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.id = QStringLiteral("local-media:a");
                // The third flag takes the retry away, as there is nothing left to send again;
                // removing stays possible.
                c.draft = ConversationMediaDraftStatus { true, false, true };
            },
            { Kind::RemoveLocalMedia }, ImMessageKind::Image, true },
        { "local media being sent offers nothing",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.id = QStringLiteral("local-media:a");
                // With the second flag set and a send running, neither retry nor remove is
                // offered.
                c.draft = ConversationMediaDraftStatus { false, true, false };
                c.sending = true;
            },
            {}, ImMessageKind::Image, true },
        { "own group message asking for receipts",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                // Read members needs all of it: an own message, a group, a receipt request and a
                // finished send. The rows below take away the finished send and the group in turn.
                m.needsReadReceipt = true;
                c.isGroup = true;
            },
            { Kind::Copy, Kind::ReadMembers, Kind::Recall, Kind::Delete, Kind::Reply }, ImMessageKind::Text, true,
            true },
        { "own group message still sending has no read members",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                m.needsReadReceipt = true;
                // A message still being sent also loses Recall, although it is well inside the
                // time window.
                m.deliveryState = ImMessageDeliveryState::Sending;
                c.isGroup = true;
            },
            { Kind::Copy, Kind::Delete, Kind::Reply }, ImMessageKind::Text, true, true },
        { "one-to-one never offers read members",
            [](ImMessage &m, ConversationMessageActionContext &) { m.needsReadReceipt = true; },
            { Kind::Copy, Kind::Recall, Kind::Delete, Kind::Reply }, ImMessageKind::Text, true },
        { "peer image in a group",
            [](ImMessage &, ConversationMessageActionContext &c) { c.isGroup = true; },
            { Kind::Delete, Kind::Reply, Kind::SaveImage, Kind::Report }, ImMessageKind::Image, false, true },
        { "group message without a sequence cannot be reported",
            [](ImMessage &m, ConversationMessageActionContext &c) {
                c.isGroup = true;
                // In a group the sequence is required for a report, so without it Report goes and
                // the other entries stay.
                m.sequence.reset();
            },
            { Kind::Copy, Kind::Delete, Kind::Reply }, ImMessageKind::Text, false, true },
        { "peer file", none, { Kind::Delete, Kind::Reply, Kind::SaveFile, Kind::Report }, ImMessageKind::File },
        { "system notice offers nothing",
            [](ImMessage &m, ConversationMessageActionContext &) { m.senderId.clear(); }, {}, ImMessageKind::System },
        { "peer text with a link",
            [](ImMessage &, ConversationMessageActionContext &c) { c.hasLink = true; },
            { Kind::OpenLink, Kind::CopyLink, Kind::Copy, Kind::Delete, Kind::Reply, Kind::Report } },
        { "pin manager on a message that is not pinned",
            [](ImMessage &, ConversationMessageActionContext &c) {
                c.isGroup = true;
                // The pin entry comes after all others, even after Report.
                c.canPin = true;
            },
            { Kind::Copy, Kind::Delete, Kind::Reply, Kind::Report, Kind::Pin }, ImMessageKind::Text, false, true },
        { "pin manager on the pinned message",
            [](ImMessage &, ConversationMessageActionContext &c) {
                c.isGroup = true;
                c.canPin = true;
                // Swaps Pin for Unpin in the same place; the two are not offered together.
                c.isCurrentPinned = true;
            },
            { Kind::Copy, Kind::Delete, Kind::Reply, Kind::Report, Kind::Unpin }, ImMessageKind::Text, false, true },
        { "recalled on this page cannot be deleted",
            [](ImMessage &, ConversationMessageActionContext &c) { c.recalledIds = { QStringLiteral("m-1") }; },
            { Kind::Copy, Kind::Reply, Kind::Report } },
        { "no id: copy only",
            [](ImMessage &m, ConversationMessageActionContext &) { m.id = QStringLiteral("  "); }, { Kind::Copy } },
    };
    for (const ActionRulesCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so no change made by one row reaches the next.
        ImMessage message = actionRulesMessage(row.kind, row.mine, row.group);
        ConversationMessageActionContext context;
        // Set before the row's own changes, so that a row can replace it with a later time.
        context.now = kActionRulesBase + 10s;
        row.arrange(message, context);
        EXPECT_EQ(actionRulesLabels(conversationMessageActionKinds(message, context)), actionRulesLabels(row.expected));
        // Compares the kinds themselves as well, since equal labels alone would not prove equal
        // kinds.
        EXPECT_EQ(conversationMessageActionKinds(message, context), row.expected);
    }
}

TEST(ConversationMessageActionRulesTest, DeleteAndReportChecksTrimAndRefuseLocalCopies)
{
    ImMessage local = actionRulesMessage();
    // The local prefix is enough for refusal, even with no recalled ids given.
    local.id = QStringLiteral("local-media:x");
    EXPECT_FALSE(conversationMessageCanDelete(local, {}));
    ImMessage padded = actionRulesMessage();
    // The id is trimmed before the lookup: " m-1 " matches the recalled "m-1" and is refused, and
    // passes once the set is empty.
    padded.id = QStringLiteral(" m-1 ");
    EXPECT_FALSE(conversationMessageCanDelete(padded, { QStringLiteral("m-1") }));
    EXPECT_TRUE(conversationMessageCanDelete(padded, {}));

    ImMessage noSender = actionRulesMessage();
    // A sender made of blanks counts as none, so there is nobody to report.
    noSender.senderId = QStringLiteral(" ");
    EXPECT_FALSE(conversationMessageCanReport(noSender, false));
    EXPECT_FALSE(conversationMessageCanReport(actionRulesMessage(ImMessageKind::Text, true), false));
    // This message has no sequence either, which does not matter outside a group.
    EXPECT_TRUE(conversationMessageCanReport(actionRulesMessage(ImMessageKind::Voice), false));
}

} // namespace
