/*
 * Shows a service provider's workbench as a scaffold around one async body, drawn from a state
 * object that the page owns. Input such as retry, dismiss and F5 goes to that state, and its
 * subscription runs render(). render() builds the body again only when loading ends or the body
 * serial moves; the buttons, form errors, dashboard and qualification block are then updated in
 * place through weak pointers, which are null while their view is absent.
 */
#include "pages/companion/companion_provider_workbench_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_compact_switch.h"
#include "constants/routes/route_state.h"
#include "pages/companion/companion_provider_order_tab.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CompanionProviderWorkbenchPage::CompanionProviderWorkbenchPage(
    std::unique_ptr<CompanionProviderWorkbenchState> state, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_navigation(std::move(navigation))
{
    setObjectName(QStringLiteral("companion-provider-page"));
    QToolButton *refresh = companionRefreshButton(QStringLiteral("刷新工作台"), QStringLiteral("companion-provider-refresh"));

    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-provider-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->retryProfile(); });

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("接单工作台");
    frame.body = m_body;
    frame.actions = { refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-provider-scaffold");
    frame.navigation = m_navigation;
    // F5 is the desktop's pull-to-refresh.
    frame.refresh = [this] { this->refresh(); };
    frame.refreshButton = refresh;
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // render() reads the state itself, so the view passed in is not used. The call after this one
    // draws the first frame without waiting for a notification.
    m_state->subscribe(this, [this](const CompanionProviderWorkbenchView &) { render(); });
    render();
}

CompanionProviderWorkbenchPage::~CompanionProviderWorkbenchPage() = default;

void CompanionProviderWorkbenchPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The factory runs after this method has returned, so it holds a weak pointer and a plain
    // pointer by value. The container must still exist whenever the route is opened.
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/provider"), [owner, providers](const RouteState &) -> QWidget * {
        return new CompanionProviderWorkbenchPage(
            std::make_unique<CompanionProviderWorkbenchState>(*providers, Clock::system()), owner);
    });
}

CompanionProviderOrderTab *CompanionProviderWorkbenchPage::orderTab(int index) const
{
    return index == 0 || index == 1 ? m_orderTabs[index].data() : nullptr;
}

NuvoSecondaryTabView *CompanionProviderWorkbenchPage::tabs() const
{
    return m_tabs.data();
}

void CompanionProviderWorkbenchPage::refresh()
{
    fireAndForget(m_state->refresh());
}

void CompanionProviderWorkbenchPage::push(const QString &location)
{
    if (!m_navigation)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation->navigatorOf(this), location));
}

void CompanionProviderWorkbenchPage::render()
{
    const CompanionProviderWorkbenchView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    if (view.profile.isLoading()) {
        if (!m_shownLoading) {
            // m_shownLoading starts as true, so showLoading() is called only when the page goes
            // back to loading after a profile was shown.
            m_shownLoading = true;
            m_body->showLoading();
        }
    } else if (m_shownLoading || view.bodySerial != m_shownSerial) {
        m_shownLoading = false;
        m_shownSerial = view.bodySerial;
        // These lists point into the tree that show() replaces, so they are emptied before the
        // builder fills them again. Resetting m_dashboardShown makes renderDashboard() fill the
        // new panel even when the dashboard value is unchanged.
        m_fieldErrors.clear();
        m_formErrors.clear();
        m_qualifications.clear();
        m_dashboardShown = false;
        m_body->show(view.profile, [this](const CompanionProvider &provider) -> QWidget * {
            // Stored before the view is built, because footer() takes no provider and reads this
            // copy.
            m_provider = provider;
            return CompanionProviderWorkbenchState::isWorking(provider) ? workingView(provider) : applicationView(provider);
        });
    }
    if (m_submit)
        m_submit->setEnabled(!view.commandRunning);
    if (m_switch)
        m_switch->setEnabled(!view.commandRunning);
    // These three run after the body is built, since they write into widgets made by the builder.
    renderFormErrors();
    renderDashboard();
    renderQualification();
}
