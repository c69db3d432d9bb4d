/*
 * Fetches remote legal updates and legal documents over one shared HTTP client, set up in the
 * constructor and closed by the destructor. The update list goes through a network client that
 * decodes JSON and reports format errors, while a document is read as raw bytes and decoded here,
 * since its digest depends on the exact text. Closing the HTTP client therefore ends both kinds of
 * request.
 */
#include "api/legal/remote_legal_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/legal/legal_endpoint.h"
#include "config/app_config.h"
#include "models/legal/legal_release_binding.h"
#include "platform/http/http_client.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/regex.h"

#include <QStringDecoder>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 3000ms;

// An empty array is a valid answer; 100 elements pass and 101 are refused.
QList<Json> decodeUpdateList(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto updates = object.find("updates");
    // A format error, so that the network client reports the list as an invalid response.
    if (updates == object.end() || !updates->is_array() || updates->size() > RemoteLegalRepository::kMaxUpdates)
        throw JsonFormatError("Invalid legal update list");
    QList<Json> list;
    list.reserve(qsizetype(updates->size()));
    for (const Json &element : *updates)
        list.append(ApiDecoders::object(element));
    return list;
}

QString strictUtf8(const QByteArray &bytes)
{
    // The initial BOM is kept: the digest is checked over the text's bytes, which must be the bytes received.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs when the result is assigned to a QString, so hasError() means something
    // only after this line. As the decoder is stateless, a sequence cut off at the end counts as
    // an error too.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw ClientError::legalFormat(QStringLiteral("Invalid document encoding"));
    return text;
}

} // namespace

RemoteLegalRepository::RemoteLegalRepository()
    : RemoteLegalRepository(AppConfig::current())
{
}

// The web origin loses its trailing slash because document() appends a path that starts with one.
RemoteLegalRepository::RemoteLegalRepository(const AppConfig &config)
    : m_apiBaseUrl(config.apiBaseUrl())
    , m_webOrigin(AppConfig::withoutTrailingSlash(config.webOrigin))
{
    HttpClientOptions options;
    options.baseUrl = m_apiBaseUrl;
    options.connectTimeout = kTimeout;
    options.receiveTimeout = kTimeout;
    options.followRedirects = false;
    m_httpClient = std::make_shared<HttpClient>(std::move(options));

    NetworkClientSettings settings;
    settings.httpClient = m_httpClient;
    m_networkClient = std::make_shared<NetworkClient>(std::move(settings));
}

RemoteLegalRepository::~RemoteLegalRepository()
{
    close();
}

QCoro::Task<QList<Json>> RemoteLegalRepository::updates(const LegalReleaseBinding &shipped) const
{
    // Everything the coroutine needs is copied before its first suspension: the caller's release may not live.
    const std::shared_ptr<NetworkClient> client = m_networkClient;
    const QString url = LegalEndpoint::v2(m_apiBaseUrl, QStringLiteral("/legal-updates"));
    NetworkRequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["client_release_id"] = shipped.clientReleaseId().toStdString();
    args.queryParameters["platform"] = shipped.platform().toStdString();
    // The lambda captures nothing and takes its arguments by value: parameters live in the
    // coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    return [](std::shared_ptr<NetworkClient> client, QString url, NetworkRequestArgs args) -> QCoro::Task<QList<Json>> {
        auto request = client->get<QList<Json>>(url, &decodeUpdateList, std::move(args));
        co_return co_await std::move(request);
    }(client, url, std::move(args));
}

QCoro::Task<QString> RemoteLegalRepository::document(QString revision) const
{
    // The revision becomes part of the URL path, so the pattern leaves out slashes, dots and
    // percent signs: "terms_2-a" passes, "../a" does not.
    static const QRegularExpression revisionPattern = Regex::anchored(QStringLiteral("[A-Za-z0-9_-]{1,80}"));
    if (!Regex::fullMatch(revisionPattern, revision))
        throw ClientError::legalFormat(QStringLiteral("Invalid document revision"));
    // Keeps the client object alive across the suspension even if the repository is destroyed
    // meanwhile.
    const std::shared_ptr<HttpClient> client = m_httpClient;
    const QString url = m_webOrigin + QStringLiteral("/legal/releases/") + revision + QStringLiteral(".html");
    RequestOverrides overrides;
    overrides.responseType = ResponseType::bytes;
    auto request = client->request(url, QStringLiteral("GET"), {}, Json::object(), std::move(overrides));
    const HttpResponse response = co_await std::move(request);
    // The limit counts received bytes, not characters; exactly 1,048,576 still pass.
    if (response.rawBody.size() > kMaxDocumentBytes)
        throw ClientError::legalFormat(QStringLiteral("Invalid document size"));
    co_return strictUtf8(response.rawBody);
}

void RemoteLegalRepository::close()
{
    // Makes a second call harmless, as when the destructor follows an explicit close().
    if (m_httpClient && !m_httpClient->isClosed())
        m_httpClient->close(true);
}
