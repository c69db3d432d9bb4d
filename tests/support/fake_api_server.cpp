/*
 * Serves scripted HTTP answers to a client under test and keeps a record of what it received.
 * handleRequest() turns the incoming request into a RecordedRequest, stores it, looks for a
 * matching route and passes the resulting FakeResponse to answer(), which writes the HTTP text
 * straight to the socket. The registration methods differ only in the path predicate they hand to
 * addRoute(). The helpers on RecordedRequest work on the stored bytes, so tests can call them
 * after the exchange is over.
 */
#include "support/fake_api_server.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace testsupport {

namespace {

// Routes and requestCount() compare against these upper-case names, which is why both upper-case
// the method they are given.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// Codes not listed still get a non-empty phrase, so the status line keeps its usual three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Splits before decoding, so an encoded "%26" or "%3D" stays inside its key or value. For example
// "a=1&b&c=x%20y" gives (a, "1"), (b, "") and (c, "x y").
QList<QPair<QString, QString>> decodeQuery(const QString &rawQuery)
{
    QList<QPair<QString, QString>> pairs;
    if (rawQuery.isEmpty())
        return pairs;
    for (const QString &item : rawQuery.split(QLatin1Char('&'))) {
        // Only the first equals sign separates: "a=b=c" becomes key "a" with value "b=c".
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? item : item.left(equals);
        const QString value = equals < 0 ? QString() : item.mid(equals + 1);
        pairs.append({ QUrl::fromPercentEncoding(key.toLatin1()), QUrl::fromPercentEncoding(value.toLatin1()) });
    }
    return pairs;
}

QByteArray dispositionParameter(const QByteArray &disposition, const QByteArray &name)
{
    // The leading "; " keeps a search for `name` from matching the tail of `filename="`.
    const QByteArray key = "; " + name + "=\"";
    const qsizetype start = disposition.indexOf(key);
    if (start < 0)
        return {};
    const qsizetype valueStart = start + key.size();
    const qsizetype end = disposition.indexOf('"', valueStart);
    // A value without its closing quote counts as absent.
    return end < 0 ? QByteArray() : disposition.mid(valueStart, end - valueStart);
}

} // namespace

// Returns the first pair when a key repeats. A key sent without a value gives an empty string,
// while a key that was not sent gives nullopt. Keys compare with case.
std::optional<QString> RecordedRequest::queryValue(const QString &key) const
{
    for (const auto &[name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

QList<RecordedRequest::FormSection> RecordedRequest::formSections() const
{
    QList<FormSection> sections;
    const QByteArray type = header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return sections;
    // 9 is the length of "boundary="; in the body, each delimiter is the boundary with two dashes
    // in front.
    const QByteArray delimiter = "--" + type.mid(at + 9).trimmed();
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        const qsizetype sectionStart = position + delimiter.size();
        // Two dashes right after a delimiter mark the closing one, so no section follows.
        if (body.mid(sectionStart, 2) == "--")
            break;
        // The section runs up to the next delimiter, less a CRLF at either end. With sectionStart
        // 50 and next 150 it is 96 bytes from offset 52, dropping bytes 50-51 and 148-149.
        const qsizetype next = body.indexOf(delimiter, sectionStart);
        if (next < 0)
            break;
        // Each section: CRLF, headers, a blank line, the content, CRLF before the next delimiter.
        const QByteArray section = body.mid(sectionStart + 2, next - sectionStart - 4);
        const qsizetype split = section.indexOf("\r\n\r\n");
        // A section without the blank line has no recognizable end of headers and is left out of
        // the result.
        if (split >= 0) {
            FormSection parsed;
            for (const QByteArray &line : section.left(split).split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.startsWith("Content-Disposition:")) {
                    // A missing filename parameter comes back empty, which is how a plain field is
                    // told from a file.
                    parsed.name = QString::fromUtf8(dispositionParameter(trimmed, "name"));
                    parsed.filename = QString::fromUtf8(dispositionParameter(trimmed, "filename"));
                } else if (trimmed.startsWith("Content-Type:")) {
                    // 13 is the length of "Content-Type:".
                    parsed.contentType = trimmed.mid(13).trimmed();
                }
            }
            // Skips the four bytes of the blank-line separator. The content is not trimmed, so
            // binary data and trailing line breaks survive.
            parsed.body = section.mid(split + 4);
            sections.append(parsed);
        }
        position = next;
    }
    return sections;
}

FakeResponse FakeResponse::json(int status, const Json &body)
{
    return raw(status, QByteArray::fromStdString(body.dump()), QByteArrayLiteral("application/json"));
}

FakeResponse FakeResponse::envelope(const Json &data)
{
    return json(200, Json { { "code", 0 }, { "message", "ok" }, { "data", data } });
}

FakeResponse FakeResponse::raw(int status, QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    // Passing an empty contentType produces an answer with no Content-Type header at all.
    if (!contentType.isEmpty())
        response.headers.append({ QByteArrayLiteral("Content-Type"), std::move(contentType) });
    return response;
}

FakeResponse FakeResponse::redirect(int status, QByteArray location)
{
    FakeResponse response;
    response.status = status;
    response.headers.append({ QByteArrayLiteral("Location"), std::move(location) });
    return response;
}

FakeResponse FakeResponse::never()
{
    FakeResponse response;
    response.neverAnswer = true;
    return response;
}

// Returns the object itself so calls can be chained. Zero or a negative delay means an immediate
// answer.
FakeResponse &FakeResponse::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

FakeResponse &FakeResponse::withHeader(QByteArray name, QByteArray value)
{
    headers.append({ std::move(name), std::move(value) });
    return *this;
}

FakeApiServer::FakeApiServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
    // Port 0 lets the system choose a free port, and listen() returns the one it took, so servers
    // running in parallel do not collide.
    m_port = listen(QHostAddress::LocalHost, 0);
}

