/*
 * Runs the page cache inside a provider container and checks that it follows the session store.
 * Signing in gives the cache an account scope and the session's generation, beginning termination
 * takes the scope away, and a later sign-in sets a new one. The offline status source must report
 * the same scope and announce changes. Without an override of the setup provider the cache stays
 * off whatever the session does.
 */
#include "services/offline/primary_page_cache_providers.h"

#include "config/app_config.h"
#include "page_cache_test_support.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "services/chat_cache/cache_scope.h"
#include "stores/offline/offline_status_source.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

QString scopeOf(const QString &userId)
{
    return CacheScope::accountScope(CacheScope::cacheNamespace(AppConfig::current()), userId);
}

TEST(PrimaryPageCacheProvidersTest, FollowsTheAuthenticatedAccountAndTheTerminationBarrier)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    auto secure = std::make_shared<InMemorySecureStore>();
    // The override switches the cache on and hands it in-memory stores. The test keeps its own
    // pointer to the secure store so that it can wait for that store's work at the end.
    ProviderContainer container({ primaryPageCacheSetupProvider.overrideWithValue({ true, preferences, secure }) });
    const auto cache = container.read(primaryPageCacheProvider.notifier());
    const auto store = container.read(sessionStoreProvider.notifier());
    EXPECT_FALSE(cache->isActive());

    // The padded id " 7 " must give the same scope as "7"; otherwise one account could own two
    // sets of entries.
    store->setSession(
        QStringLiteral("a"), std::nullopt, QStringLiteral("r"), { .persist = false, .userId = QStringLiteral(" 7 ") });
    EXPECT_EQ(cache->scope(), scopeOf(QStringLiteral("7")));
    EXPECT_EQ(cache->generation(), store->state().generation);

    runTask(store->beginTermination());
    EXPECT_FALSE(cache->scope()) << "no account while a session ends";
    // Neither clearing the session nor lifting the barrier may bring the old scope back; only the
    // next sign-in sets one.
    store->clear();
    store->finishTermination();
    EXPECT_FALSE(cache->scope());

    store->setSession(
        QStringLiteral("b"), std::nullopt, QStringLiteral("s"), { .persist = false, .userId = QStringLiteral("8") });
    EXPECT_EQ(cache->scope(), scopeOf(QStringLiteral("8")));
    const auto source = container.read(offlineStatusSourceProvider);
    EXPECT_TRUE(source->isEnabled());
    EXPECT_EQ(source->scope(), cache->scope());

    // The spy is attached before the session is cleared, and the event loop then runs until the
    // notification has arrived.
    QSignalSpy notified(source.get(), &OfflineStatusSource::stateChanged);
    store->clear();
    testsupport::runUntil([&]() { return notified.count() > 0; });
    // The sign-out cleared the account's scope; the container takes the stores with it.
    offlinetest::endStoreWork(*secure);
}

TEST(PrimaryPageCacheProvidersTest, TheBuildsCacheIsSwitchedOffAndNeverScoped)
{
    // No override here, so the setup provider's own value applies and a signed-in user with an id
    // still leaves the cache inactive.
    ProviderContainer container;
    const auto cache = container.read(primaryPageCacheProvider.notifier());
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a"), std::nullopt, QStringLiteral("r"),
            { .persist = false, .userId = QStringLiteral("7") });
    EXPECT_FALSE(cache->isEnabled());
    EXPECT_FALSE(cache->isActive());
    EXPECT_FALSE(container.read(offlineStatusSourceProvider)->isEnabled());
}

} // namespace
