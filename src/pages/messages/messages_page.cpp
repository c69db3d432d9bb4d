/*
 * Builds the messages page: an app bar with the inner tabs and the create menu above a stack that
 * has one host per tab. The tab bar's index is the single record of the current tab; clicks, keys,
 * the restored choice and finished drags all change it there, and its signal leads to
 * onTabChanged, which names the view to the page cache, remembers the choice and swaps the tab
 * widgets. Remarks, the friends summary and the create menu's offers follow providers of the
 * container, which the page holds by reference and which must outlive it.
 */
#include "pages/messages/messages_page.h"

#include "async/fire_and_forget.h"
#include "components/common/inner_tab_drag.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "managers/qn_user_providers.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/chats_tab.h"
#include "pages/messages/friends_tab.h"
#include "pages/messages/message_tab_bar.h"
#include "pages/messages/messages_page_style.h"
#include "pages/shell/primary_tab_swipe_registration.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/offline/primary_page_cache.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/offline/remembered_primary_tab.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/chats_tab_state.h"
#include "viewmodels/messages/friends_tab_state.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QLatin1StringView kMessagesSection("messages");

// Any index other than kFriendsIndex gives the chats name.
QString messagesViewName(int index)
{
    return index == MessagesPage::kFriendsIndex ? QStringLiteral("messages:friends") : QStringLiteral("messages:chats");
}

QWidget *messagesBand(QWidget *parent, const QString &key)
{
    auto *band = new QWidget(parent);
    band->setObjectName(key);
    // A plain child QWidget paints no background of its own; this makes it fill itself with the
    // palette's Window colour set below.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, MessagesPageStyle::standard().band);
    band->setPalette(palette);
    return band;
}

// The failure ends here: the page shows no message for it and does not try again by itself.
void ignoreFailure(std::exception_ptr) {}

} // namespace

