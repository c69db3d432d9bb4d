/*
 * Checks a cache that keeps short lists of groups in the preferences, one entry for each account
 * and tab. Most tests write through the cache, move a fake clock or plant altered text, then read
 * back and look at what is left in the preferences, since a refused copy is also deleted.
 * Operations started together run in call order. The last test goes through the providers, where
 * leaving an account clears its lists and a mere token change does not.
 */
#include "stores/groups/group_summary_cache.h"

#include "models/chat/chat_group_summary.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::runTask;

// The cache is built from the two members declared before it, so their order matters. The tests
// keep hold of both to move the time and to look at the raw entries.
struct SummaryCacheFixture {
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    testsupport::FakeClock clock;
    GroupSummaryCache cache { preferences, QStringLiteral("prod"), QStringLiteral("https://api.example/api/v1"), clock };
};

// Ids run from 1 and member counts are twice the id, so a value can be traced to its group. The
// provider group id is filled in too, which lets a test show that it does not come back from the
// cache.
QList<ChatGroupSummary> summaryCacheGroups(int count)
{
    QList<ChatGroupSummary> groups;
    for (int i = 1; i <= count; ++i) {
        ChatGroupSummary summary;
        summary.id = i;
        summary.name = QStringLiteral("群%1").arg(i);
        summary.avatarUrl = QStringLiteral("https://a/%1.png").arg(i);
        summary.memberCount = i * 2;
        summary.providerGroupId = QStringLiteral("g%1").arg(i);
        groups.append(summary);
    }
    return groups;
}

TEST(GroupSummaryCacheTest, StoresTheFirstFiftyInItsOwnFormAndRebuildsCachedSummaries)
{
    SummaryCacheFixture f;
    // More groups than kMaxItems, so the size check after the read shows the cut.
    runTask(f.cache.write(QStringLiteral("42"), QStringLiteral("joined"), summaryCacheGroups(80)));
    const QString key = f.cache.key(QStringLiteral("42"), QStringLiteral("joined"));
    // The scope is percent-encoded in the key, with "|" as %7C and "/" as %2F, while the stored
    // environment_scope keeps it plain. Account and tab follow after dots.
    EXPECT_EQ(key, QStringLiteral("nuvo_group_summary_v2.prod%7Chttps%3A%2F%2Fapi.example%2Fapi%2Fv1.42.joined"));
    const QString stored = f.preferences->getString(key).value_or(QString());
    // Comparing the raw text pins the order of the fields and shows that an item carries just four
    // of them.
    EXPECT_TRUE(stored.startsWith(QStringLiteral(
        R"({"environment_scope":"prod|https://api.example/api/v1","account":"42","tab":"joined","saved_at":"2024-01-01T00:00:00.000Z","items":[{"id":1,"name":"群1","avatar_url":"https://a/1.png","member_count":2},)")))
        << stored.toStdString();

    const auto read = runTask(f.cache.read(QStringLiteral("42"), QStringLiteral("joined")));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), GroupSummaryCache::kMaxItems);
    const ChatGroupSummary &first = read->first();
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, QStringLiteral("群1"));
    EXPECT_EQ(first.memberCount, 2);
    // Status and role are not stored, so a read fills in fixed placeholders. With these a cached
    // group counts neither as joined nor as open to a join request.
    EXPECT_EQ(first.status, QStringLiteral("cached"));
    EXPECT_EQ(first.myRole, QStringLiteral("unknown"));
    EXPECT_EQ(first.myStatus, QStringLiteral("unknown"));
    EXPECT_FALSE(first.providerGroupId);
    EXPECT_FALSE(first.isJoined() || first.canRequestJoin());

    // A blank account writes nothing: the single key is still the one from account 42.
    runTask(f.cache.write(QStringLiteral("   "), QStringLiteral("joined"), summaryCacheGroups(1)));
    EXPECT_EQ(f.preferences->keys().size(), 1);
}

TEST(GroupSummaryCacheTest, ACopyIsTrustedForLessThanFifteenMinutes)
{
    struct Case {
        std::chrono::microseconds age;
        bool returned;
    };
    // The limit is exclusive: 14 min 59 s still counts and exactly 15 min does not. At -1 s the
    // copy was saved later than the present time, and it is refused as well.
    for (const Case c : { Case { 14min + 59s, true }, Case { 15min, false }, Case { -1s, false } }) {
        SCOPED_TRACE(c.age.count());
        SummaryCacheFixture f;
        runTask(f.cache.write(QStringLiteral("42"), QStringLiteral("managed"), summaryCacheGroups(2)));
        // Moved after the write, so saved_at stays fixed and only the age of the copy changes.
        f.clock.setNow(f.clock.now() + c.age);
        EXPECT_EQ(runTask(f.cache.read(QStringLiteral("42"), QStringLiteral("managed"))).has_value(), c.returned);
        EXPECT_EQ(f.preferences->contains(f.cache.key(QStringLiteral("42"), QStringLiteral("managed"))), c.returned);
    }
}

