/*
 * Shows a user's profile as one scrolling list: the profile views sit in the list's header widget,
 * the posts are its rows, and the empty text and load button form its footer. The view model holds
 * the state. Its state change runs render(), which picks the body, rebuilds the profile views when
 * the revision has moved and updates the texts and buttons around the posts; a change of the paged
 * store runs only that last step. Clicks ask the view model for work, and the result comes back
 * through those signals.
 */
#include "pages/user/public_user_profile_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/friends/user_relationship_menu.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_list.h"
#include "components/user/public_user_profile_facts.h"
#include "components/user/public_user_profile_header.h"
#include "components/user/public_user_profile_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "pages/post/post_list_actions_host.h"
#include "pages/user/public_user_profile_post_rows.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"
#include "viewmodels/friends/user_relationship_view_model.h"
#include "viewmodels/membership/membership_decoration_source.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"
#include "viewmodels/user/public_user_profile_labels.h"
#include "viewmodels/user/public_user_profile_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr QStringView kPublicProfileTitle = u"个人详情";

// The app's feed card of a post, with the profile's own title, preview and time line.
PostFeedCardContent publicProfileCard(const FeedPost &post)
{
    PostFeedCardContent card = PostFeedCardContent::fromPost(
        post, PublicUserProfileLabels::timeLabel(post.publishedAt, Clock::system().now()));
    // fromPost() has to run first: these lines replace the title and body it set and drop its
    // footer.
    card.title = PostFeedCardContent::excerpt(PublicUserProfileLabels::postTitle(post));
    card.body = PostFeedCardContent::excerpt(PublicUserProfileLabels::postPreview(post));
    card.footer.reset();
    return card;
}

} // namespace

// Members are initialised in the order the header declares them, so m_userId reads the model
// before m_model moves the pointer away. Declaring m_model ahead of m_userId would read through an
// emptied pointer. The model must not be null.
PublicUserProfilePage::PublicUserProfilePage(ProviderContainer &container,
    std::shared_ptr<PublicUserProfileViewModel> model, bool fromChat, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_userId(model->userId())
    , m_fromChat(fromChat)
    , m_navigation(navigation)
    , m_model(std::move(model))
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    setObjectName(QStringLiteral("public-user-profile-page"));
    setFocusPolicy(Qt::StrongFocus);

    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = kPublicProfileTitle.toString();
    frameOptions.background = s.background;
    m_frame = NuvoScreenFrame::on(this, frameOptions);
    m_frame->setNavigation(m_navigation);
    // m_navigation is a guarded pointer: with no navigation, or one already destroyed, going back
    // does nothing.
    m_frame->setBackAction([this] {
        if (m_navigation)
            m_navigation->leaveOr(this, QStringLiteral("/home"));
    });
    m_frame->setRefreshAction([this] { fireAndForget(m_model->refresh()); });
    m_appBar = m_frame->appBar();

    AsyncBody::Options bodyOptions;
    bodyOptions.retryLabel = QStringLiteral("重新加载");
    m_body = m_frame->asyncBody(bodyOptions);
    connect(m_body, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_model->refresh()); });

    m_list = new NuvoListView;
    m_list->setObjectName(QStringLiteral("public-profile-posts"));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; border: none; }").arg(nuvoCssColor(s.background)));
    auto *rows = new PagedListModel(m_model->posts(), false, m_list);
    // The card is built on each read of ContentRole and not kept with the row, so its time label
    // follows the clock. Other roles, and items that hold no FeedPost, give an invalid QVariant.
    rows->setItemData([](const QVariant &item, int role) -> QVariant {
        const FeedPost *post = pagedValue<FeedPost>(item);
        if (!post || role != PostFeedCardDelegate::ContentRole)
            return {};
        return QVariant::fromValue(publicProfileCard(*post));
    });
    RouteNavigator *navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    auto *actions = new PostListActions(m_container, makePostListActionsHost(m_container, this, navigator), m_list);
    m_cards = new PostFeedCardList(PostMediaSource(m_container), actions, m_list);
    m_list->setItemDelegate(m_cards->delegate());
    // The view sees the filtered rows, so a row number from the view can differ from the one in
    // the paged model and must be mapped through the proxy first.
    m_list->setModel(new PublicUserProfilePostRows(rows, m_list));
    m_cards->attach(m_list);
    // Without tracking, the view gets mouse moves only while a button is held, and hovering over a
    // card would go unnoticed.
    m_list->setMouseTracking(true);
    connect(m_cards, &PostFeedCardList::postActivated, this,
        [this](const FeedPost &post) { push(AppRoutes::postDetailPath(post.id)); });
    m_head = buildHead();
    m_list->setHeaderWidget(m_head);
    m_list->setFooterWidget(buildFoot());

    // Both signals are connected before load() starts, so a change made during its first steps
    // already reaches the page.
    connect(m_model.get(), &StateHolderBase::stateChanged, this, &PublicUserProfilePage::render);
    connect(m_model->posts().get(), &PagedStore::changed, this, &PublicUserProfilePage::renderPostsChrome);
    // Must follow buildHead() and buildFoot(), because it uses their labels and buttons without
    // null checks.
    render();
    fireAndForget(m_model->load());
}

