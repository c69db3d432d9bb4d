/*
 * Draws one creator's homepage from the state's snapshot and sends clicks, paging and refreshes
 * back to that state. Data goes one way: a change of state calls render(), which picks the
 * content, error or loading view, fills the header and the friend actions, and then fills those
 * tabs that have been built. buildTab() makes a tab when the tab view asks for it, stores its
 * widgets in the members render() looks at, and calls render() itself so that the new tab gets its
 * data. The constructor depends on its order, because the tab view asks for its first tab while it
 * is being constructed.
 */
#include "pages/creator/creator_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/creator/creator_detail_delegate.h"
#include "components/creator/creator_detail_list_model.h"
#include "components/creator/creator_detail_style.h"
#include "components/creator/creator_profile_header.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/friends/user_relationship_menu.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_list.h"
#include "pages/creator/creator_about_section.h"
#include "pages/post/post_list_actions_host.h"
#include "pages/share/share_options.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/share/share_service_providers.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_detail_view_model.h"
#include "viewmodels/friends/chat_profile_friend_action_controller.h"
#include "viewmodels/friends/chat_profile_friend_action_providers.h"
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"
#include "viewmodels/friends/user_relationship_view_model.h"
#include "viewmodels/membership/membership_decoration_source.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The footer is one spacing in its layout; the list hears of a new depth through the footer's layout request.
void creatorSetFooterDepth(QWidget *footer, int depth)
{
    QSpacerItem *space = footer->layout()->itemAt(0)->spacerItem();
    // render() comes here on each change of state, and an equal depth must not set off a new
    // layout of the list.
    if (space->sizeHint().height() == depth)
        return;
    // A spacer already in a layout takes its new size only once the layout is invalidated. That
    // call also posts the layout request the list's footer is measured by.
    space->changeSize(0, depth, QSizePolicy::Minimum, QSizePolicy::Fixed);
    footer->layout()->invalidate();
}

} // namespace

// Takes over the state and builds the page around it. Hooks come first, then the frame and its
// body, the header and the tabs, and last the signals with a first render().
CreatorDetailPage::CreatorDetailPage(ProviderContainer &container, std::unique_ptr<CreatorDetailPageState> state,
    PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("creator-detail-page"));
    setFocusPolicy(Qt::StrongFocus);
    // The hooks are stored outside the page's own methods, so they hold a guarded pointer: called
    // without a page, they return null or do nothing.
    const QPointer<CreatorDetailPage> self(this);
    CreatorDetailPageState::Hooks hooks;
    // The navigator is looked up at each call and not kept, so the hook gives the one that holds
    // the page at that moment, or null without navigation.
    hooks.navigator = [self]() -> RouteNavigator * {
        return self && self->m_navigation ? self->m_navigation->navigatorOf(self) : nullptr;
    };
    hooks.toast = [self](const QString &message) {
        if (self)
            NuvoToast::show(self, message);
    };
    // The capabilities are read once, here. When there are none the share hook stays empty for the
    // life of this page.
    if (container.read(shareCapabilitiesProvider).any()) {
        const qint64 creatorId = m_state->args().creatorId;
        ProviderContainer *providers = &container;
        hooks.share = [self, providers, creatorId]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            RouteNavigator *navigator = self->m_navigation ? self->m_navigation->navigatorOf(self) : nullptr;
            // The lambda's captures live in the closure and not in the coroutine's frame. All of
            // them are read before the single suspension below, so nothing of the closure is
            // needed after it; keep it so when adding steps.
            auto sharing = showShareOptions(self, *providers, ShareTarget { QStringLiteral("creator"), creatorId }, navigator);
            co_await std::move(sharing);
        };
    }
    m_state->setHooks(std::move(hooks));

    // No bar of the frame's: the profile header carries the back button.
    NuvoScreenFrameOptions frameOptions;
    frameOptions.bar = NuvoScreenFrameOptions::Bar::none;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    frame->setNavigation(m_navigation);
    frame->setBackAction([this] {
        if (m_navigation)
            m_navigation->leaveOr(this, QStringLiteral("/home"));
    });
    frame->setRefreshAction([this] { fireAndForget(m_state->refresh()); });
    AsyncBody::Options bodyOptions;
    bodyOptions.retryLabel = QStringLiteral("重新加载");
    bodyOptions.errorIcon = true;
    m_body = frame->asyncBody(bodyOptions);
    m_body->messageView()->setObjectName(QStringLiteral("creator-detail-error"));
    connect(m_body, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_state->refresh()); });

    m_content = new QWidget;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // The content widget is built once and handed over again by render(), so a spell of loading or
    // error does not mean building the header and tabs anew.
    m_body->showContent(m_content);
    m_header = new CreatorProfileHeader(MembershipDecorationSource(m_container));
    content->addWidget(m_header);
    // Must be set before the tab view is made: its constructor calls buildTab(0), which calls
    // render(), and render() asks this layout whether the tabs are in place.
    m_contentLayout = content;
    // The order of the labels fixes the index used everywhere else: 0 and 1 are the lists kept in
    // m_models, m_lists and m_footers, 2 is the about tab.
    m_tabs = new NuvoSecondaryTabView({ QStringLiteral("动态"), QStringLiteral("社区"), QStringLiteral("关于") },
        [this](int index) { return buildTab(index); });
    content->addWidget(m_tabs, 1);

    frame->addBackButton(m_header->backButton());
    connect(m_header, &CreatorProfileHeader::followPressed, this, [this] { fireAndForget(m_state->toggleFollow()); });
    connect(m_header, &CreatorProfileHeader::communityPressed, this, [this] { fireAndForget(m_state->communityPressed()); });
    connect(m_header, &CreatorProfileHeader::editPressed, this, [this] { m_state->editHomepage(); });
    connect(m_header, &CreatorProfileHeader::sharePressed, this, [this] { fireAndForget(m_state->share()); });
    // The signal reports later changes only, so the state as it stands is drawn by the call below.
    // That call also fills the first tab, whose own render() came before the tabs were in the
    // layout and stopped early.
    connect(m_state.get(), &StateHolderBase::stateChanged, this, &CreatorDetailPage::render);
    render();
}

