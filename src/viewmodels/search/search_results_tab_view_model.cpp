/*
 * Supplies one tab of search results as a paged list of mixed rows: headers, creators, posts and
 * communities. The store's loader asks the search repository for an answer and pageOf() flattens
 * it into keyed rows with the cursor for the next page. Following and joining find their row by
 * key, copy it, call a repository and send the answer back into the store as an entity change,
 * which the applier set in makeStore() turns into a row update. The state must hold the keyword
 * and scope before makeStore() runs, because the loader copies them from there.
 */
#include "viewmodels/search/search_results_tab_view_model.h"

#include "api/community/community_repository.h"
#include "api/community/community_repository_providers.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_repository.h"
#include "api/creator/creator_repository_providers.h"
#include "api/search/search_repository_providers.h"
#include "api/search/search_results_repository.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"

#include <QPointer>

#include <chrono>

namespace {

// Senders and the applier in makeStore() must agree on these kinds, since the kind also decides
// which type the payload is read as.
constexpr QLatin1StringView kCreatorKind("search-creator");
constexpr QLatin1StringView kCommunityKind("search-community");

PagedItem itemOf(SearchResultRow row)
{
    // Taken first because the next line moves the row away.
    const QString key = row.key();
    return PagedItem { key, QVariant::fromValue(std::move(row)) };
}

// The scope decides which sections become rows and which one supplies the cursor. For All, a first
// answer with 2 creators and 10 posts gives 1 + 2 + 1 + 10 = 14 rows; a later one with 10 posts
// gives 10.
PagedPage pageOf(const SearchResultsData &data, SearchScope scope, bool first)
{
    PagedPage page;
    auto creatorRows = [&page](const CursorPage<CreatorSummary> &creators) {
        for (const CreatorSummary &creator : creators.items)
            page.items.append(itemOf(SearchResultRow { SearchResultRow::Kind::Creator, creator, {}, {} }));
    };
    auto contentRows = [&page](const CursorPage<FeedPost> &contents) {
        for (const FeedPost &post : contents.items)
            page.items.append(itemOf(SearchResultRow { SearchResultRow::Kind::Content, {}, post, {} }));
    };
    std::optional<QString> next;
    bool more = false;
    // A section absent from the answer leaves more false, so the page gets no cursor.
    auto follow = [&](const auto &active) {
        if (active) {
            next = active->nextCursor;
            more = active->hasMore;
        }
    };
    switch (scope) {
    case SearchScope::All:
        // The creators of the first answer stay; further answers add posts only.
        if (first && data.creators && !data.creators->items.isEmpty()) {
            page.items.append(itemOf(SearchResultRow { SearchResultRow::Kind::CreatorsHeader, {}, {}, {} }));
            creatorRows(*data.creators);
        }
        if (data.contents && !data.contents->items.isEmpty()) {
            if (first)
                page.items.append(itemOf(SearchResultRow { SearchResultRow::Kind::ContentsHeader, {}, {}, {} }));
            contentRows(*data.contents);
        }
        // The combined list pages by its posts; the creators' own cursor is not used here.
        follow(data.contents);
        break;
    case SearchScope::Content:
        if (data.contents)
            contentRows(*data.contents);
        follow(data.contents);
        break;
    case SearchScope::Creators:
        if (data.creators)
            creatorRows(*data.creators);
        follow(data.creators);
        break;
    case SearchScope::Communities:
        if (data.communities) {
            for (const CommunitySummary &community : data.communities->items)
                page.items.append(itemOf(SearchResultRow { SearchResultRow::Kind::Community, {}, {}, community }));
        }
        follow(data.communities);
        break;
    }
    // The store ends the list when a page names the cursor it came from again.
    if (more && next && !next->isEmpty())
        page.nextCursor = next;
    return page;
}

} // namespace

