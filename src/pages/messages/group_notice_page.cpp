/*
 * Puts two view models behind one scrolling page, the management changes above the join
 * applications. Each section sends its signals to its own view model and gets new state back
 * through a subscription. The switch between list, error and loading follows the applications
 * alone, and as the management section sits inside the list, it is shown only once the
 * applications have a value. Registering the route builds the view models, feeds them from the
 * providers and leaves two of the tabs to another page.
 */
#include "pages/messages/group_notice_page.h"

#include "api/chat/group_governance_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/anchored_action_menu.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_centred_column.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_management_notices_section.h"
#include "components/messages/group_notice_sections_view.h"
#include "components/messages/group_notice_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/chat_group_invitations_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/group_management_notices_view_model.h"
#include "viewmodels/messages/group_notice_controller_providers.h"
#include "viewmodels/messages/group_notice_page_view_model.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Takes guarded pointers by value because the coroutine is suspended while the menu is open, and
// the page with its button may be destroyed in that time.
QCoro::Task<void> groupNoticeOpenMore(QPointer<QToolButton> anchor, QPointer<PageNavigation> navigation)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &colors = theme.colors();
    QList<AnchoredActionMenuEntry<QString>> entries { { QStringLiteral("legacy"),
        NuvoIcons::icon(NuvoIconShape::Hourglass, colors.text, 18), QStringLiteral("历史邀请"),
        QStringLiteral("group_notice_history") } };
    const std::optional<QString> chosen = co_await showAnchoredActionMenu<QString>(anchor, entries);
    // Both pointers are tested after the wait, not before it. A menu closed without a choice gives
    // an empty optional, which equals no string, so nothing is opened.
    if (chosen == QStringLiteral("legacy") && anchor && navigation)
        fireAndForget(navigation->push(GroupNoticePage::kHistoryLocation));
}

} // namespace

// Takes over both view models by becoming their parent, so they must be made for this page alone.
// The navigation is not owned and may go first, which is why it is held in a guarded pointer.
GroupNoticePage::GroupNoticePage(GroupNoticePageViewModel *viewModel, GroupManagementNoticesViewModel *management,
    PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_management(management)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("group_notice_page"));
    m_viewModel->setParent(this);
    m_management->setParent(this);
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &colors = theme.colors();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("群申请");
    frameOptions.background = colors.background;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    screen->setNavigation(m_navigation);
    screen->setBackAction([this] { goBack(); });
    m_bar = screen->appBar();
    m_more = new QToolButton;
    m_more->setObjectName(QStringLiteral("group_notice_more"));
    m_more->setToolTip(QStringLiteral("更多"));
    m_more->setAutoRaise(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setIcon(NuvoIcons::icon(NuvoIconShape::More, colors.text, 22));
    m_more->setIconSize(QSize(22, 22));
    connect(m_more, &QToolButton::clicked, this, &GroupNoticePage::openMore);
    m_bar->addAction(m_more);

    AsyncBody::Options options;
    options.filledRetry = false;
    m_body = screen->asyncBody(options);
    m_body->setObjectName(QStringLiteral("group_notice_body"));
    // Retry after an error and the frame's refresh action both run the same refresh().
    connect(m_body, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_viewModel->refresh()); });

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("group_notice_list_content"));
    QWidget *frame = nuvoCentredColumn(list, style.contentMaxWidth);
    auto *sections = new QVBoxLayout(list);
    sections->setContentsMargins(style.pagePadding, style.pagePadding, style.pagePadding, style.pagePadding);
    sections->setSpacing(0);
    m_managementView = new GroupManagementNoticesSection;
    sections->addWidget(m_managementView);
    m_sections = new GroupNoticeSectionsView;
    sections->addWidget(m_sections);
    sections->addStretch(1);
    // The scroll area is not put into the body here; render() hands it over when the applications
    // have a value.
    m_scroll = nuvoTransparentScroll(frame);
    m_scroll->setObjectName(QStringLiteral("managed_group_notice_list"));

    // markRead() gives a task, so it is started through fireAndForget. The section passes only the
    // notice's id and changes nothing itself.
    connect(m_managementView, &GroupManagementNoticesSection::markReadRequested, this,
        [this](const QString &id) { fireAndForget(m_management->markRead(id)); });
    connect(m_managementView, &GroupManagementNoticesSection::loadMoreRequested, m_management,
        &GroupManagementNoticesViewModel::loadMore);
    connect(m_sections, &GroupNoticeSectionsView::decideRequested, this,
        [this](const ManagedGroupApplicationNotice &notice, const QString &decision) {
            fireAndForget(m_viewModel->decide(notice, decision));
        });
    connect(m_sections, &GroupNoticeSectionsView::retryRequested, m_viewModel, &GroupNoticePageViewModel::retry);
    connect(m_sections, &GroupNoticeSectionsView::loadMoreRequested, m_viewModel, &GroupNoticePageViewModel::loadMore);
    screen->setRefreshAction([this] { fireAndForget(m_viewModel->refresh()); });

    // The subscriptions come after the widgets are built, as their handlers use the sections, the
    // body and the scroll area.
    m_management->subscribe(this, [this](const GroupManagementNoticesState &state) { m_managementView->setState(state); });
    m_viewModel->subscribe(this, [this](const GroupNoticePageState &state) { render(state); });
    // Started last, so that the states it brings about find the subscription in place.
    m_management->start();
}

