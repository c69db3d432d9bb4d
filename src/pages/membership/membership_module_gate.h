#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class MembershipModuleGateState;
class MembershipPurchaseScaffold;
class PageNavigation;
class QStackedLayout;
class RouteNavigator;

// The view the router puts in front of the membership checkout and the appearance pages: the guarded page while
// the membership module is open (or, with allowActiveMember, while the membership is active), otherwise the
// service page "我的会员与订单" whose entries stay reachable. The guarded page is made the first time it shows.
class MembershipModuleGate final : public QWidget {
    Q_OBJECT

public:
    using ChildFactory = std::function<QWidget *()>;
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;

    MembershipModuleGate(std::unique_ptr<MembershipModuleGateState> viewModel, ChildFactory child, QWidget *parent = nullptr);
    ~MembershipModuleGate() override;

    // The gate a route shows with the holder the route made: its service page navigates through the router's
    // navigation, and goes back by popping the gate while it is the page shown, or to the membership center when
    // nothing can be popped.
    [[nodiscard]] static MembershipModuleGate *onRoute(
        PageNavigation *navigation, std::unique_ptr<MembershipModuleGateState> viewModel, ChildFactory child);

    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    // How the service page goes back (pop, or the membership center when nothing can be popped).
    void setBackNavigation(std::function<bool()> canPop, std::function<void()> pop, std::function<void()> openCenter);

    [[nodiscard]] MembershipModuleGateState *viewModel() const { return m_viewModel.get(); }
    // The guarded page once made, or null.
    [[nodiscard]] QWidget *child() const { return m_child; }
    // The service page currently shown, or null while the guarded page shows.
    [[nodiscard]] MembershipPurchaseScaffold *servicePage() const;

private:
    void render();
    void open(const QString &path);

    std::unique_ptr<MembershipModuleGateState> m_viewModel;
    ChildFactory m_childFactory;
    NavigatorLookup m_navigatorOf;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_child = nullptr;
    MembershipPurchaseScaffold *m_service = nullptr;
    std::function<bool()> m_canPop;
    std::function<void()> m_pop;
    std::function<void()> m_openCenter;
};
