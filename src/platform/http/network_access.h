#pragma once

#include "platform/http/network_module.h"

#include <QNetworkReply>
#include <QObject>

#include <memory>
#include <optional>

class NetworkAccess;

// One answer on its way, as a QNetworkReply is: the same reports as signals, the same reads. It is a child of the
// NetworkAccess that sent it and goes with it; destroying it while it runs aborts the request.
class NetworkReply final : public QObject {
    Q_OBJECT

public:
    ~NetworkReply() override;

    // Ends the reply at once; finished() is emitted before this returns.
    void abort();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool isFinished() const;
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QNetworkReply::NetworkError error() const;
    [[nodiscard]] QString errorString() const;
    // The HTTP status, when an answer came.
    [[nodiscard]] std::optional<int> statusCode() const;
    [[nodiscard]] QByteArray reasonPhrase() const;
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const;
    [[nodiscard]] QByteArray rawHeader(const QByteArray &name) const;
    [[nodiscard]] QUrl url() const;
    QByteArray readAll();

Q_SIGNALS:
    void requestSent();
    void uploadProgress(qint64 sent, qint64 total);
    void metaDataChanged();
    void readyRead();
    void downloadProgress(qint64 received, qint64 total);
    void finished();

private:
    friend class NetworkAccess;
    explicit NetworkReply(NetworkAccess *access);
    void fail(QString reason);

    std::unique_ptr<network_module::WireReply> m_wire;
    // Why a request that never went out failed (the network module could not be had).
    std::optional<QString> m_failure;
};

// What the client uses of a QNetworkAccessManager, over the network module that its first request loads: a
// start whose first screen sends nothing loads no Qt Network. Its connections are its own, as a manager's are.
class NetworkAccess final : public QObject {
    Q_OBJECT

public:
    explicit NetworkAccess(QObject *parent = nullptr);
    // Its replies go first, each aborted, while the connections they ran on still exist.
    ~NetworkAccess() override;

    // A reply of this access for the request; one that cannot go out (no network module) fails with
    // UnknownNetworkError at the next turn of the event loop.
    [[nodiscard]] NetworkReply *send(const network_module::WireRequest &request);

    // Whether the host text names this machine's loopback address (false without the network module).
    [[nodiscard]] static bool isLocalHost(const QString &host);

private:
    std::unique_ptr<network_module::WireSession> m_session;
};
