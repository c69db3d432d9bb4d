/*
 * Lists a community's report tasks under tabs and opens a single task on request. The view model
 * supplies the selected tab, the error and the paged store. Each state change runs rebuildList,
 * which replaces the list when the store generation has moved, and then renderStatus, which
 * updates the other widgets in place. Changes in the store itself also lead to renderStatus. A
 * card's request goes to openTask, which pushes the detail route and reloads the tasks on return
 * if the session identity is still the same.
 */
#include "pages/community/community_report_tasks_page.h"

#include "api/community/moderation_case.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/community/moderation_task_card.h"
#include "components/community/moderation_view_style.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/community/community_report_task_detail_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/community/community_report_task_detail_view_model.h"
#include "viewmodels/community/community_report_tasks_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keeps the order of the view model's tabs(), because the position in the bar is the index that
// selectTab receives and that renderStatus compares with state.tab.
QStringList reportTaskTabLabels()
{
    QStringList labels;
    for (const CommunityReportTasksViewModel::Tab &tab : CommunityReportTasksViewModel::tabs())
        labels.append(tab.label);
    return labels;
}

} // namespace

CommunityReportTasksPage::CommunityReportTasksPage(ProviderContainer &container,
    std::unique_ptr<CommunityReportTasksViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_viewModel(std::move(viewModel))
{
    const ModerationViewStyle &s = ModerationViewStyle::standard();
    setObjectName(QStringLiteral("community-report-tasks-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("社区举报待办");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    frame->setNavigation(m_navigation);
    // An extra widget inside the frame, so that resizeEvent can narrow the intro, the tabs and the
    // list together through its contents margins. They add to the layout's own margins, which is
    // why those are zero.
    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    frame->setBody(m_body);

    auto *intro = new NuvoLabel(QStringLiteral("社区可临时隐藏内容或提交处理意见，最终结果由平台决定。"));
    intro->setObjectName(QStringLiteral("community-report-tasks-intro"));
    intro->setWordWrap(true);
    intro->setFont(s.grey.font);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.grey.color)));
    intro->setContentsMargins(s.bodyPadding, s.bodyPadding / 2, s.bodyPadding, s.bodyPadding / 2);
    body->addWidget(intro);
    m_tabs = new NuvoSecondaryTabBar(reportTaskTabLabels(), true);
    m_tabs->setObjectName(QStringLiteral("community-report-tasks-tabs"));
    // The selection is only reported here. If the bar and state.tab disagree afterwards,
    // renderStatus sets the bar to the state's tab.
    connect(m_tabs, &NuvoSecondaryTabBar::tabSelected, this, [this](int index) { m_viewModel->selectTab(index); });
    body->addWidget(m_tabs);

    m_stack = new QStackedWidget;
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The error shares a stack page with the list and sits above it, so a failure can be shown
    // without covering tasks that are already loaded.
    m_error = new QWidget;
    m_error->setObjectName(QStringLiteral("community-report-tasks-error"));
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(s.bodyPadding, s.lineGap * 2, s.bodyPadding, 0);
    m_errorText = new NuvoLabel;
    m_errorText->setObjectName(QStringLiteral("community-report-tasks-error-text"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setFont(s.line.font);
    errorLayout->addWidget(m_errorText);
    m_retry = new QPushButton(QStringLiteral("重试"));
    m_retry->setObjectName(QStringLiteral("community-report-tasks-retry"));
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_viewModel->retry(); });
    errorLayout->addWidget(m_retry, 0, Qt::AlignCenter);
    contentLayout->addWidget(m_error);
    // Holds no list yet: rebuildList adds the current one. The stretch of 1 gives it all the
    // height that the error area leaves free.
    m_listSlot = new QVBoxLayout;
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    contentLayout->addLayout(m_listSlot, 1);
    // Must stay the first page added to the stack, since renderStatus returns to it by index 0.
    m_stack->addWidget(content);

    auto *notice = new NuvoLabel(CommunityReportTasksViewModel::kSessionChanged);
    notice->setObjectName(QStringLiteral("community-report-tasks-session-changed"));
    notice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice->setContentsMargins(s.bodyPadding, s.bodyPadding * 2, s.bodyPadding, s.bodyPadding);
    m_notice = notice;
    m_stack->addWidget(m_notice);
    body->addWidget(m_stack, 1);

    container.listen(this, sessionIdentityProvider,
        [this](const SessionIdentity &identity) { m_viewModel->sessionIdentityChanged(identity); });
    // The order matters: renderStatus dereferences m_list, which is null until rebuildList has run
    // once. Both use widgets created above, so the subscription comes after all of them.
    m_viewModel->subscribe(this, [this](const CommunityReportTasksState &) {
        rebuildList();
        renderStatus();
    });
}

CommunityReportTasksPage::~CommunityReportTasksPage() = default;

