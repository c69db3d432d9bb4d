#include "platform/channels/desktop_voice_media_host.h"

#include "async/completer.h"
#include "platform/audio/audio_module.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/standard_method_codec.h"

#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <memory>

namespace {

// The app waits 5 s for an answer; the decoder gives up before that so the answer still arrives.
constexpr int kVoiceInspectDecodeLimitMs = 4000;

// A RIFF/WAVE file: the length follows from the data chunk and the byte rate; samples exist when the data
// chunk holds at least one whole frame. None when the file is not a WAV file at all.
std::optional<VoiceMediaInspection> inspectWave(QFile &file)
{
    const QByteArray header = file.read(12);
    if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE")
        return std::nullopt;
    VoiceMediaInspection result;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    bool hasFormat = false;
    while (true) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            break;
        const QByteArray id = chunk.left(4);
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const qint64 start = file.pos();
        if (id == "fmt ") {
            const QByteArray format = file.read(16);
            if (format.size() < 16)
                break;
            byteRate = qFromLittleEndian<quint32>(format.constData() + 8);
            blockAlign = qFromLittleEndian<quint16>(format.constData() + 12);
            hasFormat = true;
        } else if (id == "data") {
            // A writer that stopped early leaves a size past the end: only the bytes present count.
            const qint64 present = std::min<qint64>(size, file.size() - start);
            if (hasFormat && byteRate > 0 && blockAlign > 0 && present >= blockAlign) {
                result.hasSamples = true;
                result.durationMs = present * 1000 / byteRate;
            }
            break;
        }
        // Chunks are padded to an even size.
        if (!file.seek(start + size + (size & 1)))
            break;
    }
    return result;
}

// Without the audio module nothing can be decoded: no samples.
QCoro::Task<VoiceMediaInspection> decodeWithBackend(QString path)
{
    audio_module::AudioModule *module = audio_module::loadAudioModule();
    if (!module)
        co_return VoiceMediaInspection{};
    auto found = std::make_shared<VoiceMediaInspection>();
    auto decodedUs = std::make_shared<qint64>(0);
    Completer<VoiceMediaInspection> done;
    auto timer = std::make_shared<QTimer>();
    auto finish = [found, decodedUs, done, timer](qint64 durationMs) mutable {
        timer->stop();
        VoiceMediaInspection answer = *found;
        answer.durationMs = std::max<qint64>(durationMs, *decodedUs / 1000);
        if (answer.durationMs < 0)
            answer.durationMs = 0;
        done.complete(answer);
    };
    const std::shared_ptr<audio_module::AudioDecoding> decoding = module->createDecoding(QUrl::fromLocalFile(path),
        {
            .buffer =
                [found, decodedUs](qint64 bufferUs) {
                    found->hasSamples = true;
                    *decodedUs += bufferUs;
                },
            .finished = finish,
            .failed =
                [done, timer]() mutable {
                    timer->stop();
                    done.complete(VoiceMediaInspection{});
                },
        });
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
        [finish, decoder = std::weak_ptr(decoding)]() mutable {
            const auto alive = decoder.lock();
            finish(alive ? alive->durationMs() : 0);
        });
    decoding->start();
    timer->start(kVoiceInspectDecodeLimitMs);
    auto wait = done.future();
    VoiceMediaInspection answer = co_await wait;
    // The timer's connection holds the timer: dropping it frees the timer; the decoding ends with this call.
    timer->disconnect();
    decoding->stop();
    co_return answer;
}

QCoro::Task<PlatformMessenger::Reply> answerVoiceMedia(QByteArray message)
{
    const auto call = StandardMethodCodec::decodeMethodCall(message);
    if (!call || call->method != QLatin1String("inspect"))
        co_return std::nullopt;
    const Json &arguments = call->arguments;
    if (!arguments.is_object() || !arguments.contains("path") || !arguments["path"].is_string()
        || arguments["path"].get<std::string>().empty())
        co_return StandardMethodCodec::encodeErrorEnvelope(
            QStringLiteral("invalid_arguments"), QStringLiteral("inspect needs a path"));
    auto inspection = DesktopVoiceMediaHost::inspect(QString::fromStdString(arguments["path"].get<std::string>()));
    const VoiceMediaInspection found = co_await inspection;
    co_return StandardMethodCodec::encodeSuccessEnvelope(
        Json{{"durationMs", found.durationMs}, {"hasSamples", found.hasSamples}});
}

} // namespace

namespace DesktopVoiceMediaHost {

void install(LocalPlatformMessenger &messenger)
{
    messenger.setHostHandler(QString::fromLatin1(PlatformChannels::kVoiceMedia), answerVoiceMedia);
}

QCoro::Task<VoiceMediaInspection> inspect(QString path)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            co_return VoiceMediaInspection{};
        if (const auto wave = inspectWave(file))
            co_return *wave;
    }
    auto decode = decodeWithBackend(std::move(path));
    co_return co_await decode;
}

} // namespace DesktopVoiceMediaHost
