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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
