#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// The chat service's socket as the socket module gives it: a library of ours beside the executable, loaded on the
// first connection (loadSocketModule), so that a start does not load Qt WebSockets. The module is built with this
// header and the same compiler as the client.
namespace socket_module {

// Raised with every change of this header's classes, so that a module left from another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function: SocketModule *marovaneSocketModule(int interfaceVersion), null when the
// version is not its own.
inline constexpr char kEntryName[] = "marovaneSocketModule";

// QAbstractSocket's states as the connection tells them apart.
enum class SocketState { unconnected, opening, connected, closing };

// One WebSocket that carries text frames.
class TextSocket {
public:
    // What the socket reports, called on the thread that made it.
    struct Reports {
        std::function<void()> connected;
        std::function<void(SocketState)> stateChanged;
        std::function<void(const QString &text)> text;
    };

    // Reports stop once destroyed.
    virtual ~TextSocket() = default;

    virtual void open(const QUrl &endpoint) = 0;
    virtual void close() = 0;
    virtual void send(const QString &text) = 0;
    [[nodiscard]] virtual SocketState state() const = 0;
};

class SocketModule {
public:
    [[nodiscard]] virtual std::unique_ptr<TextSocket> createSocket(TextSocket::Reports reports) = 0;

protected:
    ~SocketModule() = default;
};

// The module, loaded on the first call and kept loaded for good: from beside the executable, else from the build
// tree (the tests). Null when it cannot be had, with the reason in error; later calls give the same answer.
[[nodiscard]] SocketModule *loadSocketModule(QString *error = nullptr);
// The module from the first of folders that has a usable one, loaded for good; null with the reasons in error.
[[nodiscard]] SocketModule *loadSocketModuleFrom(const QStringList &folders, QString *error = nullptr);

} // namespace socket_module
