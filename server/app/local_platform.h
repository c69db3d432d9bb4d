#pragma once

#include "http/connection_limits.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AccountStore;
class ApiRouter;
class ChatHub;
class Database;
class FaultPlan;
class IdempotencyStore;
class QLockFile;
class MediaStore;
class PlatformHttpServer;
class ServerModule;
class SessionTokenStore;
struct ServerContext;

// The whole local platform in one object: database, stores, endpoint families, chat service and the HTTP front.
// The program makes one; the server's own tests make one on a temporary folder.
class LocalPlatform final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Holds platform.sqlite, media/ and server.lock (held while the server runs).
        QString dataDir;
        quint16 port = 0;
        // PEM files; both empty for plain HTTP.
        QString certificateFile;
        QString keyFile;
        // Start from the sample world again.
        bool reset = false;
        bool requestLog = true;
        int latencyMs = 0;
        // Time-outs of the steps of a request and the connection cap.
        ConnectionLimits connections;
        // At least this many entries in the companion points ledger of the sample account 13800000001 (older
        // entries that leave its balance as it is), for benchmarks; 0 leaves the ledger as seeded.
        qint64 companionLedgerEntries = 0;
    };

    explicit LocalPlatform(Options options, QObject *parent = nullptr);
    ~LocalPlatform() override;

    // Takes the data folder (one server per folder: a second one, or its reset, refuses and changes nothing),
    // listens, opens the database (seeding a new one) and registers the routes. False with a reason in error().
    bool start();
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] quint16 port() const { return m_port; }
    // "https://127.0.0.1:PORT" (or http without TLS).
    [[nodiscard]] QString origin() const;
    [[nodiscard]] ServerContext &context() { return *m_context; }
    [[nodiscard]] ApiRouter &router() { return *m_router; }
    [[nodiscard]] PlatformHttpServer &http() { return *m_http; }

private:
    bool lockDataFolder();
    void seedWorld();

    Options m_options;
    // Declared first, so it is let go last.
    std::unique_ptr<QLockFile> m_lock;
    QString m_error;
    quint16 m_port = 0;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ApiRouter> m_router;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<SessionTokenStore> m_sessions;
    std::unique_ptr<IdempotencyStore> m_idempotency;
    std::unique_ptr<MediaStore> m_media;
    std::unique_ptr<FaultPlan> m_faults;
    std::unique_ptr<ServerContext> m_context;
    std::unique_ptr<ChatHub> m_chat;
    std::vector<std::unique_ptr<ServerModule>> m_modules;
    PlatformHttpServer *m_http = nullptr;
};
