/*
 * Turns each secure-store operation into one request to the keychain module, and the module's
 * callback into the result of a coroutine. An operation asks the loader for the module, hands over
 * the request and waits on a completer. The public methods then interpret the outcome, returning
 * normally or throwing a ClientError. A module that cannot be loaded takes the same path and
 * surfaces as an error of the task.
 */
#include "platform/storage/keychain_secure_store.h"

#include "async/completer.h"
#include "platform/storage/app_paths.h"
#include "platform/storage/keychain_module.h"
#include "platform/storage/time_limited_secure_store.h"
#include "utils/client_error.h"

#include <memory>

namespace {

using keychain_module::Operation;
using keychain_module::Outcome;
using keychain_module::Result;

const char *keychainOperationName(Operation operation)
{
    switch (operation) {
    case Operation::read:
        return "read";
    case Operation::write:
        return "write";
    case Operation::remove:
        return "remove";
    }
    // The switch covers the three operations, so only a value outside the enum gets here.
    return "operation";
}

ClientError::Kind keychainErrorKind(Outcome outcome)
{
    switch (outcome) {
    case Outcome::unavailable:
        return ClientError::Kind::State;
    case Outcome::denied:
        return ClientError::Kind::Permission;
    // Takes notFound as well as failed: a write that ends with notFound is reported as kind
    // Storage.
    default:
        return ClientError::Kind::Storage;
    }
}

ClientError keychainError(ClientError::Kind kind, Operation operation, const QString &key, const QString &reason)
{
    return ClientError::secureStore(kind,
        QStringLiteral("secure store %1 of \"%2\" failed: %3")
            .arg(QLatin1String(keychainOperationName(operation)), key, reason));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, ModuleLoader loadModule)
    : m_service(service.isEmpty() ? AppPaths::secureStoreService() : std::move(service))
    , m_loadModule(loadModule ? std::move(loadModule) : ModuleLoader(&keychain_module::loadKeychainModule))
{
}

std::shared_ptr<SecureStore> KeychainSecureStore::createTimeLimited(QString service, std::chrono::milliseconds limit)
{
    // The limit lives in the wrapper alone; a KeychainSecureStore used directly waits as long as
    // the service takes.
    return std::make_shared<TimeLimitedSecureStore>(std::make_shared<KeychainSecureStore>(std::move(service)), limit);
}

namespace {

// The module's answer, or a secure store ClientError when there is no module or the service failed. The module reports
// on this thread, perhaps before run returns: the completer keeps an early answer for the wait. Nothing here touches
// the store, so a store destroyed meanwhile does no harm.
QCoro::Task<Result> runKeychainOperation(keychain_module::KeychainModule *module, QString moduleError,
    Operation operation, QString service, QString key, QString text)
{
    // Thrown inside the coroutine, so the error reaches whoever awaits the task, just as a failure
    // of the service does.
    if (!module)
        throw keychainError(ClientError::Kind::State, operation, key, moduleError);
    Completer<Result> finished;
    // The callback captures the completer by value: a reference into this coroutine's frame would
    // dangle if the frame were destroyed before the service answered.
    module->run(
        operation, service, key, text, [finished](Result result) mutable { finished.complete(std::move(result)); });
    Result result = co_await finished.future();
    co_return result;
}

// Loads the module (once for the process) before the operation's first wait.
QCoro::Task<Result> startKeychainOperation(const KeychainSecureStore::ModuleLoader &loadModule, Operation operation,
    QString service, QString key, QString text = {})
{
    // This is a plain function, not a coroutine, so the loader reference is used up before it
    // returns. The task it hands back owns copies of everything it needs.
    QString moduleError;
    keychain_module::KeychainModule *module = loadModule(&moduleError);
    return runKeychainOperation(
        module, std::move(moduleError), operation, std::move(service), std::move(key), std::move(text));
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    // The members are read before the wait. What follows uses only the result and key, which the
    // frame owns, and must stay that way.
    const Result result = co_await startKeychainOperation(m_loadModule, Operation::read, m_service, key);
    // A missing entry is an answer, not an error, so it has to be sorted out before the test for
    // done.
    if (result.outcome == Outcome::notFound)
        co_return std::nullopt;
    if (result.outcome != Outcome::done)
        throw keychainError(keychainErrorKind(result.outcome), Operation::read, key, result.error);
    // An entry stored with empty text comes back as an empty string, distinct from the missing
    // entry above.
    co_return result.text;
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    const Result result = co_await startKeychainOperation(m_loadModule, Operation::write, m_service, key, value);
    if (result.outcome != Outcome::done)
        throw keychainError(keychainErrorKind(result.outcome), Operation::write, key, result.error);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    const Result result = co_await startKeychainOperation(m_loadModule, Operation::remove, m_service, key);
    // Removing an absent entry counts as success, so a removal can be repeated.
    if (result.outcome != Outcome::done && result.outcome != Outcome::notFound)
        throw keychainError(keychainErrorKind(result.outcome), Operation::remove, key, result.error);
}
