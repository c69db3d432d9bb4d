#include "client_executable_path.h"

#include "support/run_task.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The executable itself: its first window loads the client module and the module's start-up gate runs its loader
// to a view (the consent screen of a new profile), as a start from the desktop does.
TEST(ClientExecutableTest, TheFirstWindowLoadsTheClientAndItsGateComesUp)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(environment);
    client.start(QString::fromUtf8(MAROVANE_TEST_CLIENT_EXECUTABLE),
        {QStringLiteral("--profile"), profile.path()});
    ASSERT_TRUE(client.waitForStarted());
    QByteArray output;
    const auto gateDone = [&] {
        output += client.readAll();
        return output.contains("local_restore attempt=1") || client.state() == QProcess::NotRunning;
    };
    try {
        testsupport::runUntil(gateDone, std::chrono::seconds(60));
    } catch (const testsupport::TimedOut &) {
    }
    const bool running = client.state() == QProcess::Running;
    client.kill();
    client.waitForFinished();
    output += client.readAll();
    EXPECT_TRUE(running) << output.constData();
    EXPECT_TRUE(output.contains("local_restore attempt=1") && output.contains("outcome=success"))
        << output.constData();
    EXPECT_FALSE(output.contains("cannot be loaded")) << output.constData();
}

} // namespace
