/*
 * Shows one community: a header and a foot that scroll with its posts, and a fixed bar below them.
 * The page state holds the data and carries out the actions; the widgets' signals call it, and
 * each stateChanged runs render, which puts the current snapshot into the widgets. Where the state
 * needs the screen, for a toast, a question, a sheet or the navigator, it calls back through the
 * hooks set in the constructor. The post cards are the exception to render's copying: they read
 * the snapshot whenever the list asks for a row.
 */
#include "pages/community/community_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_popup_menu_button.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/community/community_detail_header.h"
#include "components/community/community_detail_style.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/discover/discover_post_list_model.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_list.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "models/share/share_target.h"
#include "pages/post/post_list_actions_host.h"
#include "pages/report/report_target_page.h"
#include "pages/share/share_options.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/community/community_detail_labels.h"
#include "viewmodels/community/community_detail_page_state.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"
#include "viewmodels/report/report_target_args.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Far above the margins' stretch: the bar takes every pixel up to its maximum width before they take any.
constexpr int kCommunityBarStretch = 1000;

} // namespace

// The order matters: the hooks are set before any signal can reach the state, and every widget is
// made before the first render, which touches the header, the list, the foot and the bar without
// testing for null.
CommunityDetailPage::CommunityDetailPage(ProviderContainer &container,
    std::unique_ptr<CommunityDetailPageState> state, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_state(std::move(state))
{
    const qint64 communityId = m_state->communityId();
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    setObjectName(QStringLiteral("community-detail-page"));
    setFocusPolicy(Qt::StrongFocus);
    // The hooks hold the page weakly, so one that is called after the page has gone answers null,
    // false or nothing instead of touching it.
    const QPointer<CommunityDetailPage> self(this);
    ProviderContainer *providers = &container;
    // Looked up at each call rather than stored, so it gives null once the page or its navigation
    // is no longer there.
    const auto navigator = [self]() -> RouteNavigator * {
        return self && self->m_navigation ? self->m_navigation->navigatorOf(self) : nullptr;
    };
    CommunityDetailPageState::Hooks hooks;
    hooks.navigator = navigator;
    hooks.toast = [self](const QString &message, CommunityDetailPageState::ToastKind kind) {
        if (!self)
            return;
        // Stays unset for every kind but error, which leaves the toast without a type.
        std::optional<NuvoToastType> type;
        if (kind == CommunityDetailPageState::ToastKind::error)
            type = NuvoToastType::Error;
        NuvoToast::show(self, message, type);
    };
    hooks.pickerParent = [self]() -> QWidget * { return self; };
    // A coroutine lambda's captures live in the lambda object, which the state keeps, and not in
    // the coroutine's own frame. This hook and the ones below therefore read their captures only
    // before the co_await and use locals after it; keep to that when adding steps.
    hooks.confirmDelete = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = NuvoAlertDialog::confirm(self, QStringLiteral("删除这条帖子？"),
            QStringLiteral("删除后将不再展示，此操作不提交违规终审。"), QStringLiteral("删除"), true);
        co_return co_await std::move(asking);
    };
    hooks.report = [self, providers, navigator, communityId]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        ReportTargetArgs args { QStringLiteral("community"), communityId, std::nullopt, QStringLiteral("举报社区") };
        auto presenting = ReportTargetPage::present(self, *providers, std::move(args), navigator());
        co_return co_await std::move(presenting);
    };
    hooks.share = [self, providers, navigator, communityId]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto sharing = showShareOptions(self, *providers, ShareTarget { QStringLiteral("community"), communityId }, navigator());
        co_await std::move(sharing);
    };
    // Turns the sheet's choice into the state's own type. A sheet closed without a choice gives
    // nullopt, which is different from a reason whose note is empty.
    hooks.holdReason = [self]() -> QCoro::Task<std::optional<CommunityHoldReason>> {
        if (!self)
            co_return std::nullopt;
        auto asking = showCommunityModerationReason(self);
        const std::optional<ModerationReasonChoice> choice = co_await std::move(asking);
        if (!choice)
            co_return std::nullopt;
        co_return CommunityHoldReason { choice->code, choice->note };
    };
    m_state->setHooks(std::move(hooks));

    // The community's header scrolls with its posts: the frame has no bar.
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::noBar());
    frame->setNavigation(m_navigation);
    frame->setBackAction([this] { back(); });
    frame->setRefreshAction([this] { fireAndForget(m_state->refresh()); });
    AsyncBody::Options bodyOptions;
    bodyOptions.retryLabel = QStringLiteral("重新加载");
    bodyOptions.errorIcon = true;
    m_body = frame->asyncBody(bodyOptions);
    m_body->messageView()->setObjectName(QStringLiteral("community-detail-error"));
    // This retry is for the community itself and reloads the state; the one in the foot calls
    // retryPosts and is for the posts below a community that did load.
    connect(m_body, &AsyncBody::retryRequested, this, [this] { m_state->reload(); });

    m_content = new QWidget;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_list = new NuvoListView;
    m_list->setObjectName(QStringLiteral("community-detail-posts"));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setStyleSheet(
        QStringLiteral("QAbstractItemView { background: %1; border: none; }").arg(nuvoCssColor(s.background)));
    m_model = new DiscoverPostListModel(m_list);
    // Makes a card's content when the list asks for it, from the post and the snapshot of that
    // moment. Roles other than ContentRole get an empty value. Whatever is read here besides the
    // post must also be part of the CardContext in render, or a change of it will not lay the rows
    // out anew.
    m_model->setItemData([self](const FeedPost &post, int role) -> QVariant {
        if (!self || role != PostFeedCardDelegate::ContentRole)
            return {};
        const CommunityDetailSnapshot &shown = self->m_state->snapshot();
        PostFeedCardContent card
            = PostFeedCardContent::fromPost(post, CommunityDetailLabels::postMeta(post, Clock::system().now()));
        UserDisplayNameArgs person;
        person.userId = post.author.id;
        person.deleted = post.author.isDeletedUser;
        card.authorName = UserDisplayNameContext::userName(self, post.author.displayName, person);
        // The community's own name is the tag at the end of the author line.
        card.footer.reset();
        if (shown.community)
            card.tag = shown.community->name;
        // Marks only the posts the viewer may govern. openGovernanceMenu tests the same rule
        // again, since the snapshot can change between drawing and pressing.
        if (shown.mayGovern(post))
            card.menuToolTip = QStringLiteral("治理操作");
        return QVariant::fromValue(card);
    });
    RouteNavigator *pageNavigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    auto *actions = new PostListActions(m_container, makePostListActionsHost(m_container, this, pageNavigator), m_list);
    m_cards = new PostFeedCardList(PostMediaSource(m_container), actions, m_list);
    m_list->setItemDelegate(m_cards->delegate());
    m_list->setModel(m_model);
    m_cards->attach(m_list);
    // Without tracking, the list would get mouse moves only while a button is held down.
    m_list->setMouseTracking(true);
    connect(m_cards, &PostFeedCardList::postActivated, this, [this](const FeedPost &post) { m_state->openPost(post.id); });
    connect(m_cards, &PostFeedCardList::menuActivated, this, &CommunityDetailPage::openGovernanceMenu);

    m_header = new CommunityDetailHeader;
    // The header and the foot belong to the list and scroll with the posts; the bar is added
    // beside the list in m_content, so it stays in place.
    m_list->setHeaderWidget(m_header);
    m_list->setFooterWidget(buildFoot());
    content->addWidget(m_list, 1);
    content->addWidget(buildBar());
    m_body->showContent(m_content);

    // With no app bar, the back button sits in the header and has to be made known to the frame.
    frame->addBackButton(m_header->backButton());
    connect(m_header, &CommunityDetailHeader::coverPressed, this, [this] { fireAndForget(m_state->changeCover()); });
    connect(m_header, &CommunityDetailHeader::sharePressed, this, [this] { fireAndForget(m_state->share()); });
    connect(m_header, &CommunityDetailHeader::reportPressed, this, [this] { fireAndForget(m_state->report()); });
    connect(m_header, &CommunityDetailHeader::sortSelected, this, [this](const QString &sort) { m_state->selectSort(sort); });
    connect(m_header, &CommunityDetailHeader::reportTasksPressed, this,
        [this] { fireAndForget(m_state->openReportTasks()); });
    connect(m_state.get(), &StateHolderBase::stateChanged, this, &CommunityDetailPage::render);
    // The signal reports later changes only, so what the state already holds is drawn here once.
    render();
}

