#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>


// The purchase controller's reads: the membership and the catalog in one single-flight refresh that merges the
// follow-ups asked for while it runs, the eligibility read a purchase waits for, the single-flight recovery of the
// original from the journal, and the hiding of every private fact once a read is denied.
class MembershipPurchaseControllerReads final {
public:
    // What a read asks of the observation.
    struct Links {
        // A membership read without a store arrived: its transition timer is set anew.
        std::function<void()> scheduleTransition = [] {};
    };

    // onMembershipChanged hears of every read that changed the membership.
    MembershipPurchaseControllerReads(
        MembershipPurchaseControllerContext &context, std::function<void()> onMembershipChanged);
    ~MembershipPurchaseControllerReads();

    void setLinks(Links links) { m_links = std::move(links); }

    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> refreshForDisplay();
    [[nodiscard]] QCoro::Task<void> refreshForPurchase();
    // One refresh run: joins the one in flight, merging what it asks for into its follow-up pass.
    QCoro::Task<void> refreshWith(bool recover, bool afterEvent = false, bool readCatalog = false);
    QCoro::Task<bool> readPurchaseMembership();
    QCoro::Task<void> recoverOriginal();
    void sharedMembershipChanged();
    void hideMembershipPrivateState();

    // The refresh in flight, if any.
    [[nodiscard]] const std::optional<Completer<void>> &refreshRun() const { return m_refreshRun; }
    // The eligibility read in flight, if any.
    [[nodiscard]] const std::optional<Completer<bool>> &purchaseMembershipRead() const
    {
        return m_purchaseMembershipRead;
    }
    // The next pass of the refresh in flight reads the catalog as well.
    void requestCatalogRead() { m_pendingReadCatalog = true; }

private:
    static QCoro::Task<void> drainRefresh(
        AliveFlag alive, MembershipPurchaseControllerReads *self, Completer<void> run);
    QCoro::Task<void> refreshOnce(bool afterEvent, bool readCatalog, bool recover);
    QCoro::Task<void> readCatalogPass(qint64 generation);
    QCoro::Task<void> readMembershipPass(qint64 generation, bool afterEvent, bool readCatalog);
    QCoro::Task<bool> loadPurchaseMembership();
    static QCoro::Task<void> settlePurchaseMembershipRead(AliveFlag alive, MembershipPurchaseControllerReads *self,
        QCoro::Task<bool> loading, Completer<bool> read, quint64 run);

    MembershipPurchaseControllerContext &m_context;
    Links m_links;
    std::function<void()> m_onMembershipChanged;
    bool m_hidingPrivateState = false;
    std::optional<Completer<void>> m_refreshRun;
    bool m_pendingReadCatalog = false;
    bool m_pendingAfterEvent = false;
    bool m_afterEventRequested = false;
    bool m_pendingRecover = false;
    bool m_runningRecover = false;
    bool m_runningReadCatalog = false;
    // The store read an event joined while a refresh ran: its failure, or none.
    std::optional<Completer<MembershipReadOutcome>> m_eventStoreRead;
    std::optional<Completer<void>> m_recoverRun;
    int m_recoverCount = 0;
    std::optional<Completer<bool>> m_purchaseMembershipRead;
    quint64 m_purchaseMembershipReadRun = 0;
};
