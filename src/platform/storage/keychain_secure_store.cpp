#include "platform/storage/keychain_secure_store.h"

#include "platform/storage/app_paths.h"
#include "platform/storage/secure_store_error.h"
#include "platform/storage/time_limited_secure_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

SecureStoreError::Kind kindOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecureStoreError::Kind::Unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecureStoreError::Kind::Denied;
    default:
        return SecureStoreError::Kind::Other;
    }
}

SecureStoreError errorOf(const QKeychain::Job &job, const char *operation)
{
    return SecureStoreError(kindOf(job.error()),
        QStringLiteral("secure store %1 of \"%2\" failed: %3")
            .arg(QLatin1String(operation), job.key(), job.errorString()));
}

void prepare(QKeychain::Job &job, const QString &key)
{
    job.setKey(key);
    // Owned by the awaiting coroutine; a self-deleting job would dangle there.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
}

// Resolves when the job finished. QtKeychain starts jobs from the event loop, but a backend that
// fails at once could finish inside start(): the flag covers that case without a lost wake-up.
// Nothing here touches the store, so a store destroyed meanwhile does no harm.
QCoro::Task<void> run(QKeychain::Job &job)
{
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished)
        co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(service.isEmpty() ? AppPaths::secureStoreService() : std::move(service))
{
}

std::shared_ptr<SecureStore> KeychainSecureStore::createTimeLimited(QString service, std::chrono::milliseconds limit)
{
    return std::make_shared<TimeLimitedSecureStore>(std::make_shared<KeychainSecureStore>(std::move(service)), limit);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    prepare(*job, key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job, "read");
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    prepare(*job, key);
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job, "write");
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    prepare(*job, key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorOf(*job, "remove");
}
