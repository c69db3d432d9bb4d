/*
 * Gives the tests a chat client that can be used step by step although frames arrive at their own
 * time. The handler set up in the constructor sorts incoming frames into answers and pushes, and
 * the waiting methods poll those two lists through waitUntil. Answers are taken out when matched,
 * while pushes stay, so they can be read again and counted. A wait that runs out returns a null
 * Json instead of throwing.
 */
#include "chat/chat_test_socket.h"

#include "app/local_platform.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <QUrl>

#include <stdexcept>

namespace servertest {

ChatTestSocket::ChatTestSocket(const QString &origin, const QString &path)
{
    // Connected before open so that no frame is missed. An object without a seq key is a push; an
    // error frame must therefore carry the key, even with null, to be found as an answer. Text
    // that does not parse is kept as a null answer.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        const Json frame = json::parse(text.toUtf8()).value_or(Json());
        if (frame.is_object() && !frame.contains("seq"))
            m_pushes.append(frame);
        else
            m_answers.append(frame);
    });
    QUrl url(origin + path);
    url.setScheme(QStringLiteral("ws"));
    m_socket.open(url);
    if (!waitUntil([this] { return isOpen(); }))
        throw std::runtime_error("chat socket did not open");
}

Json ChatTestSocket::waitAnswer(const std::function<bool(const Json &)> &which)
{
    Json found;
    waitUntil([&] {
        for (qsizetype i = 0; i < m_answers.size(); ++i)
            if (which(m_answers.at(i))) {
                found = m_answers.takeAt(i);
                return true;
            }
        return false;
    });
    return found;
}

Json ChatTestSocket::call(const QString &op, const Json &data)
{
    const qint64 seq = ++m_seq;
    m_socket.sendTextMessage(QString::fromStdString(Json{{"op", json::utf8(op)}, {"seq", seq}, {"data", data}}.dump()));
    // Matching by number keeps a late answer to an earlier request from being taken for this one.
    return waitAnswer([seq](const Json &frame) { return json::integer(frame, "seq") == seq; });
}

Json ChatTestSocket::sendRaw(const QString &text)
{
    // Leftover answers are dropped first, because the next one to arrive is accepted whatever its
    // seq.
    m_answers.clear();
    m_socket.sendTextMessage(text);
    return waitAnswer([](const Json &) { return true; });
}

Json ChatTestSocket::sendBinary(const QByteArray &bytes)
{
    m_answers.clear();
    m_socket.sendBinaryMessage(bytes);
    return waitAnswer([](const Json &) { return true; });
}

Json ChatTestSocket::login(LocalPlatform &platform, qint64 userId)
{
    ChatHub &chat = *platform.context().chat;
    return call(QStringLiteral("login"), Json{{"user_id", json::utf8(chatIds::imUserId(userId))},
        {"user_sig", json::utf8(chat.issueUserSig(userId, 3600))}, {"sdk_app_id", chat.sdkAppId()}});
}

Json ChatTestSocket::waitPush(const QString &op, const std::function<bool(const Json &)> &match)
{
    Json found;
    waitUntil([&] {
        for (const Json &push : std::as_const(m_pushes)) {
            // An empty match accepts the first push with this op.
            if (json::string(push, "op") == op && (!match || match(push.value("data", Json::object())))) {
                found = push.value("data", Json::object());
                return true;
            }
        }
        return false;
    });
    return found;
}

int ChatTestSocket::pushCount(const QString &op) const
{
    return static_cast<int>(std::count_if(m_pushes.cbegin(), m_pushes.cend(),
        [&](const Json &push) { return json::string(push, "op") == op; }));
}

QString chatMessageText(const Json &message)
{
    // Reads the first element alone; a message without elements, or whose first element has no
    // text, gives an empty string.
    const auto elems = message.find("message_elem_array");
    if (elems == message.end() || !elems->is_array() || elems->empty())
        return {};
    return json::string(elems->front(), "text_elem_content").value_or(QString());
}

} // namespace servertest
