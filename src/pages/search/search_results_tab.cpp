/*
 * Shows one scope's search results as a paged list, and swaps in a message view when there is
 * nothing to list. The view model owns the keyword and the paged store; each time it replaces the
 * store, the list widget is rebuilt around the new one. Store changes decide which of the two
 * stacked widgets is visible, while view model state changes update the join progress on community
 * cards and raise toasts. Taps on rows either open a detail page through guarded navigation or
 * call back into the view model to follow or join.
 */
#include "pages/search/search_results_tab.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_toast.h"
#include "components/community/community_summary_card.h"
#include "components/post/post_media_grid.h"
#include "components/search/search_result_cards.h"
#include "components/search/search_style.h"
#include "constants/routes/app_routes.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/post/post_media_grid_view.h"
#include "viewmodels/post/post_media_source.h"
#include "viewmodels/search/search_results_tab_view_model.h"

#include <QStackedWidget>
#include <QVBoxLayout>

SearchResultsTab::SearchResultsTab(ProviderContainer &container, PageNavigation *navigation,
    std::unique_ptr<SearchResultsTabViewModel> viewModel, SwitchScope switchScope, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_switchScope(std::move(switchScope))
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("search-results-tab-") + searchScope::apiValue(m_viewModel->state().scope));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_message = new SearchMessageView;
    m_stack->addWidget(m_message);
    layout->addWidget(m_stack);
    // Just the failure message is given a button label in renderStatus(), so this click is the
    // retry after a failed first page.
    connect(m_message, &SearchMessageView::buttonClicked, this, &SearchResultsTab::reload);
    connect(m_viewModel.get(), &SearchResultsTabViewModel::storeReplaced, this, &SearchResultsTab::buildList);
    m_viewModel->subscribe(this, [this](const SearchResultsTabState &state) {
        // Join progress is pushed straight into the cards already built, without rebuilding their
        // rows. The list may have deleted some of them, which leaves a null pointer here.
        for (auto it = m_communityCards.cbegin(); it != m_communityCards.cend(); ++it) {
            if (it.value())
                it.value()->setJoining(state.joining.contains(it.key()));
        }
        // The subscription runs for state changes of other kinds too, so the serial tells a new
        // toast from an old one. With serial 1 shown, a joining change that still carries 1 stays
        // silent, while serial 2 shows even if its text is the same.
        if (state.snackSerial != m_shownSnack) {
            m_shownSnack = state.snackSerial;
            NuvoToast::show(this, state.snack);
        }
    });
    buildList();
}

SearchResultsTab::~SearchResultsTab() = default;

void SearchResultsTab::setKeyword(const QString &keyword)
{
    m_viewModel->setKeyword(keyword);
}

void SearchResultsTab::reload()
{
    fireAndForget(m_viewModel->reload());
}

// Replaces the list widget with one bound to the view model's current store. It runs once from the
// constructor and again on each storeReplaced.
void SearchResultsTab::buildList()
{
    const SearchStyle &s = SearchStyle::standard();
    if (m_list) {
        m_stack->removeWidget(m_list);
        // Deletion waits for the event loop, so a call still running inside the old list can
        // finish first.
        m_list->deleteLater();
    }
    // These cards belong to the old list; rowWidget() fills the map again as the new list asks for
    // its rows.
    m_communityCards.clear();
    NuvoPagedListOptions<SearchResultRow> options;
    options.store = m_viewModel->store();
    options.itemBuilder = [this](const SearchResultRow &row) { return rowWidget(row); };
    options.emptyLabel = kNoResultsText;
    options.padding = QMargins(s.pageInset, s.rowGap, s.pageInset, s.rowGap);
    auto *list = new NuvoPagedList<SearchResultRow>(std::move(options));
    list->setObjectName(QStringLiteral("search-results-list"));
    m_list = list;
    m_stack->addWidget(list);
    // Connected for each new list because the store differs each time. renderStatus() reads
    // m_list, so a late signal from an old store just re-evaluates the new list.
    connect(&list->store(), &PagedStore::changed, this, &SearchResultsTab::renderStatus);
    // Needed even before a signal arrives: the message view was added to the stack first and stays
    // current until something is chosen, and the store may already hold rows.
    renderStatus();
}