PublicUserProfilePage::~PublicUserProfilePage() = default;

QWidget *PublicUserProfilePage::currentBody() const
{
    return m_body->currentView();
}

// The cast relies on rebuildProfile() storing only a PublicUserProfileHeader here. The result is
// null while there is no profile, and for a creator's.
PublicUserProfileHeader *PublicUserProfilePage::header() const
{
    return static_cast<PublicUserProfileHeader *>(m_header.data());
}

// Null in the same cases as header(), and also on one's own profile, where rebuildProfile()
// returns before it makes a menu.
UserRelationshipMenu *PublicUserProfilePage::relationshipMenu() const
{
    return static_cast<UserRelationshipMenu *>(m_menu.data());
}

// Null whenever the menu is, and for a friend as well.
ChatProfileFriendButton *PublicUserProfilePage::friendBar() const
{
    return static_cast<ChatProfileFriendButton *>(m_friendBar.data());
}

// Builds only the title row of the posts. The profile views come later, when rebuildProfile()
// inserts them above this row through m_headLayout.
QWidget *PublicUserProfilePage::buildHead()
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("public-profile-head"));
    m_headLayout = new QVBoxLayout(head);
    m_headLayout->setContentsMargins(0, 0, 0, 0);
    m_headLayout->setSpacing(s.sectionGap);

    auto *postsHeader = new QWidget;
    auto *line = new QHBoxLayout(postsHeader);
    line->setContentsMargins(s.pagePadding, 0, s.pagePadding, 0);
    m_postsTitle = new NuvoLabel(QStringLiteral("最新动态"));
    m_postsTitle->setObjectName(QStringLiteral("public-profile-posts-title"));
    m_postsTitle->setFont(s.sectionTitle.font);
    m_postsTitle->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.sectionTitle.color)));
    m_showAll = new QPushButton(QStringLiteral("查看全部"));
    m_showAll->setObjectName(QStringLiteral("public-profile-show-all"));
    m_showAll->setFlat(true);
    m_showAll->setCursor(Qt::PointingHandCursor);
    m_showAll->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; %1 }").arg(s.link.styleSheet()));
    connect(m_showAll, &QPushButton::clicked, this, [this] { fireAndForget(m_model->showAll()); });
    // The stretch of 1 gives the title all the spare width, which keeps the button at the right
    // edge.
    line->addWidget(m_postsTitle, 1);
    line->addWidget(m_showAll);
    m_headLayout->addWidget(postsHeader);
    return head;
}

