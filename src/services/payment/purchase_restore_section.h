#pragma once

#include "services/payment/purchase_section.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

// The purchase engine's restore and the platform's subscription management. A restore is registered journal-first
// and, once the server accepted it, the channel enumerates it; the query of the original reads the restore
// operation back and checks it against the journal, and a retry registers the stored restore again (same
// operation id) when the server lost it. Management opens the platform's page and logs its failure.
class PurchaseRestoreSection final : public PurchaseSection {
public:
    // What a restore asks of the original operation.
    struct Links {
        // The journal read once per session (and the query of a held record) before a new restore.
        std::function<QCoro::Task<void>()> recover;
        // After the enumeration: the query of the held original.
        std::function<QCoro::Task<void>()> queryHeldOriginal;
        // After an access denial: every private fact of the session is forgotten.
        std::function<void()> hidePrivateState;
    };

    explicit PurchaseRestoreSection(PurchaseStore &store);

    void setLinks(Links links) { m_links = std::move(links); }

    // Registers a new restore (journaled first) and, once the server accepted it, has the channel enumerate it.
    [[nodiscard]] QCoro::Task<void> restore();
    // Enumerates the registered restore waiting for it (PurchaseStore::canContinueRestore).
    [[nodiscard]] QCoro::Task<void> continueRestore();
    // Opens the platform's subscription management.
    [[nodiscard]] QCoro::Task<void> manage();

    // The steps the original operation hands over to, inside its busy flag and after its own clearing. The query's
    // reads the restore operation back and checks it against the journal; the retry's registers the stored restore
    // command again (same operation id) and stops before the enumeration. Their failures reach the caller, who
    // shows an access denial itself and any other failure with showRestoreQueryFailure or showRestoreRetryFailure.
    [[nodiscard]] QCoro::Task<void> queryRestoreOriginal(qint64 epoch);
    [[nodiscard]] QCoro::Task<void> retryRestoreRegistration(qint64 epoch);
    void showRestoreQueryFailure(std::exception_ptr error);
    void showRestoreRetryFailure(std::exception_ptr error);
    // An access denial of a restore: private state hidden, the reason and its text.
    void showRestoreDenial();

private:
    // Whether the enumeration may follow the registration reply.
    QCoro::Task<bool> acceptRestoreRegistration(MembershipRestoreResult result);
    QCoro::Task<void> enumerateRestore();
    QCoro::Task<void> storeRestoreStage(const char *stage);
    // An access denial hides private state; anything else leaves the restore unknown for this reason and text.
    void showRestoreFailure(const std::exception_ptr &error, RestoreRecoveryReason reason, const char *message);

    Links m_links;
};
