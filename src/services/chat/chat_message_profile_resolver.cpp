/*
 * Maps a sender's IM id to a numeric user id, asking sources that need no request before those
 * that do. resolve() settles the cases that need no lookup, cleans up the id and hands lookUp()
 * one check that joins the session's and the caller's. lookUp() stops at the first match and
 * leaves the paging to findMember() and findFriendPages(), which share the cursor and matching
 * helpers. The check runs again after each repository call, since the session or the caller's view
 * may have changed during the await.
 */
#include "services/chat/chat_message_profile_resolver.h"

#include "api/chat/chat_group_mention_repository.h"
#include "api/chat/chat_group_repository.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_summary.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"

#include <QSet>

#include <stdexcept>
#include <utility>

namespace {

// The next cursor of a page when the walk should go on: more pages, a cursor, and one not met before.
std::optional<QString> nextWalkCursor(bool hasMore, const std::optional<QString> &next, QSet<QString> &used)
{
    if (!hasMore || !next)
        return std::nullopt;
    const QString cursor = next->trimmed();
    // A cursor met before would lead through the same pages again, so it ends the walk just as a
    // last page does: after the cursors a, b, a the walk stops at the second a.
    if (cursor.isEmpty() || used.contains(cursor))
        return std::nullopt;
    used.insert(cursor);
    return cursor;
}

// The first entry with a positive user id and an equal IM id wins. Only the entry's id is trimmed
// here, so the caller must pass imUserId already trimmed.
template<typename Entry> std::optional<qint64> matchingUser(const QList<Entry> &entries, const QString &imUserId)
{
    for (const Entry &entry : entries) {
        if (entry.userId >= 1 && entry.imUserId.trimmed() == imUserId)
            return entry.userId;
    }
    return std::nullopt;
}

// Throwing keeps a walk that was cut short apart from a user who was not found. From the member
// walk it also ends the lookup before the friend pages.
[[noreturn]] void throwPageWalkOverflow()
{
    throw std::runtime_error("profile lookup walked past its page bound");
}

} // namespace

ChatMessageProfileResolver::ChatMessageProfileResolver(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

std::optional<qint64> ChatMessageProfileResolver::findFriend(const QList<FriendSummary> &friends, const QString &imUserId)
{
    return matchingUser(friends, imUserId);
}

QCoro::Task<std::optional<qint64>> ChatMessageProfileResolver::resolve(std::optional<qint64> chatGroupId,
    ImConversationKey conversation, Check stillCurrent, bool mine, QString senderImUserId) const
{
    const Check isActive = m_dependencies.isActive;
    // An empty function counts as not current, which also avoids calling it and getting
    // std::bad_function_call. The lambda holds copies, so it does not depend on this object.
    Check isCurrent = [isActive, stillCurrent] { return isActive && isActive() && stillCurrent && stillCurrent(); };
    if (!isCurrent())
        co_return std::nullopt;
    // An own message ends here either way: without a positive current user id the answer is none,
    // and no lookup is tried.
    if (mine) {
        if (m_dependencies.currentUserId && *m_dependencies.currentUserId >= 1)
            co_return m_dependencies.currentUserId;
        co_return std::nullopt;
    }
    QString imUserId = senderImUserId.trimmed();
    // In a one-to-one chat the target is the other party, and own messages are already ruled out,
    // so it can stand in for a missing sender. In a group the target is the group, so a missing
    // sender stays unknown.
    if (imUserId.isEmpty() && conversation.kind == ImConversationKind::C2c)
        imUserId = conversation.targetId.trimmed();
    if (imUserId.isEmpty())
        co_return std::nullopt;
    try {
        auto looking = lookUp(chatGroupId, std::move(conversation), isCurrent, imUserId);
        co_return co_await std::move(looking);
    } catch (...) {
        // A failure that arrives after the check has lapsed concerns nobody any more and becomes
        // none; otherwise the original exception goes on to the caller.
        if (!isCurrent())
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<qint64>> ChatMessageProfileResolver::lookUp(
    std::optional<qint64> chatGroupId, ImConversationKey conversation, Check isCurrent, QString imUserId) const
{
    const QList<FriendSummary> cached
        = m_dependencies.cachedFriends ? m_dependencies.cachedFriends() : QList<FriendSummary>();
    if (const auto known = findFriend(cached, imUserId))
        co_return known;

    if (conversation.kind == ImConversationKind::Group) {
        std::optional<qint64> groupId = chatGroupId;
        // An id below 1 is treated like a missing one, and the group is then looked up by the
        // conversation's target id. If that finds nothing, the member walk is skipped and the
        // friend pages are still searched.
        if (!groupId || *groupId < 1) {
            auto finding = m_dependencies.chatGroupRepository->findActiveByProviderGroupId(conversation.targetId);
            const std::optional<ChatGroupDetail> found = co_await std::move(finding);
            if (!isCurrent())
                co_return std::nullopt;
            groupId = found ? std::optional<qint64>(found->id) : std::nullopt;
        }
        if (groupId && *groupId >= 1) {
            auto members = findMember(*groupId, imUserId, isCurrent);
            const std::optional<qint64> member = co_await std::move(members);
            // findMember() answers none both for no match and for a lapsed check; asking again
            // here tells the two apart before the friend pages begin.
            if (!isCurrent())
                co_return std::nullopt;
            if (member)
                co_return member;
        }
    }

    auto friendPages = findFriendPages(imUserId, isCurrent);
    const std::optional<qint64> paged = co_await std::move(friendPages);
    if (!isCurrent())
        co_return std::nullopt;
    co_return paged;
}

QCoro::Task<std::optional<qint64>> ChatMessageProfileResolver::findMember(
    qint64 chatGroupId, QString imUserId, Check check) const
{
    const std::shared_ptr<ChatGroupMentionRepository> repository = m_dependencies.mentionRepository;
    QSet<QString> used { QString() };
    std::optional<QString> cursor;
    for (int page = 0;; ++page) {
        // Pages 0 to 999 are fetched; the throw comes only when the thousandth page still offers a
        // new cursor.
        if (page >= kMaxPages)
            throwPageWalkOverflow();
        if (!check())
            co_return std::nullopt;
        auto fetching = repository->fetchCandidates(chatGroupId, ChatGroupMentionQuery { cursor, std::nullopt });
        const CursorPage<ChatGroupMember> members = co_await std::move(fetching);
        if (!check())
            co_return std::nullopt;
        if (const auto found = matchingUser(members.items, imUserId))
            co_return found;
        cursor = nextWalkCursor(members.hasMore, members.nextCursor, used);
        if (!cursor)
            co_return std::nullopt;
    }
}

QCoro::Task<std::optional<qint64>> ChatMessageProfileResolver::findFriendPages(QString imUserId, Check check) const
{
    const std::shared_ptr<FriendRepository> repository = m_dependencies.friendRepository;
    QSet<QString> used { QString() };
    // The first request carries an empty cursor, where findMember() passes an absent one;
    // nextWalkCursor() refuses empty cursors, so neither walk can return to its start.
    QString cursor;
    for (int page = 0;; ++page) {
        if (page >= kMaxPages)
            throwPageWalkOverflow();
        if (!check())
            co_return std::nullopt;
        auto fetching = repository->fetchFriends(cursor, std::nullopt);
        const CursorPage<FriendSummary> friends = co_await std::move(fetching);
        if (!check())
            co_return std::nullopt;
        if (const auto found = matchingUser(friends.items, imUserId))
            co_return found;
        const auto next = nextWalkCursor(friends.hasMore, friends.nextCursor, used);
        if (!next)
            co_return std::nullopt;
        cursor = *next;
    }
}
