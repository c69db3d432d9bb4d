/*
 * Checks that the separately built socket module can be loaded, and that a load or a connection
 * that fails is reported. The first test takes the default search path, gets a socket from the
 * module and follows it through an opening that cannot succeed. The second gives the loader
 * explicit folders and reads the error text it builds from them. Both need the module to have been
 * built beforehand.
 */
#include "platform/im/socket_module.h"

#include "platform/im/socket_module_location.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SocketModuleLoaderTest, TheBuiltModuleGivesASocketThatReportsAFailedOpening)
{
    // Starts non-empty so that the check below proves a successful load clears the text.
    QString error = QStringLiteral("unset");
    socket_module::SocketModule *module = socket_module::loadSocketModule(&error);
    ASSERT_NE(module, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // A repeated load has to return the same module, and the error pointer may be left out.
    EXPECT_EQ(socket_module::loadSocketModule(), module);

    // A port nobody listens on any more: the opening ends unconnected, and says so.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), because a closed server reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    bool connected = false;
    bool unconnected = false;
    socket_module::TextSocket::Reports reports;
    reports.connected = [&connected] { connected = true; };
    // Latches the flag, so a later report of another state cannot undo it before the wait looks.
    reports.stateChanged = [&unconnected](socket_module::SocketState state) {
        unconnected = unconnected || state == socket_module::SocketState::unconnected;
    };
    reports.text = [](const QString &) {};
    const std::unique_ptr<socket_module::TextSocket> socket = module->createSocket(std::move(reports));
    // The state is already unconnected before opening, so the wait below relies on the reported
    // change and not on state().
    EXPECT_EQ(socket->state(), socket_module::SocketState::unconnected);
    socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/im").arg(port)));
    ASSERT_TRUE(QTest::qWaitFor([&unconnected] { return unconnected; }, 5000));
    EXPECT_FALSE(connected);
    EXPECT_EQ(socket->state(), socket_module::SocketState::unconnected);
}

TEST(SocketModuleLoaderTest, FoldersWithoutAUsableModuleGiveEveryReasonAndNoModule)
{
    QTemporaryDir empty;
    QTemporaryDir broken;
    // Has the right file name but text for content, so this folder fails at loading and not at
    // lookup.
    QFile notALibrary(broken.filePath(QString::fromUtf8(kSocketModuleFileName)));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    notALibrary.close();

    QString error;
    EXPECT_EQ(socket_module::loadSocketModuleFrom({empty.path(), broken.path()}, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("the socket module cannot be loaded"))) << error.toStdString();
    EXPECT_TRUE(error.contains(empty.path() + QStringLiteral("/") + QString::fromUtf8(kSocketModuleFileName)
        + QStringLiteral(" is missing")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(broken.path())) << error.toStdString();
    // The first folder still has no module, which shows that a failed folder does not end the
    // search.
    EXPECT_NE(socket_module::loadSocketModuleFrom({empty.path(), QString::fromUtf8(kSocketModuleBuildFolder)}, &error),
        nullptr)
        << error.toStdString();
}

} // namespace
