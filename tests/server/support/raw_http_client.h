#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QTcpSocket>

namespace servertest {

// A raw connection to the platform: writes bytes as they are, collects what comes back and notes when the server
// closes it. Waits are on conditions, with a bound.
class RawHttpClient final {
public:
    explicit RawHttpClient(quint16 port);

    void send(const QByteArray &bytes);
    // Waits for one whole answer (head and the body its Content-Length names) and takes it off what came; empty
    // when none came.
    QByteArray answer(int timeoutMs = 5000);
    // Waits until the server has closed the connection; whether it did.
    bool waitClosed(int timeoutMs = 5000);
    [[nodiscard]] bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    [[nodiscard]] const QByteArray &received() const { return m_received; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// The status of an answer's status line, and its envelope.
[[nodiscard]] int rawStatus(const QByteArray &answer);
[[nodiscard]] Json rawEnvelope(const QByteArray &answer);

} // namespace servertest
