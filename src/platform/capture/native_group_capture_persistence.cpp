/*
 * Keeps the journal text on the host's side through three method calls. Each operation builds its
 * own channel over the shared messenger, so no text is cached here and each read() asks the host
 * again. read() and clear() absorb a missing handler, while write() lets it through, so a caller
 * never takes an unsaved text for a saved one.
 */
#include "platform/capture/native_group_capture_persistence.h"

#include "platform/channels/platform_channel_error.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/platform_method_channel.h"
#include "utils/json_read.h"

namespace {

PlatformMethodChannel captureChannel(std::shared_ptr<PlatformMessenger> messenger)
{
    return PlatformMethodChannel(QString::fromLatin1(PlatformChannels::kScreenCaptureControl), std::move(messenger));
}

bool isMissingHandler(const PlatformChannelError &error)
{
    return error.kind() == PlatformChannelError::Kind::missingHandler;
}

} // namespace

NativeGroupCapturePersistence::NativeGroupCapturePersistence(std::shared_ptr<PlatformMessenger> messenger)
    : m_messenger(std::move(messenger))
{
}

QCoro::Task<std::optional<QString>> NativeGroupCapturePersistence::read()
{
    const PlatformMethodChannel channel = captureChannel(m_messenger);
    Json answer;
    try {
        auto reading = channel.invokeMethod(QStringLiteral("readQueue"));
        answer = co_await std::move(reading);
    } catch (const PlatformChannelError &error) {
        // Only the missing handler means "no journal"; other channel errors are rethrown
        // unchanged.
        if (!isMissingHandler(error))
            throw;
        co_return std::nullopt;
    }
    // Null means nothing is stored, whereas an empty string is still a text and is returned as
    // one.
    if (answer.is_null())
        co_return std::nullopt;
    if (!answer.is_string())
        throw PlatformChannelError(PlatformChannelError::Kind::malformedReply, QString(),
            QStringLiteral("readQueue answered no text"));
    co_return JsonRead::fromStd(answer.get<std::string>());
}

QCoro::Task<void> NativeGroupCapturePersistence::write(QString text)
{
    const PlatformMethodChannel channel = captureChannel(m_messenger);
    // toStdString() yields UTF-8, the encoding JSON strings use.
    auto writing = channel.invokeMethod(QStringLiteral("writeQueue"), Json { { "value", text.toStdString() } });
    co_await std::move(writing);
}

QCoro::Task<void> NativeGroupCapturePersistence::clear()
{
    const PlatformMethodChannel channel = captureChannel(m_messenger);
    try {
        auto clearing = channel.invokeMethod(QStringLiteral("clearQueue"));
        co_await std::move(clearing);
    } catch (const PlatformChannelError &error) {
        // With no journal there is nothing to clear, so this counts as success.
        if (!isMissingHandler(error))
            throw;
    }
}