// Makes the empty text and the load button together; renderPostsChrome() decides which of them
// shows.
QWidget *PublicUserProfilePage::buildFoot()
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    auto *foot = new QWidget;
    foot->setObjectName(QStringLiteral("public-profile-foot"));
    auto *column = new QVBoxLayout(foot);
    column->setContentsMargins(s.pagePadding, s.sectionGap, s.pagePadding, s.pagePadding);
    column->setSpacing(s.sectionGap);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("public-profile-empty-posts"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(s.lineGap);
    auto *icon = new NuvoLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Bookmark, s.muted, s.emptyIcon).pixmap(s.emptyIcon, s.emptyIcon));
    auto *text = new NuvoLabel(QStringLiteral("暂时还没有公开动态"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(s.empty.font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.empty.color)));
    empty->addWidget(icon);
    empty->addWidget(text);
    column->addWidget(m_empty);

    m_loadMore = new QPushButton(QStringLiteral("加载更多"));
    m_loadMore->setObjectName(QStringLiteral("public-profile-load-more"));
    m_loadMore->setFixedHeight(s.buttonHeight);
    m_loadMore->setCursor(Qt::PointingHandCursor);
    // Each arg() fills the lowest marker left, so the calls must keep this order: width, divider
    // colour, radius, then text style.
    m_loadMore->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: %1px solid %2; border-radius: %3px; %4 }")
            .arg(s.borderWidth)
            .arg(nuvoCssColor(s.divider))
            .arg(s.buttonRadius)
            .arg(s.button.styleSheet()));
    // A layout inside the button centres the spinner over it. The button's own text is emptied
    // while the spinner runs, so the two do not overlap.
    auto *inside = new QHBoxLayout(m_loadMore);
    inside->setContentsMargins(0, 0, 0, 0);
    m_loadMoreSpinner = new NuvoSpinner(s.spinnerSize, 2, s.accent);
    inside->addWidget(m_loadMoreSpinner, 0, Qt::AlignCenter);
    m_loadMoreSpinner->hide();
    connect(m_loadMore, &QPushButton::clicked, this, [this] { fireAndForget(m_model->loadMore()); });
    column->addWidget(m_loadMore);
    return foot;
}

void PublicUserProfilePage::render()
{
    const PublicUserProfileViewState &state = m_model->state();
    const std::optional<PublicUserProfile> &profile = state.profile;
    const bool creator = profile && profile->creatorId;
    // An error wins over everything else. A creator's profile stays on the loading view even after
    // it was read, so its content does not flash up before the redirect.
    if (state.body == PublicUserProfileViewState::Body::error)
        m_body->showError(state.errorText);
    else if (state.body == PublicUserProfileViewState::Body::loading || creator)
        m_body->showLoading();
    else
        m_body->showContent(m_list);

    // Only a new revision rebuilds the profile views. Going from 0 to 1 builds them once; later
    // changes still at 1, such as loadingMore, leave the header and menu widgets alone. As
    // m_shownRevision starts at 0, a state at revision 0 builds nothing.
    if (state.revision != m_shownRevision) {
        m_shownRevision = state.revision;
        rebuildProfile();
        // Waits for the event loop, because render() can run inside the constructor or a signal of
        // the model, where replacing the page could destroy it in mid-call. With the page as
        // context, the call is dropped if the page goes first.
        if (creator)
            QTimer::singleShot(0, this, &PublicUserProfilePage::redirectToCreator);
    }
    renderPostsChrome();
}

// Throws away the views of the earlier read and builds those the current profile calls for. It
// stops early three times: without a profile only the default title is set, a creator gets only
// the name in the bar, and one's own profile gets no menu or friend bar.
void PublicUserProfilePage::rebuildProfile()
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    const std::optional<PublicUserProfile> &profile = m_model->state().profile;
    // Deleting a widget also takes it out of its parent and layout, and the QPointers become null
    // by themselves, so the early returns below leave no stale pointers. On the first run they are
    // null and delete does nothing.
    delete m_header;
    delete m_facts;
    delete m_menu;
    delete m_friendBar;
    if (!profile) {
        m_appBar->setTitle(kPublicProfileTitle.toString());
        return;
    }
    UserDisplayNameArgs person;
    person.userId = profile->id;
    const QString displayName = UserDisplayNameContext::userName(this, profile->nickname, person);
    m_appBar->setTitle(displayName);
    if (profile->creatorId)
        return;

    auto *header = new PublicUserProfileHeader(
        MembershipDecorationSource(m_container).forUser(profile->id), PublicUserProfileHeaderContent { *profile, displayName });
    m_header = header;
    // Reads the profile at the time of the click, as it may have changed or gone since the header
    // was built. The route carries the plain nickname, not the display name shown in the bar.
    connect(header, &PublicUserProfileHeader::messageRequested, this, [this](const QString &imUserId) {
        const std::optional<PublicUserProfile> &shown = m_model->state().profile;
        if (shown)
            push(AppRoutes::c2cConversationPath(imUserId, shown->nickname, shown->avatarUrl));
    });
    // The order matters: header at 0, then facts at 1, gives header, facts, posts row. Inserting
    // the facts first would put them below the posts row.
    m_headLayout->insertWidget(0, m_header);
    auto *facts = new QWidget;
    // The head's own layout has no margins, so this wrapper supplies the side padding for the
    // facts.
    auto *factsRow = new QVBoxLayout(facts);
    factsRow->setContentsMargins(s.pagePadding, 0, s.pagePadding, 0);
    factsRow->addWidget(new PublicUserProfileFacts(*profile));
    m_facts = facts;
    m_headLayout->insertWidget(1, facts);

    if (profile->relationship.isSelf())
        return;
    auto *menu = new UserRelationshipMenu(
        std::make_shared<UserRelationshipViewModel>(m_container, profile->id), displayName, profile->relationship.isFriend());
    m_menu = menu;
    // A plain icon in the bar, like the bar's other actions.
    menu->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // On completion the page leaves if it is the current one; if it cannot, or has no navigation,
    // it stays and reads the profile again.
    connect(menu, &UserRelationshipMenu::completed, this, [this] {
        if (m_navigation && m_navigation->popIfCurrent(this))
            return;
        fireAndForget(m_model->refresh());
    });
    m_appBar->addAction(menu);
    if (!profile->relationship.isFriend()) {
        m_friendBar = new ChatProfileFriendButton(std::make_shared<ChatProfileFriendBarViewModel>(m_container, profile->id));
        m_frame->setBottomBar(m_friendBar);
    }
}