// Widgets come first, then the connections, then the data, because buildTab and restoreTab need
// the tab bar, the stack and the hosts. The makers in tabStates are kept and called again each
// time a tab is built, so each call must return a new state.
MessagesPage::MessagesPage(ProviderContainer &container, TabStateMakers tabStates, Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_tabStates(std::move(tabStates))
    , m_clock(clock)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    setObjectName(QStringLiteral("messages-page"));
    const QPointer<MessagesPage> self(this);
    // The callback may be asked after the page is gone; the null QPointer then makes it answer
    // false.
    m_swipe = std::make_unique<PrimaryTabSwipeRegistration>(kPrimaryTab,
        [self](PrimaryTabSwipeDirection direction) { return self && self->canConsumeInnerTabSwipe(direction); });
    QWidget *appBar = messagesBand(nullptr, QStringLiteral("messages_app_bar"));
    appBar->setFixedHeight(s.appBarHeight);
    auto *barLayout = new QHBoxLayout(appBar);
    // The tab bar keeps room for its focus highlight before the first label, which stays at appBarStart.
    barLayout->setContentsMargins(std::max(0, s.appBarStart - MessageTabBar::kFocusInset), 0, s.appBarEnd, 0);
    barLayout->setSpacing(0);
    // The band takes the width the create action leaves, while the tab bar inside it keeps its own
    // width at the left.
    QWidget *tabBand = messagesBand(appBar, QStringLiteral("messages_tab_bar_background"));
    auto *tabBandLayout = new QHBoxLayout(tabBand);
    tabBandLayout->setContentsMargins(0, 0, 0, 0);
    m_tabBar = new MessageTabBar(tabBand);
    tabBandLayout->addWidget(m_tabBar, 0, Qt::AlignLeft);
    tabBandLayout->addStretch(1);
    barLayout->addWidget(tabBand, 1);
    auto *createHost = new QWidget(appBar);
    createHost->setObjectName(QStringLiteral("messages_create_action"));
    auto *createLayout = new QHBoxLayout(createHost);
    createLayout->setContentsMargins(0, 0, 0, 0);
    m_createMenu = new MessageCreateMenu(createHost);
    // Looked up at the time of use: registerPages sets the page's lookup only after this
    // constructor has returned, so a navigator read here would be null.
    m_createMenu->setNavigatorLookup([this] { return navigator(); });
    createLayout->addWidget(m_createMenu);
    barLayout->addWidget(createHost);
    NuvoScreenFrameOptions frameOptions;
    frameOptions.bar = NuvoScreenFrameOptions::Bar::custom;
    frameOptions.topBar = appBar;
    frameOptions.background = s.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));

    m_body = new QStackedWidget;
    m_body->setObjectName(QStringLiteral("messages-tab-view"));
    m_drag = std::make_unique<InnerTabDrag>(this, m_body);
    m_chatsHost = new QWidget(m_body);
    m_friendsHost = new QWidget(m_body);
    // The hosts stay in the stack for the page's whole life; buildTab only fills and empties them,
    // so switching never adds or removes stack pages.
    for (QWidget *host : { m_chatsHost, m_friendsHost }) {
        auto *hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        m_body->addWidget(host);
    }
    screen->setBody(m_body);

    // Connected before restoreTab, so that a restored choice builds its tab through onTabChanged
    // like any other change.
    connect(m_tabBar, &MessageTabBar::currentChanged, this, &MessagesPage::onTabChanged);
    connect(m_createMenu, &MessageCreateMenu::actionSelected, this, &MessagesPage::handleCreateAction);

    // Start, in order: the tab controller and its memory, the first visible view, the restore, the resume
    // listener, then the remark loads.
    m_pageCache = m_container.read(primaryPageCacheProvider.notifier());
    m_rememberedTab = std::make_unique<RememberedPrimaryTab>(m_pageCache.get(), kMessagesSection);
    // No currentChanged has fired for the first tab, so its view is named here; onTabChanged does
    // it for later ones.
    if (m_pageCache)
        m_pageCache->showView(kMessagesSection, messagesViewName(kChatsIndex));
    // Called directly, because the bar already stands on its first index and selecting that again
    // would emit nothing.
    buildTab(kChatsIndex);
    restoreTab();
    connect(&AppForeground::instance(), &AppForeground::resumed, this, &MessagesPage::refreshFriendRemarks);
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &) {
        // The refresh waits for the next turn of the event loop, after this notification is done,
        // and refreshFriendRemarks then checks visibility and sign-in again.
        if (isVisible())
            QTimer::singleShot(0, this, &MessagesPage::refreshFriendRemarks);
    });
    // Started directly, since refreshFriendRemarks does nothing for a page that is not visible,
    // and a page under construction never is.
    if (isAuthenticated()) {
        fireAndForget(m_container.read(chatGroupConversationRemarksProvider.notifier())->refresh(), ignoreFailure);
        fireAndForget(m_container.read(friendConversationRemarksProvider.notifier())->ensureLoaded(), ignoreFailure);
    }
    // The listener ignores its value because updateCreateMenu reads the provider itself; the call
    // below covers the user already there.
    m_container.listen(this, qnCurrentUserProvider, [this](const std::optional<QNUser> &) { updateCreateMenu(); });
    updateCreateMenu();
    // On the application, since the presses and moves go to widgets deep inside the tabs.
    // Installed last because eventFilter uses m_drag without a check.
    qApp->installEventFilter(this);
}

// Defined here, where the types held by m_swipe, m_drag and m_rememberedTab are complete, as
// unique_ptr needs to delete them.
MessagesPage::~MessagesPage() = default;

// Keeps the friends tab's shortcut counts in step with the message center summary. The listener is
// tied to the tab's state and not to the page, because the tab goes at each switch while the page
// stays; tied to the page, it would go on writing to a state that is gone.
void MessagesPage::bindFriendsSummary(FriendsTab *friends)
{
    FriendsTabState *state = friends->state();
    const auto showCounts = [this, state] {
        const std::optional<MessageCenterSummary> summary = m_container.read(visibleMessageCenterSummaryProvider);
        if (summary)
            state->setShortcutCounts(summary->incomingFriendRequestCount, summary->groupNotificationCount);
        else
            state->setShortcutCounts(std::nullopt, std::nullopt);
    };
    m_container.listen(state, visibleMessageCenterSummaryProvider, [showCounts](const auto &) { showCounts(); });
    // Shows the summary that is already there, without waiting for the next change.
    showCounts();
    // The callback holds the container and not the page, so it does not depend on the page's
    // lifetime.
    ProviderContainer *container = &m_container;
    state->setSummaryRefresh([container] { return container->read(messageCenterSummaryProvider.notifier())->refreshSilently(); });
}

