#include "viewmodels/mine/manager_invite_view_model.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "providers/provider_container.h"
#include "utils/text.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Either request of a search fails alone: its failure marks the search as partly failed and yields nothing.
template<typename T> QCoro::Task<std::optional<CursorPage<T>>> toleratingFailure(QCoro::Task<CursorPage<T>> request, bool *failed)
{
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
    candidate.isFriend = true;
    candidate.isBlocked = false;
    candidate.relationshipState = QStringLiteral("friend");
    return candidate;
}

QList<FriendCandidate> ManagerInviteViewModel::merge(const QList<FriendCandidate> &list)
{
    QList<FriendCandidate> merged;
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
    m_seenCursors.clear();
    ManagerInviteState next;
    next.query = Text::trim(text);
    setState(next);
    if (!next.query.isEmpty())
        m_debounce.start();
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
    m_seenCursors.clear();
    ManagerInviteState next;
    next.query = query;
    next.searched = true;
    next.searching = true;
    setState(next);
    const auto accepts = [self, generation] { return self && self->isOpen() && self->m_generation == generation; };

    const std::shared_ptr<FriendRepository> repository = m_repository;
    auto failed = std::make_shared<bool>(false);
    try {
        // Both requests run at once.
        auto keyword = toleratingFailure(repository->fetchFriends(std::nullopt, query), failed.get());
        std::optional<QCoro::Task<std::optional<CursorPage<FriendCandidate>>>> exact;
        if (isExactForm(query))
            exact.emplace(toleratingFailure(repository->searchFriendCandidates(query, m_exactToken), failed.get()));
        const std::optional<CursorPage<FriendSummary>> friends = co_await std::move(keyword);
        std::optional<CursorPage<FriendCandidate>> matches;
        if (exact)
            matches = co_await std::move(*exact);
        if (!accepts())
            co_return;
        QList<FriendCandidate> found;
        if (matches) {
            for (const FriendCandidate &candidate : matches->items) {
                if (candidate.isFriend && !candidate.isBlocked)
                    found.append(candidate);
            }
        }
        if (friends)
            found.append(inviteCandidatesOf(friends->items));
        next.results = merge(found);
        next.nextCursor = friends && friends->hasMore ? friends->nextCursor : std::nullopt;
        next.searching = false;
        next.searchFailed = *failed;
        self->setState(next);
    } catch (...) {
        if (!accepts())
            co_return;
        next.searching = false;
        next.searchFailed = true;
        self->setState(next);
    }
}

QCoro::Task<void> ManagerInviteViewModel::more()
{
    const ManagerInviteState present = state();
    const std::optional<QString> cursor = present.nextCursor;
    if (present.searching || present.loadingMore || present.moreFailed || !cursor || cursor->isEmpty()
        || m_seenCursors.contains(*cursor) || !isOpen())
        co_return;
    const QPointer<ManagerInviteViewModel> self(this);
    const quint64 generation = m_generation;
    const auto accepts = [self, generation] { return self && self->isOpen() && self->m_generation == generation; };
    ManagerInviteState loading = present;
    loading.loadingMore = true;
    setState(loading);
    const std::shared_ptr<FriendRepository> repository = m_repository;
    try {
        auto fetching = repository->fetchFriends(cursor, present.query);
        const CursorPage<FriendSummary> page = co_await std::move(fetching);
        if (!accepts())
            co_return;
        self->m_seenCursors.insert(*cursor);
        ManagerInviteState next = self->state();
        next.results = merge(next.results + inviteCandidatesOf(page.items));
        const bool fresh = page.hasMore && page.nextCursor && !page.nextCursor->isEmpty()
            && !self->m_seenCursors.contains(*page.nextCursor);
        next.nextCursor = fresh ? page.nextCursor : std::nullopt;
        next.loadingMore = false;
        self->setState(next);
    } catch (...) {
        if (!accepts())
            co_return;
        ManagerInviteState next = self->state();
        next.loadingMore = false;
        next.moreFailed = true;
        self->setState(next);
    }
}

QCoro::Task<void> ManagerInviteViewModel::retryMore()
{
    ManagerInviteState next = state();
    next.moreFailed = false;
    setState(next);
    co_await more();
}
