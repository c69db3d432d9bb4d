/*
 * Decides for each outgoing message whether it may reach the platform. send() asks the consent
 * test first; without consent, localAnswer() picks out the gated methods by channel and name, and
 * whatever it leaves unanswered goes to the default messenger. Each local answer uses its
 * channel's own codec, so the caller decodes it like a real reply.
 */
#include "platform/channels/consent_binary_messenger.h"

#include "platform/channels/json_method_codec.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/standard_method_codec.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

ConsentBinaryMessenger::ConsentBinaryMessenger(std::shared_ptr<PlatformMessenger> defaultMessenger,
                                               std::function<bool()> consentTest)
    : m_default(std::move(defaultMessenger))
    , m_consentTest(std::move(consentTest))
{
}

QCoro::Task<PlatformMessenger::Reply> ConsentBinaryMessenger::send(QString channel, QByteArray message)
{
    // Everything this coroutine needs from the messenger is copied before the first suspension.
    const std::shared_ptr<PlatformMessenger> forward = m_default;
    // A missing test function counts as no consent, so the gate then stays closed.
    const bool consented = m_consentTest && m_consentTest();
    std::optional<QByteArray> answer;
    if (!consented)
        answer = localAnswer(channel, message);
    // No answer means either that consent was given or that the message is not a gated one.
    if (!answer)
        co_return co_await forward->send(std::move(channel), std::move(message));

    // A zero timer: the caller sees the answer through the event loop, as it would see the platform's.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}

void ConsentBinaryMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    m_default->setMessageHandler(channel, std::move(handler));
}

std::optional<QByteArray> ConsentBinaryMessenger::localAnswer(const QString &channel, const QByteArray &message)
{
    if (channel == QLatin1String(PlatformChannels::kSystem)) {
        // An undecodable message counts as one without a method name and is forwarded.
        const QString method = JsonMethodCodec::decodeMethodCall(message).value_or(PlatformMethodCall{}).method;
        if (method == QLatin1String("Clipboard.hasStrings"))
            return JsonMethodCodec::encodeSuccessEnvelope(Json{{"value", false}});
        // A null success reads as an empty clipboard for getData. For setData it reports success
        // although the text is dropped and never reaches the clipboard.
        if (method == QLatin1String("Clipboard.getData") || method == QLatin1String("Clipboard.setData"))
            return JsonMethodCodec::encodeSuccessEnvelope(nullptr);
        return std::nullopt;
    }
    if (channel == QLatin1String(PlatformChannels::kTextProcessing)) {
        const QString method = StandardMethodCodec::decodeMethodCall(message).value_or(PlatformMethodCall{}).method;
        // The empty map stands for a list of actions with no entries.
        if (method == QLatin1String("ProcessText.queryTextActions"))
            return StandardMethodCodec::encodeSuccessEnvelope(Json::object());
        return std::nullopt;
    }
    return std::nullopt;
}