// Null as long as no lookup is set.
RouteNavigator *MessagesPage::navigator()
{
    return m_navigatorOf ? m_navigatorOf(this) : nullptr;
}

bool MessagesPage::isAuthenticated() const
{
    return m_container.read(sessionStoreProvider).isAuthenticated();
}

int MessagesPage::currentTab() const
{
    return m_tabBar->currentIndex();
}

// Goes through the bar, which drops an unchanged or invalid index. For a real change onTabChanged
// has run, and the new tab is built, by the time this returns; restoreTab counts on that.
void MessagesPage::selectTab(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void MessagesPage::onTabChanged(int index)
{
    if (m_pageCache)
        m_pageCache->showView(kMessagesSection, messagesViewName(index));
    // A restored index has just been read from this same memory, so it is not written back.
    if (!m_restoring)
        fireAndForget(m_rememberedTab->select(Json(index)));
    buildTab(index);
}

void MessagesPage::buildTab(int index)
{
    // Only the shown tab exists: moving away drops its state (search text, open row).
    if (index == kChatsIndex) {
        // Deleted later, so that code of the old tab still on the call stack can finish; the
        // pointer is cleared at once, so the page treats the tab as gone from here on.
        if (m_friends) {
            m_friends->deleteLater();
            m_friends = nullptr;
        }
        // Built only when missing, so asking for the tab already shown keeps it and its state.
        if (!m_chats) {
            QPointer<MessagesPage> self(this);
            m_chats = new ChatsTab(
                m_container, m_tabStates.chats(), [self] { return self ? self->navigator() : nullptr; },
                m_clock, m_chatsHost);
            m_chatsHost->layout()->addWidget(m_chats);
        }
        m_body->setCurrentWidget(m_chatsHost);
        return;
    }
    if (m_chats) {
        m_chats->deleteLater();
        m_chats = nullptr;
    }
    if (!m_friends) {
        auto *friends = new FriendsTab(m_tabStates.friends(), m_friendsHost);
        friends->setObjectName(QStringLiteral("messages-friends-tab"));
        friends->setNavigatorLookup([this](QWidget *) { return navigator(); });
        // Bound before the tab joins the layout, so its counts are set before it is first shown.
        bindFriendsSummary(friends);
        m_friends = friends;
        m_friendsHost->layout()->addWidget(m_friends);
    }
    m_body->setCurrentWidget(m_friendsHost);
}

// Reads the remembered index in the background and selects it when it arrives; until then the page
// shows the chats tab built by the constructor.
void MessagesPage::restoreTab()
{
    const QPointer<MessagesPage> self(this);
    // The page and the task are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while captures would die with this lambda when restoreTab returns.
    auto restore = [](QPointer<MessagesPage> page, QCoro::Task<std::optional<Json>> reading) -> QCoro::Task<void> {
        const std::optional<Json> value = co_await std::move(reading);
        // The page may have been destroyed or hidden during the wait, so it is checked first. A
        // missing value, a string or a 1.0 is dropped, as only JSON integers count.
        if (!page || !page->isVisible() || !value || !value->is_number_integer())
            co_return;
        // Compared as 64 bits before the cast: 4294967297 cut to an int would become 1 and pass
        // for a real index.
        const auto index = value->get<qint64>();
        if (index != kChatsIndex && index != kFriendsIndex)
            co_return;
        // There is no co_await while the flag is up, so no choice by the user can fall in between
        // and go unremembered.
        page->m_restoring = true;
        page->selectTab(int(index));
        page->m_restoring = false;
    };
    fireAndForget(restore(self, m_rememberedTab->restore()), ignoreFailure);
}

// Runs on app resume and after a session change; it does nothing while the page is hidden or
// nobody is signed in.
void MessagesPage::refreshFriendRemarks()
{
    if (!isVisible() || !isAuthenticated())
        return;
    fireAndForget(m_container.read(friendConversationRemarksProvider.notifier())->refresh(), ignoreFailure);
}

void MessagesPage::updateCreateMenu()
{
    const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider);
    // Without a loaded user the second offer is false, so creating a group appears only once the
    // user is known to be allowed to.
    m_createMenu->setOffers(false, user && user->canCreateChatGroup());
}

