/*
 * Shows friend requests in two tabs and turns a tap on a painted button into a call on the view
 * model. Lists and delegates are created per tab when the tab view asks for them, so a slot in
 * either array may be null and is checked before use. The buttons are painted, not widgets: a
 * mouse release on a list's viewport reaches the event filter, the delegate says which button lies
 * under it, and the view model acts. Its state comes back through render, which updates the
 * delegates and shows toasts.
 */
#include "pages/messages/new_friends_page.h"

#include "api/im/friend_request_summary.h"
#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "pages/messages/friend_request_delegate.h"
#include "pages/messages/friend_request_style.h"
#include "routes/app_router.h"
#include "stores/paging/paged_list_model.h"
#include "utils/page_navigation.h"
#include "viewmodels/friends/new_friends_view_model.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

NewFriendsPage::NewFriendsPage(
    std::unique_ptr<NewFriendsViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("new_friends_page"));
    const FriendRequestStyle &style = FriendRequestStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("新的朋友");
    frameOptions.background = style.background;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    screen->setNavigation(m_navigation);
    screen->setBackAction([this] { goBack(); });
    NuvoSecondaryAppBar *bar = screen->appBar();
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("new_friends_refresh"));
    refresh->setToolTip(QStringLiteral("刷新申请"));
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.name.color, 22));
    refresh->setIconSize(QSize(22, 22));
    connect(refresh, &QToolButton::clicked, this, [this] {
        // A tab never shown has no list to refresh.
        if (m_lists[size_t(m_viewModel->state().tab)])
            fireAndForget(m_viewModel->refreshSelected());
    });
    bar->addAction(refresh);

    m_tabs = new NuvoSecondaryTabView({ QStringLiteral("收到的"), QStringLiteral("发出的") },
        [this](int index) { return buildTab(index); }, m_viewModel->state().tab);
    connect(m_tabs, &NuvoSecondaryTabView::currentChanged, this, [this](int index) { m_viewModel->selectTab(index); });
    screen->setBody(m_tabs);

    m_viewModel->subscribe(this, [this](const NewFriendsState &state) { render(state); });
}

// Defined here, where the view model and delegate types are complete: the header has forward
// declarations, and unique_ptr needs the full type to delete its object.
NewFriendsPage::~NewFriendsPage() = default;

NuvoPagedListBase *NewFriendsPage::list(int tab) const
{
    return tab == 0 || tab == 1 ? m_lists[size_t(tab)] : nullptr;
}

QWidget *NewFriendsPage::buildTab(int tab)
{
    const bool outgoing = tab == NewFriendsViewModel::kOutgoingTab;
    auto delegate = std::make_unique<FriendRequestDelegate>(outgoing);
    // render may have run before this tab existed, so the new delegate takes the current busy
    // state now instead of waiting for the next change.
    delegate->setBusy(m_viewModel->state().busy);
    NuvoPagedListOptions<FriendRequestSummary> options;
    options.store = m_viewModel->storeOf(tab);
    options.itemDelegate = delegate.get();
    options.emptyLabel = QStringLiteral("暂无好友申请");
    auto *list = new NuvoPagedList<FriendRequestSummary>(std::move(options));
    list->setObjectName(outgoing ? QStringLiteral("new_friends_outgoing") : QStringLiteral("new_friends_incoming"));
    delegate->setView(list->listView()->viewport());
    if (ImageLoader *loader = ImageLoaderScope::loaderFor(this))
        delegate->setImageLoader(loader);
    list->listView()->viewport()->installEventFilter(this);
    // The page keeps the delegate alive, as the options got a bare pointer. Filling both arrays at
    // the same index is what lets eventFilter and render pair a list with its delegate.
    m_delegates[size_t(tab)] = std::move(delegate);
    m_lists[size_t(tab)] = list;
    return list;
}

// Maps a release to a row and a button. Returning true after accept, reject or withdraw ends the
// event here; a release on empty space, or on a row but outside its buttons, goes on to the base
// class.
bool NewFriendsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    for (int tab = 0; tab < 2; ++tab) {
        NuvoPagedListBase *list = m_lists[size_t(tab)];
        if (!list || watched != list->listView()->viewport())
            continue;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = list->listView()->indexAt(at);
        const FriendRequestSummary *request = PagedListModel::itemOf<FriendRequestSummary>(index);
        if (!request)
            break;
        // Copied because the pointer refers to the model's own item, and the actions started below
        // may change the list.
        const FriendRequestSummary chosen = *request;
        switch (m_delegates[size_t(tab)]->hitAt(list->listView()->visualRect(index), at, chosen)) {
        case FriendRequestDelegate::Hit::accept:
            fireAndForget(m_viewModel->decide(chosen, QStringLiteral("accept")));
            return true;
        case FriendRequestDelegate::Hit::reject:
            fireAndForget(m_viewModel->decide(chosen, QStringLiteral("reject")));
            return true;
        case FriendRequestDelegate::Hit::withdraw:
            fireAndForget(m_viewModel->cancel(chosen));
            return true;
        case FriendRequestDelegate::Hit::none:
            break;
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NewFriendsPage::render(const NewFriendsState &state)
{
    for (int tab = 0; tab < 2; ++tab) {
        if (m_delegates[size_t(tab)])
            m_delegates[size_t(tab)]->setBusy(state.busy);
        if (m_lists[size_t(tab)])
            m_lists[size_t(tab)]->listView()->viewport()->update();
    }
    // The serial, not the text, tells a new toast from an old one: after serial 1 was shown,
    // another render with serial 1 shows nothing, while serial 2 shows a toast even if the words
    // are the same.
    if (state.toastSerial != m_shownToast) {
        m_shownToast = state.toastSerial;
        NuvoToast::show(this, state.toast);
    }
}

void NewFriendsPage::goBack()
{
    if (!m_navigation)
        return;
    // Opened directly, there is nothing to go back to but the messages tab.
    m_navigation->leaveOr(this, QStringLiteral("/messages"));
}

void NewFriendsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    // The page factory keeps this address, so the container has to outlive the registration. The
    // navigation is held by a QPointer instead, which reads as null once the object is gone.
    ProviderContainer *providers = &container;
    router.registerPage(kLocation, [navigation, providers](const RouteState &state) -> QWidget * {
        const bool outgoing = state.queryValue(QStringLiteral("tab")) == QLatin1String("outgoing");
        return new NewFriendsPage(std::make_unique<NewFriendsViewModel>(*providers, outgoing), navigation);
    });
}