CreatorDetailPage::~CreatorDetailPage() = default;

ChatProfileFriendButton *CreatorDetailPage::friendBar() const
{
    return m_friendBar;
}

// Builds the widget for one tab. The members must be set before render() is called at the end,
// since render() passes over a tab whose members are still null.
QWidget *CreatorDetailPage::buildTab(int index)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    if (index == 2) {
        m_about = new CreatorAboutSection;
        connect(m_about, &CreatorAboutSection::contactActivated, this, [this](const QString &text) { m_state->openContact(text); });
        connect(m_about, &CreatorAboutSection::sendMessageRequested, this, [this] { m_state->sendMessage(); });
        render();
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("creator-%1-tab-2").arg(m_state->args().creatorId));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // This hides the bar only; the wheel and the keys still scroll.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, #creator-about-section { background: %1; }").arg(s.background.name()));
        scroll->setWidget(m_about);
        return scroll;
    }
    // The model is a child of the page, while the delegate, the actions and the cards are children
    // of the list and go with it.
    auto *model = new CreatorDetailListModel(this);
    auto *list = new NuvoListView;
    list->setObjectName(QStringLiteral("creator-%1-tab-%2").arg(m_state->args().creatorId).arg(index));
    auto *delegate = new CreatorDetailDelegate(model, list, Clock::system(), list);
    list->setItemDelegate(delegate);
    list->setModel(model);
    // The posts are the app's feed cards with their like, comment and share row.
    RouteNavigator *navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    auto *actions = new PostListActions(m_container, makePostListActionsHost(m_container, this, navigator), list);
    auto *cards = new PostFeedCardList(PostMediaSource(m_container), actions, list);
    delegate->setCardDelegate(cards->delegate());
    cards->attach(list);
    // The cards report a clicked post here, and rowActivated() leaves the post rows alone, so one
    // click opens a post once.
    connect(cards, &PostFeedCardList::postActivated, this,
        [this](const FeedPost &post) { fireAndForget(m_state->openPost(post.id)); });
    // Without tracking, Qt sends move events only while a button is held, and the rows could not
    // react to hovering.
    list->setMouseTracking(true);
    list->setNearEndDistance(s.nearEndDistance);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; border: none; }").arg(s.background.name()));
    // The space under the last row (its depth is set as the rows are).
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("creator-tab-footer"));
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    // This spacing must stay the first item of the layout: creatorSetFooterDepth() takes item 0 as
    // the spacer without a check.
    footerLayout->addSpacing(s.footerSpace);
    list->setFooterWidget(footer);
    m_footers[index] = footer;
    m_models[index] = model;
    m_lists[index] = list;
    connect(list, &NuvoListView::nearEnd, this, [this, index] { m_state->nearEnd(index); });
    connect(list, &QAbstractItemView::clicked, this, [this, index](const QModelIndex &at) { rowActivated(index, at.row()); });
    if (index == 1) {
        // A child of the list itself and not of its viewport, so the button stays in its corner
        // while the rows scroll beneath it.
        m_publish = new QToolButton(list);
        m_publish->setObjectName(QStringLiteral("creator-community-publish"));
        m_publish->setToolTip(QStringLiteral("去发帖"));
        m_publish->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, s.onCover, s.roundIcon));
        m_publish->setIconSize(QSize(s.roundIcon, s.roundIcon));
        m_publish->setFixedSize(s.fabSize, s.fabSize);
        m_publish->setCursor(Qt::PointingHandCursor);
        // A radius of half the side makes the square button a circle: a side of 56 gets a radius
        // of 28.
        m_publish->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                                     .arg(s.accent.name())
                                     .arg(s.fabSize / 2));
        // The community is looked up at the click and not when the button is made, so the button
        // follows the newest detail. Without a detail or a community the click does nothing.
        connect(m_publish, &QToolButton::clicked, this, [this] {
            if (m_state->snapshot().shown)
                if (const std::optional<qint64> id = creatorCommunityId(m_state->snapshot().shown->detail))
                    m_state->publishInCommunity(*id);
        });
        // The button is in no layout, so eventFilter() has to move it whenever the list changes
        // size.
        list->installEventFilter(this);
        // Hidden until render() finds that the creator has a community.
        m_publish->hide();
    }
    render();
    return list;
}

