#pragma once

#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_operation.h"
#include "api/membership/membership_purchase_order.h"
#include "api/membership/membership_status.h"
#include "providers/provider.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NetworkClient;

// The intent policy of the fifteen-minute payment window.
inline constexpr char kFixedWindowIntentPolicy[] = "fixed_window_15m_v1";
// Whether an order's intent policy is that window's.
[[nodiscard]] inline bool isFixedWindowIntentPolicy(const std::optional<QString> &policy)
{
    return policy == QLatin1String(kFixedWindowIntentPolicy);
}

// One idempotent write: its operation id (a UUID v4, sent as "Idempotency-Key") and a frozen payload whose
// "operation_id" always equals it. Copies share nothing the caller can change.
class PurchaseCommand final {
public:
    // "operation_id" of the payload is replaced in place, or added last.
    PurchaseCommand(QString operationId, Json payload);

    [[nodiscard]] const QString &operationId() const { return m_operationId; }
    [[nodiscard]] const Json &payload() const { return m_payload; }
    // The payload's "intent_policy" is exactly the fixed window's.
    [[nodiscard]] bool windowed() const;

    friend bool operator==(const PurchaseCommand &, const PurchaseCommand &) = default;

private:
    QString m_operationId;
    Json m_payload;
};

// The purchase server's routes: reads of membership, catalog, quotes, operations and orders, and the four
// idempotent writes. Every call is one request; the client keeps no state besides its routing.
class MembershipPurchaseRepository {
public:
    virtual ~MembershipPurchaseRepository() = default;

    [[nodiscard]] virtual QCoro::Task<MembershipStatus> loadMembership() = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseCatalog> loadCatalog(std::optional<MembershipTextMap> legalVersions) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseQuote> quote(
        QString productId, PaymentChannel channel, QString catalogRevision, MembershipTextMap legalVersions) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseOperation> createIntent(PurchaseCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseOperation> readIntentDecision(QString operationId) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseOperation> readWindowedIntentDecision(QString operationId) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseOperation> readOperation(QString operationId) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseOperation> readWindowedOperation(QString operationId) = 0;
    [[nodiscard]] virtual QCoro::Task<PurchaseLaunchAuthorization> prepareLaunch(QString intentId, PurchaseCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<MembershipPurchaseOrder> loadOrder(QString orderId) = 0;
    [[nodiscard]] virtual QCoro::Task<MembershipPurchaseOrder> loadWindowedOrder(QString orderId) = 0;
    [[nodiscard]] virtual QCoro::Task<MembershipOrdersPage> listOrders(
        OrderHistoryFilter filter, std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<MembershipPurchaseOrder> reconcileOrder(QString orderId, PurchaseCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<MembershipRestoreResult> registerRestore(PurchaseCommand command) = 0;

protected:
    MembershipPurchaseRepository() = default;
};

struct MembershipPurchaseRouting final {
    bool appleV3 = false; // "/payments/apple/v3"; wins over the Android prefix
    bool android = false; // "/payments/android/v1"
};

class NetworkMembershipPurchaseRepository final : public MembershipPurchaseRepository {
public:
    explicit NetworkMembershipPurchaseRepository(
        std::shared_ptr<NetworkClient> client, MembershipPurchaseRouting routing = {});

    // The path behind the routing prefix, if any.
    [[nodiscard]] QString route(const QString &path) const;

    [[nodiscard]] QCoro::Task<MembershipStatus> loadMembership() override;
    [[nodiscard]] QCoro::Task<PurchaseCatalog> loadCatalog(std::optional<MembershipTextMap> legalVersions) override;
    [[nodiscard]] QCoro::Task<PurchaseQuote> quote(
        QString productId, PaymentChannel channel, QString catalogRevision, MembershipTextMap legalVersions) override;
    [[nodiscard]] QCoro::Task<PurchaseOperation> createIntent(PurchaseCommand command) override;
    [[nodiscard]] QCoro::Task<PurchaseOperation> readIntentDecision(QString operationId) override;
    [[nodiscard]] QCoro::Task<PurchaseOperation> readWindowedIntentDecision(QString operationId) override;
    [[nodiscard]] QCoro::Task<PurchaseOperation> readOperation(QString operationId) override;
    [[nodiscard]] QCoro::Task<PurchaseOperation> readWindowedOperation(QString operationId) override;
    [[nodiscard]] QCoro::Task<PurchaseLaunchAuthorization> prepareLaunch(QString intentId, PurchaseCommand command) override;
    [[nodiscard]] QCoro::Task<MembershipPurchaseOrder> loadOrder(QString orderId) override;
    [[nodiscard]] QCoro::Task<MembershipPurchaseOrder> loadWindowedOrder(QString orderId) override;
    [[nodiscard]] QCoro::Task<MembershipOrdersPage> listOrders(
        OrderHistoryFilter filter, std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<MembershipPurchaseOrder> reconcileOrder(QString orderId, PurchaseCommand command) override;
    [[nodiscard]] QCoro::Task<MembershipRestoreResult> registerRestore(PurchaseCommand command) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    MembershipPurchaseRouting m_routing;
};

// Over the watched network client, both routing switches off; rebuilt with the client.
extern const Provider<std::shared_ptr<MembershipPurchaseRepository>> membershipPurchaseRepositoryProvider;
