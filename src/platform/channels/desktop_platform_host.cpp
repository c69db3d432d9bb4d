/*
 * Answers the app's calls on the system and text-processing channels inside the process and
 * registers the voice media handler beside them. Each handler here receives raw bytes, decodes
 * them with its channel's codec, picks a branch by method name and returns an encoded envelope. An
 * empty optional means the call was not handled, which is different from an envelope that carries
 * null, a successful answer without a value.
 */
#include "platform/channels/desktop_platform_host.h"

#include "platform/channels/desktop_voice_media_host.h"
#include "platform/channels/json_method_codec.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/standard_method_codec.h"
#include "platform/clipboard/app_clipboard.h"

namespace {

// Methods the desktop does not implement get no reply, as a host without a handler would give.
QCoro::Task<PlatformMessenger::Reply> answerSystem(QByteArray message)
{
    const auto call = JsonMethodCodec::decodeMethodCall(message);
    if (!call)
        co_return std::nullopt;
    if (call->method == QLatin1String("Clipboard.hasStrings"))
        co_return JsonMethodCodec::encodeSuccessEnvelope(Json{{"value", AppClipboard::hasText()}});
    if (call->method == QLatin1String("Clipboard.getData")) {
        // Read once, so the emptiness test and the reply use the same text. No text answers
        // [null], while "hi" answers [{"text":"hi"}].
        const QString text = AppClipboard::text();
        co_return JsonMethodCodec::encodeSuccessEnvelope(text.isEmpty() ? Json(nullptr)
                                                                        : Json{{"text", text.toStdString()}});
    }
    if (call->method == QLatin1String("Clipboard.setData")) {
        const Json &arguments = call->arguments;
        // The contains test must precede the lookup, because indexing a const object needs an
        // existing key. Arguments without a string "text" leave the clipboard untouched.
        if (arguments.is_object() && arguments.contains("text") && arguments["text"].is_string())
            AppClipboard::setText(QString::fromStdString(arguments["text"].get<std::string>()));
        co_return JsonMethodCodec::encodeSuccessEnvelope(nullptr);
    }
    co_return std::nullopt;
}

QCoro::Task<PlatformMessenger::Reply> answerTextProcessing(QByteArray message)
{
    const auto call = StandardMethodCodec::decodeMethodCall(message);
    if (call && call->method == QLatin1String("ProcessText.queryTextActions"))
        co_return StandardMethodCodec::encodeSuccessEnvelope(Json::object());
    co_return std::nullopt;
}

} // namespace

namespace DesktopPlatformHost {

void install(LocalPlatformMessenger &messenger)
{
    messenger.setHostHandler(QString::fromLatin1(PlatformChannels::kSystem), answerSystem);
    messenger.setHostHandler(QString::fromLatin1(PlatformChannels::kTextProcessing), answerTextProcessing);
    DesktopVoiceMediaHost::install(messenger);
}

} // namespace DesktopPlatformHost
