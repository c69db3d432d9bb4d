// GETs of the network client that name an offline section, through the real client and a loopback server.
#include "api/client/network_client.h"
#include "api/client/page_cache_request_policy.h"
#include "platform/http/http_client.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/offline/primary_page_cache.h"
#include "support/fake_api_server.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::runTask;

namespace {

const QString kPath = QStringLiteral("/groups/joined");

class NetworkClientPageCacheTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_server.on(QStringLiteral("GET"), kPath, [this](const testsupport::RecordedRequest &) {
            Json data = Json::object();
            data["v"] = ++m_answers;
            return FakeResponse::envelope(data);
        });
        HttpClientOptions options;
        options.baseUrl = m_server.baseUrl();
        m_cache = std::make_shared<PrimaryPageCache>(
            GetParam(), m_preferences, m_secure, QStringLiteral("prod:test"), m_clock);
        m_cache->configure(QStringLiteral("u1"), 1);
        NetworkClientSettings settings;
        settings.httpClient = std::make_shared<HttpClient>(options);
        settings.policies = { std::make_shared<PageCacheRequestPolicy>(m_cache) };
        m_client = std::make_unique<NetworkClient>(std::move(settings));
    }

    void TearDown() override
    {
        m_client.reset();
        m_cache.reset();
        testsupport::runUntilIdle([this] { return m_secure.runningCount() == 0; });
    }

    QCoro::Task<int> getJoined()
    {
        NetworkRequestArgs args;
        args.offlineSection = QStringLiteral("groups");
        args.offlineView = QStringLiteral("groups:joined");
        return m_client->get<int>(
            kPath, [](const Json &data) { return data.at("v").get<int>(); }, std::move(args));
    }

    FakeApiServer m_server;
    int m_answers = 0;
    testsupport::FakeClock m_clock;
    InMemoryPreferencesStore m_preferences;
    InMemorySecureStore m_secure;
    std::shared_ptr<PrimaryPageCache> m_cache;
    std::unique_ptr<NetworkClient> m_client;
};

TEST_P(NetworkClientPageCacheTest, SecondReadWithinThirtySecondsIsServedFromTheCacheOnlyWhenItIsOn)
{
    const bool enabled = GetParam();
    EXPECT_EQ(m_client->mobileDisplayCacheEnabled(), enabled);
    EXPECT_EQ(runTask(getJoined()), 1);
    m_clock.advance(10s);
    EXPECT_EQ(runTask(getJoined()), enabled ? 1 : 2);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("GET"), kPath), enabled ? 1 : 2);
    if (enabled) {
        EXPECT_EQ(m_preferences.keys().size(), 1);
    } else {
        EXPECT_TRUE(m_preferences.keys().isEmpty());
        EXPECT_EQ(m_preferences.writeCount(), 0);
        EXPECT_TRUE(m_secure.calls().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Switch, NetworkClientPageCacheTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "On" : "Off"; });

} // namespace
