#include "config/app_config.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test binary shares this main: an offscreen QApplication so widgets, timers and sockets work headless.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MaroVaneTests"));
    QApplication::setOrganizationName(QStringLiteral("MaroVane"));
    // Tests chat through the in-process chat service, whose codes and delays they script; a journey against the
    // local platform names the platform's chat endpoint itself.
    AppConfig config = AppConfig::current();
    config.imEndpoint.clear();
    AppConfig::overrideCurrent(config);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
