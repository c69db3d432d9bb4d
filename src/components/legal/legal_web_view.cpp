/*
 * Fetches one HTML page and shows an isolated copy of it in a child view. load() drops a running
 * request and sends a new one; onFinished() then reports a failure or swaps in the new view.
 * m_reply marks the request that counts and also answers isLoading().
 */
#include "components/legal/legal_web_view.h"

#include "components/legal/legal_html_isolation.h"
#include "components/legal/legal_html_view.h"
#include "platform/http/network_access.h"
#include "platform/http/trusted_certificates.h"

#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A page that has not arrived by then counts as failed, so the user gets "重新加载" instead of a bar that
// never ends.
constexpr int kTransferTimeoutMs = 30000;

QString decodeHtml(const QByteArray &body)
{
    // The charset of the page's own meta tag or byte order mark, UTF-8 otherwise.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    // A page can name a charset that Qt has no decoder for; its bytes are then read as UTF-8.
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder.decode(body);
}

} // namespace

LegalWebView::LegalWebView(QUrl address, QWidget *parent)
    : QWidget(parent)
    , m_address(std::move(address))
    , m_network(new NetworkAccess(this))
{
    TrustedCertificates::installBuiltIn();
    setObjectName(QStringLiteral("legal-web-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

LegalWebView::~LegalWebView()
{
    if (m_reply) {
        // Disconnecting first keeps a finished signal raised by abort() from reaching an object
        // that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void LegalWebView::load()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    network_module::WireRequest request;
    request.url = m_address;
    request.transferTimeoutMs = kTransferTimeoutMs;
    NetworkReply *reply = m_network->send(request);
    m_reply = reply;
    // 50 of 200 bytes give 25; the clamp holds the value at 100 if more arrives than was
    // announced.
    connect(reply, &NetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Without a length the progress stays unknown (0) until the page is complete.
        if (total > 0)
            Q_EMIT progressChanged(int(std::clamp<qint64>(received * 100 / total, 0, 100)));
    });
    connect(reply, &NetworkReply::finished, this, [this, reply] { onFinished(reply); });
    Q_EMIT loadStarted();
    Q_EMIT progressChanged(0);
}

void LegalWebView::onFinished(NetworkReply *reply)
{
    reply->deleteLater();
    // A reply that a newer load() has replaced must not touch the view or the state.
    if (reply != m_reply)
        return;
    // Cleared before any signal, so a slot sees isLoading() as false and may call load() again.
    m_reply = nullptr;
    const int status = reply->statusCode().value_or(0);
    // A reply without a status counts as 0 and so fails the range check. A failure returns before
    // the old view is deleted, so a page loaded earlier stays on screen.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString description = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                             : QStringLiteral("HTTP %1").arg(status);
        Q_EMIT loadFailed(true, description);
        return;
    }
    const QString html = decodeHtml(reply->readAll());
    delete m_view;
    m_view = legalHtmlView(isolatedLegalHtml(html), this);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout()->addWidget(m_view);
    Q_EMIT progressChanged(100);
    Q_EMIT loadStopped();
}
