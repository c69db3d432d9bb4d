/*
 * Runs method calls in both directions over a messenger that only knows bytes. Outgoing calls are
 * encoded, sent and awaited, and the reply becomes either a value or a PlatformChannelError.
 * Incoming messages take the reverse path: they are decoded, given to the registered handler, and
 * its result or exception is encoded as the reply. Errors therefore cross the channel as
 * envelopes, not as exceptions.
 */
#include "platform/channels/platform_method_channel.h"

#include "platform/channels/platform_channel_error.h"
#include "platform/channels/platform_messenger.h"
#include "platform/channels/standard_method_codec.h"

namespace {

// The parameters are taken by value because the coroutine keeps them in its own frame while
// suspended. Failures are thrown inside the task and reach the caller when it awaits the result.
QCoro::Task<Json> invokePlatformMethod(
    std::shared_ptr<PlatformMessenger> messenger, QString channel, PlatformMethodCall call)
{
    if (!messenger)
        throw PlatformChannelError(PlatformChannelError::Kind::missingHandler, QString(),
            QStringLiteral("no messenger for %1").arg(channel));
    const QString method = call.method;
    auto send = messenger->send(channel, StandardMethodCodec::encodeMethodCall(call));
    const PlatformMessenger::Reply reply = co_await send;
    // No reply at all means nobody handled the call; a reply that holds null passes this test and
    // returns null.
    if (!reply)
        throw PlatformChannelError(PlatformChannelError::Kind::missingHandler, QString(),
            QStringLiteral("no implementation for %1 on %2").arg(method, channel));
    const auto result = StandardMethodCodec::decodeEnvelope(*reply);
    if (!result)
        throw PlatformChannelError(PlatformChannelError::Kind::malformedReply, QString(),
            QStringLiteral("malformed reply to %1 on %2").arg(method, channel));
    if (!result->success)
        throw PlatformChannelError(PlatformChannelError::Kind::platform, result->errorCode,
            result->errorMessage.value_or(QString()), result->value);
    co_return result->value;
}

QCoro::Task<PlatformMessenger::Reply> answerPlatformCall(
    PlatformMethodChannel::MethodCallHandler handler, QByteArray message)
{
    std::optional<PlatformMethodCall> call = StandardMethodCodec::decodeMethodCall(message);
    if (!call)
        co_return std::nullopt;
    // The await stays inside the try block, so failures raised after the handler suspends are
    // encoded as well. PlatformChannelError derives from std::exception and must be caught first,
    // or its code and details would be lost.
    try {
        auto answering = handler(std::move(*call));
        const Json result = co_await std::move(answering);
        co_return StandardMethodCodec::encodeSuccessEnvelope(result);
    } catch (const PlatformChannelError &error) {
        co_return StandardMethodCodec::encodeErrorEnvelope(error.code(), error.message(), error.details());
    } catch (const std::exception &error) {
        co_return StandardMethodCodec::encodeErrorEnvelope(
            QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
}

} // namespace

PlatformMethodChannel::PlatformMethodChannel(QString name, std::shared_ptr<PlatformMessenger> messenger)
    : m_name(std::move(name))
    , m_messenger(std::move(messenger))
{
}

QCoro::Task<Json> PlatformMethodChannel::invokeMethod(QString method, Json arguments) const
{
    // The messenger is held by the task, so the call survives the channel object.
    return invokePlatformMethod(m_messenger, m_name, PlatformMethodCall{std::move(method), std::move(arguments)});
}

void PlatformMethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!m_messenger)
        return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The lambda owns the handler, and each message copies it into its own task, so a running call
    // does not depend on the registration staying in place.
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](QByteArray message) {
        return answerPlatformCall(handler, std::move(message));
    });
}
