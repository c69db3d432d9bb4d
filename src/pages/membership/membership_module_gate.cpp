/*
 * Switches a stacked layout between a guarded page and a service page by the showChild flag of the
 * view model. render() runs at construction and on every state change: the guarded page is kept
 * once made, while the service page is built anew each time it is needed. Taps on the service page
 * come back through open() and goBack(), which use the navigation last given to setNavigation.
 */
#include "pages/membership/membership_module_gate.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_view_style.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_module_gate_state.h"

#include <QLabel>
#include <QStackedLayout>

MembershipModuleGate::MembershipModuleGate(
    std::unique_ptr<MembershipModuleGateState> viewModel, ChildFactory child, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_childFactory(std::move(child))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &MembershipModuleGate::render);
    render();
}

MembershipModuleGate::~MembershipModuleGate() = default;

MembershipModuleGate *MembershipModuleGate::onRoute(
    PageNavigation *navigation, std::unique_ptr<MembershipModuleGateState> viewModel, ChildFactory child)
{
    auto *gate = new MembershipModuleGate(std::move(viewModel), std::move(child));
    gate->setNavigation(navigation);
    return gate;
}

// Stored as well as passed on, because render() gives it to each service page it builds later.
void MembershipModuleGate::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
    if (m_service)
        m_service->setNavigation(navigation);
}

// m_service stays set after the guarded page takes over, so only the current widget tells which
// one is showing.
MembershipPurchaseScaffold *MembershipModuleGate::servicePage() const
{
    return m_stack->currentWidget() == m_service ? m_service : nullptr;
}

void MembershipModuleGate::render()
{
    const MembershipModuleGateView &state = m_viewModel->state();
    if (state.showChild) {
        // The child is kept when the gate closes, so reopening shows the same widget with its
        // state. If the factory returns null, the view stays as it was and the next render asks
        // again.
        if (!m_child && m_childFactory) {
            m_child = m_childFactory();
            if (m_child)
                m_stack->addWidget(m_child);
        }
        if (m_child)
            m_stack->setCurrentWidget(m_child);
        return;
    }

    const MembershipViewStyle &style = MembershipViewStyle::standard();
    QList<QWidget *> content;
    auto *notice = new NuvoLabel(QStringLiteral("会员功能暂未开放"));
    notice->setFont(style.notice.font);
    notice->setStyleSheet(QStringLiteral("color: %1;").arg(style.notice.color.name(QColor::HexArgb)));
    notice->setWordWrap(true);
    content.append(notice);
    auto *gap = new QWidget;
    gap->setFixedHeight(style.noticeGap);
    content.append(gap);
    for (const MembershipGateRow &row : state.rows) {
        // Copied by value, since the row belongs to the view state and the tap outlives this loop.
        const QString path = row.path;
        content.append(new MembershipNavigationRow(
            { .title = row.title, .subtitle = row.subtitle, .onTap = [this, path] { open(path); }, .settingsStyle = true }));
    }

    // The new page is made current before the old one leaves the stack; removing the current
    // widget first would make the layout pick another, possibly the guarded child.
    MembershipPurchaseScaffold *previous = m_service;
    m_service = new MembershipPurchaseScaffold({ .backToCenter = false,
        .backToCenterWhenRoot = false,
        .title = QStringLiteral("我的会员与订单"),
        .content = content,
        .onBack = [this] { goBack(); } });
    m_service->setNavigation(m_navigation);
    m_stack->addWidget(m_service);
    m_stack->setCurrentWidget(m_service);
    if (previous) {
        m_stack->removeWidget(previous);
        // Deferred, because a state change may be triggered from a handler of the very page being
        // replaced.
        previous->deleteLater();
    }
}

// Asks isCurrent first, as canPop alone would also be true when another page lies on top and would
// then pop the wrong one.
void MembershipModuleGate::goBack()
{
    if (!m_navigation)
        return;
    // The gate stands on "/membership" itself: shown, it pops, and opened first (by an address, with nothing below
    // it) it goes to the mine tab, as the membership center does; a gate below another page goes to the center.
    if (!m_navigation->isCurrent(this))
        membershipOpenCenter(m_navigation);
    else if (m_navigation->canPop())
        fireAndForget(m_navigation->askToPop());
    else
        m_navigation->go(QStringLiteral("/mine"));
}

void MembershipModuleGate::open(const QString &path)
{
    membershipGuardedOpen(m_navigation, this, path);
}
