/*
 * Puts the app's HTTP client together: options from the build configuration first, then the
 * interceptors one after another. The short overload passes the current configuration and the
 * system clock to the full one, which does the work. The provider at the end calls the short
 * overload with the watched device id and binding, adds an interceptor for server answers and
 * closes the client on disposal. The client has to exist before its interceptors, because the
 * token factory takes it as an argument.
 */
#include "api/client/app_http_client.h"

#include "api/client/request_metadata_interceptor.h"
#include "api/client/safe_network_log_interceptor.h"
#include "api/client/server_answers.h"
#include "config/app_config.h"
#include "platform/http/http_client.h"
#include "providers/ref.h"
#include "utils/clock.h"
#include "utils/text.h"

std::shared_ptr<HttpClient> buildAppHttpClient(const QString &deviceId,
    const TokenInterceptorFactory &tokenInterceptor, bool enableLogs, OnUserSnapshot onUserSnapshot,
    std::shared_ptr<HttpInterceptor> diagnostics)
{
    return buildAppHttpClient(deviceId, tokenInterceptor, enableLogs, std::move(onUserSnapshot), AppConfig::current(),
        Clock::system(), std::move(diagnostics));
}

std::shared_ptr<HttpClient> buildAppHttpClient(const QString &deviceId,
    const TokenInterceptorFactory &tokenInterceptor, bool enableLogs, OnUserSnapshot onUserSnapshot,
    const AppConfig &config, Clock &clock, std::shared_ptr<HttpInterceptor> diagnostics)
{
    HttpClientOptions options;
    options.baseUrl = config.apiBaseUrl();
    // With no configured time-out the options keep their own defaults; one configured value serves
    // connecting, sending and receiving alike.
    if (config.networkTimeout) {
        const std::chrono::milliseconds timeout(*config.networkTimeout);
        options.connectTimeout = timeout;
        options.sendTimeout = timeout;
        options.receiveTimeout = timeout;
    }
    options.contentType = QStringLiteral("application/json");
    options.responseType = ResponseType::json;
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("X-Platform"), config.platform);
    options.headers.set(QStringLiteral("X-App-Version"), config.version);
    // A channel made only of blanks counts as none, and the header is then left out rather than
    // sent empty.
    const QString channel = Text::trim(config.channel);
    if (!channel.isEmpty())
        options.headers.set(QStringLiteral("X-App-Channel"), channel);

    auto client = std::make_shared<HttpClient>(std::move(options));
    client->addInterceptor(std::make_shared<RequestMetadataInterceptor>(deviceId, clock));
    // A missing factory, or one that returns null, leaves the client without token handling. The
    // factory gets a plain reference: a shared pointer kept by the interceptor would form a cycle
    // with the client that owns it.
    if (tokenInterceptor) {
        if (auto interceptor = tokenInterceptor(*client, std::move(onUserSnapshot)))
            client->addInterceptor(std::move(interceptor));
    }
    if (diagnostics)
        client->addInterceptor(std::move(diagnostics));
    if (enableLogs)
        client->addInterceptor(std::make_shared<SafeNetworkLogInterceptor>(clock));
    return client;
}

const Provider<QString> deviceIdProvider("deviceIdProvider", [](Ref &) { return QString(); });

const Provider<std::shared_ptr<HttpClient>> appHttpClientProvider("appHttpClientProvider", [](Ref &ref) {
    const QString deviceId = ref.watch(deviceIdProvider);
    const AppHttpClientBinding binding = ref.watch(appHttpClientBindingProvider);
    auto client
        = buildAppHttpClient(deviceId, binding.tokenInterceptor, false, binding.onUserSnapshot, binding.diagnostics);
    // Added after the build, so it comes last in the chain. The provider is read, not watched:
    // only a new device id or binding is meant to rebuild the client.
    client->addInterceptor(ServerAnswers::interceptor(ref.read(serverAnswersProvider)));
    ref.onDispose([client]() { client->close(true); });
    return client;
});
