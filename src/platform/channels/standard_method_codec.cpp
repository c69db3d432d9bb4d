/*
 * Turns method calls and their replies into bytes and back by laying standard-encoded values end
 * to end in one buffer, with no count or separator between them. Decoding therefore has to read in
 * exactly the order of writing, through one Reader whose position moves on with each value. A
 * decoder gives none unless the values have the expected kinds and the reader stops exactly at the
 * last byte.
 */
#include "platform/channels/standard_method_codec.h"

#include "platform/channels/standard_message_codec.h"

QByteArray StandardMethodCodec::encodeMethodCall(const PlatformMethodCall &call)
{
    QByteArray buffer;
    StandardMessageCodec::writeValue(buffer, Json(call.method.toStdString()));
    StandardMessageCodec::writeValue(buffer, call.arguments);
    return buffer;
}

std::optional<PlatformMethodCall> StandardMethodCodec::decodeMethodCall(QByteArrayView bytes)
{
    StandardMessageCodec::Reader reader(bytes);
    const std::optional<Json> method = reader.readValue();
    std::optional<Json> arguments = reader.readValue();
    // Presence is tested before is_string() looks into the optional. A call without arguments must
    // still carry an encoded null, since a missing second value is refused.
    if (!method || !method->is_string() || !arguments || !reader.atEnd())
        return std::nullopt;
    return PlatformMethodCall{QString::fromStdString(method->get<std::string>()), std::move(*arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const Json &result)
{
    // The count-and-fill constructor is needed here: a literal "\0" would be read as a C string
    // and give an empty array.
    QByteArray buffer(1, '\0');
    StandardMessageCodec::writeValue(buffer, result);
    return buffer;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                                    const Json &details)
{
    QByteArray buffer(1, '\1');
    StandardMessageCodec::writeValue(buffer, Json(code.toStdString()));
    // A missing message is still written, as null, so that details stays the third value for the
    // decoder.
    StandardMessageCodec::writeValue(buffer, message ? Json(message->toStdString()) : Json(nullptr));
    StandardMessageCodec::writeValue(buffer, details);
    return buffer;
}

std::optional<PlatformMethodResult> StandardMethodCodec::decodeEnvelope(QByteArrayView bytes)
{
    StandardMessageCodec::Reader reader(bytes);
    const auto kind = reader.readByte();
    // An empty optional equals neither 0 nor 1, so bytes without a first byte end at the second
    // kind check.
    if (kind == 0) {
        std::optional<Json> value = reader.readValue();
        if (!value || !reader.atEnd())
            return std::nullopt;
        return PlatformMethodResult{true, std::move(*value), {}, std::nullopt};
    }
    if (kind != 1)
        return std::nullopt;
    const std::optional<Json> code = reader.readValue();
    const std::optional<Json> message = reader.readValue();
    std::optional<Json> details = reader.readValue();
    if (!code || !code->is_string() || !message || !(message->is_string() || message->is_null()) || !details)
        return std::nullopt;
    // Hosts may append a stack trace (a text or null) after the details.
    if (!reader.atEnd()) {
        const std::optional<Json> trace = reader.readValue();
        if (!trace || !(trace->is_string() || trace->is_null()) || !reader.atEnd())
            return std::nullopt;
    }
    // A null message stays an empty optional, kept apart from a message that is an empty text.
    std::optional<QString> text;
    if (message->is_string())
        text = QString::fromStdString(message->get<std::string>());
    return PlatformMethodResult{false, std::move(*details), QString::fromStdString(code->get<std::string>()), text};
}
