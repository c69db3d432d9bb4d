#pragma once

#include "chat/chat_records.h"

#include <QString>

#include <optional>
#include <string>

// The socket's frames: JSON text frames. A request {"op", "seq", "data"} is answered by {"op", "seq", "code",
// "desc", "data"} with the same seq; a push {"op", "data"} has no seq. A frame that cannot be read as a request
// is answered by {"op": "error", "seq", "code", "desc"} (seq null when it could not be read either).
namespace chatFrames {

struct Request {
    QString op;
    qint64 seq = 0;
    Json data = Json::object();
};

struct Decoded {
    std::optional<Request> request;
    // When the frame is refused: the seq it named (when it named one) and why.
    std::optional<qint64> seq;
    int code = chatCode::kOk;
    QString desc;
};

[[nodiscard]] Decoded decode(const QString &text);
[[nodiscard]] QString answer(const Request &request, const ChatResult &result);
[[nodiscard]] QString push(const QString &op, const Json &data);
[[nodiscard]] QString error(std::optional<qint64> seq, int code, const QString &desc);

// A value written as its frame text, for text that many frames share (a group message's view, in every member's
// conversation push).
[[nodiscard]] std::string written(const Json &value);
// The push {"op", "data": {"conversations": [conversation]}} of one member's conversation, exactly as push()
// writes it, for the many members a group message moves: `identity` is the written object of the fields every
// member's conversation shares (id, type, user, group, name, face), `lastMessage` the written message; the
// member's own counts, pin and mentions follow them.
[[nodiscard]] QString conversationPush(
    const QString &op, const std::string &identity, const ChatConversationState &state, const std::string &lastMessage);
// The push {"op": "totalUnreadChanged", "data": {"total"}}, as push() writes it.
[[nodiscard]] QString totalUnreadPush(qint64 total);

} // namespace chatFrames
