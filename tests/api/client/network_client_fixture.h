#pragma once

#include "api/client/app_http_client.h"
#include "api/client/app_transaction_request_policy.h"
#include "api/client/comment_presentation_request_policy.h"
#include "api/client/companion_request_policy.h"
#include "api/client/network_client.h"
#include "api/client/offline_write_request_policy.h"
#include "api/client/page_cache_request_policy.h"
#include "config/app_config.h"
#include "support/fake_api_server.h"
#include "support/fake_clock.h"

#include <memory>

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

    std::shared_ptr<HttpClient> httpClient()
    {
        AppConfig config = loopbackConfig(server);
        if (refused)
            config.apiOrigin = QStringLiteral("http://127.0.0.1:1");
        return buildAppHttpClient(deviceId, {}, false, {}, config, clock);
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
};

} // namespace testsupport
