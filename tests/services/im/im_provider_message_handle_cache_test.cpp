/*
 * Checks a size-limited cache that stores provider handles under account, conversation and message
 * id, with plain strings as handles so that results compare easily. A full cache drops its least
 * recently used entry, and both a get and a search by message id count as use. Spaces around an
 * account or a message id do not make a different key, and keys with a blank part are turned away
 * by storing, reading and removing alike.
 */
#include "services/im/im_provider_message_handle_cache.h"

#include <gtest/gtest.h>

namespace {

using HandleCache = ImProviderMessageHandleCache<QString>;

const ImConversationKey kHandleTestPeer = ImConversationKey::c2c(QStringLiteral("bob"));
const ImConversationKey kHandleTestGroup = ImConversationKey::group(QStringLiteral("@TGS#1"));

QString handleTestId(int index)
{
    return QStringLiteral("m%1").arg(index);
}

} // namespace

TEST(ImProviderMessageHandleCacheTest, EvictsTheLeastRecentlyUsedEntryBeyondTwoHundred)
{
    HandleCache cache;
    // Fills the cache exactly to its default limit, with m0 the oldest and m199 the newest, so
    // nothing has been evicted yet.
    for (int i = 0; i < 200; ++i)
        cache.put(QStringLiteral("alice"), kHandleTestPeer, handleTestId(i), handleTestId(i), Instant::fromMillis(i));
    ASSERT_EQ(cache.length(), 200);

    // A hit protects m0 from the next eviction; m1 is now the oldest.
    ASSERT_EQ(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m0")), QStringLiteral("m0"));
    // put takes the handle before the message id, so "new" is the handle stored for m200. This is
    // entry 201, and it pushes one out.
    cache.put(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("new"), QStringLiteral("m200"), std::nullopt);

    EXPECT_EQ(cache.length(), 200);
    EXPECT_TRUE(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m0")).has_value());
    EXPECT_FALSE(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m1")).has_value());
    EXPECT_EQ(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m200")), QStringLiteral("new"));

    // Putting the same key again replaces the handle without growing.
    cache.put(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("again"), QStringLiteral(" m5 "), std::nullopt);
    // " m5 " is trimmed to m5, so the put lands on the existing entry instead of adding one.
    EXPECT_EQ(cache.length(), 200);
    EXPECT_EQ(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m5")), QStringLiteral("again"));
}

TEST(ImProviderMessageHandleCacheTest, BlankKeyPartsAreNeverStoredOrFound)
{
    HandleCache cache;
    // Each row blanks a single part, by spaces or by a null string, and keeps the other two
    // usable, so that part alone causes the refusal.
    const struct {
        const char *name;
        QString account;
        ImConversationKey key;
        QString messageId;
    } cases[] = {
        { "blank account", QStringLiteral("  "), kHandleTestPeer, QStringLiteral("m1") },
        { "blank target", QStringLiteral("alice"), ImConversationKey::c2c(QStringLiteral(" ")), QStringLiteral("m1") },
        { "blank message id", QStringLiteral("alice"), kHandleTestPeer, QString() },
    };
    // The rows share one cache, so a length of 0 also shows that earlier rows left nothing behind.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        cache.put(row.account, row.key, QStringLiteral("handle"), row.messageId, std::nullopt);
        EXPECT_EQ(cache.length(), 0);
        EXPECT_FALSE(cache.get(row.account, row.key, row.messageId).has_value());
        EXPECT_FALSE(cache.remove(row.account, row.key, row.messageId).has_value());
    }
}

TEST(ImProviderMessageHandleCacheTest, FindsByMessageIdInAnyConversationOfTheSameAccountOnly)
{
    HandleCache cache;
    cache.put(QStringLiteral("alice"), kHandleTestGroup, QStringLiteral("group handle"), QStringLiteral("m1"),
        Instant::fromMillis(5));
    cache.put(
        QStringLiteral("carol"), kHandleTestPeer, QStringLiteral("carol handle"), QStringLiteral("m2"), std::nullopt);

    // The search takes no conversation; the entry found reports it through its key. The padded
    // account still matches alice.
    const auto found = cache.findByMessageId(QStringLiteral(" alice "), QStringLiteral("m1"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->handle, QStringLiteral("group handle"));
    EXPECT_EQ(found->key.conversationKey(), kHandleTestGroup);
    EXPECT_EQ(found->sentAt, Instant::fromMillis(5));
    // m2 is stored, but for carol, so a search under alice must miss it.
    EXPECT_FALSE(cache.findByMessageId(QStringLiteral("alice"), QStringLiteral("m2")).has_value());
    EXPECT_FALSE(cache.findByMessageId(QStringLiteral(""), QStringLiteral("m1")).has_value());
    // The same id under another account's key is another entry.
    EXPECT_FALSE(cache.get(QStringLiteral("carol"), kHandleTestGroup, QStringLiteral("m1")).has_value());

    // remove hands back the handle it took out, which leaves carol's entry as the one counted
    // next.
    EXPECT_EQ(
        cache.remove(QStringLiteral("alice"), kHandleTestGroup, QStringLiteral("m1")), QStringLiteral("group handle"));
    EXPECT_EQ(cache.length(), 1);
    cache.clear();
    EXPECT_EQ(cache.length(), 0);
}

TEST(ImProviderMessageHandleCacheTest, FindByMessageIdRefreshesTheEntry)
{
    // A limit of 2 makes the third put evict at once.
    HandleCache cache(2);
    cache.put(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("first"), QStringLiteral("m1"), std::nullopt);
    cache.put(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("second"), QStringLiteral("m2"), std::nullopt);
    // This search is the sole use of m1 after m2 was stored, so m2 becomes the oldest. Without the
    // refresh, storing m3 would evict m1 instead.
    ASSERT_TRUE(cache.findByMessageId(QStringLiteral("alice"), QStringLiteral("m1")).has_value());
    cache.put(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("third"), QStringLiteral("m3"), std::nullopt);
    EXPECT_TRUE(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m1")).has_value());
    EXPECT_FALSE(cache.get(QStringLiteral("alice"), kHandleTestPeer, QStringLiteral("m2")).has_value());
}
