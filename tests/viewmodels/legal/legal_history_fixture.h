/*
 * Gives legal history tests a provider container wired to a fake API server, and a builder for one
 * page of history. The constructor builds the client from the server's address and overrides the
 * network client provider with it; signing in and out goes through the container's session store.
 */
#pragma once

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "platform/http/http_client.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/fake_api_server.h"

#include <memory>

namespace legaltest {

// A container whose network client talks to the loopback server, with a session that tests sign in and out.
struct LegalHistoryFixture {
    // Members are destroyed in reverse order, so the container goes before the server its client
    // points at.
    testsupport::FakeApiServer server;
    std::unique_ptr<ProviderContainer> container;

    LegalHistoryFixture()
    {
        HttpClientOptions options;
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
        NetworkClientSettings settings;
        settings.httpClient = std::make_shared<HttpClient>(std::move(options));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(std::make_shared<NetworkClient>(std::move(settings))) });
    }

    void signIn(const char *userId)
    {
        // The token is derived from the user id (user 7 gets access-7), so different users have
        // different tokens.
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("access-") + QString::fromUtf8(userId), QStringLiteral("entry_home"),
                QStringLiteral("refresh"),
                { .persist = false, .startsNewAuthentication = true, .userId = QString::fromUtf8(userId) });
    }

    void signOut() { container->read(sessionStoreProvider.notifier())->clear(); }
};

inline Json historyPage(const QString &cursor, int items = 1, const char *revision = "pp-1")
{
    Json list = Json::array();
    for (int i = 0; i < items; ++i) {
        list.push_back(Json { { "accepted_at", "2024-06-30T20:00:00Z" },
            { "documents",
                Json::array({ Json { { "type", "privacy_policy" }, { "revision", revision }, { "sha256", std::string(64, 'a') } },
                    Json { { "type", "user_agreement" }, { "revision", "ua-1" }, { "sha256", std::string(64, 'b') } } }) } });
    }
    // A null cursor becomes an empty string here, not a JSON null.
    return Json { { "items", list }, { "next_cursor", cursor.toStdString() } };
}

} // namespace legaltest