// Builds a new list only when the view model's store generation differs from the one on screen, so
// other state changes leave the list widget alone. With a list built for generation 3, another
// state of generation 3 returns early, while generation 4 replaces the list. The check of m_list
// covers the first call, when a generation of 0 would equal the initial m_listGeneration although
// no list exists.
void CommunityReportTasksPage::rebuildList()
{
    const quint64 generation = m_viewModel->state().storeGeneration;
    if (m_list && generation == m_listGeneration)
        return;
    m_listGeneration = generation;
    // deleteLater keeps the old list alive until control is back in the event loop, so it is
    // hidden at once to avoid showing two lists in the slot. The delay also lets a signal handler
    // of the old list finish if the rebuild started there.
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    NuvoPagedListOptions<ModerationCase> options;
    options.store = m_viewModel->store();
    options.itemBuilder = [this](const ModerationCase &task) { return taskCard(task); };
    options.emptyLabel = CommunityReportTasksViewModel::kEmpty;
    // The page shows failures itself, in the error area filled from state.error.
    options.showFailures = false;
    options.padding = QMargins(0, 4, 0, 8);
    auto *list = new NuvoPagedList<ModerationCase>(std::move(options));
    list->setObjectName(QStringLiteral("community-report-tasks-list"));
    m_list = list;
    m_listSlot->addWidget(list);
    // The retry button depends on the store's firstPageLoading(), so a change in the store has to
    // refresh the status as well as a new state does.
    connect(&list->store(), &PagedStore::changed, this, &CommunityReportTasksPage::renderStatus);
}

// Brings the existing widgets in line with the state and the store. A changed session comes first:
// the notice replaces the whole content, and the tabs, error and list are left untouched behind
// it.
void CommunityReportTasksPage::renderStatus()
{
    const CommunityReportTasksState &state = m_viewModel->state();
    if (state.sessionChanged) {
        m_stack->setCurrentWidget(m_notice);
        return;
    }
    m_stack->setCurrentIndex(0);
    // Set only when it differs, so a refresh caused by the user's own tab click does not select
    // the same tab again.
    if (m_tabs->selectedIndex() != state.tab)
        m_tabs->setSelectedIndex(state.tab);
    m_error->setVisible(state.error.has_value());
    // Hidden by emptied and not by an error, which lets the error text and the loaded tasks appear
    // together.
    m_list->setVisible(!state.emptied);
    m_errorText->setText(state.error.value_or(QString()));
    const PagedStore &store = *m_viewModel->store();
    // Disabled while the first page is loading, so repeated clicks do not ask for it again.
    m_retry->setEnabled(!store.firstPageLoading());
}

void CommunityReportTasksPage::resizeEvent(QResizeEvent *event)
{
    // A wide window keeps the tabs and the cards in a centred column.
    const int side = std::max(0, (event->size().width() - ModerationViewStyle::standard().maxColumnWidth) / 2);
    m_body->setContentsMargins(side, 0, side, 0);
    QWidget::resizeEvent(event);
}

// The list's item builder. The card is returned without a parent, for the list to place, and its
// request reaches openTask with the case id.
QWidget *CommunityReportTasksPage::taskCard(const ModerationCase &task)
{
    auto *card = new ModerationTaskCard(task, ModerationTaskCard::Kind::ListEntry);
    card->setContentsMargins(16, 6, 16, 6);
    connect(card, &ModerationTaskCard::detailRequested, this, &CommunityReportTasksPage::openTask);
    return card;
}

// Opens the detail route and waits for the return from it. Without a navigation object the request
// is dropped.
void CommunityReportTasksPage::openTask(qint64 caseId)
{
    if (!m_navigation)
        return;
    const QPointer<CommunityReportTasksPage> self(this);
    // Read before the push, so that the comparison after the return notices a session that changed
    // while the task was open; the reload is then skipped.
    const SessionIdentity opened = m_container.read(sessionIdentityProvider);
    const QString path = AppRoutes::communityReportTaskDetailPath(m_viewModel->communityId(), caseId);
    // The lambda captures nothing and takes its data as parameters by value, because parameters
    // are copied into the coroutine frame and survive the co_await. Captures would live in the
    // closure, a temporary that is gone after this statement. The page is passed as a QPointer
    // since it may be destroyed during the wait.
    fireAndForget([](QPointer<CommunityReportTasksPage> page, QPointer<RouteNavigator> navigator, QString location,
                      SessionIdentity identity) -> QCoro::Task<void> {
        auto pushing = GuardedNavigation::pushGuarded(navigator, location);
        (void)co_await std::move(pushing);
        // Back from the task: its answer may have moved it to another tab.
        if (page && page->m_container.read(sessionIdentityProvider) == identity)
            page->m_viewModel->reload();
    }(self, QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), path, opened));
}

// The factories run later, whenever a route is opened, so what they capture must still be usable
// then. The navigation is held by a QPointer and becomes null if it is destroyed.
void CommunityReportTasksPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    // A pointer is captured because capturing the reference by value would copy the container
    // itself.
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/communities/:community_id/report-tasks"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> communityId = state.integerId(QStringLiteral("community_id"));
            if (!communityId)
                return nullptr;
            return new CommunityReportTasksPage(
                *providers, std::make_unique<CommunityReportTasksViewModel>(*providers, *communityId), navigation);
        });
    // Both ids are required, so a valid community id with an unusable case id still gives no page.
    router.registerPage(QStringLiteral("/communities/:community_id/report-tasks/:case_id"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> communityId = state.integerId(QStringLiteral("community_id"));
            const std::optional<qint64> caseId = state.integerId(QStringLiteral("case_id"));
            if (!communityId || !caseId)
                return nullptr;
            return new CommunityReportTaskDetailPage(*providers,
                std::make_unique<CommunityReportTaskDetailViewModel>(*providers, *communityId, *caseId), navigation);
        });
}