CommunityDetailPage::~CommunityDetailPage() = default;

// Makes the spinner, the status line and both buttons once; render only shows, hides and relabels
// them. They are not meant to be seen together, and render decides which of them fit the state of
// the posts.
QWidget *CommunityDetailPage::buildFoot()
{
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    auto *foot = new QWidget;
    foot->setObjectName(QStringLiteral("community-detail-foot"));
    auto *layout = new QVBoxLayout(foot);
    layout->setContentsMargins(s.statusPadding, s.statusPadding, s.statusPadding, s.statusPadding);
    layout->setSpacing(s.sectionPadding);
    m_spinner = new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_status = new NuvoLabel;
    m_status->setObjectName(QStringLiteral("community-detail-status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setFont(s.status.font);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.status.color)));
    layout->addWidget(m_status);
    m_retry = new QPushButton(QStringLiteral("重试"));
    m_retry->setObjectName(QStringLiteral("community-detail-retry"));
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Outlined);
    layout->addWidget(m_retry);
    m_loadMore = new QPushButton(QStringLiteral("加载更多"));
    m_loadMore->setObjectName(QStringLiteral("community-detail-load-more"));
    NuvoTheme::setButtonKind(m_loadMore, NuvoButtonKind::Outlined);
    layout->addWidget(m_loadMore);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->retryPosts(); });
    connect(m_loadMore, &QPushButton::clicked, this, [this] { fireAndForget(m_state->loadMore()); });
    return foot;
}

