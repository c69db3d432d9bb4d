#include "services/im/native_im_voice_recorder.h"

#include "async/completer.h"
#include "async/timeout_error.h"
#include "models/im/im_voice_exceptions.h"
#include "platform/audio/voice_audio_recorder.h"
#include "platform/channels/desktop_voice_media_host.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/standard_method_codec.h"
#include "support/run_task.h"
#include "support/wav_bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

// Records what the voice recorder asks of the audio recorder.
class RecordingAudioRecorderDouble final : public VoiceAudioRecorder {
public:
    // Both overrides finish at once and only count, so the test can tell how often the voice
    // recorder passed a call on.
    QCoro::Task<void> cancel() override
    {
        ++cancels;
        co_return;
    }
    QCoro::Task<void> dispose() override
    {
        ++disposals;
        co_return;
    }

    int cancels = 0;
    int disposals = 0;
};

// A host answering "inspect" with a fixed reply.
std::shared_ptr<LocalPlatformMessenger> hostAnswering(std::optional<QByteArray> reply)
{
    // An absent reply and an encoded null are different things here: std::nullopt means that the
    // host gave no answer, which ends as a channel error, while a null inside a success envelope
    // is an answer without data.
    auto host = std::make_shared<LocalPlatformMessenger>();
    host->setHostHandler(QString::fromLatin1(PlatformChannels::kVoiceMedia),
        [reply](QByteArray) -> QCoro::Task<PlatformMessenger::Reply> { co_return reply; });
    return host;
}

// Folds the outcome into one string, so a case is a single comparison. A voice that passes gives
// "<accepted>" and a ClientError of another sort gives "<another error>"; neither can be mistaken
// for a reason. Other kinds of error are not caught here.
QString inspectFailureReason(const std::shared_ptr<LocalPlatformMessenger> &host)
{
    const ImVoiceMediaValidator validator(ImVoiceMediaValidator::nativeProbe(host));
    try {
        (void)runTask(validator.inspect(QStringLiteral("/any.m4a")));
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("录音未成功生成，请重新录制"));
        EXPECT_TRUE(error.isUserFacing());
        return imInvalidVoiceReason(error).value_or(QStringLiteral("<another error>"));
    }
    return QStringLiteral("<accepted>");
}

TEST(ImVoiceMediaValidatorTest, NativeProbeMeasuresARecordedWaveThroughTheDesktopHost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testsupport::wavBytes(1500));
    }
    auto host = std::make_shared<LocalPlatformMessenger>();
    DesktopVoiceMediaHost::install(*host);
    const ImVoiceMediaValidator validator(ImVoiceMediaValidator::nativeProbe(host));
    EXPECT_EQ(runTask(validator.inspect(path)).duration, std::chrono::milliseconds(1500));

    const QString silent = dir.filePath(QStringLiteral("empty.wav"));
    {
        QFile file(silent);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A wave of zero milliseconds: the file exists and is written by the same helper, but it
        // holds no sound, so it must be refused with the reason for missing samples and not as an
        // unreadable file.
        file.write(testsupport::wavBytes(0));
    }
    try {
        (void)runTask(validator.inspect(silent));
        ADD_FAILURE() << "a silent wave passed";
    } catch (const ClientError &error) {
        EXPECT_EQ(imInvalidVoiceReason(error), QStringLiteral("no_audio_samples"));
    }
}

