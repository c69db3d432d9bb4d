/*
 * Pins down how two lists of chat messages become one, and the rules of the message, reply and
 * conversation types that take part. The tests build plain messages with the helpers, change the
 * fields they are about, pass an existing and an incoming list to the merge, and read the single
 * list that comes back. Copies of one message are matched by an identity derived from their
 * fields, so two calls of a helper with the same id stand for two sightings of one message. The
 * later tests cover recall, its time window and labels, and the sorting, merging and removal of
 * conversations.
 */
#include "models/im/im_conversation.h"
#include "models/im/im_message_merge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

const Instant kBase = Instant::fromMicros(1'714'536'000'000'000); // 2024-05-01T04:00:00Z

// Everything but the id, time and conversation is fixed, so two calls with the same id give equal
// copies and a test changes just the field it is about. Being mine, sent and carrying a non-blank
// id also makes the result recallable, which the recall window test relies on.
ImMessage message(const QString &id, Instant sentAt = kBase, ImConversationKey key = ImConversationKey::c2c("peer"))
{
    ImMessage m;
    m.id = id;
    m.conversationKey = key;
    m.senderId = QStringLiteral("me");
    m.text = QStringLiteral("hello");
    m.sentAt = sentAt;
    m.isMine = true;
    m.deliveryState = ImMessageDeliveryState::Sent;
    return m;
}

ImMessage recalledCopy(const QString &id)
{
    return message(id).asRecalled();
}

TEST(ImMessageMergeTest, RecallWinsInEitherOrder)
{
    // Both orders are run because a merge that simply let the first or the last copy win would
    // pass one of them.
    for (const bool recalledFirst : { true, false }) {
        SCOPED_TRACE(recalledFirst);
        const QList<ImMessage> first { recalledFirst ? recalledCopy("m1") : message("m1") };
        const QList<ImMessage> second { recalledFirst ? message("m1") : recalledCopy("m1") };
        const QList<ImMessage> merged = mergeImMessages(first, second);
        ASSERT_EQ(merged.size(), 1);
        EXPECT_EQ(merged.first().visibility, ImMessageVisibility::Recalled);
        EXPECT_EQ(merged.first().text, ImMessage::kRecalledText);
    }
}

TEST(ImMessageMergeTest, GovernanceRemovalOutranksRecall)
{
    ImMessage removed = message("m1");
    removed.visibility = ImMessageVisibility::GovernanceRemoved;
    // The recalled copy comes second here, so a merge that let the later copy or a recall win
    // would give Recalled.
    const QList<ImMessage> merged = mergeImMessages({ removed }, { recalledCopy("m1") });
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.first().visibility, ImMessageVisibility::GovernanceRemoved);
}

TEST(ImMessageMergeTest, CachedCopyAfterLiveCopyKeepsCaptureNoticeAndIdentity)
{
    const ImConversationKey group = ImConversationKey::group("g1");
    ImMessage live = message("m1", kBase, group);
    // Only the live copy has the notice, and it is the earlier one, so the merge has to carry it
    // over instead of taking the cached copy as it is.
    live.captureNotice = ImGroupCaptureNotice { "evt-1", "42", "Ann", "screenshot" };
    ImMessage cached = message("m1", kBase, group);
    cached.needsReadReceipt = true;

    const QList<ImMessage> merged = mergeImMessages({ live }, { cached });
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.first().captureNotice, live.captureNotice);
    EXPECT_FALSE(merged.first().needsReadReceipt); // a rebuilt copy drops the receipt request
    // With a capture notice the identity is made of the conversation key and the event id, here
    // group:g1 and evt-1; the message id m1 plays no part in it.
    EXPECT_EQ(imMessageIdentity(merged.first()), QStringLiteral("group:g1:capture:evt-1"));
}