// Acts on a click on a row of tab 0 or 1, according to the row's kind.
void CreatorDetailPage::rowActivated(int tab, int row)
{
    CreatorDetailListModel *model = m_models[tab];
    // An invalid index has row -1, and the rows may have been replaced by fewer, so the row is
    // checked against the model as it is now.
    if (!model || row < 0 || row >= model->rowCount())
        return;
    const CreatorDetailRow &data = model->rowAt(row);
    switch (data.kind) {
    case CreatorDetailRow::Kind::pinnedWork:
        fireAndForget(m_state->openPost(data.pinnedWork.postId));
        break;
    case CreatorDetailRow::Kind::post:
    case CreatorDetailRow::Kind::communityPost:
        // The feed card takes its own clicks.
        break;
    case CreatorDetailRow::Kind::communityGuide:
        m_state->openCommunity(data.communityId);
        break;
    case CreatorDetailRow::Kind::loadMore:
        // A click while the next page is on its way is dropped, so a double click does not ask for
        // it twice. In any other load state the row asks for more, posts on tab 0 and community
        // posts on tab 1.
        if (data.loadMore != CreatorDetailRow::LoadMore::loading)
            tab == 0 ? m_state->loadMorePosts() : m_state->loadMoreCommunityPosts();
        break;
    case CreatorDetailRow::Kind::empty:
    case CreatorDetailRow::Kind::end:
        break;
    }
}

QWidget *CreatorDetailPage::currentBody() const
{
    return m_body->currentView();
}

