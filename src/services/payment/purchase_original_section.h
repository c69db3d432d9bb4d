#pragma once

#include "services/payment/purchase_section.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

// The purchase engine's original operation, the single purchase or restore of the journal scope: a new purchase
// (journaled first, then the intent), the journal read once per session, the query of the stored original, the
// retry of a write the server reported as missing, adoption of a server order and the re-check of a purchase
// waiting for approval. A reply that does not prove the outcome leaves the phase unknown and nothing is sent again
// by itself.
class PurchaseOriginalSection final : public PurchaseSection {
public:
    // What the original operation hands over to the other sections.
    struct Links {
        std::function<QCoro::Task<void>(QString orderId)> readOrder;
        // The known cancellation of the held launch: carried through to the server, or its storing repeated.
        std::function<QCoro::Task<void>()> completeKnownCancellation;
        std::function<QCoro::Task<void>(PurchaseJournalRecord record)> persistKnownCancellation;
        // The restore's query and retry inside the original's busy flag; their failures reach this section, which
        // shows a denial itself and any other failure through the restore's own texts.
        std::function<QCoro::Task<void>(qint64 epoch)> queryRestoreOriginal;
        std::function<QCoro::Task<void>(qint64 epoch)> retryRestoreRegistration;
        std::function<void(std::exception_ptr error)> showRestoreQueryFailure;
        std::function<void(std::exception_ptr error)> showRestoreRetryFailure;
        // After an access denial: every private fact of the session is forgotten.
        std::function<void()> hidePrivateState;
    };

    explicit PurchaseOriginalSection(PurchaseStore &store);

    void setLinks(Links links) { m_links = std::move(links); }

    // Starts a new purchase; the outcome is reported through the store.
    [[nodiscard]] QCoro::Task<void> purchase(PurchaseCommand command);
    // Reads the journal once per session (its record, or none), then queries a held record.
    [[nodiscard]] QCoro::Task<void> recover();
    // The query of the original: the journal read first when it was not read in this session.
    [[nodiscard]] QCoro::Task<void> queryOriginal();
    // The query of the held record (the journal already read), with its failure shown.
    [[nodiscard]] QCoro::Task<void> queryHeldOriginal();
    // Repeats the stored write the server reported as missing, under its stored ids, or finishes a known
    // cancellation.
    [[nodiscard]] QCoro::Task<void> retryOriginal();
    // Makes an adoptable server order the local original; true when adopted and read fresh.
    [[nodiscard]] QCoro::Task<bool> adoptOriginalOrder(QString orderId);
    // Re-checks a platform purchase that waits for approval.
    [[nodiscard]] QCoro::Task<void> refreshPendingPurchase();
    // Hides private state after an access denial and shows the message.
    void showAccessDenied(const char *message);

private:
    QCoro::Task<void> readJournalOnce();
    QCoro::Task<void> acceptOperation(PurchaseOperation operation);
    QCoro::Task<void> queryHeldRecord(qint64 epoch);
    QCoro::Task<void> readLaunchPreparation(qint64 epoch);
    QCoro::Task<void> retryHeldWrite(qint64 epoch);
    QCoro::Task<bool> adoptSteps(qint64 epoch, QString orderId);
    // A denial of a query or retry of the original: hidden, with its message (and reason for a restore).
    bool showOriginalDenied(const std::exception_ptr &failure, bool restore);

    Links m_links;
};
