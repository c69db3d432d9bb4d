/*
 * Starts a local platform on a temporary folder and talks to it over HTTP, so that a test can
 * treat the exchange as one blocking step. The constructor and later restarts share restart(),
 * which builds fresh options and a new platform each time. call() turns JSON into bytes and passes
 * them to callRaw(), which sends the request, runs the event loop through waitUntil() and copies
 * the finished reply into an Answer.
 */
#include "support/platform_harness.h"

#include "core/server_context.h"
#include "store/session_token_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <stdexcept>

namespace servertest {

qint64 Answer::code() const
{
    // A missing code reads as -1, which keeps a body that is no envelope apart from an envelope
    // with code 0.
    return json::integer(envelope, "code").value_or(-1);
}

const Json &Answer::data() const
{
    // Static because the result is a reference and must outlive the call.
    static const Json none;
    if (!envelope.is_object() || !envelope.contains("data"))
        return none;
    return envelope["data"];
}

QByteArray Answer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        // The condition is tested before the time, so one that already holds succeeds even with a
        // timeout of 0.
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

PlatformHarness::PlatformHarness()
{
    // restart() stores the platform before starting it, so error() can be read here after a failed
    // start.
    if (!restart())
        throw std::runtime_error("platform did not start: " + m_platform->error().toStdString());
}

bool PlatformHarness::restart(const std::function<void(LocalPlatform::Options &)> &adjust)
{
    // The folder is let go with the running platform before the next one takes it.
    m_platform.reset();
    // Built anew on each call: what one restart adjusted does not carry over to the next.
    LocalPlatform::Options options;
    options.dataDir = m_dir.path();
    options.requestLog = false;
    if (adjust)
        adjust(options);
    m_platform = std::make_unique<LocalPlatform>(options);
    return m_platform->start();
}

PlatformHarness::~PlatformHarness() = default;

QString PlatformHarness::tokenFor(qint64 userId)
{
    return m_platform->context().sessions.issue(userId).accessToken;
}

Answer PlatformHarness::call(const QByteArray &method, const QString &path, const Json &body, const QString &token,
    const QList<QPair<QByteArray, QByteArray>> &headers)
{
    return callRaw(method, path, body.is_null() ? QByteArray() : json::bytes(body),
        body.is_null() ? QByteArray() : QByteArrayLiteral("application/json"), token, headers);
}

Answer PlatformHarness::callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
    const QByteArray &contentType, const QString &token, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(QUrl(origin() + path));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Set last, so a header given by the caller replaces the Authorization header made from the
    // token.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    if (!waitUntil([reply] { return reply->isFinished(); }, 15000))
        throw std::runtime_error("no answer for " + path.toStdString());
    Answer answer;
    // A reply also finishes when the connection fails; it then has no status attribute and this
    // gives 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // A body that does not parse leaves a null envelope, while the raw body stays available.
    answer.envelope = json::parse(answer.body).value_or(Json());
    reply->deleteLater();
    return answer;
}

} // namespace servertest