QWidget *CommunityDetailPage::buildBar()
{
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("community-detail-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The rule names the bar by its object name, so the border and background do not pass to the
    // button inside; a new object name has to be changed here too.
    bar->setStyleSheet(QStringLiteral("#community-detail-bar { background: %1; border-top: 1px solid %2; }")
                           .arg(nuvoCssColor(s.surface), nuvoCssColor(s.outline)));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(s.barPadding, s.barPadding, s.barPadding, s.barPadding);
    // The bar keeps to the cards' column: it grows up to its maximum, the margins take the rest.
    layout->addStretch(1);
    m_discussion = new QPushButton;
    m_discussion->setObjectName(QStringLiteral("community-detail-discussion"));
    m_discussion->setIcon(NuvoIcons::icon(NuvoIconShape::ChatBubble, s.onAccent, s.barIcon));
    m_discussion->setIconSize(QSize(s.barIcon, s.barIcon));
    m_discussion->setFixedHeight(s.barHeight);
    m_discussion->setCursor(Qt::PointingHandCursor);
    m_discussion->setFont(s.bar.font);
    m_discussion->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }")
            .arg(nuvoCssColor(s.accent), nuvoCssColor(s.bar.color))
            .arg(s.barRadius));
    m_discussion->setMaximumWidth(s.contentMaxWidth);
    m_discussion->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button has stretch 1000 against 1 on either side, so it is offered 1000 of every 1002
    // parts until its maximum width stops it. The equal stretches then centre it: with a maximum
    // of 700 in a row of 1000, each side would get about 150.
    layout->addWidget(m_discussion, kCommunityBarStretch);
    layout->addStretch(1);
    connect(m_discussion, &QPushButton::clicked, this, [this] { fireAndForget(m_state->discussionPressed()); });
    return bar;
}

QMenu *CommunityDetailPage::governanceMenu() const
{
    return m_menu;
}

QWidget *CommunityDetailPage::currentBody() const
{
    return m_body->currentView();
}

