#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Qt Network as the network module gives it: a library of ours beside the executable, loaded by the first request
// (loadNetworkModule), so that a start that draws its first screen without a request loads neither Qt Network nor
// what it links (Kerberos, libproxy, brotli). The module is built with this header and the same compiler as the
// client; NetworkAccess (platform/http/network_access.h) is what the client's code talks to.
namespace network_module {

// Raised with every change of this header's types, so that a module left from another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function: NetworkModule *marovaneNetworkModule(int interfaceVersion), null when the
// version is not its own.
inline constexpr char kEntryName[] = "marovaneNetworkModule";

enum class RedirectPolicy { manual, noLessSafe };

// One request as it goes on the wire.
struct WireRequest {
    QUrl url;
    // GET, HEAD, POST, PUT or any other verb.
    QByteArray verb = QByteArrayLiteral("GET");
    QByteArray body;
    bool hasBody = false;
    // In the order they are sent; a Content-Type among them is the body's.
    QList<QPair<QByteArray, QByteArray>> headers;
    RedirectPolicy redirects = RedirectPolicy::noLessSafe;
    int maxRedirects = 50;
    // Neither sends nor keeps cookies.
    bool noCookies = false;
    // 0: none.
    int transferTimeoutMs = 0;
};

// One answer on its way. Its reports come on the thread that sent the request, never after it is destroyed;
// destroying a running reply aborts it.
class WireReply {
public:
    struct Reports {
        std::function<void()> requestSent;
        std::function<void(qint64 sent, qint64 total)> uploadProgress;
        std::function<void()> metaDataChanged;
        std::function<void()> readyRead;
        std::function<void(qint64 received, qint64 total)> downloadProgress;
        std::function<void()> finished;
    };

    virtual ~WireReply() = default;

    // Ends the reply at once; finished is reported before this returns.
    virtual void abort() = 0;
    [[nodiscard]] virtual bool isRunning() const = 0;
    [[nodiscard]] virtual bool isFinished() const = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // QNetworkReply::NetworkError.
    [[nodiscard]] virtual int error() const = 0;
    [[nodiscard]] virtual QString errorString() const = 0;
    [[nodiscard]] virtual std::optional<int> statusCode() const = 0;
    [[nodiscard]] virtual QByteArray reasonPhrase() const = 0;
    [[nodiscard]] virtual QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const = 0;
    [[nodiscard]] virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    virtual QByteArray readAll() = 0;
};

// One QNetworkAccessManager: its connections and its caches are its own.
class WireSession {
public:
    virtual ~WireSession() = default;

    [[nodiscard]] virtual std::unique_ptr<WireReply> send(const WireRequest &request, WireReply::Reports reports) = 0;
};

class NetworkModule {
public:
    [[nodiscard]] virtual std::unique_ptr<WireSession> createSession() = 0;
    // Adds the PEM certificates to the default TLS configuration of every connection the process opens from then
    // on (the chat socket's as well); answers how many were added.
    virtual int addTrustedCertificates(const QByteArray &pem) = 0;
    // Whether the host text names this machine's loopback address.
    [[nodiscard]] virtual bool isLocalHost(const QString &host) = 0;

protected:
    ~NetworkModule() = default;
};

// The module, loaded on the first call and kept loaded for good: from beside the executable, else from the build
// tree (the tests). Null when it cannot be had, with the reason in error; later calls give the same answer.
[[nodiscard]] NetworkModule *loadNetworkModule(QString *error = nullptr);
// The module from the first of folders that has a usable one, loaded for good; null with the reasons in error.
[[nodiscard]] NetworkModule *loadNetworkModuleFrom(const QStringList &folders, QString *error = nullptr);

} // namespace network_module
