#pragma once

#include "app/local_platform.h"
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace servertest {

// What the platform answered: the HTTP status, the raw body and, when it is one, the envelope.
struct Answer {
    int status = 0;
    QByteArray body;
    Json envelope;
    QList<QPair<QByteArray, QByteArray>> headers;

    [[nodiscard]] qint64 code() const;
    [[nodiscard]] const Json &data() const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// A local platform on a temporary folder with the sample world, plain HTTP on a free port, and a client that
// waits for each answer (on the condition that it arrived, never on a fixed time).
class PlatformHarness final {
public:
    PlatformHarness();
    ~PlatformHarness();

    [[nodiscard]] LocalPlatform &platform() { return *m_platform; }
    [[nodiscard]] QString origin() const { return m_platform->origin(); }
    [[nodiscard]] QString dataDir() const { return m_dir.path(); }

    // Stops the platform and starts it again on the same folder (what was stored is there again, sessions
    // included), with the options adjust changes; false with the reason in platform().error() when it did not start.
    bool restart(const std::function<void(LocalPlatform::Options &)> &adjust = {});

    // A bearer token of a fresh session for a sample user, minted directly (no sign-in request).
    [[nodiscard]] QString tokenFor(qint64 userId);

    // Sends a request: path absolute ("/api/v1/home"), body JSON (null for none) or raw bytes.
    Answer call(const QByteArray &method, const QString &path, const Json &body = nullptr, const QString &token = {},
        const QList<QPair<QByteArray, QByteArray>> &headers = {});
    Answer callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
        const QByteArray &contentType, const QString &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalPlatform> m_platform;
    QNetworkAccessManager m_network;
};

// Runs the event loop until condition holds or timeoutMs passed; answers whether it holds.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

} // namespace servertest
