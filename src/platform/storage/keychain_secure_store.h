#pragma once

#include "platform/storage/secure_store.h"

// SecureStore over QtKeychain (the freedesktop secret service or KWallet on Linux). Entries live
// under the service name "MaroVane". The insecure plain-text fallback is switched off: without a
// credential service every operation fails with SecureStoreError::Kind::Unavailable.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("MaroVane"));

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    [[nodiscard]] QString service() const { return m_service; }

private:
    QString m_service;
};