// Works from the state and the number of posts alone, so it can be run at any time after
// construction. The store's signal needs it too, as the count can change without a new view state.
void PublicUserProfilePage::renderPostsChrome()
{
    const PublicUserProfileViewState &state = m_model->state();
    m_postsTitle->setText(state.showAllPosts ? QStringLiteral("全部动态") : QStringLiteral("最新动态"));
    m_showAll->setVisible(!state.showAllPosts);
    // Zero posts count as empty only once a profile is there; before that the text would claim
    // something not yet known.
    m_empty->setVisible(state.profile && m_model->posts()->count() == 0);
    // More pages alone do not bring up the button: with hasMore true and showAllPosts false it
    // stays hidden, and the reader has to choose to show all first.
    m_loadMore->setVisible(state.showAllPosts && state.hasMore);
    // Disabled during a load, so a second click cannot ask for another page meanwhile.
    m_loadMore->setEnabled(!state.loadingMore);
    m_loadMore->setText(state.loadingMore ? QString() : QStringLiteral("加载更多"));
    m_loadMoreSpinner->setVisible(state.loadingMore);
    // Hidden children take no room in a layout, so the foot and the head are fitted again after
    // each change of visibility.
    if (QWidget *foot = m_loadMore->parentWidget())
        foot->adjustSize();
    m_head->adjustSize();
}

// Asks the model again because the timer fires later than the render() that set it. Without a
// location or a navigation nothing happens.
void PublicUserProfilePage::redirectToCreator()
{
    // Only while this page is the one shown: a page pushed on top in the meantime keeps its place.
    const std::optional<QString> location = m_model->creatorLocation(m_fromChat);
    if (location && m_navigation)
        m_navigation->replaceIfCurrent(this, *location);
}

// The navigator is looked up for each push and held in a guarded pointer, since the push runs as a
// task and may outlast it. The empty handler swallows a failed push, so no message appears.
void PublicUserProfilePage::push(const QString &location)
{
    QPointer<RouteNavigator> navigator(m_navigation ? m_navigation->navigatorOf(this) : nullptr);
    fireAndForget(GuardedNavigation::pushGuarded(navigator, location), [](std::exception_ptr) {});
}

// Runs on every show, so coming back to the page also takes the focus from a child that had it.
void PublicUserProfilePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page takes the keys (F5), so no button of it starts out focused.
    setFocus(Qt::OtherFocusReason);
}

void PublicUserProfilePage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The builder is kept by the router beyond this call, so it captures a guarded pointer and a
    // plain pointer by value, not references to locals.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/users/:user_id/profile"), [navigation, providers](const RouteState &state) -> QWidget * {
        const std::optional<qint64> userId = state.integerId(QStringLiteral("user_id"));
        if (!userId)
            return nullptr;
        // Only the exact text "chat" counts; "Chat", another value or none means false. The flag
        // matters later, when the creator's location is chosen.
        const bool fromChat = state.queryValue(QStringLiteral("from")) == QStringLiteral("chat");
        return new PublicUserProfilePage(
            *providers, PublicUserProfileViewModel::forUser(*providers, *userId), fromChat, navigation);
    });
}
