/*
 * Runs the friend search of an invite sheet: typing resets the state and starts a timer, and
 * search() builds a fresh PagedStore whose loader calls firstPage() or laterPage(). Changes in the
 * store flow back through sync(), which rebuilds the published state from it. A search raises
 * m_generation and gets its own store and failure flag, and the page coroutines hold the view
 * model through a QPointer, so a late answer is recognised after its await and thrown away. The
 * old lookup is cancelled and the generation raised before the store is replaced.
 */
#include "viewmodels/mine/manager_invite_view_model.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "utils/text.h"
#include "viewmodels/common/paged_screen_progress.h"
#include "viewmodels/common/screen_action.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Either request of a search fails alone: its failure marks the search as partly failed and yields nothing.
template<typename T> QCoro::Task<std::optional<CursorPage<T>>> toleratingFailure(QCoro::Task<CursorPage<T>> request, bool *failed)
{
    // The await has to sit inside the try, because that is where the request's failure comes out.
    // The flag points into the shared bool that firstPage() holds as a parameter, so it stays
    // valid while firstPage() waits.
    try {
        co_return co_await std::move(request);
    } catch (...) {
        *failed = true;
    }
    co_return std::nullopt;
}

QList<FriendCandidate> inviteCandidatesOf(const QList<FriendSummary> &friends)
{
    QList<FriendCandidate> candidates;
    candidates.reserve(friends.size());
    for (const FriendSummary &summary : friends)
        candidates.append(ManagerInviteViewModel::candidateOf(summary));
    return candidates;
}

} // namespace

ManagerInviteViewModel::ManagerInviteViewModel(ProviderContainer &container, std::function<bool()> isOpen, QObject *parent)
    : ManagerInviteViewModel(container.read(friendRepositoryProvider), std::move(isOpen), parent)
{
}

ManagerInviteViewModel::ManagerInviteViewModel(
    std::shared_ptr<FriendRepository> repository, std::function<bool()> isOpen, QObject *parent)
    : ScreenStateHolder<ManagerInviteState>(ManagerInviteState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_repository(std::move(repository))
    , m_isOpen(std::move(isOpen))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { fireAndForget(search()); });
}

ManagerInviteViewModel::~ManagerInviteViewModel()
{
    m_debounce.stop();
    // The keyword request carries no token and may still finish; its answer is then dropped by the
    // check after the await.
    cancelExact(QStringLiteral("搜索面板已关闭"));
}

void ManagerInviteViewModel::cancelExact(const QString &reason)
{
    if (m_exactToken)
        m_exactToken->cancel(reason);
}

FriendCandidate ManagerInviteViewModel::candidateOf(const FriendSummary &friendSummary)
{
    FriendCandidate candidate;
    candidate.id = friendSummary.userId;
    candidate.nickname = friendSummary.nickname;
    candidate.coboId = friendSummary.coboId;
    candidate.publicUserCode = friendSummary.publicUserCode;
    candidate.avatarUrl = friendSummary.avatarUrl;
    // A row of the friend list is taken as an unblocked friend, the same condition firstPage()
    // demands of the lookup's hits.
    candidate.isFriend = true;
    candidate.isBlocked = false;
    candidate.relationshipState = QStringLiteral("friend");
    return candidate;
}

QList<FriendCandidate> ManagerInviteViewModel::merge(const QList<FriendCandidate> &list)
{
    QList<FriendCandidate> merged;
    // Maps a user id to its index in merged. For ids 7, 9, 7 the second 7 overwrites index 0, so
    // the result is 7 (later record), 9.
    QHash<qint64, qsizetype> at;
    for (const FriendCandidate &candidate : list) {
        const auto it = at.constFind(candidate.id);
        if (it == at.cend()) {
            at.insert(candidate.id, merged.size());
            merged.append(candidate);
        } else {
            merged[it.value()] = candidate;
        }
    }
    return merged;
}

