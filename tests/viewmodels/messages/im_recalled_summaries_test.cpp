/*
 * Checks the notice that stands in for a conversation's last text after a recall. recall() files
 * it under the conversation's key, apply() puts it on the conversations it is given, and a later
 * message drops it, whether it arrives through releaseForNewer() or is found in a listing by
 * apply(). Later means a greater time or, at equal times, a greater sequence. The entries built
 * here carry the original text each time, so the notice is seen only while the recall is still
 * held.
 */
#include "models/im/im_message.h"
#include "viewmodels/messages/im_recalled_summaries.h"

#include <gtest/gtest.h>

namespace {

// The text and the mention mark are set so that a recall has something to replace and to clear.
// Without a time the entry cannot prove to be newer than a recall.
ImConversation summaryEntry(const QString &peer, std::optional<qint64> updatedAtMs)
{
    ImConversation entry;
    entry.key = ImConversationKey::c2c(peer);
    entry.title = peer;
    entry.lastMessageText = QStringLiteral("在吗");
    entry.hasUnreadMention = true;
    if (updatedAtMs)
        entry.updatedAt = Instant::fromMillis(*updatedAtMs);
    return entry;
}

ImMessage summaryMessage(const QString &peer, qint64 sentAtMs)
{
    ImMessage message;
    message.conversationKey = ImConversationKey::c2c(peer);
    message.sentAt = Instant::fromMillis(sentAtMs);
    return message;
}

} // namespace