// Turns the chosen entry into a route and pushes it. A new action needs its own case, or location
// stays empty.
void MessagesPage::handleCreateAction(MessageCreateAction action)
{
    QString location;
    switch (action) {
    case MessageCreateAction::scan:
        location = QStringLiteral("/messages/scan");
        break;
    case MessageCreateAction::addFriend:
        location = QStringLiteral("/friends/add");
        break;
    case MessageCreateAction::createGroup:
        location = QStringLiteral("/chat-groups/create");
        break;
    }
    fireAndForget(GuardedNavigation::pushGuarded(navigator(), location), ignoreFailure);
}

// Says whether a swipe belongs to this page or to the shell. On chats a left swipe is taken, as
// friends comes next, and a right one is not; on friends it is the reverse.
bool MessagesPage::canConsumeInnerTabSwipe(PrimaryTabSwipeDirection direction) const
{
    // While a chats row is being dragged the page claims both directions, so the shell does not
    // move along with the row.
    if (m_chats && m_chats->listView()->isSwipeDragging())
        return true;
    return direction == PrimaryTabSwipeDirection::right ? currentTab() > kChatsIndex : currentTab() < kFriendsIndex;
}

void MessagesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on show because registerPages creates the page without a parent, so it has no place
    // among the shell's widgets during construction.
    m_swipe->attach(this);
}

void MessagesPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A drag cut off by hiding must not carry on when the page is shown again.
    m_drag->reset();
}

// Only watches: every path returns false, so the widgets still get their presses, moves and
// releases.
bool MessagesPage::eventFilter(QObject *watched, QEvent *event)
{
    // A drag over the body (not one that moves a chats row) moves to the neighbouring inner tab. Past the first
    // or last tab the shell's own drag takes over, since the swipe consumer then answers false.
    const InnerTabDrag::Step step = m_drag->feed(watched, event);
    if (step.pressed) {
        // Decided at the press and kept until the next one, because the list may have moved under
        // the pointer by the release. Only a row with a conversation counts, so a drag from the
        // empty space below the rows still switches tabs; on the friends tab there is no list and
        // the flag stays false.
        m_pressOnRow = false;
        if (m_chats) {
            ChatsListView *list = m_chats->listView();
            const QPoint local = list->viewport()->mapFromGlobal(step.at);
            m_pressOnRow = list->viewport()->rect().contains(local)
                && m_chats->model().conversationAt(list->indexAt(local).row()) != nullptr;
        }
        return false;
    }
    if (!step.swipe || m_pressOnRow)
        return false;
    // Swiping left on chats gives friends as the target; swiping right there gives an index below
    // kChatsIndex, which the next check leaves to the shell.
    const int target = *step.swipe == PrimaryTabSwipeDirection::left ? currentTab() + 1 : currentTab() - 1;
    if (target < kChatsIndex || target > kFriendsIndex)
        return false;
    // After the shell has looked at the same release, so it still sees the tab the drag started on.
    QPointer<MessagesPage> self(this);
    QTimer::singleShot(0, this, [self, target] {
        if (self)
            self->selectTab(target);
    });
    return false;
}

// Registers the builder for "/messages", which makes a new page each time it runs. It keeps a
// plain pointer to the container, which must therefore outlive the router's use of it, while the
// navigation is held weakly and gives a null navigator once gone.
void MessagesPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/messages"), [navigation, providers](const RouteState &) -> QWidget * {
        MessagesPage::TabStateMakers tabStates;
        // Called by buildTab whenever the tab is made anew, so a tab the user returns to starts
        // with a fresh state.
        tabStates.chats = [providers] { return new ChatsTabState(*providers); };
        tabStates.friends = [providers] { return new FriendsTabState(*providers); };
        auto *page = new MessagesPage(*providers, std::move(tabStates));
        page->setNavigatorLookup([navigation](QWidget *shown) { return navigation ? navigation->navigatorOf(shown) : nullptr; });
        return page;
    });
}