// Chooses between message and list in order of priority: no keyword, then a failed first page,
// then a loaded but empty result, else the list. Rows already present keep the list visible even
// if the first page is marked failed. A retry with zero rows, failed and loading both true, also
// goes to the list, so the failure text disappears while it runs.
void SearchResultsTab::renderStatus()
{
    if (!m_list)
        return;
    const PagedStore &store = m_list->store();
    const bool empty = store.count() == 0;
    if (m_viewModel->state().keyword.isEmpty()) {
        m_message->present(int(NuvoIconShape::Search), kEmptyKeywordText);
        m_stack->setCurrentWidget(m_message);
    } else if (empty && store.firstPageFailed() && !store.firstPageLoading()) {
        m_message->present(int(NuvoIconShape::CloudOff), kFailedText, kReloadText);
        m_stack->setCurrentWidget(m_message);
    } else if (empty && store.firstPageLoaded() && !store.firstPageLoading()) {
        m_message->present(int(NuvoIconShape::Search), kNoResultsText);
        m_stack->setCurrentWidget(m_message);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void SearchResultsTab::open(const QString &location)
{
    // The navigator is looked up at tap time, and null is passed on when the navigation object no
    // longer exists.
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation ? m_navigation->navigatorOf(this) : nullptr, location));
}

// Builds the widget for one row and returns it without a parent, so the caller has to take it
// over. Ids are copied into the handlers because the row reference is only sure to be valid during
// this call.
QWidget *SearchResultsTab::rowWidget(const SearchResultRow &row)
{
    const QString keyword = m_viewModel->state().keyword;
    switch (row.kind) {
    case SearchResultRow::Kind::CreatorsHeader: {
        auto *header = new SearchSectionHeader(QStringLiteral("相关UP主"), QStringLiteral("查看全部"));
        connect(header, &SearchSectionHeader::actionRequested, this, [this] {
            // Calling an empty std::function would throw, so a tab made without a callback ignores
            // the request.
            if (m_switchScope)
                m_switchScope(SearchScope::Creators);
        });
        return header;
    }
    case SearchResultRow::Kind::ContentsHeader:
        return new SearchSectionHeader(QStringLiteral("精彩内容"), QString());
    case SearchResultRow::Kind::Creator: {
        UserDisplayNameArgs person;
        person.creatorId = row.creator.id;
        const QString name = UserDisplayNameContext::userName(this, row.creator.displayName, person);
        auto *card = new SearchCreatorCard(row.creator, name, keyword);
        const qint64 id = row.creator.id;
        connect(card, &SearchCreatorCard::tapped, this, [this, id] { open(AppRoutes::creatorDetailPath(id)); });
        connect(card, &SearchCreatorCard::followRequested, this, [this, id] { fireAndForget(m_viewModel->toggleFollow(id)); });
        return card;
    }
    case SearchResultRow::Kind::Content: {
        UserDisplayNameArgs person;
        person.userId = row.post.author.id;
        person.deleted = row.post.author.isDeletedUser;
        const QString author = UserDisplayNameContext::userName(this, row.post.author.displayName, person);
        QWidget *media = nullptr;
        // A post with no assets but a cover still gets a grid; with neither, the card receives
        // null for its media.
        if (!row.post.assets.isEmpty() || !row.post.coverUrl.isEmpty()) {
            PostMediaGridContent content;
            content.postId = row.post.id;
            content.assets = row.post.assets;
            content.assetCount = int(row.post.assetCount);
            content.coverUrl = row.post.coverUrl;
            // A lone picture stays card-sized on a wide window.
            content.maxWidth = 420;
            media = new PostMediaGrid(PostMediaSource(m_container), content);
        }
        auto *card = new SearchContentCard(row.post, author, keyword, media);
        const qint64 id = row.post.id;
        connect(card, &SearchContentCard::tapped, this, [this, id] { open(AppRoutes::postDetailPath(id)); });
        return card;
    }
    // Leaves the switch for the shared code below, which builds the community card. A new kind
    // without its own case would end up there too.
    case SearchResultRow::Kind::Community:
        break;
    }
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, SearchStyle::standard().rowGap);
    auto *card = new CommunitySummaryCard(holder);
    card->setObjectName(QStringLiteral("search-community-%1").arg(row.community.id));
    card->setCommunity(row.community);
    card->setJoined(row.community.viewer.isJoined);
    card->setJoinEnabled(!row.community.viewer.isJoined);
    // The subscription reports later changes only, so a card built while its join is already
    // running must read that progress here.
    card->setJoining(m_viewModel->state().joining.contains(row.community.id));
    card->setHighlight(keyword);
    layout->addWidget(card);
    const qint64 id = row.community.id;
    // Inserting an id again replaces the earlier entry, so progress updates go to the card built
    // last for that community.
    m_communityCards.insert(id, card);
    connect(card, &CommunitySummaryCard::tapped, this, [this, id] { open(AppRoutes::communityDetailPath(id)); });
    connect(card, &CommunitySummaryCard::joinRequested, this, [this, id] { fireAndForget(m_viewModel->join(id)); });
    return holder;
}
