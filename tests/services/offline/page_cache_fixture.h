#pragma once

#include "api/client/api_exception.h"
#include "page_cache_test_support.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/chat_cache/cache_scope.h"
#include "services/offline/primary_page_cache.h"
#include "services/offline/sealed_page_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace offlinetest {

inline const QString kNamespace = QStringLiteral("prod:https://api.example.test/api/v1");
inline const QString kHome = QStringLiteral("home");
inline const QString kFeedKey = QStringLiteral("[\"/home\",{}]");

inline std::exception_ptr apiError(ApiExceptionType type)
{
    return std::make_exception_ptr(ApiException(type, QStringLiteral("失败")));
}

class PageCacheFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cache = makeCache(true);
        m_cache->configure(QStringLiteral("u1"), 1);
    }

    // Queued store work (a scope clear started by configure) may still be running: let it end before the stores go.
    void TearDown() override
    {
        m_cache.reset();
        endStoreWork(m_secure);
    }

    // A fresh cache and server for another account, so rows of a table do not see each other's entries.
    void restart(const QString &userId)
    {
        m_cache = makeCache(true);
        m_cache->configure(userId, 1);
        m_server = std::make_shared<Endpoint>();
        m_user = userId;
    }

    std::unique_ptr<PrimaryPageCache> makeCache(bool enabled)
    {
        return std::make_unique<PrimaryPageCache>(enabled, m_preferences, m_secure, kNamespace, m_clock);
    }

    QCoro::Task<int> loadPage(const QString &key = kFeedKey, std::optional<QString> view = std::nullopt,
        bool notifyFailure = true, const QString &section = kHome)
    {
        return m_cache->load(key, section, fetchFrom(m_server), pageNumber, std::move(view), notifyFailure);
    }

    QStringList storedNames(std::optional<QString> userId = std::nullopt) const
    {
        const QString prefix
            = SealedPageStore::entryPrefix(CacheScope::accountScope(kNamespace, userId.value_or(m_user)));
        QStringList names;
        for (const QString &key : m_preferences.keys()) {
            if (key.startsWith(prefix))
                names.append(key);
        }
        return names;
    }

    // One load that fetches at t0, so the key has a copy in memory and storage.
    void primeCopy(int v = 1, const QString &key = kFeedKey, std::optional<QString> view = std::nullopt)
    {
        m_server->value = page(v);
        ASSERT_EQ(testsupport::runTask(loadPage(key, std::move(view))), v);
        testsupport::drainEvents();
    }

    testsupport::FakeClock m_clock;
    InMemoryPreferencesStore m_preferences;
    InMemorySecureStore m_secure;
    std::shared_ptr<Endpoint> m_server = std::make_shared<Endpoint>();
    std::unique_ptr<PrimaryPageCache> m_cache;
    QString m_user = QStringLiteral("u1");
};

} // namespace offlinetest