// Brings the whole page in line with the snapshot. It runs for each change of state and after each
// tab is built, so every step must bear being repeated with unchanged data.
void CreatorDetailPage::render()
{
    const CreatorDetailPageSnapshot &snapshot = m_state->snapshot();
    using Body = CreatorDetailPageSnapshot::Body;
    // The view and the data are decided apart from each other: when a detail is at hand, the
    // header and tabs below are updated even while the error or loading view is up.
    if (snapshot.body == Body::content)
        m_body->showContent(m_content);
    else if (snapshot.body == Body::error)
        m_body->showError(QStringLiteral("创作者主页暂时加载失败"));
    else
        m_body->showLoading();
    // The tab view builds its first tab inside its constructor, before it is placed on the page; a creator known
    // already (a second visit) is drawn once it is in place, or the add-friend bar would go above the tabs.
    if (!snapshot.shown || m_contentLayout->indexOf(m_tabs) < 0)
        return;
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const CreatorDetailViewState &shown = *snapshot.shown;
    const CreatorDetail &detail = shown.detail;
    const CreatorSummary &summary = detail.summary;

    CreatorProfileHeaderContent header
        = CreatorProfileHeaderContent::of(shown, snapshot.isOwner, snapshot.joiningCommunity, snapshot.canShare);
    UserDisplayNameArgs person;
    person.userId = summary.id;
    header.displayName = UserDisplayNameContext::userName(this, summary.displayName, person);
    const std::optional<CreatorHomepagePreviewDraft> &draft = m_state->previewDraft();
    // Without a draft the bytes are set to none, so a cover from an earlier draft does not linger
    // in the header.
    header.coverBytes = draft ? draft->coverBytes : std::nullopt;
    m_header->setContent(header);
    placeFriendActions(header.displayName);

    if (m_models[0])
        m_models[0]->setRows(CreatorDetailRows::posts(shown));
    // buildTab(1) sets the model, the footer and the publish button before it renders, so a model
    // that is there vouches for the other two, which are used below without a check.
    if (m_models[1]) {
        // The name resolver needs the page to look up names; if the page is gone it falls back to
        // the author's own display name.
        const QPointer<CreatorDetailPage> self(this);
        m_models[1]->setRows(CreatorDetailRows::community(shown, [self](const FeedAuthor &author) {
            UserDisplayNameArgs args;
            args.userId = author.id;
            args.deleted = author.isDeletedUser;
            return self ? UserDisplayNameContext::userName(self, author.displayName, args) : author.displayName;
        }));
        const bool community = creatorCommunityId(detail).has_value();
        m_publish->setVisible(community);
        placePublishButton();
        // The community's own space under its rows, deep enough that the floating publish button never covers
        // the last row or the load-more button when the list is scrolled to its end.
        const int depth = community ? std::max(s.communityEndSpace + s.footerSpace, s.fabSize + s.fabMargin + s.rowGap)
                                    : s.footerSpace;
        // With an end space of 24, a footer of 16, a button of 56, a margin of 16 and a row gap of
        // 12, the depth would be max(24 + 16, 56 + 16 + 12) = 84. Without a community it is the
        // footer's 16.
        creatorSetFooterDepth(m_footers[1], depth);
    }
    if (m_about)
        m_about->setContent(detail, snapshot.isOwner);
    // A list shorter than its view never scrolls toward its end: it pages on once laid out.
    for (int tab = 0; tab < 2; ++tab) {
        // The zero timer fires after this render() has returned, so a change of state made by
        // nearEnd() starts a fresh render() and does not nest in this one. With the list as its
        // context, the call is dropped if the list is gone.
        if (m_lists[tab])
            QTimer::singleShot(0, m_lists[tab], [this, tab] { pageOnWhenShort(tab); });
    }
}

void CreatorDetailPage::setPreviewDraft(std::optional<CreatorHomepagePreviewDraft> draft)
{
    m_state->setPreviewDraft(std::move(draft));
}

