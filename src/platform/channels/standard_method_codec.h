#pragma once

#include "platform/channels/platform_method_call.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The standard method codec of the text-processing channel (and of the host's own method channels): a call is
// the method name followed by the arguments, a success reply the byte 0 and the result, an error reply the byte
// 1, code, message and details; values in the standard message encoding.
class StandardMethodCodec final {
public:
    [[nodiscard]] static QByteArray encodeMethodCall(const PlatformMethodCall &call);
    // None when the bytes are not a text method name followed by one value and nothing else.
    [[nodiscard]] static std::optional<PlatformMethodCall> decodeMethodCall(QByteArrayView bytes);
    [[nodiscard]] static QByteArray encodeSuccessEnvelope(const Json &result);
    [[nodiscard]] static QByteArray encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                                        const Json &details = nullptr);
    [[nodiscard]] static std::optional<PlatformMethodResult> decodeEnvelope(QByteArrayView bytes);
};