// The prefix keeps rows of different kinds apart when their ids coincide, as with "creator:7" and
// "content:7". Each header has a fixed key, as it has no id.
QString SearchResultRow::key() const
{
    switch (kind) {
    case Kind::CreatorsHeader:
        return QStringLiteral("header:creators");
    case Kind::ContentsHeader:
        return QStringLiteral("header:contents");
    case Kind::Creator:
        return QStringLiteral("creator:%1").arg(creator.id);
    case Kind::Community:
        return QStringLiteral("community:%1").arg(community.id);
    case Kind::Content:
        break;
    }
    return QStringLiteral("content:%1").arg(post.id);
}

// The base is initialised first, so state() already holds the trimmed keyword and the scope when
// makeStore() reads them.
SearchResultsTabViewModel::SearchResultsTabViewModel(ProviderContainer &container, QString keyword, SearchScope scope)
    : ScreenStateHolder(SearchResultsTabState { keyword.trimmed(), scope, {}, {}, 0 },
          [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_results(container.read(searchResultsRepositoryProvider))
    , m_creators(container.read(creatorRepositoryProvider))
    , m_communities(container.read(communityRepositoryProvider))
    , m_session(container.read(sessionIdentityProvider))
{
    makeStore();
}

SearchResultsTabViewModel::~SearchResultsTabViewModel() = default;

void SearchResultsTabViewModel::makeStore()
{
    PagedStore::Options options;
    // The loader captures these copies instead of this, so a load does not depend on the view
    // model and keeps the keyword its store was made for.
    const std::shared_ptr<SearchResultsRepository> results = m_results;
    const QString keyword = state().keyword;
    const SearchScope scope = state().scope;
    options.load = [results, keyword, scope](PageRequest request) -> QCoro::Task<PagedPage> {
        // A blank keyword gives an empty page without asking the repository.
        if (keyword.isEmpty())
            co_return PagedPage {};
        // A copy in the coroutine's own frame keeps the repository alive while the search is
        // awaited.
        const auto source = results;
        // No cursor means the start of the list, the only place where headers and, for All,
        // creators are added.
        const bool first = !request.cursor.has_value();
        auto searching = source->search(keyword, scope, request.cursor);
        const SearchResultsData data = co_await std::move(searching);
        co_return pageOf(data, scope, first);
    };
    options.repeats = PagedStore::Repeats::LatestContent;
    // A row changes only when kind and id both match: a creator change for "42" updates creator 42
    // and leaves community 42 alone. The payload replaces the whole summary in the row.
    options.applyChange = pagedChangeApplier<SearchResultRow>([](const SearchResultRow &row, const EntityChange &change) {
        if (change.kind == kCreatorKind && row.kind == SearchResultRow::Kind::Creator
            && change.id == QString::number(row.creator.id)) {
            SearchResultRow next = row;
            next.creator = change.payload.value<CreatorSummary>();
            return PagedItemEdit<SearchResultRow>::update(std::move(next));
        }
        if (change.kind == kCommunityKind && row.kind == SearchResultRow::Kind::Community
            && change.id == QString::number(row.community.id)) {
            SearchResultRow next = row;
            next.community = change.payload.value<CommunitySummary>();
            return PagedItemEdit<SearchResultRow>::update(std::move(next));
        }
        return PagedItemEdit<SearchResultRow>::keep();
    });
    m_store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_store, m_session);
}

// The order matters: the state is set first because makeStore() reads the keyword from it, and the
// signal comes last so that listeners find the new store in place.
void SearchResultsTabViewModel::setKeyword(const QString &keyword)
{
    SearchResultsTabState next = state();
    next.keyword = keyword.trimmed();
    // The marks belong to the old results. A join still running later removes an id that is
    // already gone, which changes nothing.
    next.joining.clear();
    setState(next);
    makeStore();
    m_store->start();
    Q_EMIT storeReplaced();
}

QCoro::Task<void> SearchResultsTabViewModel::reload()
{
    // Holds the store through the wait, as setKeyword() may replace m_store meanwhile.
    const std::shared_ptr<PagedStore> store = m_store;
    auto reloading = store->refresh();
    co_await std::move(reloading);
}

const SearchResultRow *SearchResultsTabViewModel::rowOf(SearchResultRow::Kind kind, qint64 id) const
{
    // The id goes into both summaries and key() reads the one that fits the kind. This serves
    // creators and communities only, as the post is left at its default.
    const SearchResultRow probe { kind, CreatorSummary { .id = id }, {}, CommunitySummary { .id = id } };
    const qsizetype row = m_store->indexOfKey(probe.key());
    return row < 0 ? nullptr : pagedValue<SearchResultRow>(m_store->at(row).value);
}

QCoro::Task<void> SearchResultsTabViewModel::toggleFollow(qint64 creatorId)
{
    const SearchResultRow *shown = rowOf(SearchResultRow::Kind::Creator, creatorId);
    if (!shown)
        co_return;
    // Copied because the row in the store may be replaced while the request runs.
    const CreatorSummary creator = shown->creator;
    // The creator id is part of the key, so actions on different creators do not share one.
    auto running = runKeyedAction(QStringLiteral("follow:%1").arg(creatorId), std::chrono::milliseconds(500),
        [this, creator](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<CreatorRepository> repository = m_creators;
            const std::optional<CreatorFollowMutationResult> answer
                = co_await action.attempt(repository->setFollowing(creator, !creator.isFollowing));
            // Nothing was changed in advance, so a failure needs only the message and no rollback.
            if (!answer) {
                snack(kFollowFailed);
                co_return;
            }
            // Only the two answered fields are replaced: a creator with 120 followers and an
            // answer of 121 and true becomes followed with 121, the rest as copied.
            const CreatorSummary next
                = creator.copyWith({ .followerCount = answer->followerCount, .isFollowing = answer->isFollowing });
            // m_store is read after the wait, so the change reaches the store in place by then,
            // even if the keyword changed; rows that do not match are kept.
            m_store->applyChange(
                EntityChange { kCreatorKind, QString::number(creator.id), EntityChange::kUpdated, QVariant::fromValue(next) });
        });
    (void)co_await std::move(running);
}

QCoro::Task<void> SearchResultsTabViewModel::join(qint64 communityId)
{
    const SearchResultRow *shown = rowOf(SearchResultRow::Kind::Community, communityId);
    // Ends early for a community that is not listed, already joined or being joined, so a second
    // tap sends nothing.
    if (!shown || shown->community.viewer.isJoined || state().joining.contains(communityId))
        co_return;
    const CommunitySummary community = shown->community;
    const QPointer<SearchResultsTabViewModel> self(this);
    SearchResultsTabState joining = state();
    // Marked before the action starts, so the row counts as joining from the first moment.
    joining.joining.insert(communityId);
    setState(joining);
    auto running = runKeyedAction(QStringLiteral("join:%1").arg(communityId),
        [this, community](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<CommunityRepository> repository = m_communities;
            const std::optional<CommunitySummary> answer
                = co_await action.attempt(repository->setMembership(community, true));
            // The state is read again after the wait and the mark removed before the outcome is
            // looked at, so success and failure both clear it.
            SearchResultsTabState done = state();
            done.joining.remove(community.id);
            setState(done);
            if (!answer) {
                snack(kJoinFailed);
                co_return;
            }
            m_store->applyChange(
                EntityChange { kCommunityKind, QString::number(community.id), EntityChange::kUpdated, QVariant::fromValue(*answer) });
        });
    const bool ran = co_await std::move(running);
    // If the action reports that it did not run, its body may not have cleared the mark, so that
    // happens here. self is tested first because the view model may have gone during the wait.
    if (self && !ran && state().joining.contains(communityId)) {
        SearchResultsTabState done = state();
        done.joining.remove(communityId);
        setState(done);
    }
}

void SearchResultsTabViewModel::snack(const QString &text)
{
    SearchResultsTabState next = state();
    next.snack = text;
    // The serial makes the same text shown twice in a row a new state.
    ++next.snackSerial;
    setState(next);
}

// The general error text is dropped on purpose: a failed follow or join shows its own message
// through snack().
void SearchResultsTabViewModel::showActionError(const QString &)
{
}