TEST(ImMessageMergeTest, PeerReadFlagIsSticky)
{
    // An empty value means the copy does not say whether the peer has read the message, which is
    // different from a known false.
    struct Row {
        std::optional<bool> earlier;
        std::optional<bool> later;
        std::optional<bool> merged;
    };
    // A true on either side wins, and a known false beats an unknown. The first row is the one
    // that matters most: a stale false that arrives after true must not turn a read message back
    // into an unread one.
    const Row rows[] = {
        { true, false, true },
        { false, std::nullopt, false },
        { std::nullopt, false, false },
        { true, std::nullopt, true },
        { false, true, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.earlier.value_or(-1) << "/" << row.later.value_or(-1));
        const QList<ImMessage> merged
            = mergeImMessages({ message("m1").withPeerRead(row.earlier) }, { message("m1").withPeerRead(row.later) });
        ASSERT_EQ(merged.size(), 1);
        EXPECT_EQ(merged.first().peerRead, row.merged);
    }
}

TEST(ImMessageMergeTest, PeerReadIsNotCarriedInGroups)
{
    // In a one-to-one chat the same pair, true and then unknown, merges to true; the group key
    // alone makes the result unknown.
    const ImConversationKey group = ImConversationKey::group("g1");
    ImMessage earlier = message("m1", kBase, group).withPeerRead(true);
    ImMessage later = message("m1", kBase, group);
    EXPECT_EQ(mergeImMessages({ earlier }, { later }).first().peerRead, std::nullopt);
}

TEST(ImMessageMergeTest, MessagesWithoutIdDeduplicateByContent)
{
    // With an empty id the identity falls back to sender, time in microseconds, kind, text and
    // file name, joined by bars. Two equal copies therefore collapse into one.
    ImMessage a = message("");
    a.file = ImFileContent { "a.txt", 1, std::nullopt, std::nullopt };
    ImMessage sameAsA = a;
    ImMessage otherFile = a;
    // The file name is the one difference, and it is enough to keep both messages.
    otherFile.file->name = QStringLiteral("b.txt");
    EXPECT_EQ(mergeImMessages({ a }, { sameAsA }).size(), 1);
    EXPECT_EQ(mergeImMessages({ a }, { otherFile }).size(), 2);
    EXPECT_EQ(imMessageIdentity(a), QStringLiteral("me|1714536000000000|text|hello|a.txt"));
}

TEST(ImMessageMergeTest, ResultIsSortedByTime)
{
    // The existing list is itself out of order and the incoming message belongs between its two
    // entries, so appending or sorting just one of the lists would fail.
    const QList<ImMessage> merged
        = mergeImMessages({ message("late", kBase + 2s), message("early", kBase) }, { message("middle", kBase + 1s) });
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].id, "early");
    EXPECT_EQ(merged[1].id, "middle");
    EXPECT_EQ(merged[2].id, "late");
}

// A message `seconds` after kBase, with the service's sequence when it has one.
ImMessage sequenced(const QString &id, int seconds, std::optional<qint64> sequence)
{
    // Several messages made with the same number of seconds share one exact time, which leaves
    // their order to the sequence or to arrival.
    ImMessage m = message(id, kBase + std::chrono::seconds(seconds));
    m.sequence = sequence;
    return m;
}

// The ids in order, joined by spaces.
std::string mergedIds(const QList<ImMessage> &messages)
{
    QStringList out;
    for (const ImMessage &m : messages)
        out.append(m.id);
    return out.join(QLatin1Char(' ')).toStdString();
}

