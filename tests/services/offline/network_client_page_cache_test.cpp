// GETs of the network client that name an offline section, through the real client and a loopback server.
#include "api/client/network_client.h"
#include "api/client/network_client_fixture.h"
#include "page_cache_test_support.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/offline/primary_page_cache.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::runTask;

namespace {

const QString kPath = QStringLiteral("/groups/joined");
const QString kServedPath = QStringLiteral("/api/v1/groups/joined");

class NetworkClientPageCacheTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_network.server.on(QStringLiteral("GET"), kServedPath, [this](const testsupport::RecordedRequest &) {
            Json data = Json::object();
            data["v"] = ++m_answers;
            return FakeResponse::envelope(data);
        });
        m_cache = std::make_shared<PrimaryPageCache>(
            GetParam(), m_preferences, m_secure, QStringLiteral("prod:test"), m_clock);
        m_cache->configure(QStringLiteral("u1"), 1);
        m_network.pageCache = m_cache;
        m_client = m_network.client();
    }

    // As its provider does when the container goes, the cache is disposed before it is dropped; what it and the
    // client still have in flight ends while the server and the stores exist.
    void TearDown() override
    {
        if (m_cache)
            m_cache->dispose();
        m_network.endRequests();
        m_client.reset();
        m_cache.reset();
        offlinetest::endStoreWork(m_secure);
    }

    QCoro::Task<int> getJoined()
    {
        NetworkRequestArgs args;
        args.offlineSection = QStringLiteral("groups");
        args.offlineView = QStringLiteral("groups:joined");
        return m_client->get<int>(
            kPath, [](const Json &data) { return data.at("v").get<int>(); }, std::move(args));
    }

    testsupport::FakeClock m_clock;
    InMemoryPreferencesStore m_preferences;
    InMemorySecureStore m_secure;
    testsupport::NetworkClientFixture m_network;
    int m_answers = 0;
    std::shared_ptr<PrimaryPageCache> m_cache;
    std::shared_ptr<NetworkClient> m_client;
};

TEST_P(NetworkClientPageCacheTest, SecondReadWithinThirtySecondsIsServedFromTheCacheOnlyWhenItIsOn)
{
    const bool enabled = GetParam();
    EXPECT_EQ(m_client->mobileDisplayCacheEnabled(), enabled);
    EXPECT_EQ(runTask(getJoined()), 1);
    m_clock.advance(10s);
    EXPECT_EQ(runTask(getJoined()), enabled ? 1 : 2);
    EXPECT_EQ(m_network.server.requestCount(QStringLiteral("GET"), kServedPath), enabled ? 1 : 2);
    if (enabled) {
        EXPECT_EQ(m_preferences.keys().size(), 1);
    } else {
        EXPECT_TRUE(m_preferences.keys().isEmpty());
        EXPECT_EQ(m_preferences.writeCount(), 0);
        EXPECT_TRUE(m_secure.calls().isEmpty());
    }
}

// The cache keeps each entry's fetch for later refreshes, and that fetch holds the network client's road, whose
// policies hold the cache: disposing it must let the two go.
TEST_P(NetworkClientPageCacheTest, DisposedCacheAndItsNetworkClientLetEachOtherGo)
{
    EXPECT_EQ(runTask(getJoined()), 1);
    const std::weak_ptr<PrimaryPageCache> cache = m_cache;
    m_cache->dispose();
    m_client.reset();
    m_cache.reset();
    m_network.pageCache.reset();
    EXPECT_TRUE(cache.expired());
}

INSTANTIATE_TEST_SUITE_P(Switch, NetworkClientPageCacheTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "On" : "Off"; });

} // namespace
