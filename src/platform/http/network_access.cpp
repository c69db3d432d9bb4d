/*
 * Wraps the network module's session and replies as QObjects with signals, so callers see one
 * reply interface whether or not the module could be loaded. NetworkAccess creates the session on
 * the first send and passes the wire's callbacks on as NetworkReply signals. A reply without a
 * wire stands for a failed send: its readers return fallbacks, and finished still arrives, from
 * the event loop.
 */
#include "platform/http/network_access.h"

#include <QPointer>
#include <QTimer>

NetworkReply::NetworkReply(NetworkAccess *access)
    : QObject(access)
{
}

NetworkReply::~NetworkReply() = default;

void NetworkReply::fail(QString reason)
{
    m_failure = std::move(reason);
    // The caller connects to the reply once send() returned, as it would to a manager's.
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(); });
}

// Without a wire nothing is emitted here; finished comes from the timer set in fail().
void NetworkReply::abort()
{
    if (m_wire)
        m_wire->abort();
}

bool NetworkReply::isRunning() const
{
    return m_wire && m_wire->isRunning();
}

// A reply without a wire reads as finished even before its finished signal has been emitted.
bool NetworkReply::isFinished() const
{
    return !m_wire || m_wire->isFinished();
}

bool NetworkReply::isOpen() const
{
    return m_wire && m_wire->isOpen();
}

// A failed load gives UnknownNetworkError with the reason in errorString() and no status code, so
// HttpTransport::send() treats it as unanswered.
QNetworkReply::NetworkError NetworkReply::error() const
{
    if (!m_wire)
        return QNetworkReply::UnknownNetworkError;
    return QNetworkReply::NetworkError(m_wire->error());
}

QString NetworkReply::errorString() const
{
    return m_wire ? m_wire->errorString() : m_failure.value_or(QString());
}

std::optional<int> NetworkReply::statusCode() const
{
    return m_wire ? m_wire->statusCode() : std::nullopt;
}

QByteArray NetworkReply::reasonPhrase() const
{
    return m_wire ? m_wire->reasonPhrase() : QByteArray();
}

QList<QPair<QByteArray, QByteArray>> NetworkReply::rawHeaderPairs() const
{
    return m_wire ? m_wire->rawHeaderPairs() : QList<QPair<QByteArray, QByteArray>>();
}

QByteArray NetworkReply::rawHeader(const QByteArray &name) const
{
    return m_wire ? m_wire->rawHeader(name) : QByteArray();
}

QUrl NetworkReply::url() const
{
    return m_wire ? m_wire->url() : QUrl();
}

QByteArray NetworkReply::readAll()
{
    return m_wire ? m_wire->readAll() : QByteArray();
}

NetworkAccess::NetworkAccess(QObject *parent)
    : QObject(parent)
{
}

// Replies left to the QObject destructor would outlive this object's members, m_session among
// them.
NetworkAccess::~NetworkAccess()
{
    qDeleteAll(findChildren<NetworkReply *>(Qt::FindDirectChildrenOnly));
}

NetworkReply *NetworkAccess::send(const network_module::WireRequest &request)
{
    auto *reply = new NetworkReply(this);
    // A failure is not remembered here, so the next send() tries to create the session again.
    if (!m_session) {
        QString why;
        if (network_module::NetworkModule *module = network_module::loadNetworkModule(&why))
            m_session = module->createSession();
        if (!m_session) {
            reply->fail(why);
            return reply;
        }
    }
    // The wire's callbacks may outlast the reply, so each checks that it still exists before
    // emitting.
    const QPointer<NetworkReply> self(reply);
    network_module::WireReply::Reports reports;
    reports.requestSent = [self] {
        if (self)
            Q_EMIT self->requestSent();
    };
    reports.uploadProgress = [self](qint64 sent, qint64 total) {
        if (self)
            Q_EMIT self->uploadProgress(sent, total);
    };
    reports.metaDataChanged = [self] {
        if (self)
            Q_EMIT self->metaDataChanged();
    };
    reports.readyRead = [self] {
        if (self)
            Q_EMIT self->readyRead();
    };
    reports.downloadProgress = [self](qint64 received, qint64 total) {
        if (self)
            Q_EMIT self->downloadProgress(received, total);
    };
    reports.finished = [self] {
        if (self)
            Q_EMIT self->finished();
    };
    reply->m_wire = m_session->send(request, std::move(reports));
    return reply;
}

// Also false when the module cannot be loaded.
bool NetworkAccess::isLocalHost(const QString &host)
{
    network_module::NetworkModule *module = network_module::loadNetworkModule();
    return module && module->isLocalHost(host);
}
