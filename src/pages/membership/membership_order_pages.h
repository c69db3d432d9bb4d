#pragma once

#include "api/membership/membership_purchase_enums.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/membership/order_history_card.h"
#include "providers/provider_subscription.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppRouter;
class MembershipOrderHistoryCardDelegate;
class MembershipReadLifecycle;
class NuvoListView;
class OrdersHistoryController;
class PagedListModel;
class ProviderContainer;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
struct MembershipPurchaseOrder;

// One tab of the purchase history: its filter's order list as painted cards, the read feedback or the empty
// notice above them, and beneath them the next-page button (or its failure, or "没有更多了") and the way to the
// purchase help. Reads its first page whenever it becomes visible with nothing loaded; scrolling within 240 px
// of the end reads the next page while no failure is shown.
class MembershipHistoryTab final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLoadMoreDistance = 240;

    // open: shows an order's detail and completes when it closed.
    MembershipHistoryTab(ProviderContainer &container, OrderHistoryFilter filter,
        std::function<QCoro::Task<void>(QString location)> open, std::function<void(QString location)> push,
        QWidget *parent = nullptr);
    ~MembershipHistoryTab() override;

    [[nodiscard]] OrderHistoryFilter filter() const { return m_filter; }
    [[nodiscard]] std::shared_ptr<OrdersHistoryController> controller() const { return m_controller; }
    [[nodiscard]] NuvoListView *list() const { return m_list; }
    [[nodiscard]] MembershipOrderHistoryCardDelegate *cards() const { return m_cards; }
    [[nodiscard]] QProgressBar *progress() const { return m_progress; }
    // The cards shown, in list order.
    [[nodiscard]] QList<MembershipOrderHistoryCard> shownCards() const;
    void openOrder(const QString &orderId);

private:
    void render();
    void nearEnd();
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildFooter();
    [[nodiscard]] QWidget *buildFeedback();

    OrderHistoryFilter m_filter;
    std::shared_ptr<OrdersHistoryController> m_controller;
    ProviderSubscription m_keep;
    std::function<QCoro::Task<void>(QString)> m_open;
    std::function<void(QString)> m_push;
    QProgressBar *m_progress = nullptr;
    NuvoListView *m_list = nullptr;
    PagedListModel *m_model = nullptr; // the controller's rows alone; the tab shows their status itself
    MembershipOrderHistoryCardDelegate *m_cards = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    MembershipReadLifecycle *m_lifecycle = nullptr;
};

// "购买记录" on "/membership/orders": five tabs, one per order filter, each its own order list; the refresh
// action reads the selected tab's first page again. Back pops the page, or goes to the membership center when
// nothing can be popped. A new session identity starts again on the first tab with new lists.
class MembershipPurchaseHistoryPage final : public QWidget {
    Q_OBJECT

public:
    MembershipPurchaseHistoryPage(ProviderContainer &container, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~MembershipPurchaseHistoryPage() override;

    [[nodiscard]] static const QList<OrderHistoryFilter> &filters();
    [[nodiscard]] static QString tabLabel(OrderHistoryFilter filter);
    [[nodiscard]] static QString emptyText(OrderHistoryFilter filter);
    // The card of an order, its status coloured by its refund and progress.
    [[nodiscard]] static MembershipOrderHistoryCard cardOf(const MembershipPurchaseOrder &order);

    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    [[nodiscard]] MembershipHistoryTab *tab(OrderHistoryFilter filter) const;
    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }
    void goBack();

protected:
    // Takes the focus, so Esc and F5 work as soon as the page shows.
    void showEvent(QShowEvent *event) override;

private:
    void buildPager();
    void renderRefresh();

    ProviderContainer &m_container;
    QPointer<AppRouter> m_router;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_pager;
    QPointer<NuvoSecondaryTabView> m_tabs;
    QHash<int, QPointer<MembershipHistoryTab>> m_tabPages;
    QToolButton *m_refresh = nullptr;
    QMetaObject::Connection m_selectedConnection;
    ProviderSubscription m_identity;
};