TEST(ImMessageMergeTest, EqualTimesKeepTheServicesOrder)
{
    const auto none = std::nullopt;
    // Time decides first, then the sequence among messages of the same time. A message without a
    // sequence goes after the sequenced ones of its time, and those without one keep the order in
    // which they were first met. So local, s2, s1 at one time come out as s1 s2 local, while a
    // repeated or recalled copy of r1 stays ahead of r2.
    const struct {
        const char *name;
        QList<ImMessage> existing;
        QList<ImMessage> incoming;
        std::string order;
    } cases[] = {
        { "one second goes by the sequence", {}, { sequenced("b", 0, 2), sequenced("a", 0, 1), sequenced("c", 0, 3) },
            "a b c" },
        { "an earlier time goes before a lower sequence", {}, { sequenced("late", 1, 1), sequenced("early", 0, 5) },
            "early late" },
        { "without a sequence, the order they came in", { sequenced("n2", 0, none), sequenced("n1", 0, none) },
            { sequenced("n3", 0, none) }, "n2 n1 n3" },
        { "a local copy after the sequenced messages of its time", {},
            { sequenced("local", 0, none), sequenced("s2", 0, 2), sequenced("s1", 0, 1) }, "s1 s2 local" },
        { "history then events", { sequenced("h1", 0, 1), sequenced("h2", 0, 2) },
            { sequenced("h3", 0, 3), sequenced("h2", 0, 2) }, "h1 h2 h3" },
        { "events then history", { sequenced("e2", 0, 2), sequenced("e3", 0, 3) },
            { sequenced("e1", 0, 1), sequenced("e2", 0, 2), sequenced("e3", 0, 3) }, "e1 e2 e3" },
        { "a copy that comes again keeps its place", { sequenced("p1", 0, none), sequenced("p2", 0, none) },
            { sequenced("p1", 0, none) }, "p1 p2" },
        { "duplicates in the other order", { sequenced("d1", 0, none), sequenced("d2", 0, none) },
            { sequenced("d2", 0, none), sequenced("d1", 0, none) }, "d1 d2" },
        { "a recalled copy keeps its place", { sequenced("r1", 0, none), sequenced("r2", 0, none) },
            { sequenced("r1", 0, none).asRecalled() }, "r1 r2" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mergedIds(mergeImMessages(row.existing, row.incoming)), row.order);
        // Merging the result again changes nothing.
        const QList<ImMessage> merged = mergeImMessages(row.existing, row.incoming);
        // This compares whole messages and not just ids, so a merge that altered a field on the
        // second pass would be caught too.
        EXPECT_EQ(mergeImMessages(merged, merged), merged);
    }
}

TEST(ImMessageMergeTest, RecallByIdOrIdentity)
{
    const QList<ImMessage> list { message("m1"), message("m2", kBase + 1s) };
    // A blank id matches nothing and the list comes back unchanged; it must not be taken as a
    // match for messages that have no id.
    EXPECT_EQ(recallImMessage(list, "  "), list);
    const QList<ImMessage> unknown = recallImMessage(list, "nope");
    EXPECT_EQ(unknown, list);
    // The id is trimmed before the comparison, so the padded text still finds m2 and leaves m1
    // alone.
    const QList<ImMessage> recalled = recallImMessage(list, " m2 ");
    EXPECT_EQ(recalled[0].visibility, ImMessageVisibility::Normal);
    EXPECT_EQ(recalled[1].visibility, ImMessageVisibility::Recalled);
}

TEST(ImMessageTest, AsRecalledDropsContentsAndKeepsIdentity)
{
    ImMessage original = message("m1");
    original.kind = ImMessageKind::Image;
    original.image = ImImageContent { "https://x/a.png", std::nullopt, 3, 4 };
    original.share = ImContentShare { "post", "1", "https://x.example", std::nullopt };
    original.mentionedImUserIds = { "u1" };
    original.peerRead = true;
    original.sequence = 7;

    const ImMessage recalled = original.asRecalled();
    EXPECT_EQ(recalled.id, "m1");
    // The kind stays Image although the image content is gone, so code that goes by the kind can't
    // assume that the content is there.
    EXPECT_EQ(recalled.kind, ImMessageKind::Image);
    EXPECT_EQ(recalled.sequence, 7);
    EXPECT_EQ(recalled.text, ImMessage::kRecalledText);
    EXPECT_FALSE(recalled.image || recalled.share || recalled.peerRead);
    EXPECT_TRUE(recalled.mentionedImUserIds.isEmpty());
    // Recalling a recalled message gives an equal one, which lets the step be repeated.
    EXPECT_EQ(recalled.asRecalled(), recalled);
}

