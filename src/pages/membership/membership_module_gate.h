#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class MembershipModuleGateState;
class MembershipPurchaseScaffold;
class PageNavigation;
class QStackedLayout;

// The view the router puts in front of the membership checkout and the appearance pages: the guarded page while
// the membership module is open (or, with allowActiveMember, while the membership is active), otherwise the
// service page "我的会员与订单" whose entries stay reachable. The guarded page is made the first time it shows.
class MembershipModuleGate final : public QWidget {
    Q_OBJECT

public:
    using ChildFactory = std::function<QWidget *()>;

    MembershipModuleGate(std::unique_ptr<MembershipModuleGateState> viewModel, ChildFactory child, QWidget *parent = nullptr);
    ~MembershipModuleGate() override;

    // The gate a route shows with the holder the route made: its service page navigates through the router's
    // navigation, and goes back by popping the gate while it is the page shown.
    [[nodiscard]] static MembershipModuleGate *onRoute(
        PageNavigation *navigation, std::unique_ptr<MembershipModuleGateState> viewModel, ChildFactory child);

    // The router's navigation, which the service page opens its entries through (guarded pushes) and goes back
    // through (popping the gate while it is the page shown, once it agrees to be left).
    void setNavigation(PageNavigation *navigation);

    [[nodiscard]] MembershipModuleGateState *viewModel() const { return m_viewModel.get(); }
    // The guarded page once made, or null.
    [[nodiscard]] QWidget *child() const { return m_child; }
    // The service page currently shown, or null while the guarded page shows.
    [[nodiscard]] MembershipPurchaseScaffold *servicePage() const;

private:
    void render();
    void goBack();
    void open(const QString &path);

    std::unique_ptr<MembershipModuleGateState> m_viewModel;
    ChildFactory m_childFactory;
    QPointer<PageNavigation> m_navigation;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_child = nullptr;
    MembershipPurchaseScaffold *m_service = nullptr;
};
