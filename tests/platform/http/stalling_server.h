#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

// A loopback listener that never serves, for the connect and send time-outs.
// - hangConnects: a backlog of one, already taken, so the kernel drops new connection attempts and a
//   client's connect stays pending.
// - ignoreRequests: connections complete in the kernel but are never accepted or read, so once the socket
//   buffers are full an upload makes no more progress.
class StallingServer final : public QObject {
    Q_OBJECT

public:
    enum class Mode { hangConnects, ignoreRequests };

    explicit StallingServer(Mode mode, QObject *parent = nullptr);
    ~StallingServer() override;

    [[nodiscard]] QString baseUrl() const;
    // False when the backlog could not be filled (the connect time-out then cannot be provoked).
    [[nodiscard]] bool isReady() const { return m_ready; }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_fillers;
    bool m_ready = false;
};
