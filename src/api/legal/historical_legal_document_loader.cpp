/*
 * Loads one released legal document and returns its text only when the received bytes match the
 * recorded digest. The revision and digest are checked before any request; the revision then names
 * the page under the web origin, and the body is hashed before it is decoded. The shorter overload
 * supplies the configured origin.
 */
#include "api/legal/historical_legal_document_loader.h"

#include "config/app_config.h"
#include "platform/crypto/crypto.h"
#include "platform/http/http_client.h"
#include "utils/client_error.h"
#include "utils/regex.h"

#include <QRegularExpression>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr auto kDocumentTimeout = 15s;

// A missing field or one of another type gives empty text, which both patterns below refuse.
QString documentText(const Json &document, const char *key)
{
    const auto found = document.is_object() ? document.find(key) : document.end();
    return found != document.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                          : QString();
}

} // namespace

QCoro::Task<QString> loadHistoricalLegalDocument(Json document, QString webOrigin)
{
    const QString revision = documentText(document, "revision");
    const QString digest = documentText(document, "sha256");
    // The revision becomes part of the URL path, so characters such as "/", "." and "?" that could
    // change the address are excluded.
    static const QRegularExpression revisionPattern(QStringLiteral("[A-Za-z0-9_-]{1,80}"));
    static const QRegularExpression digestPattern(QStringLiteral("[a-f0-9]{64}"));
    if (!Regex::fullMatch(revisionPattern, revision) || !Regex::fullMatch(digestPattern, digest))
        throw ClientError::legalFormat(QStringLiteral("Invalid historical document"));

    HttpClientOptions options;
    options.connectTimeout = kDocumentTimeout;
    options.receiveTimeout = kDocumentTimeout;
    options.followRedirects = false;
    // The digest covers the bytes as received; decoding to text and encoding again could alter
    // them.
    options.responseType = ResponseType::bytes;
    // Owned here and closed on every way out, so nothing it started outlives the load.
    auto client = std::make_unique<HttpClient>(std::move(options));
    // Declared after the client, so it is destroyed first and its pointer is still valid when it
    // closes.
    struct CloseOnExit {
        HttpClient *client;
        ~CloseOnExit() { client->close(true); }
    } const closeOnExit { client.get() };

    const QString url = webOrigin + QStringLiteral("/legal/releases/") + revision + QStringLiteral(".html");
    auto fetching = client->request(url);
    const HttpResponse response = co_await std::move(fetching);
    if (Crypto::sha256Hex(response.rawBody) != digest)
        throw ClientError::legalFormat(QStringLiteral("Historical document hash mismatch"));
    co_return QString::fromUtf8(response.rawBody);
}

QCoro::Task<QString> loadHistoricalLegalDocument(Json document)
{
    auto loading = loadHistoricalLegalDocument(std::move(document), AppConfig::current().webOrigin);
    QString text = co_await std::move(loading);
    co_return text;
}
