/*
 * Turns the command line into LocalPlatform::Options, starts the platform and runs the Qt event
 * loop until a signal ends it. The time-outs, the connection cap and the TLS pair are checked
 * before the platform is made, so refusing them leaves the data folder untouched. The exit code is
 * 2 for an option refused by these checks, 1 for a failed start and otherwise the event loop's
 * own.
 */
#include "app/local_platform.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

namespace {

void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[])
{
    // The sample world's pictures are painted with fonts, which need a GUI application but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it;
    // a value from the caller's environment is overwritten.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marovane-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The MaroVane local platform: REST API and chat service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
        QStringLiteral("port"), QStringLiteral("18443"));
    // The generic location does not include the application's name, so the folder name is added by
    // hand.
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the database and media."),
        QStringLiteral("folder"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/marovane-server"));
    const QCommandLineOption resetOption(QStringLiteral("reset"), QStringLiteral("Put back the sample world."));
    const QCommandLineOption certOption(QStringLiteral("tls-cert"), QStringLiteral("TLS certificate (PEM)."),
        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"), QStringLiteral("TLS private key (PEM)."),
        QStringLiteral("file"));
    const QCommandLineOption latencyOption(QStringLiteral("latency"),
        QStringLiteral("Answer every request after this many milliseconds."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("No line per request."));
    const QCommandLineOption companionLedgerOption(QStringLiteral("companion-ledger"),
        QStringLiteral("Give the companion points ledger of 13800000001 at least this many entries (benchmarks)."),
        QStringLiteral("entries"), QStringLiteral("0"));
    // A default-made ConnectionLimits supplies the values the help shows, so they are kept in one
    // place. The options count in seconds, and whole division would cut a default of 1500 ms down
    // to 1.
    const ConnectionLimits defaults;
    const QCommandLineOption headTimeoutOption(QStringLiteral("head-timeout"),
        QStringLiteral("Seconds a request's head may take from its first byte (408 after)."), QStringLiteral("seconds"),
        QString::number(defaults.headTimeoutMs / 1000));
    const QCommandLineOption bodyTimeoutOption(QStringLiteral("body-timeout"),
        QStringLiteral("Seconds a request's body may pause (408 after)."), QStringLiteral("seconds"),
        QString::number(defaults.bodyTimeoutMs / 1000));
    const QCommandLineOption idleTimeoutOption(QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may wait between requests before it is closed."), QStringLiteral("seconds"),
        QString::number(defaults.idleTimeoutMs / 1000));
    const QCommandLineOption maxConnectionsOption(QStringLiteral("max-connections"),
        QStringLiteral("Connections open at once, chat sockets included (503 past it)."), QStringLiteral("count"),
        QString::number(defaults.maxConnections));
    parser.addOptions({portOption, dataOption, resetOption, certOption, keyOption, latencyOption, quietOption,
        companionLedgerOption, headTimeoutOption, bodyTimeoutOption, idleTimeoutOption, maxConnectionsOption});
    // Ends the process itself on --help or an unknown option, so the code below sees only a line
    // that parsed.
    parser.process(app);

    LocalPlatform::Options options;
    // A relative folder is settled against the current one here, so the messages show the full
    // path.
    options.dataDir = QDir(parser.value(dataOption)).absolutePath();
    options.port = static_cast<quint16>(parser.value(portOption).toUInt());
    options.reset = parser.isSet(resetOption);
    options.certificateFile = parser.value(certOption);
    options.keyFile = parser.value(keyOption);
    options.latencyMs = parser.value(latencyOption).toInt();
    options.requestLog = !parser.isSet(quietOption);
    options.companionLedgerEntries = parser.value(companionLedgerOption).toLongLong();
    // Each setting a positive whole number of seconds (or connections), within what a timer holds.
    const auto positive = [&parser](const QCommandLineOption &option, int most, int *into, int scale) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        // Text such as "abc" or "1.5" leaves ok false. The limit applies to the number as typed,
        // before scaling, and *into keeps its default when the value is refused.
        if (!ok || value <= 0 || value > most) {
            std::fprintf(stderr, "marovane-server: --%s takes a whole number from 1 to %d\n",
                qPrintable(option.names().constFirst()), most);
            return false;
        }
        *into = value * scale;
        return true;
    };
    // A day is 86400 seconds, or 86,400,000 ms after scaling, which an int holds with room to
    // spare.
    constexpr int kMostSeconds = 24 * 3600;
    // The chain stops at the first refused option, so one message is printed even when several are
    // wrong.
    if (!positive(headTimeoutOption, kMostSeconds, &options.connections.headTimeoutMs, 1000)
        || !positive(bodyTimeoutOption, kMostSeconds, &options.connections.bodyTimeoutMs, 1000)
        || !positive(idleTimeoutOption, kMostSeconds, &options.connections.idleTimeoutMs, 1000)
        || !positive(maxConnectionsOption, 100000, &options.connections.maxConnections, 1))
        return 2;
    // True when just one of the two is given; both empty means plain HTTP, both set means TLS.
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty()) {
        std::fprintf(stderr, "marovane-server: --tls-cert and --tls-key go together\n");
        return 2;
    }

    // The platform takes a copy of the options, so dataDir can still be printed below.
    LocalPlatform platform(options);
    if (!platform.start()) {
        std::fprintf(stderr, "marovane-server: %s\n", qPrintable(platform.error()));
        return 1;
    }
    // Set only after a successful start; until then either signal has its default effect and ends
    // the process at once.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    std::printf("MaroVane 本地平台已启动: %s (数据: %s)\n", qPrintable(platform.origin()), qPrintable(options.dataDir));
    std::printf("listening %s\n", qPrintable(platform.origin()));
    // Output to a pipe or file is buffered in blocks, so without the flush a program waiting for
    // the "listening" line would not see it while the event loop runs.
    std::fflush(stdout);
    // Once the loop returns, platform is destroyed before app, as it was declared later, so its Qt
    // objects go while the application still exists.
    return app.exec();
}
