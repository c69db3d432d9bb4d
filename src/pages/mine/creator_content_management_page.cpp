/*
 * Puts the managed posts and comments of one creator's communities side by side in two tabs, under
 * a note of the scope and a row that selects the community. The page shares both list models with
 * the tab pages and subscribes to them itself, so the row follows their community and removal
 * state. Choosing a community in pickCommunity() sends the same request to both lists, whose state
 * changes then bring the row up to date through renderCommunityRow().
 */
#include "pages/mine/creator_content_management_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_style.h"
#include "pages/mine/creator_comments_page.h"
#include "pages/mine/creator_community_picker.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_comments_tab_view_model.h"
#include "viewmodels/creator/creator_comments_view_model.h"

#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The top block takes at most this share of the screen's height and scrolls inside it.
constexpr qreal kScopeHeightShare = 0.4;

} // namespace

// Builds the top block, the tabs and the surrounding scaffold, then fills the community row. The
// holders for posts and comments are moved into members first, because the tab factory below reads
// them from there.
CreatorContentManagementPage::CreatorContentManagementPage(ProviderContainer &container,
    CreatorContentManagementHolders holders, QPointer<PageNavigation> navigation, std::optional<qint64> creatorId,
    std::optional<QString> creatorName, int initialTab, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_creatorId(creatorId)
    , m_creatorName(std::move(creatorName))
    , m_posts(std::move(holders.posts))
    , m_comments(std::move(holders.comments))
{
    const MineStyle &mine = MineStyle::standard();
    setObjectName(QStringLiteral("creator-content-management-page"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Vertically the block takes no more than its size hint, so the tabs, added with stretch 1,
    // get the remaining height. resizeEvent() adds the upper limit.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scroll->viewport()->setAutoFillBackground(false);
    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(mine.home.cardPadding, mine.home.cardPadding / 2, mine.home.cardPadding, 0);
    topColumn->setSpacing(mine.home.cardPadding / 2);
    MineInlineNoticeOptions notice;
    notice.message = scopeText();
    notice.key = QStringLiteral("creator-content-scope");
    topColumn->addWidget(new MineInlineNotice(std::move(notice)));
    auto *cardHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardHost);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->addWidget(cardHost);
    scroll->setWidget(top);
    m_top = scroll;
    column->addWidget(scroll);

    // The factory makes a tab's page from the shared list and a tab model of its own, and records
    // it for tab(). The holder for the tab models moves into the lambda, as it is needed whenever
    // a page is made. An initialTab of 1 selects the comments; any other value, such as -1 or 7,
    // selects the posts.
    m_tabs = new NuvoSecondaryTabView(
        { QStringLiteral("帖子"), QStringLiteral("评论") },
        [this, tabHolder = std::move(holders.tab)](int index) -> QWidget * {
            const std::shared_ptr<CreatorCommentsViewModel> &list = index == 0 ? m_posts : m_comments;
            auto *page = new CreatorCommentsPage(m_container, list, tabHolder(list), m_navigation);
            m_tabPages[index == 0 ? 0 : 1] = page;
            return page;
        },
        initialTab == 1 ? 1 : 0);
    m_tabs->setObjectName(QStringLiteral("creator-content-tabs"));
    column->addWidget(m_tabs, 1);

    MineDetailScaffoldOptions frame;
    frame.title = QStringLiteral("内容管理");
    frame.body = body;
    frame.key = objectName();
    auto *scaffold = MineDetailScaffold::on(this, std::move(frame));
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });

    // Called once by hand so the row is there from the start, and afterwards from either list's
    // subscription.
    renderCommunityRow();
    m_posts->subscribe(this, [this](const CreatorCommentsState &) { renderCommunityRow(); });
    m_comments->subscribe(this, [this](const CreatorCommentsState &) { renderCommunityRow(); });
}

CreatorContentManagementPage::~CreatorContentManagementPage() = default;

// Returns null for an index outside 0 and 1, tested before the array is read, and also for a tab
// whose page has not been made.
CreatorCommentsPage *CreatorContentManagementPage::tab(int index) const
{
    return index >= 0 && index < 2 ? m_tabPages[index].data() : nullptr;
}