// Keeps the relationship menu in the header and the add-friend bar under the tabs matched to one
// user.
void CreatorDetailPage::placeFriendActions(const QString &displayName)
{
    const CreatorDetailPageSnapshot &snapshot = m_state->snapshot();
    // Both the permission and a user id are needed; if either is missing the id is 0, which means
    // no menu and no bar.
    const qint64 userId = snapshot.friendActions && snapshot.chatUserId ? *snapshot.chatUserId : 0;
    // The widgets are rebuilt only when the user changes. Going from 0 to 42 builds both, a
    // further render() with 42 only renews the name, and going back to 0 removes both.
    if (userId != m_friendUserId) {
        m_friendUserId = userId;
        // Deleting the bar also takes it out of the layout and clears the guarded pointer; on the
        // first pass the pointer is null and the delete does nothing.
        delete m_friendBar;
        m_header->setRelationshipMenu(nullptr);
        if (userId > 0) {
            auto *menu = new UserRelationshipMenu(m_state->makeRelationship(userId), displayName, false);
            menu->setIconColor(Qt::white);
            menu->setBackgroundColor(QColor(0, 0, 0, 71)); // black at 28 %
            if (snapshot.canShare)
                menu->setShareHomepage([this] { fireAndForget(m_state->share()); });
            connect(menu, &UserRelationshipMenu::completed, this, [this] {
                if (m_navigation)
                    m_navigation->popIfCurrent(this);
            });
            m_header->setRelationshipMenu(menu);
            // The header is item 0 and the tabs item 1, so the bar becomes item 2. Before the tabs
            // are placed indexOf() gives -1, which would put the bar at 0, above the header; the
            // check in render() rules that out.
            m_friendBar = new ChatProfileFriendButton(m_state->makeFriendBar(userId));
            // The page's bottom bar, right under the tabs.
            m_contentLayout->insertWidget(m_contentLayout->indexOf(m_tabs) + 1, m_friendBar);
            // The listener is registered on the bar, but the menu sits in the header and can go
            // first, so it is reached through a guarded pointer.
            const QPointer<UserRelationshipMenu> watched(menu);
            m_container.listen(m_friendBar.data(), chatProfileFriendActionProvider(userId),
                [watched](const std::optional<AsyncValue<ChatProfileFriendActionState>> &,
                    const AsyncValue<ChatProfileFriendActionState> &next) {
                    // A value still loading or failed counts as not being friends; only a present
                    // value of alreadyFriend sets the menu's flag.
                    if (watched)
                        watched->setFriend(
                            next.hasValue() && next.value().relationship == ChatProfileFriendRelationship::alreadyFriend);
                },
                true);
        }
    }
    // The name can change while the user stays the same, so it is passed on at each render and not
    // just when the menu is built.
    if (auto *menu = qobject_cast<UserRelationshipMenu *>(m_header->relationshipMenu()))
        menu->setDisplayName(displayName);
}

// Asks for the next page when the distance left to scroll is under the limit. A list that fits its
// view has maximum 0 and value 0, so it qualifies. Rows that arrive lead to another render() and
// so to another check, until the list is long enough.
void CreatorDetailPage::pageOnWhenShort(int tab)
{
    NuvoListView *list = m_lists[tab];
    // A tab out of view is left alone, or it would go on loading pages nobody is looking at.
    if (!list || !list->isVisible())
        return;
    const QScrollBar *bar = list->verticalScrollBar();
    if (bar->maximum() - bar->value() < CreatorDetailStyle::standard().nearEndDistance)
        m_state->nearEnd(tab);
}

void CreatorDetailPage::placePublishButton()
{
    if (!m_publish || !m_lists[1])
        return;
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // In a list 400 wide, a button of 56 with a margin of 16 goes to x = 328 and ends at 384, 16
    // short of the edge. The height works the same way.
    m_publish->move(m_lists[1]->width() - s.fabSize - s.fabMargin, m_lists[1]->height() - s.fabSize - s.fabMargin);
    m_publish->raise();
}

bool CreatorDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    // The list already has its new size when Qt delivers the resize event, so the corner can be
    // worked out here, before the list handles the event itself.
    if (watched == m_lists[1] && event->type() == QEvent::Resize)
        placePublishButton();
    return QWidget::eventFilter(watched, event);
}

void CreatorDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The route's builder outlives this call, so it keeps a guarded pointer to the navigation:
    // should that be gone, new pages get null, which the page checks for at each use.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/creators/:creator_id"), [navigation, providers](const RouteState &state) -> QWidget * {
        // An id in the path that is not an integer gives no page at all.
        const std::optional<qint64> creatorId = state.integerId(QStringLiteral("creator_id"));
        if (!creatorId)
            return nullptr;
        CreatorDetailPageArgs args;
        args.creatorId = *creatorId;
        args.chatUserId = state.queryInteger(QStringLiteral("chat_user_id"));
        auto *page = new CreatorDetailPage(*providers, std::make_unique<CreatorDetailPageState>(*providers, args), navigation);
        // The creator workspace opens its full preview with the unsaved homepage settings as the route's extra.
        if (state.extra.canConvert<CreatorHomepagePreviewDraft>())
            page->setPreviewDraft(state.extra.value<CreatorHomepagePreviewDraft>());
        return page;
    });
}
