#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QWebSocket>

#include <functional>

class LocalPlatform;

namespace servertest {

// One client socket of the chat service: sends requests, waits for the answer of each (by its seq) and keeps
// every push it hears, in order. Waits are on conditions, with a generous bound.
class ChatTestSocket final {
public:
    explicit ChatTestSocket(const QString &origin, const QString &path = QStringLiteral("/im/socket"));

    [[nodiscard]] bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    [[nodiscard]] QWebSocket &socket() { return m_socket; }

    // Sends {"op", "seq", "data"} and answers the frame that answered it (null when none came).
    Json call(const QString &op, const Json &data = Json::object());
    // Sends a text frame as it is and answers the next frame that is not a push (null when none came).
    Json sendRaw(const QString &text);
    Json sendBinary(const QByteArray &bytes);
    // Logs in as the platform user with a fresh signature; answers the login's answer frame.
    Json login(LocalPlatform &platform, qint64 userId);

    [[nodiscard]] const QList<Json> &pushes() const { return m_pushes; }
    // The data of the first push of this op for which match holds, waiting for it; null when none came.
    Json waitPush(const QString &op, const std::function<bool(const Json &data)> &match = {});
    [[nodiscard]] int pushCount(const QString &op) const;
    void clearPushes() { m_pushes.clear(); }

private:
    Json waitAnswer(const std::function<bool(const Json &)> &which);

    QWebSocket m_socket;
    qint64 m_seq = 0;
    QList<Json> m_answers;
    QList<Json> m_pushes;
};

// The code of an answer frame (-1 for none).
[[nodiscard]] inline qint64 chatCodeOf(const Json &frame)
{
    return json::integer(frame, "code").value_or(-1);
}

// The text of a message in the SDK's JSON form (its first element's text).
[[nodiscard]] QString chatMessageText(const Json &message);

} // namespace servertest
