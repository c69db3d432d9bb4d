#pragma once

#include "services/payment/purchase_section.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

// The purchase engine's continuation of the original order: the launch preparation journaled first, the
// authorization check, the launch through the channel (asking before it commits whether the user's confirmation
// still holds) and what its outcome leaves; and the known cancellations a platform block turns into, carried
// through to the server.
class PurchaseLaunchSection final : public PurchaseSection {
public:
    // What a continuation asks of the other sections.
    struct Links {
        // A continuation of a launch already requested, or whose authorization lapsed, is a query of the original.
        std::function<QCoro::Task<void>()> queryOriginal;
        std::function<QCoro::Task<void>(QString orderId)> readOrder;
    };

    explicit PurchaseLaunchSection(PurchaseStore &store);

    void setLinks(Links links) { m_links = std::move(links); }

    // Continues payment of the original order; the argument answers whether the user's checkout confirmation
    // still holds.
    [[nodiscard]] QCoro::Task<void> continueOriginal(std::function<bool()> confirmationStillCurrent);
    // Stores a known cancellation; the held record becomes it while the epoch holds.
    [[nodiscard]] QCoro::Task<void> persistKnownCancellation(PurchaseJournalRecord record);
    // Reports the stored known cancellation to the server and reads the order; the order reopens for payment
    // within its window, or the cancellation stays to synchronise.
    [[nodiscard]] QCoro::Task<void> completeKnownCancellation();

private:
    struct LaunchAttempt;

    QCoro::Task<void> continueSteps(qint64 epoch, std::function<bool()> confirmed, LaunchAttempt &attempt);
    QCoro::Task<void> launchAuthorized(qint64 epoch, std::function<bool()> confirmed, LaunchAttempt &attempt);
    QCoro::Task<void> handleLaunchFailure(qint64 epoch, std::exception_ptr failure, LaunchAttempt &attempt);
    QCoro::Task<void> handleLaunchBlock(qint64 epoch, QString code, LaunchAttempt &attempt);

    Links m_links;
};
