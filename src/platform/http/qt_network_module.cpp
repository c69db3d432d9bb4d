// The network module: Qt Network behind the client's requests (platform/http/network_module.h), in a library of its
// own that the client loads with its first request.
#include "platform/http/network_module.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

using network_module::WireReply;
using network_module::WireRequest;

// Translates a wire request into Qt's form; the verb and body are left to QtWireSession::send,
// which picks the matching manager call.
QNetworkRequest networkRequestOf(const WireRequest &wire)
{
    QNetworkRequest request(wire.url);
    // setRawHeader replaces an earlier value of the same name, so of two entries with one name the
    // last is sent.
    for (const auto &[name, value] : wire.headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        wire.redirects == network_module::RedirectPolicy::noLessSafe ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                     : QNetworkRequest::ManualRedirectPolicy);
    // A negative limit counts as 0.
    request.setMaximumRedirectsAllowed(qMax(0, wire.maxRedirects));
    if (wire.noCookies) {
        // Both attributes are needed: the first keeps stored cookies out of the request, the
        // second keeps cookies from the answer out of the jar.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    if (wire.transferTimeoutMs > 0)
        request.setTransferTimeout(wire.transferTimeoutMs);
    return request;
}

// Owns one QNetworkReply, passes its signals on as plain callbacks and answers reads straight from
// it. Should Qt destroy the reply first, the guarded pointer turns null and each read gives a
// fixed fallback instead.
class QtWireReply final : public WireReply {
public:
    QtWireReply(QNetworkReply *reply, Reports reports)
        : m_reply(reply)
    {
        // The reply is both sender and context, so the callbacks are dropped with it. An empty
        // callback is not connected, since calling an empty std::function throws.
        const auto forward = [reply](auto signal, auto report) {
            if (report)
                QObject::connect(reply, signal, reply, std::move(report));
        };
        forward(&QNetworkReply::requestSent, std::move(reports.requestSent));
        forward(&QNetworkReply::uploadProgress, std::move(reports.uploadProgress));
        forward(&QNetworkReply::metaDataChanged, std::move(reports.metaDataChanged));
        forward(&QNetworkReply::readyRead, std::move(reports.readyRead));
        forward(&QNetworkReply::downloadProgress, std::move(reports.downloadProgress));
        forward(&QNetworkReply::finished, std::move(reports.finished));
    }

    ~QtWireReply() override
    {
        if (!m_reply)
            return;
        // No report reaches the owner that goes; the reply is deleted on a later turn, as it may be emitting now.
        QObject::disconnect(m_reply, nullptr, nullptr, nullptr);
        // abort() emits finished before it returns, so the disconnect has to come first, or the
        // report would run while this object is being destroyed.
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }

    void abort() override
    {
        // The finished report runs inside this call, and no member is read after it.
        if (m_reply)
            m_reply->abort();
    }
    [[nodiscard]] bool isRunning() const override { return m_reply && m_reply->isRunning(); }
    // A reply that is gone counts as finished, in line with the cancelled error below, so that
    // nobody waits for it.
    [[nodiscard]] bool isFinished() const override { return !m_reply || m_reply->isFinished(); }
    [[nodiscard]] bool isOpen() const override { return m_reply && m_reply->isOpen(); }
    [[nodiscard]] int error() const override
    {
        return m_reply ? int(m_reply->error()) : int(QNetworkReply::OperationCanceledError);
    }
    [[nodiscard]] QString errorString() const override { return m_reply ? m_reply->errorString() : QString(); }
    [[nodiscard]] std::optional<int> statusCode() const override
    {
        // The attribute stays invalid until an HTTP status arrives, so a refused connection gives
        // no status rather than 0.
        const QVariant status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
    }
    [[nodiscard]] QByteArray reasonPhrase() const override
    {
        return m_reply ? m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray() : QByteArray();
    }
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override
    {
        return m_reply ? m_reply->rawHeaderPairs() : QList<QPair<QByteArray, QByteArray>>();
    }
    [[nodiscard]] QByteArray rawHeader(const QByteArray &name) const override
    {
        return m_reply ? m_reply->rawHeader(name) : QByteArray();
    }
    [[nodiscard]] QUrl url() const override { return m_reply ? m_reply->url() : QUrl(); }
    // Reading takes the bytes out of the reply; a second call returns only what has arrived since.
    QByteArray readAll() override { return m_reply ? m_reply->readAll() : QByteArray(); }

private:
    QPointer<QNetworkReply> m_reply;
};

class QtWireSession final : public network_module::WireSession {
public:
    std::unique_ptr<WireReply> send(const WireRequest &wire, WireReply::Reports reports) override
    {
        const QNetworkRequest request = networkRequestOf(wire);
        QNetworkReply *reply = nullptr;
        // The comparison is case-sensitive, and "get" would go out as a custom verb. A GET or HEAD
        // with a body also takes the custom call, because get() and head() here carry none; POST
        // and PUT go out with an empty body when there is none.
        if (wire.verb == "GET" && !wire.hasBody)
            reply = m_network.get(request);
        else if (wire.verb == "HEAD" && !wire.hasBody)
            reply = m_network.head(request);
        else if (wire.verb == "POST")
            reply = m_network.post(request, wire.body);
        else if (wire.verb == "PUT")
            reply = m_network.put(request, wire.body);
        else
            reply = m_network.sendCustomRequest(request, wire.verb, wire.body);
        // From here the wrapper owns the reply and schedules its deletion.
        return std::make_unique<QtWireReply>(reply, std::move(reports));
    }

private:
    QNetworkAccessManager m_network;
};

class QtNetworkModule final : public network_module::NetworkModule {
public:
    std::unique_ptr<network_module::WireSession> createSession() override { return std::make_unique<QtWireSession>(); }

    int addTrustedCertificates(const QByteArray &pem) override
    {
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
        // Text without a readable certificate leaves the default configuration untouched.
        if (certificates.isEmpty())
            return 0;
        // defaultConfiguration() returns a copy, so the change takes effect only once it is set
        // back. The result counts the certificates read from the text: a PEM with two gives 2.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
        return int(certificates.size());
    }

    [[nodiscard]] bool isLocalHost(const QString &host) override
    {
        // The text is parsed as an address, without a name lookup, and compared with 127.0.0.1.
        return QHostAddress(host) == QHostAddress(QHostAddress::LocalHost);
    }
};

} // namespace

// C linkage keeps the exported name unmangled, so it can be found by kEntryName; the two must stay
// equal.
extern "C" Q_DECL_EXPORT network_module::NetworkModule *marovaneNetworkModule(int interfaceVersion)
{
    // One instance serves every caller and stays owned by the library; the protected destructor of
    // NetworkModule keeps callers from deleting it.
    static QtNetworkModule module;
    return interfaceVersion == network_module::kInterfaceVersion ? &module : nullptr;
}
