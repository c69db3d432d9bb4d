#pragma once

#include "platform/channels/platform_method_call.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The JSON method codec of the system channel: a call is {"method": name, "args": arguments}, a success reply
// [result], an error reply [code, message, details], all UTF-8 JSON.
class JsonMethodCodec final {
public:
    [[nodiscard]] static QByteArray encodeMethodCall(const PlatformMethodCall &call);
    // None when the bytes are not a JSON object with a text "method".
    [[nodiscard]] static std::optional<PlatformMethodCall> decodeMethodCall(QByteArrayView bytes);
    [[nodiscard]] static QByteArray encodeSuccessEnvelope(const Json &result);
    [[nodiscard]] static QByteArray encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                                        const Json &details = nullptr);
    // None when the bytes are neither envelope.
    [[nodiscard]] static std::optional<PlatformMethodResult> decodeEnvelope(QByteArrayView bytes);
};
