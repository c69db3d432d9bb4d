/*
 * Builds a running server on one data folder: start() takes the folder's lock, listens, opens the
 * database and stores, ties the chat hub and the router's hooks together, then has the modules
 * make their tables, seed and register routes. The parts reach each other through references and
 * the shared ServerContext, so each step relies on the ones before it. A taken lock, a busy port
 * and a thrown std::exception all end the same way: false, with the reason kept for error(). Rows
 * in platform_meta remember across starts whether and when the sample world was written.
 */
#include "app/local_platform.h"

#include "api/companion/companion_module.h"
#include "app/server_modules.h"
#include "chat/chat_hub.h"
#include "core/fault_plan.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/server_module.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "http/platform_http_server.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/idempotency_store.h"
#include "store/media_store.h"
#include "store/session_token_store.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QWebSocket>

// The sample world's documents live in the server's static library, whose resources are not registered by
// themselves. Outside any namespace: the macro declares the resource's initialiser where it stands.
static void registerWorldResources()
{
    Q_INIT_RESOURCE(world);
}

LocalPlatform::LocalPlatform(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Has to come before seedWorld() asks for the sample documents, which are among these
    // resources.
    registerWorldResources();
}

// Defaulted here because the header only forward-declares the types its unique_ptr members delete.
// Members go in reverse order of declaration, so the modules and the hub are gone before the
// context, the stores and the database they refer to.
LocalPlatform::~LocalPlatform() = default;

QString LocalPlatform::origin() const
{
    // The port is the one the server got, not the one asked for, so this is meaningful only once
    // start() has listened.
    const QString scheme = m_options.certificateFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
}

bool LocalPlatform::start()
{
    try {
        QDir().mkpath(m_options.dataDir);
        if (!lockDataFolder())
            return false;
        // Listening comes before anything in the folder changes: a start that fails leaves the folder as it was.
        m_router = std::make_unique<ApiRouter>();
        m_http = new PlatformHttpServer(*m_router, m_options.connections, this);
        m_http->setRequestLog(m_options.requestLog);
        m_http->setLatencyMs(m_options.latencyMs);
        m_port = m_http->start(m_options.port, m_options.certificateFile, m_options.keyFile);
        // Zero is the failure value; when Options::port is 0, success still gives the number of
        // the port that was picked.
        if (m_port == 0) {
            m_error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.port);
            return false;
        }

        const QString databasePath = m_options.dataDir + QStringLiteral("/platform.sqlite");
        const QString mediaPath = m_options.dataDir + QStringLiteral("/media");
        if (m_options.reset) {
            // SQLite keeps recent writes in the -wal file and its index in -shm, so all three go
            // together, and before Database opens the file.
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(databasePath + suffix);
            QDir(mediaPath).removeRecursively();
        }
        m_db = std::make_unique<Database>(databasePath);
        m_accounts = std::make_unique<AccountStore>(*m_db);
        m_sessions = std::make_unique<SessionTokenStore>(*m_db);
        m_idempotency = std::make_unique<IdempotencyStore>(*m_db);
        m_media = std::make_unique<MediaStore>(mediaPath);
        m_faults = std::make_unique<FaultPlan>(m_options.dataDir + QStringLiteral("/faults"));
        m_db->exec("CREATE TABLE IF NOT EXISTS platform_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");

        m_context = std::unique_ptr<ServerContext>(
            new ServerContext{*m_db, *m_router, *m_accounts, *m_sessions, *m_media, origin(), 0, nullptr});
        // The hub needs the context and the context points to the hub, so the context is made
        // first and its chat pointer filled in afterwards.
        m_chat = std::make_unique<ChatHub>(*m_context);
        m_context->chat = m_chat.get();
        m_context->faults = m_faults.get();
        m_router->setFaults(m_faults.get());
        m_http->setSocketHandler(ChatHub::kSocketPath,
            [this](std::unique_ptr<QWebSocket> socket) { m_chat->accept(std::move(socket)); });

        SessionTokenStore &sessions = *m_sessions;
        m_router->setAuthenticator([&sessions](const QString &token) {
            const SessionTokenStore::Resolved resolved = sessions.resolve(token);
            // Expiry has a code of its own; any other verdict but Valid falls to 40102, so a
            // verdict added later is refused by default.
            if (resolved.verdict == SessionTokenStore::Verdict::Expired)
                throw ApiError::unauthorized(40101, QStringLiteral("登录已过期，请重新登录"));
            if (resolved.verdict != SessionTokenStore::Verdict::Valid)
                throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
            return ApiRouter::Caller{resolved.userId, resolved.sessionId};
        });
        m_router->setIdempotencyStore(m_idempotency.get());

        m_modules = createServerModules();
        // Every table, the chat's included, exists before the first seed runs, so a seed may write
        // to another family's tables.
        m_chat->createSchema();
        for (const auto &module : m_modules)
            module->createSchema(*m_context);
        seedWorld();
        // A folder seeded before the time was kept takes this start's.
        m_db->run("INSERT OR IGNORE INTO platform_meta (key, value) VALUES ('seeded_at', ?)", QString::number(times::nowMs()));
        // Read back because the insert above keeps an existing row: seeded at 1000 and started
        // again at 5000, the folder still says 1000. The column is TEXT, hence the cast.
        m_context->seededAtMs = m_db->scalar(0, "SELECT CAST(value AS INTEGER) FROM platform_meta WHERE key = 'seeded_at'");
        // After seedWorld(), since it adds to a ledger the seed has written.
        if (m_options.companionLedgerEntries > 0)
            (void)CompanionModule::extendSampleLedger(*m_context, m_options.companionLedgerEntries);
        for (const auto &module : m_modules)
            module->registerRoutes(*m_context);
        m_chat->registerRoutes();
        return true;
    } catch (const std::exception &error) {
        m_error = QString::fromUtf8(error.what());
        return false;
    }
}

bool LocalPlatform::lockDataFolder()
{
    m_lock = std::make_unique<QLockFile>(m_options.dataDir + QStringLiteral("/server.lock"));
    // Held for the server's whole life: never stale by age, only once the process that holds it is gone.
    m_lock->setStaleLockTime(0);
    // Zero means no waiting: a folder in use is reported at once.
    if (m_lock->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    // The holder's process number is looked up only when another holder is the cause; a folder
    // that cannot be written, for instance, gets the general message.
    const bool known = m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &application);
    m_error = known ? QStringLiteral("the data folder %1 is in use by another server (process %2); stop it first")
                          .arg(m_options.dataDir)
                          .arg(pid)
                    : QStringLiteral("cannot lock the data folder %1").arg(m_options.dataDir);
    m_lock.reset();
    return false;
}

void LocalPlatform::seedWorld()
{
    // One marker stands for the whole world, so a folder that has it is never seeded again,
    // whatever modules were added since.
    if (m_db->scalar(0, "SELECT COUNT(*) FROM platform_meta WHERE key = 'seeded'") > 0)
        return;
    // The marker is written in the same transaction as the data, so a seed that throws halfway
    // does not leave a folder that counts as seeded.
    m_db->transaction([this] {
        for (const auto &module : m_modules)
            module->seed(*m_context, sampleWorld::document(QString::fromLatin1(module->name())));
        m_chat->seed(sampleWorld::document(QStringLiteral("chat")));
        m_db->run("INSERT INTO platform_meta (key, value) VALUES ('seeded', ?)", QStringLiteral("1"));
        m_db->run("INSERT INTO platform_meta (key, value) VALUES ('seeded_at', ?)", QString::number(times::nowMs()));
    });
}