TEST(ImMessageTest, RecallOfferWindow)
{
    const ImMessage sent = message("m1");
    // The window is 120 seconds with the end included: exactly 120 seconds is still accepted, one
    // microsecond more is not.
    EXPECT_TRUE(sent.canOfferRecall(kBase + 120s));
    EXPECT_FALSE(sent.canOfferRecall(kBase + 120s + 1us));
    EXPECT_TRUE(sent.canOfferRecall(kBase - 10s)); // a time in the future counts as just sent

    // Each copy breaks one condition and is checked at its own send time, so the age can't be what
    // refuses it.
    ImMessage failed = sent;
    failed.deliveryState = ImMessageDeliveryState::Failed;
    ImMessage unknown = sent;
    unknown.deliveryState = ImMessageDeliveryState::Unknown;
    ImMessage system = sent;
    system.kind = ImMessageKind::System;
    ImMessage blankId = sent;
    blankId.id = QStringLiteral(" ");
    for (const ImMessage &m : { failed, unknown, system, blankId })
        EXPECT_FALSE(m.canOfferRecall(kBase));
}

TEST(ImMessageTest, RecalledLabel)
{
    // The wording depends on who sent the message. Another person's message uses the trimmed
    // sender name when there is one and a general word for the other side when there is none.
    ImMessage theirs = message("m1");
    theirs.isMine = false;
    EXPECT_EQ(message("m1").recalledLabel(), "你撤回了一条消息");
    EXPECT_EQ(theirs.recalledLabel(), "对方撤回了一条消息");
    theirs.senderName = QStringLiteral(" 小明 ");
    EXPECT_EQ(theirs.recalledLabel(), "小明 撤回了一条消息");
}

TEST(ImMessageTest, ReplyReferenceFromMediaMessageUsesItsPlaceholder)
{
    // The padded id shows that the reference stores it trimmed.
    ImMessage image = message(" m1 ");
    image.kind = ImMessageKind::Image;
    image.text = QStringLiteral("[图片]");
    const ImReplyReference reply = ImReplyReference::fromMessage(image);
    EXPECT_EQ(reply.providerMessageId, "m1");
    EXPECT_EQ(reply.preview, "[图片]");
    EXPECT_EQ(reply.messageKind, ImMessageKind::Image);
    EXPECT_TRUE(reply.isUsable());
}

TEST(ImConversationTest, KeyValueAndValidity)
{
    EXPECT_EQ(ImConversationKey::c2c("alice").value(), "c2c:alice");
    EXPECT_EQ(ImConversationKey::group("@TGS#1").value(), "group:@TGS#1");
    // An ideographic space counts as blank, so a target made of such characters does not give a
    // valid key.
    EXPECT_FALSE(ImConversationKey::c2c(QStringLiteral(" \u3000")).isValid());
}

ImConversation conversation(const QString &target, bool pinned, std::optional<Instant> sortAt)
{
    ImConversation c;
    c.key = ImConversationKey::c2c(target);
    c.title = target;
    c.isPinned = pinned;
    c.sortAt = sortAt;
    return c;
}

TEST(ImConversationTest, SortPinnedFirstThenNewestAndDropBlank)
{
    // The blank target is both pinned and the newest, so it would lead the list if it were not
    // dropped. The pinned entry has no time at all and still goes before the dated ones.
    const QList<ImConversation> sorted = sortImConversations({ conversation("old", false, kBase),
        conversation(" ", true, kBase + 5s), conversation("new", false, kBase + 2s), conversation("pin", true, {}) });
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0].key.targetId, "pin");
    EXPECT_EQ(sorted[1].key.targetId, "new");
    EXPECT_EQ(sorted[2].key.targetId, "old");
}

TEST(ImConversationTest, MergeReplacesAndRemoveDrops)
{
    // At nine seconds the updated entry is newer than b at one second, so the merged list is
    // sorted again and a is expected at index 0.
    ImConversation updated = conversation("a", false, kBase + 9s);
    updated.unreadCount = 3;
    const QList<ImConversation> merged
        = mergeImConversations({ conversation("a", false, kBase), conversation("b", false, kBase + 1s) }, { updated });
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].unreadCount, 3);
    const QList<ImConversation> removed = removeImConversations(merged, { ImConversationKey::c2c("a") });
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].key.targetId, "b");
}

} // namespace
