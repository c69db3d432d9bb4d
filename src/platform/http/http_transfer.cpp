/*
 * Drives one reply from start to a single outcome, with one timer at a time watching the current
 * phase. Reply signals move the phase forward only, from connecting through sending, when there is
 * a body, to receiving; progress within sending or receiving restarts that phase's timer. A
 * finished reply, an expired timer, an outside abort and a destroyed reply all end in finish(),
 * which the m_done checks keep from running twice. The outcome is filled before done() is emitted,
 * so a listener can read it right away.
 */
#include "platform/http/http_transfer.h"

#include "platform/http/network_access.h"

#include <atomic>

namespace {

// Counts from construction to destruction, so a transfer not yet started, or done but still held,
// is included.
std::atomic<int> g_liveTransfers { 0 };

QString limitText(const std::optional<std::chrono::milliseconds> &limit)
{
    return QString::number(limit ? limit->count() : 0) + QStringLiteral(" ms");
}

} // namespace

HttpTransfer::HttpTransfer(NetworkAccess *network, EncodedRequest request, TransferLimits limits,
    ProgressCallback onSendProgress, ProgressCallback onReceiveProgress, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_request(std::move(request))
    , m_limits(limits)
    , m_onSendProgress(std::move(onSendProgress))
    , m_onReceiveProgress(std::move(onReceiveProgress))
{
    for (QTimer *timer : { &m_connectTimer, &m_sendTimer, &m_receiveTimer })
        timer->setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this]() {
        abort(HttpErrorKind::connectionTimeout, QStringLiteral("连接超时（") + limitText(m_limits.connect) + u'）');
    });
    connect(&m_sendTimer, &QTimer::timeout, this, [this]() {
        abort(HttpErrorKind::sendTimeout, QStringLiteral("发送超时（") + limitText(m_limits.send) + u'）');
    });
    connect(&m_receiveTimer, &QTimer::timeout, this, [this]() {
        abort(HttpErrorKind::receiveTimeout, QStringLiteral("接收超时（") + limitText(m_limits.receive) + u'）');
    });
    ++g_liveTransfers;
}

HttpTransfer::~HttpTransfer()
{
    releaseReply();
    --g_liveTransfers;
}

int HttpTransfer::liveCount()
{
    return g_liveTransfers.load();
}

void HttpTransfer::start()
{
    if (m_phase != Phase::idle)
        return;
    m_reply = m_network->send(m_request.request);
    // An absent or empty body counts as already uploaded, so noteWentOut() skips sending and the
    // send timer is never armed.
    m_uploadComplete = !m_request.request.hasBody || m_request.request.body.isEmpty();
    m_phase = Phase::connecting;
    arm(m_connectTimer, m_limits.connect);

    // Connected only after send() has returned, so a finished signal emitted inside send() would
    // go unheard.
    NetworkReply *reply = m_reply;
    connect(reply, &NetworkReply::requestSent, this, &HttpTransfer::noteWentOut);
    connect(reply, &NetworkReply::uploadProgress, this, &HttpTransfer::onUploadProgress);
    connect(reply, &NetworkReply::metaDataChanged, this, &HttpTransfer::noteAnswerActivity);
    connect(reply, &NetworkReply::readyRead, this, &HttpTransfer::noteAnswerActivity);
    connect(reply, &NetworkReply::downloadProgress, this, &HttpTransfer::onDownloadProgress);
    connect(reply, &NetworkReply::finished, this, &HttpTransfer::onFinished);
    connect(reply, &QObject::destroyed, this, &HttpTransfer::onReplyDestroyed);
}

void HttpTransfer::abort(HttpErrorKind kind, const QString &message)
{
    if (m_done || m_outcome.abortKind)
        return;
    // Recorded before the reply is aborted, because that call runs onFinished() and emits done(),
    // and listeners must already see the kind.
    m_outcome.abortKind = kind;
    m_outcome.abortMessage = message;
    if (m_reply)
        m_reply->abort(); // emits finished at once, which ends the transfer
    // Still needed when there is no reply, as before start(); the finished phase then makes a
    // later start() return without sending.
    if (!m_done)
        finish();
}

