#pragma once

#include "platform/storage/secure_store.h"

#include <chrono>
#include <functional>
#include <memory>

namespace keychain_module {
class KeychainModule;
}

// SecureStore over QtKeychain (the freedesktop secret service or KWallet on Linux), reached through the keychain
// module, which the first operation loads. Entries live under the service name "MaroVane". The insecure
// plain-text fallback is switched off: without a credential service, or without a module that loads, every
// operation fails with a secure store ClientError of kind State.
class KeychainSecureStore final : public SecureStore {
public:
    // Answers the module, or null with the reason in error (keychain_module::loadKeychainModule).
    using ModuleLoader = std::function<keychain_module::KeychainModule *(QString *error)>;

    // How long an operation may wait for the credential service before it fails as unavailable: a service that
    // never answers must not hold start-up for ever.
    static constexpr std::chrono::seconds kOperationTimeLimit {5};

    // An empty service is the app's own (AppPaths::secureStoreService: "MaroVane", or the profile's).
    // A null loadModule is the module beside the executable.
    explicit KeychainSecureStore(QString service = {}, ModuleLoader loadModule = {});

    // The store the application uses: this store behind kOperationTimeLimit (TimeLimitedSecureStore).
    [[nodiscard]] static std::shared_ptr<SecureStore> createTimeLimited(
        QString service = {}, std::chrono::milliseconds limit = kOperationTimeLimit);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    [[nodiscard]] QString service() const { return m_service; }

private:
    QString m_service;
    ModuleLoader m_loadModule;
};
