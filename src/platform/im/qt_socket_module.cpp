// The socket module: Qt WebSockets behind the chat connection's socket (platform/im/socket_module.h), in a library
// of its own that the client loads on the first connection.
#include "platform/im/socket_module.h"

#include <QWebSocket>

namespace {

using socket_module::SocketState;

// Qt's host lookup and connecting states both fall to the default and read as opening, so a caller
// sees one opening phase between unconnected and connected.
SocketState socketStateOf(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        return SocketState::unconnected;
    case QAbstractSocket::ConnectedState:
        return SocketState::connected;
    case QAbstractSocket::ClosingState:
        return SocketState::closing;
    default:
        return SocketState::opening;
    }
}

class QtTextSocket final : public socket_module::TextSocket {
public:
    explicit QtTextSocket(Reports reports)
        : m_socket(QString(), QWebSocketProtocol::VersionLatest)
    {
        // The callbacks are moved out of reports one by one, so reports must not be used again
        // after this constructor.
        QObject::connect(&m_socket, &QWebSocket::connected, &m_socket, std::move(reports.connected));
        QObject::connect(&m_socket, &QWebSocket::stateChanged, &m_socket,
            [changed = std::move(reports.stateChanged)](QAbstractSocket::SocketState state) {
                // The report passes through the same mapping as state(), so both speak of the same
                // four states.
                changed(socketStateOf(state));
            });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, std::move(reports.text));
    }

    ~QtTextSocket() override
    {
        // No report of the closing socket reaches a half-destroyed owner.
        m_socket.disconnect();
    }

    void open(const QUrl &endpoint) override { m_socket.open(endpoint); }
    void close() override { m_socket.close(); }
    void send(const QString &text) override { m_socket.sendTextMessage(text); }
    [[nodiscard]] SocketState state() const override { return socketStateOf(m_socket.state()); }

private:
    QWebSocket m_socket;
};

class QtSocketModule final : public socket_module::SocketModule {
public:
    std::unique_ptr<socket_module::TextSocket> createSocket(socket_module::TextSocket::Reports reports) override
    {
        return std::make_unique<QtTextSocket>(std::move(reports));
    }
};

} // namespace

// C linkage keeps the exported name unmangled, so a loader can find the function by its plain
// name.
extern "C" Q_DECL_EXPORT socket_module::SocketModule *marovaneSocketModule(int interfaceVersion)
{
    // One module serves all callers and stays owned by this library: a caller must not delete the
    // returned pointer.
    static QtSocketModule module;
    // A client built against another interface version gets null instead of an object whose
    // virtual methods may not match its header.
    return interfaceVersion == socket_module::kInterfaceVersion ? &module : nullptr;
}
