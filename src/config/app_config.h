#pragma once

#include <QString>

#include <optional>

// Settings fixed when the client is built. Nothing here is read from a file or the environment.
struct AppConfig final {
    QString apiOrigin;
    QString webOrigin;
    QString environment;
    QString channel;
    QString version;
    QString platform;
    // Milliseconds for the connect, send and receive time-outs; none means no time-out.
    std::optional<int> networkTimeout;
    // The build number of this version ("42"); empty when the build gave none.
    QString buildNumber;
    // Where users write when the app cannot send their feedback (signed out, appeals against a ban). It shows in
    // the help answers the FAQ search looks through, so it should not contain words users search for.
    QString supportEmail;
    // The chat service's WebSocket ("wss://127.0.0.1:18443/im/socket"); empty runs the in-process chat service.
    QString imEndpoint;

    // "1.0.0 (42)", or the version alone without a build number; empty without a version.
    [[nodiscard]] QString versionLabel() const;

    // The build type this client was compiled as ("Release" for a packaged client, "Develop" for the developer
    // build): a fact of the program itself, which no configuration given to overrideCurrent() changes.
    [[nodiscard]] static QString buildType();

    // The origin followed by "/api/v1": the base of every relative REST path.
    [[nodiscard]] QString apiBaseUrl() const;
    // The same origin with "/api/v2", for the endpoints that live there.
    [[nodiscard]] QString apiV2BaseUrl() const;

    // The configuration of this build, or the one given to overrideCurrent().
    [[nodiscard]] static const AppConfig &current();
    // Points the whole process at another configuration (an end-to-end run against a loopback server). Call it
    // before the client starts: whatever read current() earlier keeps what it read.
    static void overrideCurrent(AppConfig config);

    // The origin without trailing slashes, ready for a path to be appended.
    [[nodiscard]] static QString withoutTrailingSlash(QString origin);

    // Reads the time-out text: trimmed, decimal, and only a positive value counts.
    [[nodiscard]] static std::optional<int> parseNetworkTimeout(const QString &text);
};
