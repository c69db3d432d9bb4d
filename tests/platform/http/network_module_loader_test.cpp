/*
 * Checks that the network module can be loaded at run time and used through its interfaces. One
 * test follows a request from createSession() and send() to its finished report; the other checks
 * how the loader treats the folders it is given.
 */
#include "platform/http/network_module.h"

#include "platform/http/network_module_location.h"

#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The module the build made answers a request over its own session: to a port nobody listens on, refused.
TEST(NetworkModuleLoaderTest, TheBuiltModuleSendsARequestAndReportsItsEnd)
{
    // Starts with text so that the check for an empty string proves that a successful load clears
    // it.
    QString error = QStringLiteral("unset");
    network_module::NetworkModule *module = network_module::loadNetworkModule(&error);
    ASSERT_NE(module, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(module->isLocalHost(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(module->isLocalHost(QStringLiteral("example.com")));

    // Listening on a free port and closing again yields a port number with no listener behind it,
    // so the connection is refused and the test needs no outside server.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    bool finished = false;
    network_module::WireReply::Reports reports;
    // The callback writes to a local variable, which is declared before the reply and therefore
    // outlives it.
    reports.finished = [&finished] { finished = true; };
    network_module::WireRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/nothing").arg(port));
    const std::unique_ptr<network_module::WireSession> session = module->createSession();
    const std::unique_ptr<network_module::WireReply> reply = session->send(request, std::move(reports));
    // Runs the event loop while waiting, up to 5 seconds, so that the network events behind the
    // report can be delivered.
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 5000));
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), int(QNetworkReply::ConnectionRefusedError));
    // No HTTP answer came, so there is no status at all, which differs from a status of 0.
    EXPECT_EQ(reply->statusCode(), std::nullopt);
}

TEST(NetworkModuleLoaderTest, AFolderWithoutTheModuleGivesItsReasonAndNoModule)
{
    QTemporaryDir empty;
    QString error;
    EXPECT_EQ(network_module::loadNetworkModuleFrom({empty.path()}, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("the network module cannot be loaded"))) << error.toStdString();
    // The folder without the module comes first, which shows that a miss there does not end the
    // search.
    EXPECT_NE(network_module::loadNetworkModuleFrom({empty.path(), QString::fromUtf8(kNetworkModuleBuildFolder)}, &error),
        nullptr)
        << error.toStdString();
}

} // namespace
