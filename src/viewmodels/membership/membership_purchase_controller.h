#pragma once

#include "providers/state_holder.h"
#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppleEnvironmentProofLoader;
class Clock;
class CurrentUserMembershipStore;
class MembershipPurchaseControllerActions;
class MembershipPurchaseControllerAvailability;
class MembershipPurchaseControllerCheckout;
class MembershipPurchaseControllerObservation;
class MembershipPurchaseControllerOriginal;
class MembershipPurchaseControllerReads;
class MembershipPurchaseControllerRestore;
class MembershipPurchaseRepository;
class MembershipTransactionSync;

// The one state holder behind the membership center, checkout, restore, subscription and interval screens, one per
// session scope. It owns the purchase coordinator and the transaction sync and joins the shared membership store,
// the purchase catalog, the shipped purchase legal revisions and the module's purchase switch into one view. Every
// late result after a change of scope, of the coordinator's private epoch or of its own read generations is dropped.
// Each responsibility is a section of its own over the controller's store (context()): reads, availability,
// checkout, the original, purchase actions, restore, observation. A section knows no other: what one needs of
// another goes through its links, which the controller sets in membership_purchase_controller_links.cpp, the one
// place where the order of its steps is written. The controller publishes the store's facts as a snapshot after
// every change the screens must see; the answers over them are the availability section's.
class MembershipPurchaseController final : public StateHolder<MembershipPurchaseSnapshot> {
    Q_OBJECT

public:
    struct Dependencies {
        bool signedIn = false;
        std::unique_ptr<PurchaseCoordinator> coordinator;
        std::function<PurchaseSessionScope()> currentScope;
        std::function<QString()> newOperationId;
        std::function<bool()> purchaseEnabled;
        std::function<void()> onMembershipChanged;
        MembershipPlatform platform = MembershipPlatform::windows;
        std::function<QCoro::Task<bool>()> preflight;
        MembershipTextMap readableLegalVersions;
        std::shared_ptr<MembershipPurchaseRepository> repository;
        PurchaseSessionScope scope;
        std::shared_ptr<CurrentUserMembershipStore> membershipStore;
        // The platform's app-transaction proof loader; none on this desktop build.
        std::shared_ptr<AppleEnvironmentProofLoader> environmentProofLoader;
    };

    static constexpr std::chrono::microseconds kTransactionSyncWindow { 90'000'000 };

    MembershipPurchaseController(Dependencies dependencies, Clock &clock);
    ~MembershipPurchaseController() override;

    // Lifecycle.
    [[nodiscard]] QCoro::Task<void> initializeOriginal();
    // The application came back to the foreground (true) or left it (false).
    void didChangeAppLifecycleState(bool resumed);
    void dispose();
    // The module's purchase switch changed: the gates answer anew.
    void notifyPurchaseSwitchChanged();

    // The store its sections share, as they left it.
    [[nodiscard]] const MembershipPurchaseControllerContext &context() const { return *m_context; }
    // The sections.
    [[nodiscard]] const MembershipPurchaseControllerAvailability &availability() const { return *m_availability; }
    [[nodiscard]] MembershipPurchaseControllerReads &reads() const { return *m_reads; }
    [[nodiscard]] MembershipPurchaseControllerCheckout &checkout() const { return *m_checkout; }
    [[nodiscard]] MembershipPurchaseControllerOriginal &original() const { return *m_original; }
    [[nodiscard]] MembershipPurchaseControllerActions &actions() const { return *m_actions; }
    [[nodiscard]] MembershipPurchaseControllerRestore &restore() const { return *m_restore; }
    [[nodiscard]] MembershipPurchaseControllerObservation &observation() const { return *m_observation; }
    [[nodiscard]] const PurchaseCoordinator &coordinator() const { return *m_context->coordinator; }
    [[nodiscard]] PurchaseCoordinator &coordinator() { return *m_context->coordinator; }
    [[nodiscard]] const MembershipTransactionSync *transactionSync() const { return m_context->transactionSync.get(); }

    // The checkout stage trace: the line of the stage, with the original's phase and operation, written to the
    // debug log.
    void traceCheckoutStage(const QString &stage, const std::exception_ptr &error = nullptr) const;
    [[nodiscard]] QString checkoutStageLine(const QString &stage, const std::exception_ptr &error = nullptr) const;

private:
    void changed();
    void coordinatorChanged();
    // Hands each section its links (membership_purchase_controller_links.cpp).
    void linkSections();

    // Declared first, ended last: every collaborator holds a reference to it.
    std::unique_ptr<MembershipPurchaseControllerContext> m_context;
    std::unique_ptr<MembershipPurchaseControllerAvailability> m_availability;
    std::unique_ptr<MembershipPurchaseControllerObservation> m_observation;
    std::unique_ptr<MembershipPurchaseControllerReads> m_reads;
    std::unique_ptr<MembershipPurchaseControllerCheckout> m_checkout;
    std::unique_ptr<MembershipPurchaseControllerOriginal> m_original;
    std::unique_ptr<MembershipPurchaseControllerActions> m_actions;
    std::unique_ptr<MembershipPurchaseControllerRestore> m_restore;
    qint64 m_seenPrivateEpoch = 0;
    QMetaObject::Connection m_coordinatorListener;
    QMetaObject::Connection m_storeListener;
    QMetaObject::Connection m_resumed;
    QMetaObject::Connection m_wentToBackground;
};
