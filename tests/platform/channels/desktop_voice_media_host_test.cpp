/*
 * Drives the voice media host through a method channel over an in-process messenger, so paths go
 * in and JSON replies come back as they do for a channel caller. The fixture shares one messenger
 * between host and channel and writes its sample files to a temporary directory. Refused calls
 * surface as PlatformChannelError from runTask, told apart by kind and code.
 */
#include "platform/channels/desktop_voice_media_host.h"

#include "platform/channels/desktop_platform_host.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/platform_method_channel.h"
#include "support/run_task.h"
#include "support/wav_bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

class DesktopVoiceMediaHostTest : public ::testing::Test {
protected:
    DesktopVoiceMediaHostTest()
        : m_host(std::make_shared<LocalPlatformMessenger>())
        , m_channel(QString::fromLatin1(PlatformChannels::kVoiceMedia), m_host)
    {
        DesktopVoiceMediaHost::install(*m_host);
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    Json inspect(const QString &path)
    {
        return runTask(m_channel.invokeMethod(QStringLiteral("inspect"), Json{{"path", path.toStdString()}}));
    }

    QTemporaryDir m_dir;
    // Declared before m_channel because members are initialised in declaration order and the
    // channel is built from this pointer.
    std::shared_ptr<LocalPlatformMessenger> m_host;
    PlatformMethodChannel m_channel;
};

TEST_F(DesktopVoiceMediaHostTest, InspectMeasuresWaveFilesAndFindsNoSamplesElsewhere)
{
    const Json measured = inspect(write(QStringLiteral("a.wav"), testsupport::wavBytes(2000)));
    EXPECT_EQ(measured, (Json{{"durationMs", 2000}, {"hasSamples", true}}));

    // A writer that stopped early: the data chunk claims more than the file holds.
    QByteArray cut = testsupport::wavBytes(1000);
    // Chopping 8000 bytes takes away half of the 1000 ms, so the samples run at 16 bytes per
    // millisecond. The header is untouched, so 500 can only come from the bytes present.
    cut.chop(8000);
    EXPECT_EQ(inspect(write(QStringLiteral("cut.wav"), cut))["durationMs"], 500);

    // A header without samples, an empty file and a missing path all give this same reply instead
    // of an error.
    const Json noSamples{{"durationMs", 0}, {"hasSamples", false}};
    EXPECT_EQ(inspect(write(QStringLiteral("empty.wav"), testsupport::wavBytes(0))), noSamples);
    EXPECT_EQ(inspect(write(QStringLiteral("zero.m4a"), QByteArray())), noSamples);
    EXPECT_EQ(inspect(m_dir.filePath(QStringLiteral("missing.m4a"))), noSamples);
    EXPECT_EQ(inspect(write(QStringLiteral("noise.ogg"), QByteArray(64, 'z')))["hasSamples"], false);
}

TEST_F(DesktopVoiceMediaHostTest, TheDesktopHostAnswersTheVoiceChannel)
{
    // A fresh messenger is needed here: the fixture's own already has the voice handler, which
    // would hide a DesktopPlatformHost that failed to install one.
    auto host = std::make_shared<LocalPlatformMessenger>();
    DesktopPlatformHost::install(*host);
    const PlatformMethodChannel channel(QString::fromLatin1(PlatformChannels::kVoiceMedia), host);
    const QString path = write(QStringLiteral("b.wav"), testsupport::wavBytes(250));
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("inspect"), Json{{"path", path.toStdString()}})),
        (Json{{"durationMs", 250}, {"hasSamples", true}}));
}

TEST_F(DesktopVoiceMediaHostTest, BadArgumentsAndUnknownMethodsAreRefused)
{
    try {
        (void)runTask(m_channel.invokeMethod(QStringLiteral("inspect"), Json{{"path", ""}}));
        FAIL() << "expected PlatformChannelError";
    } catch (const PlatformChannelError &error) {
        EXPECT_EQ(error.kind(), PlatformChannelError::Kind::platform);
        EXPECT_EQ(error.code(), QStringLiteral("invalid_arguments"));
    }
    try {
        (void)runTask(m_channel.invokeMethod(QStringLiteral("record"), Json::object()));
        FAIL() << "expected PlatformChannelError";
    } catch (const PlatformChannelError &error) {
        // An unknown method counts as unhandled even though the channel has a handler, unlike the
        // empty path above, which is a platform error with a code.
        EXPECT_EQ(error.kind(), PlatformChannelError::Kind::missingHandler);
    }
}

} // namespace
