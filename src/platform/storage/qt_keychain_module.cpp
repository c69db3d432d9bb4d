// The keychain module: QtKeychain behind the secure store (platform/storage/keychain_module.h), in a library of its
// own that the client loads on the first secure-store operation.
#include "platform/storage/keychain_module.h"

#include <qt6keychain/keychain.h>

namespace {

using keychain_module::Outcome;

// Reduces QtKeychain's errors to the outcomes the client knows, which keeps QtKeychain's types
// inside this library. NotImplemented, for example, becomes unavailable here, and the secure store
// then throws it as kind State. Errors not named end as failed.
Outcome outcomeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Outcome::done;
    case QKeychain::EntryNotFound:
        return Outcome::notFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Outcome::unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Outcome::denied;
    default:
        return Outcome::failed;
    }
}

// Holds no state: what an operation needs travels in its job and callback, so one instance can
// serve overlapping runs.
class QtKeychainModule final : public keychain_module::KeychainModule {
public:
    void run(keychain_module::Operation operation, const QString &service, const QString &key, const QString &text,
        std::function<void(keychain_module::Result)> finished) override
    {
        // Stays null for a write or a removal. The callback uses it both to tell a read apart and
        // to reach textData, which the base job lacks.
        QKeychain::ReadPasswordJob *read = nullptr;
        QKeychain::Job *job = nullptr;
        switch (operation) {
        case keychain_module::Operation::read:
            job = read = new QKeychain::ReadPasswordJob(service);
            break;
        case keychain_module::Operation::write: {
            auto *write = new QKeychain::WritePasswordJob(service);
            write->setTextData(text);
            job = write;
            break;
        }
        case keychain_module::Operation::remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
        }
        job->setKey(key);
        // The job deletes itself once it reported; nobody else holds it.
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        // Connected before start, since a job that finished inside start would otherwise report to
        // nobody. The job is also the context object, so the connection ends with it.
        QObject::connect(job, &QKeychain::Job::finished, job,
            [read, finished = std::move(finished)](QKeychain::Job *done) {
                keychain_module::Result result;
                result.outcome = outcomeOf(done->error());
                // A finished write or removal matches neither branch and leaves both text and
                // error empty.
                if (result.outcome == Outcome::done && read)
                    result.text = read->textData();
                else if (result.outcome != Outcome::done)
                    result.error = done->errorString();
                finished(std::move(result));
            });
        job->start();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT keychain_module::KeychainModule *marovaneKeychainModule(int interfaceVersion)
{
    // The one instance lives as long as the library stays loaded; the caller never owns or deletes
    // it. A version mismatch answers null, so a client built with other types never calls through
    // an interface it would misread.
    static QtKeychainModule module;
    return interfaceVersion == keychain_module::kInterfaceVersion ? &module : nullptr;
}
