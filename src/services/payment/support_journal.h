#pragma once

#include "api/membership/membership_support_message.h"
#include "providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class SecureStore;

// One support form: a new question (optionally about one order) or a supplement to one question.
class SupportFormKey final {
public:
    SupportFormKey(std::optional<QString> orderId, std::optional<QString> requestId);

    [[nodiscard]] const std::optional<QString> &orderId() const { return m_orderId; }
    [[nodiscard]] const std::optional<QString> &requestId() const { return m_requestId; }
    // The compact JSON array [orderId, requestId], null for a missing value.
    [[nodiscard]] const QString &key() const { return m_key; }

    friend bool operator==(const SupportFormKey &a, const SupportFormKey &b) { return a.m_key == b.m_key; }

private:
    std::optional<QString> m_orderId;
    std::optional<QString> m_requestId;
    QString m_key;
};
[[nodiscard]] size_t qHash(const SupportFormKey &key, size_t seed = 0);

// Whose journal record: one account on one server, for one form.
class SupportJournalScope final {
public:
    // The scope of this build's session: the user id (empty when signed out), "prod" and the API base URL.
    SupportJournalScope(QString account, const QString &apiBaseUrl, SupportFormKey formKey);

    [[nodiscard]] const QString &account() const { return m_account; }
    [[nodiscard]] const QString &apiScope() const { return m_apiScope; }
    [[nodiscard]] const SupportFormKey &formKey() const { return m_formKey; }
    // URL-safe Base64, padded, of the compact JSON array ["prod", apiScope, account, formKey.key()].
    [[nodiscard]] const QString &key() const { return m_key; }

    friend bool operator==(const SupportJournalScope &a, const SupportJournalScope &b) { return a.m_key == b.m_key; }

private:
    QString m_account;
    QString m_apiScope;
    SupportFormKey m_formKey;
    QString m_key;
};

// "membership_support_v1_" and the scope key.
[[nodiscard]] QString supportJournalStorageKey(const SupportJournalScope &scope);

// The one command a support form is about to send or sent without a final answer, kept until the service
// answered it. The operations of one key run in the order they were issued; failures of the store reach the
// caller. A record that cannot be read is left where it is: nothing here deletes what it cannot read.
class SupportJournal {
public:
    virtual ~SupportJournal() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<SupportCommand>> read(SupportJournalScope scope) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(SupportJournalScope scope, SupportCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(SupportJournalScope scope) = 0;

protected:
    SupportJournal() = default;
};

// The journal in the operating system's secure store. The per-key queues are shared by every instance.
class SecureSupportJournal final : public SupportJournal {
public:
    explicit SecureSupportJournal(std::shared_ptr<SecureStore> store);

    [[nodiscard]] QCoro::Task<std::optional<SupportCommand>> read(SupportJournalScope scope) override;
    [[nodiscard]] QCoro::Task<void> write(SupportJournalScope scope, SupportCommand command) override;
    [[nodiscard]] QCoro::Task<void> remove(SupportJournalScope scope) override;

    // The stored text of a command's record: "version" 1, "scope", "kind", "request_id", "payload".
    [[nodiscard]] static QString recordText(const SupportJournalScope &scope, const SupportCommand &command);
    // Keys with operations still queued or running, across all instances.
    [[nodiscard]] static int busyKeyCount();

private:
    std::shared_ptr<SecureStore> m_store;
};

// The secure store the membership journals (purchase and support) write to; the application loader gives it the
// process's store.
extern const Provider<std::shared_ptr<SecureStore>> membershipSecureStoreProvider;
// Kept for the process: the secure journal over that store.
extern const Provider<std::shared_ptr<SupportJournal>> membershipSupportJournalProvider;