// The value is tested before the error. If a failed reload still carries the earlier value, the
// list stays on screen; the error text appears only when there is nothing to show, and loading
// only when there is neither.
void GroupNoticePage::render(const GroupNoticePageState &state)
{
    const AsyncValue<GroupNoticeState> &notices = state.notices;
    if (notices.hasValue()) {
        m_sections->setState(notices.value());
        m_body->showContent(m_scroll);
    } else if (notices.hasError()) {
        m_body->showError(QStringLiteral("群申请暂时加载失败"));
    } else {
        m_body->showLoading();
    }
}

void GroupNoticePage::goBack()
{
    // With the navigation gone there is nowhere to go, so the press is ignored.
    if (!m_navigation)
        return;
    // Opened directly, there is nothing to go back to but the messages tab.
    m_navigation->leaveOr(this, QStringLiteral("/messages"));
}

void GroupNoticePage::openMore()
{
    fireAndForget(groupNoticeOpenMore(m_more, m_navigation));
}

// The route's builder keeps a plain pointer to the container and uses it each time a page is
// opened, so the container must outlive the registered route. The navigation is watched instead.
void GroupNoticePage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(kLocation, [navigation, providers](const RouteState &state) -> QWidget * {
        // The query picks the page: "?tab=outgoing", as in kHistoryLocation, builds the
        // invitations page, while no tab or an unknown one builds this page.
        const QString tab = state.query.queryItemValue(QStringLiteral("tab"));
        // The invitations screen owns these two tabs.
        if (tab == QLatin1String("incoming") || tab == QLatin1String("outgoing"))
            return ChatGroupInvitationsPage::build(state, navigation, *providers);
        // Reads the identity again at each call, so the view model sees a change of session and
        // not the identity from when the page was opened.
        const auto identity = [providers] { return providers->read(sessionIdentityProvider); };

        GroupNoticePageViewModel::Dependencies deps;
        // Looked up at each use as well, so no pointer to the controller is stored here.
        deps.controller = [providers] { return providers->read(groupNoticeControllerProvider.notifier()).get(); };
        deps.identity = identity;
        // Raises the counter that is listened to below, so a call to this ends in a reload of the
        // management notices. It is the one link from the applications' view model to the other
        // one.
        deps.bumpManagementRefresh = [providers] {
            providers->read(groupManagementNoticeRefreshProvider.notifier())->increment();
        };
        auto *viewModel = new GroupNoticePageViewModel(std::move(deps));

        auto *notices = new GroupManagementNoticesViewModel(GroupManagementNoticesViewModel::dependenciesFrom(*providers));

        auto *page = new GroupNoticePage(viewModel, notices, navigation);
        // A toast may be asked for by work that ends after the page was closed; it is then
        // dropped.
        const QPointer<GroupNoticePage> alive(page);
        const auto toast = [alive](QString message) {
            if (alive)
                NuvoToast::show(alive, message);
        };
        viewModel->setToastSink(toast);
        notices->setToastSink(toast);
        // The listeners are registered for the page, which also owns both view models. That shared
        // lifetime is why they capture plain pointers; a listener with another owner would need a
        // guarded one.
        providers->listen(page, groupNoticeControllerProvider,
            [viewModel](const AsyncValue<GroupNoticeState> &value) { viewModel->setNotices(value); }, true);
        providers->listen(page, groupManagementNoticeRefreshProvider, [notices](const int &) { notices->reload(); });
        // The management notices follow the session by their own call, apart from the reload that
        // the counter triggers.
        providers->listen(page, sessionIdentityProvider, [notices](const SessionIdentity &) { notices->sessionChanged(); });
        return page;
    });
}
