#pragma once

#include "api/client/app_http_client.h"
#include "api/client/app_transaction_request_policy.h"
#include "api/client/comment_presentation_request_policy.h"
#include "api/client/companion_request_policy.h"
#include "api/client/network_client.h"
#include "api/client/offline_write_request_policy.h"
#include "api/client/page_cache_request_policy.h"
#include "config/app_config.h"
#include "platform/http/http_client.h"
#include "support/fake_api_server.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace testsupport {

inline AppConfig loopbackConfig(const FakeApiServer &server)
{
    AppConfig config;
    config.apiOrigin = server.baseUrl();
    config.webOrigin = server.baseUrl();
    config.environment = QStringLiteral("prod");
    config.channel = QStringLiteral(" prod ");
    config.version = QStringLiteral("1.0.0");
    config.platform = QStringLiteral("windows");
    config.networkTimeout = 2000;
    return config;
}

// The same answer to every request a prefix route matches.
inline FakeApiServer::Handler always(FakeResponse response)
{
    return [response](const RecordedRequest &) { return response; };
}

// A NetworkClient over the app HTTP client against the loopback server, with the application's policies in the
// application's order; the fields can be changed before client().
//
// When the fixture goes, the requests its HTTP clients still have in flight are called off and what they resume
// runs then, while the loopback server still exists: work a test did not wait for does not resume inside a later
// test, and no request keeps the network manager, and its thread, alive to the end of the program, which crashes
// when that thread wakes after the application object is gone. A fixture that holds objects the resumed work
// reads calls endRequests() itself before they go.
struct NetworkClientFixture {
    FakeApiServer server;
    FakeClock clock;
    NetworkClientSettings settings;
    std::shared_ptr<PageCacheReader> pageCache;
    CompanionRequestGuard companionRequestGuard;
    AppTransactionLoader appTransactionLoader;
    bool membershipAppTransaction = false;
    bool commentPresentationV2 = true;
    QString deviceId = QStringLiteral("device-1");
    // Set to send to a port where nothing listens.
    bool refused = false;

    NetworkClientFixture() = default;
    NetworkClientFixture(const NetworkClientFixture &) = delete;
    NetworkClientFixture &operator=(const NetworkClientFixture &) = delete;
    ~NetworkClientFixture() { endRequests(); }

    std::shared_ptr<HttpClient> httpClient()
    {
        AppConfig config = loopbackConfig(server);
        if (refused)
            config.apiOrigin = QStringLiteral("http://127.0.0.1:1");
        std::shared_ptr<HttpClient> built = buildAppHttpClient(deviceId, {}, false, {}, config, clock);
        m_builtHttpClients.push_back(built);
        return built;
    }

    // Aborts the requests in flight on the HTTP client in settings and on every one httpClient() built, refuses
    // new ones, and runs until the event loop is idle and no request of the process is in flight. The server's
    // handlers go first: they often read the test's own members, which may be gone by now, and a request already
    // on its way is answered "not found" instead.
    void endRequests()
    {
        server.clearHandlers();
        if (settings.httpClient)
            settings.httpClient->close(true);
        for (const std::weak_ptr<HttpClient> &built : m_builtHttpClients)
            if (const std::shared_ptr<HttpClient> live = built.lock())
                live->close(true);
        // A fixture outliving the application has no event loop left to run.
        if (!QCoreApplication::instance())
            return;
        try {
            runUntilSettled();
        } catch (const TimedOut &) {
            ADD_FAILURE() << "requests were still in flight when the test ended";
        }
    }

    std::shared_ptr<NetworkClient> client()
    {
        if (!settings.httpClient)
            settings.httpClient = httpClient();
        NetworkClientSettings built = settings;
        built.policies = policies();
        return std::make_shared<NetworkClient>(std::move(built));
    }

    [[nodiscard]] RequestPolicies policies() const
    {
        RequestPolicies list;
        if (commentPresentationV2)
            list.push_back(std::make_shared<CommentPresentationRequestPolicy>());
        list.push_back(std::make_shared<PageCacheRequestPolicy>(pageCache));
        list.push_back(std::make_shared<CompanionRequestPolicy>(companionRequestGuard));
        list.push_back(std::make_shared<AppTransactionRequestPolicy>(appTransactionLoader, membershipAppTransaction));
        list.push_back(std::make_shared<OfflineWriteRequestPolicy>(pageCache));
        list.insert(list.end(), settings.policies.begin(), settings.policies.end());
        return list;
    }

private:
    std::vector<std::weak_ptr<HttpClient>> m_builtHttpClients;
};

} // namespace testsupport
