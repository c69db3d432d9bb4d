/*
 * Tests a friend list cache that keeps its entries in a preferences store under keys derived from
 * the request, with one index of keys for each account. Tests write and read through the store,
 * then look into the shared in-memory preferences to see what is really left there. That second
 * view matters because eviction, rejection and clearing must delete the stored value, not merely
 * hide it. The fixture is rebuilt for each test, so entries do not carry over.
 */
#include "api/im/shared_preferences_friend_list_cache_store.h"

#include "platform/storage/in_memory_preferences_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

// Makes a one-item entry. The etag tells two entries for the same request apart, and a null
// pointer gives an entry without an etag.
FriendListCacheEntry friendCacheEntry(const char *etag = "e1")
{
    return FriendListCacheEntry { Json { { "items", Json::array({ Json { { "friend_user_id", 1 } } }) } },
        etag ? std::optional<QString>(QString::fromLatin1(etag)) : std::nullopt };
}

class FriendListCacheStoreTest : public ::testing::Test {
protected:
    testsupport::FakeClock clock;
    // Declared before the store, which is constructed from it and from the clock; members are
    // initialised in declaration order.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    SharedPreferencesFriendListCacheStore store { preferences, clock };

    // Reads the account's index straight from the preferences, oldest key first. An account
    // without an index yields an empty list. The parsed array is wrapped in an object because
    // textFormList looks its list up by key.
    QStringList index(qint64 account) const
    {
        return JsonRead::textFormList(
            Json { { "k",
                JsonRead::parse(preferences->getString(SharedPreferencesFriendListCacheStore::indexKey(account))
                                    .value_or(QStringLiteral("[]"))
                                    .toUtf8()) } },
            "k");
    }
};

TEST_F(FriendListCacheStoreTest, KeysFollowTheRequestAndEntriesRoundTrip)
{
    // The two requests differ in the cursor alone, which must be enough to give them separate keys
    // and entries.
    const FriendListCacheRequest first { 7, QString(), QString(), 50 };
    const FriendListCacheRequest second { 7, QString(), QStringLiteral("c2"), 50 };
    EXPECT_EQ(first.signature(), QStringLiteral(R"({"account_id":7,"keyword":"","cursor":"","limit":50})"));
    EXPECT_EQ(
        SharedPreferencesFriendListCacheStore::entryKey(first), SharedPreferencesFriendListCacheStore::entryKey(first));
    EXPECT_NE(SharedPreferencesFriendListCacheStore::entryKey(first),
        SharedPreferencesFriendListCacheStore::entryKey(second));
    // The account id stands in the key as plain text, so entries can be told apart by account from
    // the prefix, as the clearing test does.
    EXPECT_TRUE(SharedPreferencesFriendListCacheStore::entryKey(first).startsWith(
        QStringLiteral("nuvo_friend_list_cache_v1_7_")));

    runTask(store.write(first, friendCacheEntry()));
    EXPECT_EQ(runTask(store.read(first)), friendCacheEntry());
    EXPECT_FALSE(runTask(store.read(second)));
}

TEST_F(FriendListCacheStoreTest, TheIndexKeepsTheNewest128AndMovesARewrite)
{
    // Writes cursors 0 to 128, one more than the index holds. The entry for cursor 0 must go, and
    // its stored value with it.
    for (int i = 0; i < 129; ++i)
        runTask(store.write(FriendListCacheRequest { 7, QString(), QString::number(i), 50 }, friendCacheEntry()));
    const QString oldest = SharedPreferencesFriendListCacheStore::entryKey({ 7, QString(), QStringLiteral("0"), 50 });
    EXPECT_FALSE(preferences->contains(oldest));
    EXPECT_EQ(index(7).size(), 128);

    // Cursor 5 is still cached, so writing it again must not add a second index key or evict
    // another entry. Its key moves to the end, the place of the newest.
    const FriendListCacheRequest rewritten { 7, QString(), QStringLiteral("5"), 50 };
    runTask(store.write(rewritten, friendCacheEntry("e2")));
    EXPECT_EQ(index(7).size(), 128);
    EXPECT_EQ(index(7).last(), SharedPreferencesFriendListCacheStore::entryKey(rewritten));
}

TEST_F(FriendListCacheStoreTest, InvalidEntriesAreRemovedOnRead)
{
    const FriendListCacheRequest request { 7, QString(), QString(), 50 };
    const QString key = SharedPreferencesFriendListCacheStore::entryKey(request);
    // A stored form that must be readable, and the base for the cases below. The account id is
    // text, the etag is null and the items sit under "list", which is accepted in place of
    // "items".
    const Json valid { { "schema_version", 1 }, { "account_id", "7" },
        { "request_signature", request.signature().toStdString() }, { "etag", nullptr },
        { "data", Json { { "list", Json::array({ Json::object() }) } } }, { "saved_at", "x" } };
    struct Case {
        const char *name;
        const char *key;
        Json value;
        bool valid;
    };
    const std::vector<Case> cases {
        { "list instead of items", nullptr, nullptr, true },
        { "schema 2", "schema_version", 2, false },
        { "other account", "account_id", 9, false },
        { "other request", "request_signature", "{}", false },
        { "items of numbers", "data", Json { { "items", Json::array({ 1 }) } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy with at most one field replaced, so a rejection can
        // be traced to that field. A null key leaves the copy as it is.
        Json stored = valid;
        if (c.key)
            stored[c.key] = c.value;
        preferences->setString(key, JsonRead::dumpCompact(stored));
        const std::optional<FriendListCacheEntry> entry = runTask(store.read(request));
        EXPECT_EQ(entry.has_value(), c.valid);
        // A rejected entry is deleted by the read itself, while a valid one stays in place.
        EXPECT_EQ(preferences->contains(key), c.valid);
    }
    // Text that does not parse is treated like a bad field: the read finds nothing, does not
    // throw, and removes the key.
    preferences->setString(key, QStringLiteral("{not json"));
    EXPECT_FALSE(runTask(store.read(request)));
    EXPECT_FALSE(preferences->contains(key));
}

TEST_F(FriendListCacheStoreTest, ClearingAnAccountLeavesTheOthers)
{
    runTask(store.write({ 7, QString(), QString(), 50 }, friendCacheEntry()));
    runTask(store.write({ 7, QStringLiteral("k"), QString(), 50 }, friendCacheEntry()));
    runTask(store.write({ 9, QString(), QString(), 50 }, friendCacheEntry()));
    runTask(store.clearAccount(7));
    // Looks at the keys that remain rather than at reads, so a leftover entry or index of account
    // 7 would be caught too.
    for (const QString &key : preferences->keys())
        EXPECT_TRUE(key.startsWith(QStringLiteral("nuvo_friend_list_cache_v1_9_"))
            || key == SharedPreferencesFriendListCacheStore::indexKey(9))
            << key.toStdString();
    EXPECT_TRUE(runTask(store.read({ 9, QString(), QString(), 50 })));
}

} // namespace