TEST(GroupSummaryCacheTest, ABrokenOrForeignCopyIsRemovedOnRead)
{
    // saved_at equals the time a new FakeClock starts at, so the copy has no age and a refusal
    // below cannot come from the time limit.
    const QString valid = QStringLiteral(
        R"({"environment_scope":"prod|https://api.example/api/v1","account":"42","tab":"joined","saved_at":"2024-01-01T00:00:00.000Z","items":[{"id":1,"name":"n","avatar_url":"","member_count":3}]})");
    // Each row is a text replacement applied to the valid copy. A row with an empty "from" leaves
    // the copy alone and is the one that must be returned.
    const struct {
        const char *what;
        QString from;
        QString to;
    } cases[] = {
        { "valid", {}, {} },
        { "another tab", QStringLiteral(R"("tab":"joined")"), QStringLiteral(R"("tab":"managed")") },
        { "another account", QStringLiteral(R"("account":"42")"), QStringLiteral(R"("account":"43")") },
        { "another API base", QStringLiteral("example/api"), QStringLiteral("example2/api") },
        { "member count as text", QStringLiteral(R"("member_count":3)"), QStringLiteral(R"("member_count":"3")") },
        { "fractional id", QStringLiteral(R"("id":1)"), QStringLiteral(R"("id":1.5)") },
        { "items not a list", QStringLiteral(R"("items":[)"), QStringLiteral(R"("items":{"x":)") },
        { "not JSON", QStringLiteral("{"), QStringLiteral("[") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SummaryCacheFixture f;
        const QString key = f.cache.key(QStringLiteral("42"), QStringLiteral("joined"));
        QString text = valid;
        if (!c.from.isEmpty())
            text.replace(c.from, c.to);
        f.preferences->setString(key, text);
        // An entry under the older key prefix is planted in each round. A read removes it whether
        // or not the current copy is accepted.
        f.preferences->setString(QStringLiteral("nuvo_group_summary_v1.42.joined"), QStringLiteral("old"));
        const bool isValid = c.from.isEmpty();
        EXPECT_EQ(runTask(f.cache.read(QStringLiteral("42"), QStringLiteral("joined"))).has_value(), isValid);
        EXPECT_EQ(f.preferences->contains(key), isValid);
        EXPECT_FALSE(f.preferences->contains(QStringLiteral("nuvo_group_summary_v1.42.joined")));
    }
}

TEST(GroupSummaryCacheTest, OperationsRunInCallOrderAndClearTakesTheAccountsThreeLists)
{
    SummaryCacheFixture f;
    for (const char *tab : { "joined", "managed", "recommended" }) {
        runTask(f.cache.write(QStringLiteral("42"), QString::fromLatin1(tab), summaryCacheGroups(1)));
        runTask(f.cache.write(QStringLiteral("7"), QString::fromLatin1(tab), summaryCacheGroups(1)));
    }
    // All three are started before any is awaited. The read finds nothing only if the write
    // finishes first and the clear comes next; a write landing after the clear would bring the
    // list back.
    auto writing = f.cache.write(QStringLiteral("42"), QStringLiteral("joined"), summaryCacheGroups(3));
    auto clearing = f.cache.clearAccount(QStringLiteral("42"));
    auto reading = f.cache.read(QStringLiteral("42"), QStringLiteral("joined"));
    runTask(std::move(writing));
    runTask(std::move(clearing));
    EXPECT_FALSE(runTask(std::move(reading)));
    // Six lists were written, three for each account. Clearing account 42 leaves the three of
    // account 7.
    EXPECT_EQ(f.preferences->keys().size(), 3);
    EXPECT_TRUE(runTask(f.cache.read(QStringLiteral("7"), QStringLiteral("recommended"))));
}

TEST(GroupSummaryCacheLifecycleTest, LeavingAnAccountClearsItsListsAndATokenRefreshDoesNot)
{
    const auto preferences = std::make_shared<InMemoryPreferencesStore>();
    ProviderContainer container({ groupDisplayPreferencesProvider.overrideWithValue(
                                      std::static_pointer_cast<PreferencesStore>(preferences)),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("42") }) });
    // Held until the end of the test: the subscription is what sets the lifecycle provider
    // running, and nothing here reads that provider directly.
    const ProviderSubscription kept = container.listen(groupSummaryCacheLifecycleProvider, [](const auto &) {});
    const std::shared_ptr<GroupSummaryCache> cache = container.read(groupSummaryCacheProvider);
    runTask(cache->write(QStringLiteral("42"), QStringLiteral("joined"), summaryCacheGroups(1)));
    const QString key = cache->key(QStringLiteral("42"), QStringLiteral("joined"));
    const auto session = container.read(sessionStoreProvider.notifier());

    // New tokens without a change of account. The events are drained before the check so that a
    // wrongly started clear would have had its chance to run.
    session->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"), { .persist = false });
    testsupport::drainEvents();
    EXPECT_TRUE(preferences->contains(key));

    session->clear();
    // The clear follows the end of the session asynchronously, so the test waits for the key to
    // go.
    testsupport::runUntil([&] { return !preferences->contains(key); });
    EXPECT_FALSE(preferences->contains(key));
}

} // namespace