// Safe to run as often as the state changes: it reads everything from the snapshot and keeps only
// the card context between runs, to tell whether the rows must be laid out anew.
void CommunityDetailPage::render()
{
    const CommunityDetailSnapshot &shown = m_state->snapshot();
    using Body = CommunityDetailSnapshot::Body;
    // Without a community there is only an error or a wait to show, and any body state but error
    // counts as waiting. The return also guards the code below, which reads the community without
    // testing it again.
    if (!shown.community) {
        if (shown.body == Body::error)
            m_body->showError(CommunityDetailPageState::kDetailFailed);
        else
            m_body->showLoading();
        return;
    }
    // Needed on every run, since an earlier one may have put the error or the loading view in its
    // place.
    m_body->showContent(m_content);
    CommunityDetailHeaderContent header;
    header.community = *shown.community;
    header.sort = shown.sort;
    header.coverBusy = shown.coverBusy;
    header.canShare = shown.canShare;
    header.reportTasksEntry = shown.reportTasksEntry;
    m_header->setContent(header);

    // The cards read the snapshot for their menu and tag: a change of either redraws every row; otherwise only the
    // rows that came or whose post changed are laid out again.
    CardContext cards { shown.community->name, shown.community->viewer.canManageContent, shown.viewerId };
    // Say the viewer becomes a manager while the posts stay the same: updatePosts would find no
    // changed post and the cards would keep their old menus. The context differs in
    // canManageContent, so setPosts redraws them all.
    if (cards != m_cardContext) {
        m_cardContext = std::move(cards);
        m_model->setPosts(shown.posts);
    } else {
        m_model->updatePosts(shown.posts);
    }
    m_list->viewport()->update();
    // Empty means that loading ended well and brought nothing. With 20 posts, more to come and
    // nothing loading or failed, the foot shows just the load-more button; after a failure it
    // shows the status and the retry button instead.
    const bool empty = !shown.loadingPosts && !shown.postsFailed && shown.posts.isEmpty();
    m_spinner->setVisible(shown.loadingPosts);
    m_status->setVisible(shown.postsFailed || empty);
    m_status->setText(shown.postsFailed ? CommunityDetailPageState::kPostsFailed : CommunityDetailPageState::kNoPosts);
    m_retry->setVisible(!shown.loadingPosts && shown.postsFailed);
    m_loadMore->setVisible(!shown.loadingPosts && !shown.postsFailed && shown.hasMore);
    // While a further page loads, the button stays in view but cannot be pressed, so a second
    // click does not ask for the same posts again. The spinner is tied to loadingPosts and does
    // not follow this.
    m_loadMore->setEnabled(!shown.loadingMore);
    m_loadMore->setText(shown.loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    // Only the wording depends on canPost; either way the press goes to discussionPressed, and the
    // state decides what follows.
    m_discussion->setText(shown.community->viewer.canPost ? QStringLiteral("参与话题讨论") : QStringLiteral("加入社区后参与讨论"));
}

// Opens the one-entry menu of a post at the given screen position. A post the viewer may not
// govern, by the snapshot of now, opens nothing.
void CommunityDetailPage::openGovernanceMenu(const FeedPost &post, const QPoint &globalPosition)
{
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    if (!m_state->snapshot().mayGovern(post))
        return;
    // Only one governance menu is open at a time.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("community-detail-governance-menu"));
    // Each opening makes a new menu with the page as parent; deleting it on close keeps used menus
    // from piling up until the page goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(NuvoPopupMenuButton::menuStyleSheet());
    // The label alone tells the viewer's own post from another's: both go to moderatePost, which
    // is given the post and has to make the distinction itself.
    const QString label = m_state->snapshot().isOwnPost(post) ? QStringLiteral("删除") : QStringLiteral("违规处理");
    QAction *action = menu->addAction(NuvoIcons::icon(NuvoIconShape::Trash, s.danger, s.entryIcon), label);
    // The post is copied because popup returns at once, and the caller's reference may no longer
    // hold when the entry is chosen.
    connect(action, &QAction::triggered, this, [this, post] { fireAndForget(m_state->moderatePost(post)); });
    m_menu = menu;
    menu->popup(globalPosition);
}

// Leaves for the home route when there is nothing to go back to; without a navigation it does
// nothing.
void CommunityDetailPage::back()
{
    if (m_navigation)
        m_navigation->leaveOr(this, QStringLiteral("/home"));
}

void CommunityDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // Held weakly, as the builder runs later: if the navigation is gone by then, the page gets
    // null, which it tests for before each use.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(
        QStringLiteral("/communities/:community_id"), [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> communityId = state.integerId(QStringLiteral("community_id"));
            // An id that is missing or not a whole number gives the router no page at all, so a
            // page state is never made without an id.
            if (!communityId)
                return nullptr;
            return new CommunityDetailPage(
                *providers, std::make_unique<CommunityDetailPageState>(*providers, *communityId), navigation);
        });
}
