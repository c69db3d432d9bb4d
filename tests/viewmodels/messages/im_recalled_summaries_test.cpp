#include "models/im/im_message.h"
#include "viewmodels/messages/im_recalled_summaries.h"

#include <gtest/gtest.h>

namespace {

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
    summaries.releaseForNewer(summaryMessage(QStringLiteral("a"), 1000));
    summaries.releaseForNewer(summaryMessage(QStringLiteral("b"), 9000));
    EXPECT_EQ(summaries.apply({ summaryEntry(QStringLiteral("a"), std::nullopt) }).first().lastMessageText,
        ImRecalledSummaries::kRecalledSummary);
    summaries.releaseForNewer(summaryMessage(QStringLiteral("a"), 1001));
    EXPECT_EQ(summaries.apply({ summaryEntry(QStringLiteral("a"), std::nullopt) }).first().lastMessageText, QStringLiteral("在吗"));
}