bool ManagerInviteViewModel::isExactForm(const QString &query)
{
    // The anchored patterns must cover the whole text. A CoBo ID is a letter plus 5 to 19 more
    // characters, so 6 to 20 in total: "abcde" goes to the keyword search alone, "abcdef" also
    // gets the lookup. A mobile number is 11 digits starting with 13 to 19.
    static const QRegularExpression kCoboId(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{5,19}")));
    static const QRegularExpression kUserCode(QRegularExpression::anchoredPattern(QStringLiteral("[a-fA-F0-9]{24}")));
    static const QRegularExpression kMobile(QRegularExpression::anchoredPattern(QStringLiteral("(?:\\+86)?1[3-9][0-9]{9}")));
    return kCoboId.match(query).hasMatch() || kUserCode.match(query).hasMatch() || kMobile.match(query).hasMatch();
}

void ManagerInviteViewModel::changed(const QString &text)
{
    m_debounce.stop();
    cancelExact(QStringLiteral("搜索词已变更"));
    ++m_generation;
    m_store.reset();
    // The fresh state also clears searching; otherwise search() would return at its guard when the
    // timer fires while an earlier search is unfinished.
    ManagerInviteState next;
    next.query = Text::trim(text);
    setState(next);
    if (!next.query.isEmpty())
        m_debounce.start();
}

QCoro::Task<CursorPage<FriendCandidate>> ManagerInviteViewModel::firstPage(
    QPointer<ManagerInviteViewModel> self, QString query, quint64 generation, std::shared_ptr<bool> partlyFailed)
{
    const auto accepts = [self, generation] { return self && self->isOpen() && self->m_generation == generation; };
    // A copy of the shared pointer keeps the repository alive even if the view model is destroyed
    // during the awaits below.
    const std::shared_ptr<FriendRepository> repository = self->m_repository;
    // Both requests run at once.
    auto keyword = toleratingFailure(repository->fetchFriends(std::nullopt, query), partlyFailed.get());
    std::optional<QCoro::Task<std::optional<CursorPage<FriendCandidate>>>> exact;
    if (isExactForm(query))
        exact.emplace(
            toleratingFailure(repository->searchFriendCandidates(query, self->m_exactToken), partlyFailed.get()));
    const std::optional<CursorPage<FriendSummary>> friends = co_await std::move(keyword);
    std::optional<CursorPage<FriendCandidate>> matches;
    if (exact)
        matches = co_await std::move(*exact);
    // The first look at self after the awaits. Throwing, rather than returning an empty page,
    // keeps an outdated answer from passing as "nothing found".
    if (!accepts())
        throw ScreenActionAbandoned();
    CursorPage<FriendCandidate> page;
    // Lookup hits go in before the friend rows so that they lead the list. With hit 7 and friends
    // 3, 7 the page holds 7, 3, 7, and the store's repeat rule shows 7, 3.
    if (matches) {
        for (const FriendCandidate &candidate : matches->items) {
            if (candidate.isFriend && !candidate.isBlocked)
                page.items.append(candidate);
        }
    }
    // Paging follows the keyword list alone. If that request failed, the page carries just the
    // lookup's hits and no cursor to go on from.
    if (friends) {
        page.items.append(inviteCandidatesOf(friends->items));
        page.hasMore = friends->hasMore;
        page.nextCursor = friends->nextCursor;
    }
    co_return page;
}

QCoro::Task<CursorPage<FriendCandidate>> ManagerInviteViewModel::laterPage(
    QPointer<ManagerInviteViewModel> self, QString query, QString cursor, quint64 generation)
{
    const auto accepts = [self, generation] { return self && self->isOpen() && self->m_generation == generation; };
    // Checked before the request as well, since self is dereferenced next and a page for an
    // outdated search is not worth asking for. A failure of the request itself is not caught here,
    // unlike on the first page, and reaches the store.
    if (!accepts())
        throw ScreenActionAbandoned();
    auto fetching = self->m_repository->fetchFriends(cursor, query);
    const CursorPage<FriendSummary> friends = co_await std::move(fetching);
    if (!accepts())
        throw ScreenActionAbandoned();
    CursorPage<FriendCandidate> page;
    page.items = inviteCandidatesOf(friends.items);
    page.hasMore = friends.hasMore;
    page.nextCursor = friends.nextCursor;
    co_return page;
}

void ManagerInviteViewModel::sync()
{
    // Reads the present store and no other, so a late call from an earlier search's following()
    // still publishes current data. Without a store, after changed(), just the query and the
    // searched flag are carried over.
    ManagerInviteState next;
    next.query = state().query;
    next.searched = state().searched;
    if (m_store) {
        const PagedScreenProgress progress = pagedScreenProgress(*m_store, true);
        next.results = pagedItems<FriendCandidate>(*m_store);
        next.nextCursor = m_store->nextCursor();
        next.searching = progress.firstPageLoading;
        next.loadingMore = progress.loadingMore;
        const bool firstShown = m_store->firstPageLoaded();
        // Two cases count as failed: no first page arrived and the store reports a failure, or a
        // page arrived but one of its requests had marked the flag. If both requests fail, the
        // page is empty yet loaded, and the second case reports it.
        next.searchFailed = (!firstShown && progress.failure) || (firstShown && m_partlyFailed && *m_partlyFailed);
        next.moreFailed = progress.lastPageFailed && progress.failure;
    }
    setState(next);
}

QCoro::Task<void> ManagerInviteViewModel::search()
{
    m_debounce.stop();
    if (!isOpen() || state().query.isEmpty() || state().searching)
        co_return;
    const QPointer<ManagerInviteViewModel> self(this);
    const quint64 generation = ++m_generation;
    const QString query = state().query;
    cancelExact(QStringLiteral("搜索已重置"));
    m_exactToken = CancelToken::create();
    // A new flag for each search: a request left over from an older one writes to its own flag and
    // cannot mark this search as failed.
    m_partlyFailed = std::make_shared<bool>(false);
    PagedStore::Options options;
    // The lookup's hit keeps its place, with the friend list's record of the same user.
    options.repeats = PagedStore::Repeats::LatestContent;
    // A request without a cursor is the first page. The second function gives the key by which the
    // store recognises a repeated user.
    options.load = pagedLoader<FriendCandidate>(
        [self, query, generation, partlyFailed = m_partlyFailed](const PageRequest &request) {
            return request.cursor ? laterPage(self, query, *request.cursor, generation)
                                  : firstPage(self, query, generation, partlyFailed);
        },
        [](const FriendCandidate &candidate) { return QString::number(candidate.id); });
    m_store = std::make_unique<PagedStore>(std::move(options));
    connect(m_store.get(), &StateHolderBase::stateChanged, this, &ManagerInviteViewModel::sync);
    ManagerInviteState next;
    next.query = query;
    next.searched = true;
    setState(next);
    // The load is requested before following() runs, so its first sync() already reads a store
    // that has been asked for the page.
    auto settling = following(m_store->reloadFirstPageSettled());
    co_await std::move(settling);
}

QCoro::Task<void> ManagerInviteViewModel::more()
{
    const ManagerInviteState present = state();
    // A failed page blocks further paging here; retryMore() is the way past it.
    if (!m_store || present.searching || present.loadingMore || present.moreFailed || !present.nextCursor || !isOpen())
        co_return;
    auto settling = following(m_store->moreSettled());
    co_await std::move(settling);
}

QCoro::Task<void> ManagerInviteViewModel::retryMore()
{
    if (!m_store || !m_store->lastPageFailed() || !isOpen())
        co_return;
    auto settling = following(m_store->retryMoreSettled());
    co_await std::move(settling);
}

QCoro::Task<void> ManagerInviteViewModel::following(QCoro::Task<void> settling)
{
    // The view model may be destroyed while the page settles, so it is checked before the second
    // sync().
    const QPointer<ManagerInviteViewModel> self(this);
    sync();
    co_await std::move(settling);
    if (self)
        self->sync();
}