// Without an id the scope is the user's own communities, and a name is then ignored. With an id
// but no name the general wording "受托创作者" stands in; a name that is present but empty is used as
// it is.
QString CreatorContentManagementPage::scopeTextFor(std::optional<qint64> creatorId, const std::optional<QString> &creatorName)
{
    if (!creatorId)
        return QStringLiteral("管理范围：我的自建社区");
    return QStringLiteral("管理范围：") + creatorName.value_or(QStringLiteral("受托创作者")) + QStringLiteral("的自建社区");
}

QString CreatorContentManagementPage::scopeText() const
{
    return scopeTextFor(m_creatorId, m_creatorName);
}

// Shows the selected community, or "全部社区" when there is none. The comments list speaks for both
// lists, since pickCommunity() gives them the same community.
void CreatorContentManagementPage::renderCommunityRow()
{
    const std::optional<ManagedCommunity> &community = m_comments->state().community;
    const QString value = community ? community->name : QStringLiteral("全部社区");
    // A removal running in either list disables the row, because a new community would reload
    // both.
    const bool enabled = !m_posts->state().removing && !m_comments->state().removing;
    // Both lists report every state change here, and most leave these two values alone. The early
    // return keeps the existing row instead of making a new card each time.
    if (m_communityRow && m_communityRow->options().value == value && m_communityRow->options().enabled == enabled)
        return;
    // The card is made again with the row's new value: a settings row is fixed once made.
    while (QLayoutItem *item = m_cardColumn->takeAt(0)) {
        // takeAt() hands the layout item to the caller, so it is deleted here. The card itself
        // goes through deleteLater(), as it may still be handling an event.
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    MineSettingRowOptions options;
    options.title = QStringLiteral("社区");
    options.value = value;
    options.enabled = enabled;
    options.key = QStringLiteral("creator-content-community");
    options.onTap = [this] { fireAndForget(pickCommunity()); };
    m_communityRow = new MineSettingRow(std::move(options));
    MineSectionCardOptions card;
    card.children = { m_communityRow };
    card.key = QStringLiteral("creator-content-community-card");
    m_cardColumn->addWidget(new MineSectionCard(std::move(card)));
}

// Opens the picker and applies the choice to both lists. Closing the picker without a choice
// changes nothing.
QCoro::Task<void> CreatorContentManagementPage::pickCommunity()
{
    const QPointer<CreatorContentManagementPage> self(this);
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // A reference into the list's state, so it is read only before the first suspension, to
    // preselect a row; no community is passed as id 0.
    const std::optional<ManagedCommunity> &current = m_comments->state().community;
    auto picking = showCreatorCommunityPicker(this, m_container, m_creatorId, current ? current->id : 0);
    const std::optional<ManagedCommunity> picked = co_await std::move(picking);
    // The page is tested first because the identity is read through it. A choice made under an
    // earlier session is dropped.
    if (!self || !picked || self->m_container.read(sessionIdentityProvider) != identity)
        co_return;
    // The "全部社区" entry, id 0, leaves request.community empty, while changeFilter is set for either
    // kind of choice.
    CreatorCommentsLoad request;
    request.changeFilter = true;
    if (picked->id != 0)
        request.community = picked;
    // Own shares of both lists keep them alive if the page is closed during the loads; the page is
    // not used after this point.
    const std::shared_ptr<CreatorCommentsViewModel> posts = self->m_posts;
    const std::shared_ptr<CreatorCommentsViewModel> comments = self->m_comments;
    // Both loads start before the first wait, because a QCoro task runs as soon as it is called.
    // Awaiting each call directly would hold the comments back until the posts had loaded.
    auto postsLoading = posts->load(request);
    auto commentsLoading = comments->load(request);
    co_await std::move(postsLoading);
    co_await std::move(commentsLoading);
}

// Recomputes the top block's limit from the new height: at 900 it may take 360, and longer content
// scrolls inside it.
void CreatorContentManagementPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_top->setMaximumHeight(int(height() * kScopeHeightShare));
}
