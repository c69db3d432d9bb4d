#pragma once

#include "chat/chat_records.h"

#include <QString>

#include <optional>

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

} // namespace chatFrames