// Starting a running timer restarts it with the full limit. A missing or zero limit arms nothing,
// so that phase may last indefinitely.
void HttpTransfer::arm(QTimer &timer, const std::optional<std::chrono::milliseconds> &limit)
{
    if (limit && limit->count() > 0)
        timer.start(*limit);
}

void HttpTransfer::noteWentOut()
{
    if (m_phase != Phase::connecting)
        return;
    m_connectTimer.stop();
    m_outcome.requestWentOut = true;
    if (m_uploadComplete) {
        enterReceiving();
        return;
    }
    m_phase = Phase::sending;
    arm(m_sendTimer, m_limits.send);
}

void HttpTransfer::enterReceiving()
{
    m_sendTimer.stop();
    m_phase = Phase::receiving;
    arm(m_receiveTimer, m_limits.receive);
}

void HttpTransfer::noteAnswerActivity()
{
    // An answer may be the first sign that the request left. With a body pending, this one call
    // then passes from connecting through sending to receiving.
    noteWentOut();
    if (m_phase == Phase::sending)
        enterReceiving(); // the server answers before taking the whole body
    else if (m_phase == Phase::receiving)
        arm(m_receiveTimer, m_limits.receive);
}

void HttpTransfer::onUploadProgress(qint64 sent, qint64 total)
{
    // Qt also reports (0, 0) around body-less requests; that is no progress.
    if (total <= 0)
        return;
    // For 1000 bytes, a first report of 400 moves connecting to sending and restarts the send
    // timer; a report of 1000 ends the upload and starts the receive timer.
    if (sent > 0)
        noteWentOut();
    if (m_phase == Phase::sending) {
        if (sent >= total) {
            m_uploadComplete = true;
            enterReceiving();
        } else {
            arm(m_sendTimer, m_limits.send);
        }
    }
    if (m_onSendProgress)
        m_onSendProgress(sent, total);
}

void HttpTransfer::onDownloadProgress(qint64 received, qint64 total)
{
    if (received <= 0)
        return;
    noteAnswerActivity();
    if (m_onReceiveProgress)
        m_onReceiveProgress(received, total);
}

void HttpTransfer::onFinished()
{
    if (m_done || !m_reply)
        return;
    NetworkReply *reply = m_reply;
    m_outcome.error = reply->error();
    m_outcome.errorText = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
    m_outcome.statusCode = reply->statusCode();
    m_outcome.statusMessage = QString::fromUtf8(reply->reasonPhrase());
    // add() rather than set() keeps repeated fields such as Set-Cookie.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        m_outcome.headers.add(QString::fromLatin1(name), QString::fromUtf8(value));
    bool lengthValid = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthValid);
    if (lengthValid && length >= 0)
        m_outcome.contentLength = length;
    // An aborted reply is closed; reading it would only warn.
    if (reply->isOpen())
        m_outcome.body = reply->readAll();
    m_outcome.finalUrl = reply->url();
    finish();
}

void HttpTransfer::onReplyDestroyed()
{
    // The manager went away with the reply still running (its owner is being destroyed).
    m_reply = nullptr;
    if (m_done)
        return;
    if (!m_outcome.abortKind) {
        m_outcome.abortKind = HttpErrorKind::cancel;
        m_outcome.abortMessage = QStringLiteral("HTTP 客户端已销毁");
    }
    finish();
}

void HttpTransfer::finish()
{
    m_done = true;
    m_phase = Phase::finished;
    for (QTimer *timer : { &m_connectTimer, &m_sendTimer, &m_receiveTimer })
        timer->stop();
    releaseReply();
    Q_EMIT done();
}

void HttpTransfer::releaseReply()
{
    if (!m_reply)
        return;
    NetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnected before the abort below, whose finished signal would otherwise re-enter this
    // transfer, possibly from its destructor.
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    // Deferred because this can run inside one of the reply's own signals.
    reply->deleteLater();
}