TEST(ImVoiceMediaValidatorTest, AnswersWithoutSamplesOrLengthAreInvalidAndChannelErrorsPass)
{
    const auto answer = [](const Json &value) { return hostAnswering(StandardMethodCodec::encodeSuccessEnvelope(value)); };
    // Both fields have to be right. A length of 900 does not help without samples, samples do not
    // help without a length, and a length sent as text is not converted. All of these end in the
    // same reason, as does a null answer.
    EXPECT_EQ(inspectFailureReason(answer({{"durationMs", 900}, {"hasSamples", false}})), QStringLiteral("no_audio_samples"));
    EXPECT_EQ(inspectFailureReason(answer({{"hasSamples", true}})), QStringLiteral("no_audio_samples"));
    EXPECT_EQ(inspectFailureReason(answer({{"durationMs", "900"}, {"hasSamples", true}})), QStringLiteral("no_audio_samples"));
    EXPECT_EQ(inspectFailureReason(answer(nullptr)), QStringLiteral("no_audio_samples"));

    // The length may come as a fraction and is rounded to the nearest millisecond: 1234.6 gives
    // 1235, where cutting it off would give 1234.
    const ImVoiceMediaValidator rounded(ImVoiceMediaValidator::nativeProbe(answer({{"durationMs", 1234.6}, {"hasSamples", true}})));
    EXPECT_EQ(runTask(rounded.inspect(QStringLiteral("/a.m4a"))).duration, std::chrono::milliseconds(1235));

    // An error envelope says that the host could not look, not that the voice is bad. Its code
    // therefore has to arrive unchanged instead of turning into an invalid-voice error.
    const ImVoiceMediaValidator failing(ImVoiceMediaValidator::nativeProbe(
        hostAnswering(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("io"), QStringLiteral("disk")))));
    try {
        (void)runTask(failing.inspect(QStringLiteral("/a.m4a")));
        FAIL() << "expected PlatformChannelError";
    } catch (const PlatformChannelError &error) {
        EXPECT_EQ(error.kind(), PlatformChannelError::Kind::platform);
        EXPECT_EQ(error.code(), QStringLiteral("io"));
    }
    const ImVoiceMediaValidator unanswered(ImVoiceMediaValidator::nativeProbe(hostAnswering(std::nullopt)));
    EXPECT_THROW((void)runTask(unanswered.inspect(QStringLiteral("/a.m4a"))), PlatformChannelError);
}

TEST(ImVoiceMediaValidatorTest, AHostThatNeverAnswersTimesOutAfterFiveSeconds)
{
    Completer<PlatformMessenger::Reply> never; // kept alive, so the call stays pending
    auto host = std::make_shared<LocalPlatformMessenger>();
    host->setHostHandler(QString::fromLatin1(PlatformChannels::kVoiceMedia),
        [never](QByteArray) { return never.future(); });
    const ImVoiceMediaValidator validator(ImVoiceMediaValidator::nativeProbe(host));
    try {
        (void)runTask(validator.inspect(QStringLiteral("/a.m4a")));
        FAIL() << "expected TimeoutError";
    } catch (const TimeoutError &error) {
        // Checks the limit that the error carries, not the time that passed, so a slow machine
        // cannot make this fail.
        EXPECT_EQ(error.limit(), std::chrono::milliseconds(5000));
    }
}

TEST(NativeImVoiceRecorderTest, CancelAndDisposeReleaseTheRecorderOnceAndCloseTheStates)
{
    auto audio = std::make_unique<RecordingAudioRecorderDouble>();
    // Ownership moves into the recorder on the next line, so this plain pointer is the only way
    // left to read the counters. It is used after dispose() as well, which relies on the recorder
    // keeping the audio recorder until it is destroyed itself.
    RecordingAudioRecorderDouble *audioRecorder = audio.get();
    NativeImVoiceRecorder recorder(std::move(audio), ImVoiceMediaValidator({}));
    QObject context;
    QList<ImRecordingState> seen;
    recorder.states().subscribe(&context, [&seen](const ImRecordingState &state) { seen.append(state); });

    // With no recording under way, cancel() still reports idle and still passes the call on to the
    // audio recorder.
    runTask(recorder.cancel());
    EXPECT_EQ(recorder.state(), ImRecordingState::idle);
    EXPECT_EQ(seen, QList<ImRecordingState>{ImRecordingState::idle});
    EXPECT_EQ(audioRecorder->cancels, 1);

    // A state report of the audio recorder while nothing records changes nothing.
    Q_EMIT audioRecorder->stateReported(VoiceAudioRecorder::State::stopped);
    Q_EMIT audioRecorder->streamFailed(QStringLiteral("gone"));
    EXPECT_EQ(recorder.state(), ImRecordingState::idle);

    // Both calls are made before either is awaited, so the second may meet a disposal that is
    // still running. Both tasks must finish, and the audio recorder must be disposed of once.
    auto first = recorder.dispose();
    auto second = recorder.dispose();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(audioRecorder->disposals, 1);
    // One cancel comes from the call above and one from dispose(), which cancels before it lets
    // go; the second dispose() adds none.
    EXPECT_EQ(audioRecorder->cancels, 2);
    // Taken after the disposal, so a state reported on the way down is not mistaken for one sent
    // after closing.
    const auto seenAfterDispose = seen.size();
    runTask(recorder.cancel());
    EXPECT_EQ(seen.size(), seenAfterDispose); // the states are closed
}

} // namespace
