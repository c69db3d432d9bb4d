/*
 * Shows the staff member's service segments as a paged list and registers the routes of both the
 * list and the single record. The rows come from a store that the state supplies to the list
 * directly, so render() carries only the command status to the scaffold. A row's open request goes
 * from the delegate to open(), which lets the state run the navigation through a callback. The
 * registered builders create a new page with a new state on each call.
 */
#include "pages/companion/companion_history_page.h"

#include "api/companion/companion_staff.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_paged_list.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_history_row_delegate.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/route_state.h"
#include "pages/companion/companion_history_detail_page.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_history_detail_state.h"
#include "viewmodels/companion/companion_history_state.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Turns a guarded push into a task without a result, the shape open() hands to the state. Both
// arguments are taken by value so that they live in the coroutine's frame across the suspension.
QCoro::Task<void> historyPushAndWait(QPointer<RouteNavigator> navigator, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(std::move(navigator), std::move(location));
    (void)co_await std::move(pushing);
}

} // namespace

CompanionHistoryPage::CompanionHistoryPage(
    std::unique_ptr<CompanionHistoryState> state, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-history-page"));
    // Created before the list options, which carry the pointer; the page is its parent and so
    // deletes it.
    m_delegate = new CompanionHistoryRowDelegate(this);
    connect(m_delegate, &CompanionHistoryRowDelegate::openRequested, this, [this](const QString &id) { open(id); });

    NuvoPagedListOptions<CompanionServiceHistory> options;
    options.store = m_state->list();
    options.itemDelegate = m_delegate;
    // Only the display role has a value, the product title; for other roles the invalid QVariant
    // says there is none.
    options.itemData = [](const CompanionServiceHistory &segment, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return segment.productTitle;
        return {};
    };
    options.emptyLabel = QStringLiteral("暂无历史服务记录");
    options.showFailures = true;
    options.padding = QMargins(16, 16, 16, 16);
    // The introduction is the same whatever rows are loaded, so the list argument is ignored.
    options.headerBuilder = [](const QList<CompanionServiceHistory> &) -> QWidget * {
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-history-intro"));
        panel->addView(companionBenefitText(
            QStringLiteral("查看自己承接的服务记录、约定报酬与申诉进度。人员替换后仅保留本人原服务记录。"), 13, 400,
            CompanionStyle::standard().cardLine.color));
        return panel;
    };
    auto *list = new NuvoPagedList<CompanionServiceHistory>(std::move(options));
    list->setObjectName(QStringLiteral("companion-history-list"));
    // Kept under the base type, which lets the page's header do without the list template and its
    // row type.
    m_list = list;

    QToolButton *refresh = companionRefreshButton(QStringLiteral("刷新服务记录"), QStringLiteral("companion-history-refresh"));

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("我的服务记录");
    frame.body = list;
    frame.actions = { refresh };
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-history-scaffold");
    frame.refresh = [this] { fireAndForget(m_state->refresh()); };
    frame.refreshButton = refresh;
    frame.navigation = m_navigation;
    m_scaffold = new CompanionScaffold(std::move(frame));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // The explicit render() after subscribing shows the current command status without relying on
    // a first notification.
    m_state->subscribe(this, [this](const CompanionHistoryView &) { render(); });
    render();
}

CompanionHistoryPage::~CompanionHistoryPage() = default;

void CompanionHistoryPage::render()
{
    const CompanionHistoryView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
}

// Hands the state the id and a way to navigate, so the state decides when the push happens. The
// callback holds a guarded navigator pointer and not the page, so it does not touch the page if it
// runs late.
void CompanionHistoryPage::open(const QString &assignmentId)
{
    if (!m_navigation)
        return;
    QPointer<RouteNavigator> navigator = m_navigation->navigatorOf(this);
    fireAndForget(m_state->open(assignmentId,
        [navigator](QString location) { return historyPushAndWait(navigator, std::move(location)); }));
}

void CompanionHistoryPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The builders run after this function has returned, so they capture a guarded pointer and a
    // plain container pointer by value. The container must therefore outlive the registered
    // routes.
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/provider/history"), [owner, providers](const RouteState &) -> QWidget * {
        return new CompanionHistoryPage(std::make_unique<CompanionHistoryState>(*providers, Clock::system()), owner);
    });
    router.registerPage(
        QStringLiteral("/companion/provider/history/:assignment_id"), [owner, providers](const RouteState &state) -> QWidget * {
            // A route without the parameter yields an empty id, which is passed to the state like
            // any other.
            const QString id = state.pathParameter(QStringLiteral("assignment_id")).value_or(QString());
            return new CompanionHistoryDetailPage(
                std::make_unique<CompanionHistoryDetailState>(*providers, id, Clock::system()), owner, Clock::system());
        });
}
