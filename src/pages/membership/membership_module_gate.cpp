#include "pages/membership/membership_module_gate.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_view_style.h"
#include "utils/guarded_navigation.h"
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
    const QPointer<PageNavigation> shows(navigation);
    gate->setNavigatorLookup([shows](QWidget *shown) { return shows ? shows->navigatorOf(shown) : nullptr; });
    const QPointer<MembershipModuleGate> page(gate);
    gate->setBackNavigation([shows, page] { return page && isCurrentPage(shows, page); },
        [shows, page] {
            if (shows && page)
                shows->popIfCurrent(page);
        },
        [shows] {
            if (shows)
                shows->go(QStringLiteral("/membership"));
        });
    return gate;
}

void MembershipModuleGate::setBackNavigation(
    std::function<bool()> canPop, std::function<void()> pop, std::function<void()> openCenter)
{
    m_canPop = std::move(canPop);
    m_pop = std::move(pop);
    m_openCenter = std::move(openCenter);
    if (m_service)
        m_service->setNavigation({ m_canPop, m_pop, m_openCenter });
}

MembershipPurchaseScaffold *MembershipModuleGate::servicePage() const
{
    return m_stack->currentWidget() == m_service ? m_service : nullptr;
}

void MembershipModuleGate::render()
{
    const MembershipModuleGateView &state = m_viewModel->state();
    if (state.showChild) {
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
        const QString path = row.path;
        content.append(new MembershipNavigationRow(
            { .title = row.title, .subtitle = row.subtitle, .onTap = [this, path] { open(path); }, .settingsStyle = true }));
    }

    MembershipPurchaseScaffold *previous = m_service;
    m_service = new MembershipPurchaseScaffold(
        { .backToCenter = false, .backToCenterWhenRoot = false, .title = QStringLiteral("我的会员与订单"), .content = content, .onBack = {} });
    m_service->setNavigation({ m_canPop, m_pop, m_openCenter });
    m_stack->addWidget(m_service);
    m_stack->setCurrentWidget(m_service);
    if (previous) {
        m_stack->removeWidget(previous);
        previous->deleteLater();
    }
}

void MembershipModuleGate::open(const QString &path)
{
    fireAndForget(GuardedNavigation::pushGuarded(m_navigatorOf ? m_navigatorOf(this) : nullptr, path));
}
