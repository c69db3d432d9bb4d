/*
 * Builds a provider container for benchmarks that behaves as signed in while its requests go to a
 * given origin. The configuration is installed first, then the HTTP client is built from it and
 * placed behind the provider overrides, and the session is set on the finished container.
 */
#pragma once

#include "api/client/app_http_client.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/clock.h"

#include <QString>

#include <memory>
#include <vector>

// The app's configuration pointed at origin (a fake server), and a container whose network client talks to it,
// signed in as user 42 with accessToken; extra overrides come first.
inline std::unique_ptr<ProviderContainer> benchSignedInContainer(const QString &origin,
    std::vector<ProviderOverride> overrides = {}, const QString &accessToken = QStringLiteral("h.e30.s"))
{
    AppConfig config;
    config.apiOrigin = origin;
    config.webOrigin = origin;
    config.environment = QStringLiteral("prod");
    config.channel = QStringLiteral("prod");
    config.version = QStringLiteral("1.0.0");
    config.platform = QStringLiteral("windows");
    config.networkTimeout = 10000;
    AppConfig::overrideCurrent(config);
    NetworkClientSettings settings;
    settings.httpClient = buildAppHttpClient(QStringLiteral("device-1"), {}, false, {}, config, Clock::system());
    // The HTTP client must already be in settings here. The next override hands out the same one,
    // so code reading either provider shares it.
    overrides.push_back(networkClientProvider.overrideWithValue(std::make_shared<NetworkClient>(settings)));
    overrides.push_back(appHttpClientProvider.overrideWithValue(settings.httpClient));
    // Replaces the provider's action with one that does nothing.
    overrides.push_back(sessionDiagnosticsClearProvider.overrideWithValue([] {}));
    auto container = std::make_unique<ProviderContainer>(std::move(overrides));
    // The session goes in through the container's own notifier, so it has to wait until the
    // container exists.
    container->read(sessionStoreProvider.notifier())
        ->setSession(accessToken, QStringLiteral("entry_home"), QStringLiteral("ref"),
            { .persist = false, .userId = QStringLiteral("42") });
    return container;
}
