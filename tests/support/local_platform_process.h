#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// The local platform (the marovane-server program of this build) started as a process of its own on a free port
// of 127.0.0.1, over TLS with this build's certificate, on a temporary data folder that starts from the sample
// world. Journeys drive the real app against it; it can be killed and started again on the same folder.
class LocalPlatformProcess final {
public:
    LocalPlatformProcess();
    ~LocalPlatformProcess();

    // Starts the server and waits until it listens; false (with the reason in error()) when it did not.
    bool start(int latencyMs = 0);
    // Ends the process at once, as a crash would, keeping its folder.
    void kill();
    // kill() and start() on the same folder and port: what was stored is there again.
    bool restart(int latencyMs = 0);
    // From the next start on, the server prints a line per request as it handles it ("POST /api/v1/posts/5/comments
    // 200 1.2ms"), before any latency delays the answer; quiet by default.
    void setRequestLog(bool on) { m_requestLog = on; }
    // Arms failures of the running server, one rule each (server/core/fault_plan.h); it takes them at its next
    // request. False when the rules could not be written.
    [[nodiscard]] bool armFaults(const QStringList &rules) const;

    // "https://127.0.0.1:PORT"
    [[nodiscard]] const QString &origin() const { return m_origin; }
    // "wss://127.0.0.1:PORT/im/socket"
    [[nodiscard]] QString chatEndpoint() const;
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] QString dataDir() const { return m_dir.path(); }
    // Everything the server printed so far.
    [[nodiscard]] QByteArray output();
    // The last SMS code the server printed for the phone (it prints the codes sign-in and registration send).
    [[nodiscard]] QString lastSmsCode(const QString &phone);

    // This build's certificate for 127.0.0.1, which the server serves and the app trusts.
    [[nodiscard]] static QByteArray certificatePem();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    QString m_origin;
    quint16 m_port = 0;
    bool m_requestLog = false;
    QString m_error;
};

} // namespace testsupport
