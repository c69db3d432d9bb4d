#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class HttpClient;
class LegalReleaseBinding;
class NetworkClient;
struct AppConfig;

// Fetches the remote legal update list and the HTML of remote documents. It runs during start-up before the app
// is shown, so it has a bare HTTP client of its own: 3 s to connect and to receive, no redirects, and none of the
// app's interceptors (no fixed headers, request id, device id or bearer token).
class RemoteLegalRepository final {
public:
    // Over the API origin and web origin of this build.
    RemoteLegalRepository();
    explicit RemoteLegalRepository(const AppConfig &config);
    ~RemoteLegalRepository();
    RemoteLegalRepository(const RemoteLegalRepository &) = delete;
    RemoteLegalRepository &operator=(const RemoteLegalRepository &) = delete;

    static constexpr int kMaxUpdates = 100;
    static constexpr qsizetype kMaxDocumentBytes = 1'048'576;

    // GET "/api/v2/legal-updates" for the shipped release's client release id and platform: the update objects
    // in the server's order. Every failure is an ApiException; a list that is not an array of at most 100
    // objects is invalidResponse.
    [[nodiscard]] QCoro::Task<QList<Json>> updates(const LegalReleaseBinding &shipped) const;

    // The HTML text of web origin + "/legal/releases/" + revision + ".html". A revision outside
    // [A-Za-z0-9_-]{1,80} fails with ClientError::legalFormat("Invalid document revision") before anything is sent; a
    // status outside 200-299 (a redirect too) with the HttpError; more than 1 MiB with "Invalid document
    // size"; bytes that are not UTF-8 with "Invalid document encoding". The caller verifies the digest.
    [[nodiscard]] QCoro::Task<QString> document(QString revision) const;

    // Closes the client at once; requests in flight fail with a cancel error.
    void close();

private:
    std::shared_ptr<HttpClient> m_httpClient;
    std::shared_ptr<NetworkClient> m_networkClient;
    QString m_apiBaseUrl;
    QString m_webOrigin;
};
