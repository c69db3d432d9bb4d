/*
 * Exercises a per-account cache of home page content that is kept as JSON text in a preferences
 * store and judged by age against a clock. The fixture tests share one fake clock and one
 * in-memory preferences object with the store under test, so they can plant raw entries, move time
 * and look at what a read leaves behind. They cover the stored form, trimming of long posts,
 * expiry, removal of bad entries, lenient decoding and call order. The last test drives the cache
 * through a provider container instead, changing the session and checking which account's entry
 * survives.
 */
#include "stores/home/shared_preferences_home_content_cache_store.h"

#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/home/home_content_cache_json.h"
#include "stores/home/home_content_cache_providers.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

// Builds content with an entry in each list the tests compare after a round trip. It mixes set and
// unset optionals, so a field lost in either encoding or decoding shows up as an inequality.
HomeContent homeCacheSample()
{
    HomeContent content;
    content.categories = { { QStringLiteral("recommend"), QStringLiteral("推荐") }, { QStringLiteral("game"), QStringLiteral("游戏") } };
    // The values are positional: the two nullopt entries are stored as target_url and creator_id,
    // and the closing 9 as activity_id.
    content.banners = { { 1, QStringLiteral("横幅"), QStringLiteral("https://x/b.png"), QStringLiteral("activity"), std::nullopt,
        std::nullopt, 9 } };
    content.categoryOperations = { { 2, QStringLiteral("运营"), QStringLiteral("o.png"), QStringLiteral("url"),
        QStringLiteral("https://x"), 4, std::nullopt } };
    content.featuredCreators = { { 3, QStringLiteral("创作者"), QStringLiteral("游戏 · 绘画"), QStringLiteral("简介"),
        QStringLiteral("a.png"), 12, false, true } };
    HomePost post;
    post.id = 5;
    post.creatorId = 3;
    post.creatorName = QStringLiteral("创作者");
    post.joinedLabel = QStringLiteral("3小时前");
    post.title = QStringLiteral("标题");
    post.content = QStringLiteral("内容");
    post.avatarUrl = QStringLiteral("a.png");
    post.verified = true;
    post.authorId = 30;
    // Three hours before the fake clock's starting time of 2024-01-01T00:00:00Z, in line with the
    // joined label above.
    post.publishedAt = QStringLiteral("2023-12-31T21:00:00.000Z");
    post.likeCount = 7;
    post.isBookmarked = true;
    content.newCreatorPosts = { post };
    return content;
}

class HomeContentCacheStoreTest : public ::testing::Test {
protected:
    testsupport::FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Must stay below the clock and the preferences, because members are initialised in
    // declaration order and this initialiser uses both.
    SharedPreferencesHomeContentCacheStore store { preferences, clock };

    // A missing key and an empty stored text both come back as an empty string, so tests that must
    // tell them apart ask preferences->contains instead.
    QString stored(const char *account) const
    {
        return preferences->getString(SharedPreferencesHomeContentCacheStore::entryKey(QString::fromLatin1(account)))
            .value_or(QString());
    }
    void storeEntry(const char *account, const Json &entry)
    {
        preferences->setString(
            SharedPreferencesHomeContentCacheStore::entryKey(QString::fromLatin1(account)), JsonRead::dumpCompact(entry));
    }
    // Builds the envelope around the content by hand, without the store's own writer, so a test
    // can choose a wrong version, account or time. The schema is a Json value so that it can be a
    // number or a text. The default empty object is acceptable content, which lets the age tests
    // pass without a full sample.
    Json entry(Json schema, const char *account, Instant savedAt, Json content = Json::object()) const
    {
        return Json { { "schema_version", std::move(schema) }, { "account_id", account },
            { "saved_at", JsonRead::toStd(savedAt.toIsoUtc()) }, { "content", std::move(content) } };
    }
};

