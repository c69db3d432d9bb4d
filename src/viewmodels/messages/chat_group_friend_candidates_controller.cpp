#include "viewmodels/messages/chat_group_friend_candidates_controller.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "utils/text.h"

#include <QHash>
#include <QPointer>

namespace {

// The present items, then the page's; a user seen again keeps the earlier place with the later data.
QList<FriendSummary> mergeFriendCandidates(const QList<FriendSummary> &present, const QList<FriendSummary> &page)
{
    QList<FriendSummary> merged;
    QHash<qint64, qsizetype> at;
    for (const QList<FriendSummary> *list : { &present, &page })
        for (const FriendSummary &item : *list) {
            if (item.userId <= 0)
                continue;
            if (const auto found = at.find(item.userId); found != at.end()) {
                merged[*found] = item;
            } else {
                at.insert(item.userId, merged.size());
                merged.append(item);
            }
        }
    return merged;
}

} // namespace

ChatGroupFriendCandidatesController::ChatGroupFriendCandidatesController(std::shared_ptr<FriendRepository> repository)
    : m_repository(std::move(repository))
{
    fireAndForget(refresh());
}

ChatGroupFriendCandidatesController::~ChatGroupFriendCandidatesController()
{
    ++m_generation;
}

ChatGroupFriendCandidatesState ChatGroupFriendCandidatesController::pageState(
    QList<FriendSummary> items, QString keyword, std::optional<QString> cursor, bool hasMore) const
{
    const std::optional<QString> trimmed = cursor ? std::optional(Text::trim(*cursor)) : std::nullopt;
    const bool more = trimmed && !trimmed->isEmpty() && !m_requestedCursors.contains(*trimmed);
    ChatGroupFriendCandidatesState next;
    next.items = mergeFriendCandidates({}, items);
    next.keyword = std::move(keyword);
    next.nextCursor = more ? trimmed : std::nullopt;
    next.hasMore = more && hasMore;
    next.isLoading = false;
    return next;
}

QCoro::Task<void> ChatGroupFriendCandidatesController::search(QString keyword)
{
    const QString trimmed = Text::trim(keyword);
    if (trimmed == state().keyword && !state().isLoading)
        co_return;
    co_await loadFirst(trimmed);
}

QCoro::Task<void> ChatGroupFriendCandidatesController::refresh()
{
    return loadFirst(state().keyword);
}

QCoro::Task<void> ChatGroupFriendCandidatesController::loadFirst(QString keyword)
{
    const quint64 generation = ++m_generation;
    m_requestedCursors.clear();
    ChatGroupFriendCandidatesState loading;
    loading.keyword = keyword;
    setState(loading);
    const QPointer<ChatGroupFriendCandidatesController> self(this);
    const std::shared_ptr<FriendRepository> repository = m_repository;
    try {
        const CursorPage<FriendSummary> page = co_await repository->fetchFriends(
            std::nullopt, keyword.isEmpty() ? std::nullopt : std::optional(keyword));
        if (!self || m_generation != generation)
            co_return;
        setState(pageState(page.items, keyword, page.nextCursor, page.hasMore));
    } catch (...) {
        if (!self || m_generation != generation)
            co_return;
        ChatGroupFriendCandidatesState failed;
        failed.keyword = keyword;
        failed.isLoading = false;
        failed.errorMessage = kLoadFailedText;
        setState(failed);
    }
}

QCoro::Task<void> ChatGroupFriendCandidatesController::loadMore()
{
    const ChatGroupFriendCandidatesState present = state();
    const QString cursor = Text::trim(present.nextCursor.value_or(QString()));
    if (present.isLoading || present.isLoadingMore || !present.hasMore || cursor.isEmpty()
        || m_requestedCursors.contains(cursor))
        co_return;
    m_requestedCursors.insert(cursor);
    ChatGroupFriendCandidatesState loading = present;
    loading.isLoadingMore = true;
    loading.errorMessage.reset();
    setState(loading);
    const quint64 generation = m_generation;
    const QPointer<ChatGroupFriendCandidatesController> self(this);
    const std::shared_ptr<FriendRepository> repository = m_repository;
    try {
        const CursorPage<FriendSummary> page = co_await repository->fetchFriends(
            cursor, present.keyword.isEmpty() ? std::nullopt : std::optional(present.keyword));
        if (!self || m_generation != generation)
            co_return;
        setState(pageState(mergeFriendCandidates(state().items, page.items), present.keyword, page.nextCursor, page.hasMore));
    } catch (...) {
        if (!self || m_generation != generation)
            co_return;
        m_requestedCursors.remove(cursor);
        ChatGroupFriendCandidatesState failed = state();
        failed.isLoadingMore = false;
        failed.errorMessage = kMoreFailedText;
        setState(failed);
    }
}

const NotifierProvider<ChatGroupFriendCandidatesController> chatGroupFriendCandidatesProvider
    = NotifierProvider<ChatGroupFriendCandidatesController>::autoDispose(
        "chatGroupFriendCandidatesProvider", [](Ref &ref) {
            return std::make_shared<ChatGroupFriendCandidatesController>(ref.watch(friendRepositoryProvider));
        });
