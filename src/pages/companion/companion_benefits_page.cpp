/*
 * Puts the frame of the benefits page around the view of one tab, which is chosen once in the
 * constructor from the state. The state is the single source: a change in it calls render(), which
 * passes the view to the scaffold, the kit and the tab, and shows new notices. User actions go the
 * other way, to the state or the kit. The kit is shared with the tab and has to exist before any
 * tab is built.
 */
#include "pages/companion/companion_benefits_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_nested_scroll_area.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_scaffold.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_benefits_coupons_tab.h"
#include "pages/companion/companion_benefits_income_tab.h"
#include "pages/companion/companion_benefits_invite_tab.h"
#include "pages/companion/companion_benefits_kit.h"
#include "pages/companion/companion_benefits_mall_tab.h"
#include "pages/companion/companion_benefits_points_tab.h"
#include "pages/companion/companion_benefits_records_tab.h"
#include "pages/companion/companion_withdrawal_page.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "viewmodels/companion/companion_benefits_state.h"

#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

CompanionBenefitsPage::CompanionBenefitsPage(
    std::unique_ptr<CompanionBenefitsState> state, QPointer<AppRouter> router, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("companion-benefits-page"));
    m_kit = new CompanionBenefitsKit(*m_state, std::move(router), clock, this);
    const CompanionBenefitsView &view = m_state->state();

    QWidget *body = nullptr;
    QList<QWidget *> actions;
    // The mall sets body itself and leaves m_tab null, as it brings its own scrolling. The other
    // cases set m_tab and get their scroll area and refresh button below.
    switch (view.tab) {
    case CompanionBenefitsTab::mall: {
        m_mall = new CompanionBenefitsMallTab(*m_kit, false);
        body = m_mall->view();
        auto *refreshMall
            = companionRefreshButton(QStringLiteral("刷新商城"), QStringLiteral("companion-benefits-refresh-mall"));
        connect(refreshMall, &QToolButton::clicked, this, [this] { refresh(); });
        QPushButton *coupons
            = companionTextButton(QStringLiteral("我的券"), QStringLiteral("companion-benefits-my-coupons"));
        connect(coupons, &QPushButton::clicked, this, [this] { m_kit->openTab(QStringLiteral("coupons")); });
        actions = { refreshMall, coupons };
        break;
    }
    // Here both pointers are set: the mall sits nested inside the column of a plain tab view, and
    // the page counts as a scrolled tab.
    case CompanionBenefitsTab::other:
        m_tab = new CompanionBenefitsTabView(*m_kit);
        m_mall = new CompanionBenefitsMallTab(*m_kit, true);
        m_tab->column()->addWidget(m_mall->view(), 1);
        break;
    case CompanionBenefitsTab::coupons:
        m_tab = new CompanionBenefitsCouponsTab(*m_kit);
        break;
    case CompanionBenefitsTab::points:
        m_tab = new CompanionBenefitsPointsTab(*m_kit);
        break;
    case CompanionBenefitsTab::income:
        m_tab = new CompanionBenefitsIncomeTab(*m_kit);
        break;
    case CompanionBenefitsTab::invite:
        m_tab = new CompanionBenefitsInviteTab(*m_kit);
        break;
    case CompanionBenefitsTab::records:
        m_tab = new CompanionBenefitsRecordsTab(*m_kit);
        break;
    }
    // Reached by every tab except the mall, whose body and two actions are already in place.
    if (m_tab) {
        m_scroll = new QScrollArea;
        m_scroll->setObjectName(QStringLiteral("companion-benefits-scroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_tab);
        body = m_scroll;
        auto *refreshDetails
            = companionRefreshButton(QStringLiteral("刷新记录"), QStringLiteral("companion-benefits-refresh"));
        connect(refreshDetails, &QToolButton::clicked, this, [this] { fireAndForget(m_state->refreshDetails()); });
        actions = { refreshDetails };
    }

    CompanionScaffoldOptions frame;
    frame.title = view.title;
    frame.body = body;
    frame.actions = actions;
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-benefits-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // F5 is the desktop's pull-to-refresh: the mall's list on the mall, the page refresh on every other tab.
    auto *pull = new QShortcut(QKeySequence::Refresh, this);
    pull->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pull, &QShortcut::activated, this, [this] { refresh(); });

    // Subscribed only once the scaffold and the kit exist, because render() uses both without a
    // check. The direct call draws the current state without waiting for a change.
    m_state->subscribe(this, [this](const CompanionBenefitsView &) { render(); });
    render();
}

CompanionBenefitsPage::~CompanionBenefitsPage() = default;

// Goes by the tab in the state and not by m_mall, which is also set on the tab that nests the
// mall; that one reloads the details like the rest.
void CompanionBenefitsPage::refresh()
{
    if (m_state->state().tab == CompanionBenefitsTab::mall) {
        if (m_mall)
            m_mall->refresh();
    } else {
        fireAndForget(m_state->refreshDetails());
    }
}

// Also gives the nested mall of the `other` tab, since m_mall is set there too.
NuvoNestedScrollArea *CompanionBenefitsPage::mall() const
{
    return m_mall ? m_mall->view() : nullptr;
}

// The bare path comes first, then the mall's key: "/mall/items" is looked up as it stands and then
// as "mall:/mall/items". If a list is kept under both keys, the bare one wins.
NuvoPagedListBase *CompanionBenefitsPage::listOf(const QString &path) const
{
    if (NuvoPagedListBase *list = m_kit->listOf(path))
        return list;
    return m_kit->listOf(QStringLiteral("mall:") + path);
}

// Safe to repeat for any change of state; only the notice needs a memory of what was shown.
void CompanionBenefitsPage::render()
{
    const CompanionBenefitsView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    m_kit->renderCommands(view);
    // The campaign first: the invitation card's "活动规则" follows it.
    if (m_tab)
        m_tab->render();
    m_kit->renderAccounts(view);
    // The serial tells a new notice from a mere redraw. With m_noticeShown at 0, serial 1 shows
    // its toast once and later renders with serial 1 skip it; the same text under serial 2 shows
    // again. An empty notice does not mark its serial as shown.
    if (view.noticeSerial != m_noticeShown && !view.notice.isEmpty()) {
        m_noticeShown = view.noticeSerial;
        NuvoToast::show(this, view.notice, std::nullopt, CompanionBenefitsState::kNoticeDuration, &m_clock);
    }
}

// The page builder keeps a plain pointer to the container, which must therefore outlive the
// registered route, while the router is held by QPointer. A location without a tab opens the mall.
// State and page get the same system clock.
void CompanionBenefitsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(
        QStringLiteral("/companion/benefits"), [owner, providers](const RouteState &state) -> QWidget * {
            const QString tab = state.queryValue(QStringLiteral("tab")).value_or(QStringLiteral("mall"));
            return new CompanionBenefitsPage(
                std::make_unique<CompanionBenefitsState>(*providers, tab, Clock::system()), owner, Clock::system());
        });
    CompanionWithdrawalPage::registerPages(router, container);
}