TEST_F(HomeContentCacheStoreTest, WritesTheStoredFormAndReadsItBack)
{
    // The padded id must be trimmed before it forms the key and the account_id field; otherwise
    // stored("7") would find nothing.
    runTask(store.write(QStringLiteral(" 7 "), homeCacheSample()));
    const QString text = stored("7");
    // Comparing text rather than parsed JSON also pins the field order and the UTC time format
    // with milliseconds.
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        R"({"schema_version":2,"account_id":"7","saved_at":"2024-01-01T00:00:00.000Z","content":{"categories":[{"key":"recommend","name":"推荐"})")))
        << text.toStdString();
    // Unset optionals are written as explicit nulls, not left out.
    EXPECT_TRUE(text.contains(QStringLiteral(
        R"("banners":[{"id":1,"title":"横幅","image_url":"https://x/b.png","target_type":"activity","target_url":null,"creator_id":null,"activity_id":9}])")));
    // The sample never sets a post type, yet "creator" is stored.
    EXPECT_TRUE(text.contains(QStringLiteral(
        R"({"id":5,"creator_id":3,"creator_name":"创作者","joined_label":"3小时前","author_id":30,"post_type":"creator","published_at":"2023-12-31T21:00:00.000Z","like_count":7,)")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("7"))), homeCacheSample());
    EXPECT_EQ(runTask(store.read(QStringLiteral("  7"))), homeCacheSample());
    EXPECT_EQ(runTask(store.read(QStringLiteral("8"))), std::nullopt);
}

TEST_F(HomeContentCacheStoreTest, APostOfMegabytesIsStoredAsItsBeginning)
{
    HomeContent content = homeCacheSample();
    // Six characters repeated 300,000 times give 1,800,000 characters, while the whole stored
    // entry must stay under 10,000.
    const QString body = QStringLiteral("山顶的云海。").repeated(300'000);
    content.newCreatorPosts.front().content = body;
    content.newCreatorPosts.front().title = QStringLiteral("长").repeated(5000);
    runTask(store.write(QStringLiteral("7"), content));
    EXPECT_LT(stored("7").size(), 10'000);
    const std::optional<HomeContent> read = runTask(store.read(QStringLiteral("7")));
    ASSERT_TRUE(read);
    const HomePost &post = read->newCreatorPosts.front();
    // The text is cut to a prefix of the limit's length, so the read returns the beginning and not
    // an empty or dropped post. The title has the same limit.
    EXPECT_EQ(post.content, body.left(HomeContentCacheJson::kPostTextLimit));
    EXPECT_EQ(post.title.size(), HomeContentCacheJson::kPostTextLimit);
}

TEST_F(HomeContentCacheStoreTest, AgeAndClockChecks)
{
    struct Case {
        std::chrono::seconds age;
        bool kept;
    };
    // Both bounds are inclusive: an entry may be up to 900 seconds old, or up to 60 seconds ahead
    // of the clock. A negative age means a saved time in the future, so -61s at 00:00:00 stores
    // 00:01:01 and is refused.
    const std::vector<Case> cases = { { 0s, true }, { 899s, true }, { 900s, true }, { 901s, false }, { -30s, true },
        { -60s, true }, { -61s, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.age.count());
        storeEntry("7", entry(2, "7", clock.now() - c.age));
        EXPECT_EQ(runTask(store.read(QStringLiteral("7"))).has_value(), c.kept);
        // A refused entry is also deleted by the read, so presence of the key follows the same
        // flag as the result.
        EXPECT_EQ(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7"))), c.kept);
    }
}

TEST_F(HomeContentCacheStoreTest, ExpiresAfterNineHundredSecondsOnTheClock)
{
    runTask(store.write(QStringLiteral("7"), homeCacheSample()));
    clock.advance(900s);
    EXPECT_TRUE(runTask(store.read(QStringLiteral("7"))));
    // The total is now 901 seconds since the write. The successful read at 900 must not have
    // renewed the saved time, or this entry would be one second old and still returned.
    clock.advance(1s);
    EXPECT_FALSE(runTask(store.read(QStringLiteral("7"))));
    EXPECT_TRUE(stored("7").isEmpty());
}

TEST_F(HomeContentCacheStoreTest, InvalidEntriesAreRemoved)
{
    // Entries stamped with the current time cannot fail for their age, so each well-formed case is
    // refused for its own defect.
    const Instant now = clock.now();
    const std::vector<std::pair<const char *, QString>> cases = {
        { "not json", QStringLiteral("{oops") },
        { "not an object", QStringLiteral("[1]") },
        { "schema 1", JsonRead::dumpCompact(entry(1, "7", now)) },
        { "schema absent", JsonRead::dumpCompact([&] { Json e = entry(2, "7", now); e.erase("schema_version"); return e; }()) },
        { "other account", JsonRead::dumpCompact(entry(2, "8", now)) },
        { "bad time", JsonRead::dumpCompact([&] { Json e = entry(2, "7", now); e["saved_at"] = "later"; return e; }()) },
        { "content not object", JsonRead::dumpCompact(entry(2, "7", now, Json::array())) },
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        preferences->setString(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7")), text);
        EXPECT_FALSE(runTask(store.read(QStringLiteral("7"))));
        EXPECT_FALSE(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7"))));
    }
    // A text schema version and a numeric account id are read by their text forms.
    Json numeric = entry("2", "7", now);
    // Set afterwards because entry() takes the account only as text.
    numeric["account_id"] = 7;
    storeEntry("7", numeric);
    EXPECT_TRUE(runTask(store.read(QStringLiteral("7"))));
}

TEST_F(HomeContentCacheStoreTest, AnEmptyTextReadsAsNoneAndStays)
{
    preferences->setString(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7")), QString());
    EXPECT_FALSE(runTask(store.read(QStringLiteral("7"))));
    // Unlike malformed text, an empty value is treated as no entry and is not deleted.
    EXPECT_TRUE(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7"))));
    // An id of spaces names no account, so the write must store nothing and the read must find
    // nothing.
    runTask(store.write(QStringLiteral("  "), homeCacheSample()));
    EXPECT_FALSE(runTask(store.read(QStringLiteral(" "))));
    EXPECT_FALSE(preferences->contains(QStringLiteral("nuvo_home_content_cache_v1_")));
}

TEST_F(HomeContentCacheStoreTest, CachedContentIsReadLeniently)
{
    // Calls the decoder directly, without the envelope checks. A bad field falls back on its own
    // instead of spoiling the whole content.
    const HomeContent content = HomeContentCacheJson::decode(Json::parse(R"({
        "categories": [{"key": "", "name": "x"}, {"key": "game"}, 3],
        "banners": [{"id": "4", "target_type": "  ", "target_url": " https://x ", "creator_id": "c", "activity_id": 2.9}],
        "featured_creators": [{"id": 1}, {"id": 2, "verified": false, "is_following": "true"}, {"verified": 0}],
        "new_creator_posts": [{"id": 5.7, "post_type": " ", "published_at": "", "is_liked": "1", "verified": "no"}]})"));
    // The item with an empty key and the bare number are dropped, while a missing name only
    // becomes an empty string. The size is asserted first because the indexing below relies on it.
    ASSERT_EQ(content.categories.size(), 1);
    EXPECT_EQ(content.categories[0], (HomeCategory { QStringLiteral("game"), QString() }));
    ASSERT_EQ(content.banners.size(), 1);
    // Numeric text is accepted as a number, a blank text becomes unset, surrounding spaces are
    // trimmed, text that is not a number becomes unset, and 2.9 is cut to 2.
    EXPECT_EQ(content.banners[0].id, 4);
    EXPECT_EQ(content.banners[0].targetType, std::nullopt);
    EXPECT_EQ(content.banners[0].targetUrl, QStringLiteral("https://x"));
    EXPECT_EQ(content.banners[0].creatorId, std::nullopt);
    EXPECT_EQ(content.banners[0].activityId, 2);
    ASSERT_EQ(content.featuredCreators.size(), 3);
    // Verified defaults to true when absent, and 0 or "no" do not turn it off; of the values tried
    // here, only a real false does. The third creator has no id and is kept all the same.
    EXPECT_TRUE(content.featuredCreators[0].verified);
    EXPECT_FALSE(content.featuredCreators[1].verified);
    EXPECT_TRUE(content.featuredCreators[1].isFollowing);
    EXPECT_TRUE(content.featuredCreators[2].verified);
    ASSERT_EQ(content.newCreatorPosts.size(), 1);
    EXPECT_EQ(content.newCreatorPosts[0].id, 5);
    // A blank post type falls back to "creator", whereas a blank publication time becomes unset.
    EXPECT_EQ(content.newCreatorPosts[0].postType, QStringLiteral("creator"));
    EXPECT_EQ(content.newCreatorPosts[0].publishedAt, std::nullopt);
    EXPECT_TRUE(content.newCreatorPosts[0].isLiked);
    EXPECT_TRUE(content.newCreatorPosts[0].verified);
}

TEST_F(HomeContentCacheStoreTest, OperationsRunInCallOrder)
{
    // All three operations are created before any is waited for. The read can return the sample
    // only if the clear took effect before the write and the write before the read.
    auto clearing = store.clearAccount(QStringLiteral("7"));
    auto writing = store.write(QStringLiteral("7"), homeCacheSample());
    auto reading = store.read(QStringLiteral("7"));
    runTask(std::move(clearing));
    runTask(std::move(writing));
    EXPECT_EQ(runTask(std::move(reading)), homeCacheSample());
    runTask(store.clearAccount(QStringLiteral(" 7 ")));
    EXPECT_FALSE(runTask(store.read(QStringLiteral("7"))));
}

TEST(HomeContentCacheLifecycleTest, SwitchingAndSigningOutClearThePreviousAccount)
{
    ProviderContainer container({ initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
        QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }) });
    // Holds the lifecycle provider's subscription for the whole test. The callback is empty
    // because only the provider's effect on the cache matters.
    const ProviderSubscription kept = container.listen(homeContentCacheLifecycleProvider, [](const auto &) {});
    const std::shared_ptr<HomeContentCacheStore> cache = container.read(homeContentCacheStoreProvider);
    const std::shared_ptr<PreferencesStore> preferences = container.read(homeContentCachePreferencesProvider);
    runTask(cache->write(QStringLiteral("7"), homeCacheSample()));
    runTask(cache->write(QStringLiteral("9"), homeCacheSample()));
    const auto session = container.read(sessionStoreProvider.notifier());

    // New tokens without a user id do not count as a change of account, so the entry for 7 must
    // survive.
    session->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"), { .persist = false });
    // Lets pending events run before the check, so the entry's survival is not just a clearing
    // that has yet to happen.
    testsupport::drainEvents();
    EXPECT_TRUE(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7"))));

    session->setSession(QStringLiteral("b"), QStringLiteral("entry_home"), QStringLiteral("r3"),
        { .persist = false, .userId = QStringLiteral("9") });
    testsupport::drainEvents();
    // Moving from 7 to 9 clears only the account being left; the entry already stored for 9 stays
    // usable.
    EXPECT_FALSE(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("7"))));
    EXPECT_TRUE(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("9"))));

    // Signing out clears the account that was current, now 9.
    session->clear();
    testsupport::drainEvents();
    EXPECT_FALSE(preferences->contains(SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("9"))));
}

} // namespace
