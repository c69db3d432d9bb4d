/*
 * Exercises the voice player with real Qt multimedia, using short wave files written to a
 * temporary folder. What can be checked depends on the machine, so some tests need an audio
 * output, one needs its absence, and the others run on both. A QMediaPlayer among the player's
 * children is taken as the sign that the backend has been opened. The methods return tasks, which
 * runTask drives to their result or exception.
 */
#include "platform/audio/qt_voice_player.h"

#include "async/cancelled_error.h"
#include "async/timeout_error.h"
#include "platform/audio/voice_player_error.h"
#include "support/run_task.h"
#include "support/wav_bytes.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::runTask;

class QtVoicePlayerTest : public ::testing::Test {
protected:
    // Uses one fixed name, so a second call replaces the earlier file. The QFile closes when the
    // function returns, which writes out its data before a player opens the path.
    QString writeWave(int durationMs)
    {
        const QString path = m_dir.filePath(QStringLiteral("voice.wav"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testsupport::wavBytes(durationMs));
        return path;
    }

    // Declared before the player, so the folder is removed only after the player is gone.
    QTemporaryDir m_dir;
    QtVoicePlayer m_player{5s};
};

TEST_F(QtVoicePlayerTest, NothingIsOpenedBeforeTheFirstSource)
{
    EXPECT_TRUE(m_player.findChildren<QMediaPlayer *>().isEmpty());
    EXPECT_FALSE(m_player.isPlaying());
    EXPECT_EQ(m_player.positionMs(), 0);
    EXPECT_EQ(m_player.durationMs(), std::nullopt);
    EXPECT_THROW(runTask(m_player.play()), ClientError);
    m_player.stop(); // harmless without a backend
}

TEST_F(QtVoicePlayerTest, WithoutAnAudioOutputEverySourceFailsBeforeTheBackendOpens)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has an audio output";
    try {
        // The file is a proper wave, so the missing output is the only reason for the load to
        // fail.
        runTask(m_player.setSource(QUrl::fromLocalFile(writeWave(200))));
        FAIL() << "a source loaded without an audio output";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.isCode(ClientError::Domain::Audio, QMediaPlayer::ResourceError));
    }
    EXPECT_TRUE(m_player.findChildren<QMediaPlayer *>().isEmpty());
}

TEST_F(QtVoicePlayerTest, AMissingFileFailsToLoad)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio output here";
    auto load = m_player.setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.wav"))));
    // Checked before the task is awaited: the backend is opened by the call itself.
    EXPECT_FALSE(m_player.findChildren<QMediaPlayer *>().isEmpty());
    try {
        runTask(std::move(load));
        FAIL() << "a missing file loaded";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.domain(), ClientError::Domain::Audio);
        EXPECT_NE(error.code(), 0);
    } catch (const TimeoutError &) {
        // A backend that never answers for a missing file still ends the load in time.
    }
}

TEST_F(QtVoicePlayerTest, AShortWavePlaysToTheEndWhereAnAudioDeviceExists)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio output here";
    QList<VoicePlayer::PlaybackState> states;
    QObject::connect(&m_player, &VoicePlayer::stateReported,
        [&states](VoicePlayer::PlaybackState state) { states.append(state); });
    // A listed device may still refuse to play, for example on a build machine, so a failure here
    // skips the test.
    try {
        runTask(m_player.setSource(QUrl::fromLocalFile(writeWave(300))));
        runTask(m_player.play());
    } catch (const std::exception &error) {
        GTEST_SKIP() << "no usable audio output here: " << error.what();
    }
    EXPECT_TRUE(states.contains(VoicePlayer::PlaybackState::playing));
    // The wave lasts 300 milliseconds, so five seconds leave ample time for the end to be
    // reported. The count then shows that it was reported once and not repeated.
    testsupport::runUntil([&states] { return states.contains(VoicePlayer::PlaybackState::completed); }, 5s);
    EXPECT_EQ(states.count(VoicePlayer::PlaybackState::completed), 1);
}

TEST_F(QtVoicePlayerTest, DisposeEndsAPendingLoadAndLaterCallsDoNothing)
{
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        auto load = m_player.setSource(QUrl::fromLocalFile(writeWave(200)));
        // Disposed while the load may still be under way. The load may then end as cancelled or
        // with an audio error, depending on how far it got, but it has to end.
        m_player.dispose();
        try {
            runTask(std::move(load));
        } catch (const CancelledError &) {
        } catch (const ClientError &error) {
            EXPECT_EQ(error.domain(), ClientError::Domain::Audio);
        }
    }
    // Repeated calls must be accepted, both after the load above and on a machine where nothing
    // was ever opened.
    m_player.dispose();
    m_player.dispose();
    EXPECT_TRUE(m_player.findChildren<QMediaPlayer *>().isEmpty());
    // Gives the cancelled error even without an audio output, so being disposed is noticed before
    // the missing device.
    EXPECT_THROW(runTask(m_player.setSource(QUrl::fromLocalFile(writeWave(200)))), CancelledError);
}

} // namespace
