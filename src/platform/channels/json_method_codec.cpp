/*
 * Translates method calls and replies to and from compact JSON text. The encoders build a JSON
 * value and serialise it through one helper; the decoders parse without exceptions, check the
 * shape and return an empty optional when it does not fit. Replies carry no success flag: the
 * array length alone separates a result from an error.
 */
#include "platform/channels/json_method_codec.h"

namespace {

QByteArray toBytes(const Json &value)
{
    // The indent of -1 gives output without line breaks. The replace handler substitutes U+FFFD
    // for invalid UTF-8, where the library's default would throw.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Parses without throwing: a malformed message is a normal outcome for the callers.
Json parse(QByteArrayView bytes)
{
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

} // namespace

QByteArray JsonMethodCodec::encodeMethodCall(const PlatformMethodCall &call)
{
    Json object = Json::object();
    object["method"] = call.method.toStdString();
    object["args"] = call.arguments;
    return toBytes(object);
}

std::optional<PlatformMethodCall> JsonMethodCodec::decodeMethodCall(QByteArrayView bytes)
{
    const Json decoded = parse(bytes);
    // A failed parse gives a discarded value, which is no object, so this test covers malformed
    // bytes too.
    if (!decoded.is_object())
        return std::nullopt;
    const auto method = decoded.find("method");
    if (method == decoded.end() || !method->is_string())
        return std::nullopt;
    const auto arguments = decoded.find("args");
    // A call without "args" decodes like one with "args": null.
    return PlatformMethodCall{QString::fromStdString(method->get<std::string>()),
                              arguments == decoded.end() ? Json(nullptr) : *arguments};
}

QByteArray JsonMethodCodec::encodeSuccessEnvelope(const Json &result)
{
    return toBytes(Json::array({result}));
}

QByteArray JsonMethodCodec::encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                                const Json &details)
{
    return toBytes(Json::array({code.toStdString(), message ? Json(message->toStdString()) : Json(nullptr), details}));
}

std::optional<PlatformMethodResult> JsonMethodCodec::decodeEnvelope(QByteArrayView bytes)
{
    const Json decoded = parse(bytes);
    if (!decoded.is_array())
        return std::nullopt;
    // Length 1 is a success even when the element is null: [null] gives a null value, and
    // ["e",null,7] gives error code "e", no message and details 7.
    if (decoded.size() == 1)
        return PlatformMethodResult{true, decoded[0], {}, std::nullopt};
    if (decoded.size() == 3 && decoded[0].is_string() && (decoded[1].is_string() || decoded[1].is_null())) {
        std::optional<QString> message;
        if (decoded[1].is_string())
            message = QString::fromStdString(decoded[1].get<std::string>());
        return PlatformMethodResult{false, decoded[2], QString::fromStdString(decoded[0].get<std::string>()),
                                    message};
    }
    return std::nullopt;
}
