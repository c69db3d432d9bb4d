/*
 * Checks that a selected tab index is remembered per account and that a restore yields nothing
 * once it has been overtaken. select() stores the index through the page cache and restore() reads
 * it back asynchronously, so tests hold a pending restore task, change something, and only then
 * run it to its end. The cache has to be configured with an account first, which SetUp() does.
 */
#include "services/offline/remembered_primary_tab.h"

#include "page_cache_test_support.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/offline/primary_page_cache.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

class RememberedPrimaryTabTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache.configure(QStringLiteral("u1"), 1); }
    // Queued store work may still be running: let it end before the stores go.
    void TearDown() override { offlinetest::endStoreWork(m_secure); }

    testsupport::FakeClock m_clock;
    InMemoryPreferencesStore m_preferences;
    InMemorySecureStore m_secure;
    // Declared after the stores and the clock it is given, so it is destroyed before them; m_tab
    // in turn takes a pointer to this cache and goes first.
    PrimaryPageCache m_cache { true, m_preferences, m_secure, QStringLiteral("prod:test"), m_clock };
    RememberedPrimaryTab m_tab { &m_cache, QStringLiteral("groups") };
};

TEST_F(RememberedPrimaryTabTest, SelectedTabIsRestoredForTheSameAccount)
{
    EXPECT_EQ(m_tab.key(), QStringLiteral("selection.groups"));
    runTask(m_tab.select(2));
    EXPECT_EQ(runTask(m_tab.restore()), Json(2));
    // One select() and one restore() came before, so a count of 1 also shows that restoring is no
    // touch.
    EXPECT_EQ(m_tab.touched(), 1) << "select counted as one touch";
    // Restoring from inside a refresh action (a void action through the zone) works the same.
    runTask(m_cache.withFreshReads([this]() { return m_tab.select(3); }));
    EXPECT_EQ(runTask(m_tab.restore()), Json(3));
    EXPECT_EQ(FreshReadZone::current(), 0u);
}

TEST_F(RememberedPrimaryTabTest, RestoreOvertakenByAPickOrATouchGivesNone)
{
    runTask(m_tab.select(1));
    // The stored value is read through the asynchronous secure store, so the restore is still pending here.
    auto restore = m_tab.restore();
    auto pick = m_tab.select(0);
    // The restore began while 1 was stored, but the later pick wins: returning 1 now would move
    // the page off the tab just chosen.
    EXPECT_FALSE(runTask(std::move(restore)));
    // The pick has to be stored before the next restore starts, or that one could read the old
    // index.
    runTask(std::move(pick));

    auto second = m_tab.restore();
    m_tab.touched();
    EXPECT_FALSE(runTask(std::move(second)));
    // A touch cancels only the restore pending at that moment. Index 0 comes back as a value and
    // is not confused with none.
    EXPECT_EQ(runTask(m_tab.restore()), Json(0));
}

TEST_F(RememberedPrimaryTabTest, RestorePendingAcrossAnAccountSwitchGivesNone)
{
    runTask(m_tab.select(1));
    auto restore = m_tab.restore();
    // The pending read was started for u1, so its result must not reach u2. The second restore
    // then looks under the new account and finds nothing.
    m_cache.configure(QStringLiteral("u2"), 2);
    EXPECT_FALSE(runTask(std::move(restore)));
    EXPECT_FALSE(runTask(m_tab.restore())) << "the other account remembered nothing";
}

TEST_F(RememberedPrimaryTabTest, SwitchedOffCacheStoresNothingAndRestoresNone)
{
    // Uses the fixture's stores, so the checks for emptiness below also depend on configure() in
    // SetUp() leaving them untouched.
    PrimaryPageCache off(false, m_preferences, m_secure, QStringLiteral("prod:test"), m_clock);
    off.configure(QStringLiteral("u1"), 1);
    RememberedPrimaryTab tab(&off, QStringLiteral("messages"));
    runTask(tab.select(1));
    EXPECT_FALSE(runTask(tab.restore()));
    EXPECT_TRUE(m_preferences.keys().isEmpty());
    EXPECT_TRUE(m_secure.calls().isEmpty());
}

TEST_F(RememberedPrimaryTabTest, TabOutlivingItsCacheRestoresNone)
{
    auto cache
        = std::make_unique<PrimaryPageCache>(true, m_preferences, m_secure, QStringLiteral("prod:test"), m_clock);
    cache->configure(QStringLiteral("u1"), 1);
    RememberedPrimaryTab tab(cache.get(), QStringLiteral("discover"));
    runTask(tab.select(1));
    auto restore = tab.restore();
    // The cache dies while the restore is suspended. Both that restore and a new one have to
    // notice this instead of using the pointer the tab was given.
    cache.reset();
    EXPECT_FALSE(runTask(std::move(restore)));
    EXPECT_FALSE(runTask(tab.restore()));
}

} // namespace
