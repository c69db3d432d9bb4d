#pragma once

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_order.h"
#include "async/completer.h"
#include "providers/state_holder.h"
#include "services/payment/purchase_coordinator.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MembershipPurchaseRepository;
class PagedStore;

// What one order history list shows.
struct OrdersHistoryState final {
    QList<MembershipPurchaseOrder> orders; // the rows of the list's paged store: server order, unique by order id
    bool loading = false; // a first-page read runs
    bool loadingMore = false; // a next-page read runs
    bool hasMore = false;
    bool loaded = false; // a first-page read succeeded since the list was last reset or marked stale
    bool recoveringReadAccess = false;
    std::optional<QString> nextCursor;
    std::optional<QString> listErrorMessage; // the first page's failure, or an access denial
    std::optional<ApiException> listError;
    std::optional<QString> moreErrorMessage;
    std::optional<ApiException> moreError;
    // Failed single-order re-reads, oldest first (the newest failure last), and the errors behind them.
    QList<QPair<QString, QString>> orderErrorMessages;
    QHash<QString, std::optional<ApiException>> orderErrors;

    // The first-page failure, else the next-page failure, else the newest single-order failure.
    [[nodiscard]] std::optional<QString> message() const;
    // The error behind message(), when it was an ApiException.
    [[nodiscard]] std::optional<ApiException> readError() const;
    // Only the next page failed: the retry reads that page again.
    [[nodiscard]] bool nextPageFailed() const;
};

// The signed-in user's membership orders of one filter, page by page on a paged store keyed by order id (a
// repeated id keeps its first place; a next cursor that does not advance ends the list): one single-flight
// first-page read, a re-read of one order when its detail page closes, and everything hidden the moment the
// server denies access. Results are applied only while the session scope is the one it was built for and no
// later first-page read or reset overtook them (the read generation: a page that comes back after either is
// dropped before it reaches the rows); a single-order re-read also holds a token of its own. Errors never escape
// its operations.
class OrdersHistoryController final : public StateHolder<OrdersHistoryState> {
    Q_OBJECT

public:
    static inline const QString kListFailedText = QStringLiteral("购买记录暂时无法读取，请重试");
    static inline const QString kMoreFailedText = QStringLiteral("更多记录暂时无法读取，请重试");
    static inline const QString kOrderFailedText = QStringLiteral("订单暂时无法更新，请刷新重试");
    static inline const QString kRecoveryFailedText = QStringLiteral("Apple 账号暂时无法重新验证，请稍后重试");
    // The changes the list's rows take: an order read again (EntityChange::kUpdated, the order as payload) and
    // the account's orders hidden after a denial (every row goes).
    static inline const QString kOrderChange = QStringLiteral("membership_order");
    static inline const QString kOrdersHidden = QStringLiteral("hidden");

    struct Options {
        std::shared_ptr<MembershipPurchaseRepository> repository;
        OrderHistoryFilter filter = OrderHistoryFilter::all;
        PurchaseSessionScope scope; // at construction
        std::function<PurchaseSessionScope()> scopeReader; // the current one
        bool signedIn = false;
        // Re-proves App Store access; none on this desktop.
        std::function<QCoro::Task<void>()> recoverReadAccessAction;
        std::function<void(const ApiException &denial)> onReadAccessDenied;
        std::function<void(const MembershipPurchaseOrder &order)> onOrderUpdated;
    };

    explicit OrdersHistoryController(Options options);
    ~OrdersHistoryController() override;

    [[nodiscard]] OrderHistoryFilter filter() const { return m_options.filter; }
    [[nodiscard]] bool signedIn() const { return m_options.signedIn; }
    [[nodiscard]] bool disposed() const { return m_disposed; }
    // Not disposed, and the session scope is still the one at construction.
    [[nodiscard]] bool isCurrent() const;
    // The rows shown: one MembershipPurchaseOrder per row, keyed by its order id (state().orders is their copy).
    [[nodiscard]] const std::shared_ptr<PagedStore> &list() const { return m_list; }

    // Reads the first page; a call while one runs joins it. Completes when the read ended.
    QCoro::Task<void> refresh();
    // Reads the page after the last one, unless a read runs, a recovery runs or the list has no more.
    QCoro::Task<void> loadMore();
    // Reads the first page when nothing is loaded and nothing loads.
    QCoro::Task<void> loadForDisplay();
    // Re-reads one listed order (its detail page closed).
    QCoro::Task<void> refreshViewedOrder(QString orderId);
    // The next page again after it alone failed, else the first page.
    QCoro::Task<void> retryRead();
    [[nodiscard]] bool canRecoverReadAccess() const;
    QCoro::Task<void> recoverReadAccess();
    void dispose();
    // The list's group, once it is built: told of a denial this list met and of an order it re-read.
    void setGroupCallbacks(std::function<void(const ApiException &)> onReadAccessDenied,
        std::function<void(const MembershipPurchaseOrder &)> onOrderUpdated);

    // Whether an order belongs to a filter's list.
    [[nodiscard]] static bool matchesFilter(OrderHistoryFilter filter, const MembershipPurchaseOrder &order);

    // From the other lists of the same session: an order another list re-read, and a denial another list met
    // (this list then hides everything and shows the denial's message without reporting it again).
    void applyUpdatedOrder(const MembershipPurchaseOrder &order);
    void applyDenial(const ApiException &denial);

private:
    QCoro::Task<void> runRefresh(Completer<void> done, quint64 run, quint64 generation);
    QCoro::Task<void> loadNextPage(bool afterRecovery);
    void rejectOlderReads(OrdersHistoryState &state);
    void hidePrivateOrders(OrdersHistoryState &state);
    // Hides everything, shows the denial's message and tells the group.
    void deny(OrdersHistoryState changed, const QString &message, const std::optional<ApiException> &denial);
    static void recordOrderError(OrdersHistoryState &state, const QString &orderId, const QString &message,
        const std::optional<ApiException> &failure);
    static void clearReadErrors(OrdersHistoryState &state);
    [[nodiscard]] bool listed(const QString &orderId) const;
    // The store's rows as the state's orders.
    void takeRows(OrdersHistoryState &state) const;

    Options m_options;
    std::shared_ptr<PagedStore> m_list;
    bool m_disposed = false;
    quint64 m_readGeneration = 0;
    quint64 m_nextToken = 0;
    QHash<QString, quint64> m_orderReads;
    std::optional<Completer<void>> m_refresh;
    quint64 m_refreshRun = 0;
};

[[nodiscard]] size_t qHash(OrderHistoryFilter filter, size_t seed = 0);
