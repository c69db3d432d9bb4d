/*
 * Translates between the socket's text and the chat's requests, answers and pushes. decode()
 * checks a frame field by field and stops at the first fault, while answer(), push() and error()
 * build a JSON object and share one writer. conversationPush() and totalUnreadPush() join ready
 * text instead, so what many members share is written once; a change to push()'s layout has to be
 * repeated in them.
 */
#include "chat/chat_frames.h"

namespace chatFrames {

namespace {

// An indent of -1 keeps the text on one line without blanks, and false leaves non-ASCII characters
// unescaped.
std::string chatFrameDump(const Json &value)
{
    // Replacement instead of an exception for text that is not UTF-8 (it only echoes what a client sent).
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString chatFrameText(const Json &frame)
{
    return QString::fromStdString(chatFrameDump(frame));
}

} // namespace

Decoded decode(const QString &text)
{
    Decoded decoded;
    std::optional<Json> frame = json::parse(text.toUtf8());
    if (!frame || !frame->is_object()) {
        decoded.code = chatCode::kInvalidParameters;
        decoded.desc = QStringLiteral("frame is not a JSON object");
        return decoded;
    }
    const auto seqValue = frame->find("seq");
    const std::optional<qint64> seq = seqValue == frame->end() ? std::nullopt : json::exactInteger(*seqValue);
    // A missing seq and one that is not an integer both arrive here as no value; 0 and negative
    // numbers are refused with them.
    if (!seq || *seq <= 0) {
        decoded.code = chatCode::kInvalidParameters;
        decoded.desc = QStringLiteral("seq must be a positive integer");
        return decoded;
    }
    // Kept before op and data are checked, so their refusals can name it: seq 7 with an empty op
    // is refused under 7, but seq 0 is refused with none.
    decoded.seq = seq;
    const std::optional<QString> op = json::string(*frame, "op");
    if (!op || op->isEmpty()) {
        decoded.code = chatCode::kInvalidParameters;
        decoded.desc = QStringLiteral("op must be a text");
        return decoded;
    }
    // Absent or null data becomes an empty object, so a decoded request's data is an object in
    // every case.
    Json data = Json::object();
    if (const auto given = frame->find("data"); given != frame->end() && !given->is_null()) {
        if (!given->is_object()) {
            decoded.code = chatCode::kInvalidParameters;
            decoded.desc = QStringLiteral("data must be an object");
            return decoded;
        }
        data = std::move(*given);
    }
    // Set only here, so a request with a value is the sign that the frame was accepted.
    decoded.request = Request{*op, *decoded.seq, std::move(data)};
    return decoded;
}

QString answer(const Request &request, const ChatResult &result)
{
    return chatFrameText(Json{{"op", json::utf8(request.op)}, {"seq", request.seq}, {"code", result.code},
        {"desc", json::utf8(result.desc)}, {"data", result.data}});
}

QString push(const QString &op, const Json &data)
{
    return chatFrameText(Json{{"op", json::utf8(op)}, {"data", data}});
}

QString error(std::optional<qint64> seq, int code, const QString &desc)
{
    return chatFrameText(Json{{"op", "error"}, {"seq", seq ? Json(*seq) : Json(nullptr)}, {"code", code},
        {"desc", json::utf8(desc)}, {"data", nullptr}});
}

std::string written(const Json &value)
{
    return chatFrameDump(value);
}

QString totalUnreadPush(qint64 total)
{
    // A number needs no escaping, so it can go straight into the text.
    return QStringLiteral(R"({"op":"totalUnreadChanged","data":{"total":%1}})").arg(total);
}

QString conversationPush(
    const QString &op, const std::string &identity, const ChatConversationState &state, const std::string &lastMessage)
{
    std::string text = R"({"op":)" + chatFrameDump(Json(json::utf8(op))) + R"(,"data":{"conversations":[)";
    // The 128 bytes allow for the fixed keys and numbers; a long mention list merely makes the
    // string grow.
    text.reserve(text.size() + identity.size() + lastMessage.size() + 128);
    // The shared fields without their closing brace, then the member's own.
    text.append(identity, 0, identity.empty() ? 0 : identity.size() - 1);
    // A comma is due only when a shared field came before: {"id":"a"} has 10 characters, 9 are
    // kept and a comma follows, while {} leaves just the brace. identity must therefore be a
    // written object.
    text += identity.size() > 2 ? R"(,"unread_count":)" : R"("unread_count":)";
    text += std::to_string(state.unread);
    text += R"(,"is_pinned":)";
    text += state.pinned ? "true" : "false";
    text += R"(,"order_key":)";
    text += std::to_string(state.orderKey);
    text += R"(,"last_message":)";
    // Goes in as it stands, so it must already be JSON text, as written() gives; an empty string
    // would break the frame.
    text += lastMessage;
    text += R"(,"group_at_info_list":)";
    // Covers a null value as well, which would otherwise be written as null instead of a list.
    text += state.atInfos.empty() ? std::string("[]") : chatFrameDump(state.atInfos);
    text += "}]}}";
    return QString::fromStdString(text);
}

} // namespace chatFrames