TEST(ImRecalledSummariesTest, AReloadKeepsTheRecalledTextUntilSomethingNewerArrives)
{
    struct Case {
        const char *name;
        std::optional<qint64> recalledSentAtMs;
        std::optional<qint64> reloadedUpdatedAtMs;
        bool recalledShown;
    };
    // A recall at 1000 gives way to a listing at 2000 but not to one at 1000, which still shows
    // the recalled message. If either time is missing nothing can be called newer, and the notice
    // stays.
    const Case cases[] = {
        { "reload carries the recalled message", 1000, 1000, true },
        { "reload carries a newer message", 1000, 2000, false },
        { "reload without a time", 1000, std::nullopt, true },
        { "recall of an unknown time holds against any reload", std::nullopt, 5000, true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ImRecalledSummaries summaries;
        const QList<ImConversation> recalled = summaries.recall(
            ImConversationKey::c2c(QStringLiteral("a")),
            row.recalledSentAtMs ? std::optional(Instant::fromMillis(*row.recalledSentAtMs)) : std::nullopt,
            { summaryEntry(QStringLiteral("a"), 1000), summaryEntry(QStringLiteral("b"), 500) });
        ASSERT_EQ(recalled.size(), 2);
        EXPECT_EQ(recalled.first().lastMessageText, ImRecalledSummaries::kRecalledSummary);
        EXPECT_FALSE(recalled.first().hasUnreadMention);
        // The second conversation comes back in the list with its text untouched, as a recall
        // concerns its own key only.
        EXPECT_EQ(recalled.last().lastMessageText, QStringLiteral("在吗"));

        const QList<ImConversation> reloaded = summaries.apply({ summaryEntry(QStringLiteral("a"), row.reloadedUpdatedAtMs) });
        ASSERT_EQ(reloaded.size(), 1);
        EXPECT_EQ(reloaded.first().lastMessageText == ImRecalledSummaries::kRecalledSummary, row.recalledShown);
    }
}

TEST(ImRecalledSummariesTest, OnlyAMessageSentAfterTheRecallReleasesIt)
{
    ImRecalledSummaries summaries;
    (void)summaries.recall(ImConversationKey::c2c(QStringLiteral("a")), Instant::fromMillis(1000), {});
    // Neither message may release the recall: the first is sent at 1000, not after it, and the
    // second is later but belongs to another conversation.
    summaries.releaseForNewer(summaryMessage(QStringLiteral("a"), 1000));
    summaries.releaseForNewer(summaryMessage(QStringLiteral("b"), 9000));
    // The entry has no time, so the listing cannot release the recall itself and the outcome
    // depends on releaseForNewer() alone.
    EXPECT_EQ(summaries.apply({ summaryEntry(QStringLiteral("a"), std::nullopt) }).first().lastMessageText,
        ImRecalledSummaries::kRecalledSummary);
    // One millisecond later is enough.
    summaries.releaseForNewer(summaryMessage(QStringLiteral("a"), 1001));
    EXPECT_EQ(summaries.apply({ summaryEntry(QStringLiteral("a"), std::nullopt) }).first().lastMessageText, QStringLiteral("在吗"));
}

namespace {

// The conversation whose last message is the recalled one: "r", sent at 1000 ms with the service's sequence 7.
ImConversation recalledEntry()
{
    ImConversation entry = summaryEntry(QStringLiteral("a"), 1000);
    entry.lastMessageAt = entry.updatedAt;
    entry.lastMessageId = QStringLiteral("r");
    entry.lastMessageSequence = 7;
    return entry;
}

ImMessage laterMessage(qint64 sentAtMs, std::optional<qint64> sequence)
{
    ImMessage message = summaryMessage(QStringLiteral("a"), sentAtMs);
    message.id = QStringLiteral("m");
    message.sequence = sequence;
    return message;
}

// This is more than a look: apply() may learn the recalled message's sequence from the entry or
// release the recall, so the order in which a test calls it matters.
bool showsNotice(ImRecalledSummaries &summaries, const ImConversation &entry)
{
    return summaries.apply({ entry }).first().lastMessageText == ImRecalledSummaries::kRecalledSummary;
}

} // namespace

// Messages of one second stand in the service's sequence: a message after the recalled one releases the notice
// whether its time is later or only its sequence, one before it does not; the recalled message's sequence comes from
// the conversation the notice covers, at the recall or in a later listing, as the recall event carries none.
TEST(ImRecalledSummariesTest, AMessageAfterTheRecalledOneReleasesItEvenInTheSameSecond)
{
    struct Case {
        const char *name;
        qint64 sentAtMs;
        std::optional<qint64> sequence;
        bool released;
    };
    // The recalled message stands at 1000 with sequence 7. At the same time 8 is after it and 6 is
    // before it; at 2000 even sequence 1 releases, as the time decides first. A message without a
    // number at the same time counts as later.
    const Case cases[] = {
        { "the same second, a later sequence", 1000, 8, true },
        { "the same second, an earlier sequence", 1000, 6, false },
        { "a later second", 2000, 1, true },
        { "the same second, a copy not numbered yet", 1000, std::nullopt, true },
    };
    const ImConversationKey key = ImConversationKey::c2c(QStringLiteral("a"));
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        {
            SCOPED_TRACE("a message arrives; the sequence from the conversation shown at the recall");
            ImRecalledSummaries summaries;
            const ImConversation shown = recalledEntry();
            // The id is padded and must still match "r", the last message of the conversation
            // passed along, from which the sequence 7 is taken.
            summaries.recall(key, QStringLiteral(" r "), Instant::fromMillis(1000), &shown);
            summaries.releaseForNewer(laterMessage(row.sentAtMs, row.sequence));
            EXPECT_EQ(showsNotice(summaries, recalledEntry()), !row.released);
        }
        {
            SCOPED_TRACE("a message arrives; the sequence from the service's later listing");
            ImRecalledSummaries summaries;
            summaries.recall(key, QStringLiteral("r"), Instant::fromMillis(1000));
            // Besides checking the notice, this call hands over the sequence 7, which the recall
            // above was not given. Without it the cases at the same time could not be told apart
            // by sequence.
            EXPECT_TRUE(showsNotice(summaries, recalledEntry())) << "the listing still holds the recalled message";
            summaries.releaseForNewer(laterMessage(row.sentAtMs, row.sequence));
            EXPECT_EQ(showsNotice(summaries, recalledEntry()), !row.released);
        }
        {
            SCOPED_TRACE("the conversation is listed with that message as its last, ids unknown");
            ImRecalledSummaries summaries;
            const ImConversation shown = recalledEntry();
            summaries.recall(key, QStringLiteral("r"), Instant::fromMillis(1000), &shown);
            // This entry has no message id, so only its time and sequence can show that its last
            // message is another one.
            ImConversation listed = summaryEntry(QStringLiteral("a"), row.sentAtMs);
            listed.lastMessageSequence = row.sequence;
            EXPECT_EQ(showsNotice(summaries, listed), !row.released);
        }
    }
}

TEST(ImRecalledSummariesTest, OnlyAnotherLastMessageOfTheServiceReleasesARecallInItsListing)
{
    const ImConversationKey key = ImConversationKey::c2c(QStringLiteral("a"));
    ImRecalledSummaries summaries;
    summaries.recall(key, QStringLiteral("r"), Instant::fromMillis(1000));
    // By time and by sequence this message is later than the recalled one, but it bears the same
    // id, and the id outweighs both.
    ImMessage again = laterMessage(5000, 9);
    again.id = QStringLiteral("r");
    summaries.releaseForNewer(again);
    EXPECT_TRUE(showsNotice(summaries, recalledEntry())) << "the recalled message itself releases nothing";

    ImConversation later = recalledEntry();
    later.lastMessageId = QStringLiteral("m");
    later.lastMessageSequence = 8;
    EXPECT_FALSE(showsNotice(summaries, later)) << "the service lists a message after it, of the same second";
    // The listing above removed the recall, so an entry that again ends with the recalled message
    // keeps its own text.
    EXPECT_FALSE(showsNotice(summaries, recalledEntry())) << "released for good";
}
