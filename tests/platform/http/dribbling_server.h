#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A loopback HTTP server that answers every request with 200 and a JSON text body sent in chunks, one every
// interval, so tests can tell an idle receive time-out from a total one.
class DribblingServer final : public QObject {
    Q_OBJECT

public:
    DribblingServer(int chunks, int intervalMs, QObject *parent = nullptr);

    [[nodiscard]] QString baseUrl() const;
    // The full body each answer carries.
    [[nodiscard]] const QByteArray &body() const { return m_body; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    int m_chunks;
    int m_intervalMs;
    QByteArray m_body;
};