QString FakeApiServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

void FakeApiServer::addRoute(const QString &method, std::function<bool(const QString &)> matches, Handler handler)
{
    m_routes.append({ method.toUpper(), std::move(matches), std::move(handler) });
}

void FakeApiServer::on(const QString &method, const QString &path, Handler handler)
{
    // The candidate is the recorded path, still percent-encoded and without its query, so `path`
    // has to be written that way too.
    addRoute(
        method, [path](const QString &candidate) { return candidate == path; }, std::move(handler));
}

void FakeApiServer::on(const QString &method, const QString &path, FakeResponse response)
{
    // The lambda keeps its own copy of the response and returns it for each matching request.
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeApiServer::onPrefix(const QString &method, const QString &prefix, Handler handler)
{
    addRoute(
        method, [prefix](const QString &candidate) { return candidate.startsWith(prefix); }, std::move(handler));
}

void FakeApiServer::onMatch(const QString &method, const QRegularExpression &pattern, Handler handler)
{
    // Anchoring rebuilds the expression from its text alone, so the options, such as case
    // insensitivity, have to be passed along again.
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(pattern.pattern()), pattern.patternOptions());
    addRoute(
        method, [anchored](const QString &candidate) { return anchored.match(candidate).hasMatch(); },
        std::move(handler));
}

void FakeApiServer::clearHandlers()
{
    m_routes.clear();
}

int FakeApiServer::requestCount(const QString &method, const QString &path) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
        [&](const RecordedRequest &request) { return request.method == method.toUpper() && request.path == path; }));
}

bool FakeApiServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    // Kept encoded so that "%2F" inside a segment stays distinct from a real slash.
    recorded.path = request.url().path(QUrl::FullyEncoded);
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded);
    recorded.query = decodeQuery(recorded.rawQuery);
    recorded.headers = request.headers();
    recorded.body = request.body();
    // The last argument turns parse exceptions off: a body that is not JSON yields a discarded
    // value, and `json` then stays unset.
    Json parsed = Json::parse(recorded.body.cbegin(), recorded.body.cend(), nullptr, false);
    if (!recorded.body.isEmpty() && !parsed.is_discarded())
        recorded.json = std::move(parsed);
    // Stored before the handler runs, so a handler that asks for requestCount() already finds the
    // current request included.
    m_requests.append(recorded);

    // This is the answer when no route matches, in the same code, message and data shape as
    // envelope().
    FakeResponse response
        = FakeResponse::json(404, Json { { "code", 40400 }, { "message", "not found" }, { "data", nullptr } });
    // Walks from the newest route back, so a test can override a general route by adding a
    // specific one later.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if ((it->method == QLatin1String("*") || it->method == recorded.method) && it->matches(recorded.path)) {
            response = it->handler(recorded);
            break;
        }
    }
    // Returning true reports the request as handled although nothing is written, so
    // missingHandler() is not used and the client keeps waiting.
    if (response.neverAnswer)
        return true;
    if (response.delayMs <= 0) {
        answer(socket, response);
        return true;
    }
    // The client may hang up during the delay and its socket be deleted; the QPointer then reads
    // null. Having `this` as context drops the timer if the server is destroyed first.
    QTimer::singleShot(response.delayMs, this, [this, socket = QPointer<QTcpSocket>(socket), response]() {
        if (socket)
            answer(socket, response);
    });
    return true;
}

void FakeApiServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    answer(socket, FakeResponse::raw(500, "unhandled"));
}

void FakeApiServer::answer(QTcpSocket *socket, const FakeResponse &response)
{
    // A client that has disconnected or is closing gets nothing written.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The connection is not closed after the answer, so the length is what tells the client where
    // the body ends.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    socket->write(head + response.body);
}

} // namespace testsupport
