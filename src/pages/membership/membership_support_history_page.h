#pragma once

#include "pages/membership/membership_support_scaffold.h"
#include "providers/provider_subscription.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppRouter;
class MembershipPurchaseScaffold;
class MembershipSupportHistoryState;
class MembershipSupportRequestDelegate;
class NuvoListView;
class PagedListModel;
class QPushButton;

// "/membership/support" ("order_id" optional): "我的购买支持", or "本单支持记录" for one order. The read feedback,
// the empty notice, one painted summary per accepted question (its "查看处理详情" opens the question), "加载更多支持
// 记录" while the service has more and "刷新支持记录". Reads each time it becomes the current screen.
class MembershipSupportHistoryPage final : public QWidget {
    Q_OBJECT

public:
    // Gives the controller of the page's key now (a new one after an account change).
    using ControllerSource = std::function<std::shared_ptr<MembershipSupportHistoryState>()>;

    // keepAlive holds the controller's provider watched while the page lives.
    MembershipSupportHistoryPage(
        ControllerSource source, ProviderSubscription keepAlive, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~MembershipSupportHistoryPage() override;

    [[nodiscard]] MembershipSupportHistoryState *controller() const { return m_holder.get().get(); }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] NuvoListView *listView() const { return m_view; }
    [[nodiscard]] MembershipSupportRequestDelegate *rowDelegate() const { return m_delegate; }

private:
    void render();
    void open(const QString &requestId);

    ProviderSubscription m_keepAlive;
    QPointer<AppRouter> m_router;
    MembershipSupportHolder<MembershipSupportHistoryState> m_holder;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipSupportSections *m_top = nullptr;
    MembershipSupportSections *m_bottom = nullptr;
    NuvoListView *m_view = nullptr;
    PagedListModel *m_model = nullptr;
    MembershipSupportRequestDelegate *m_delegate = nullptr;
    QMetaObject::Connection m_listConnection;
};
