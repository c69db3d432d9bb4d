#pragma once

#include "platform/session/session_identity.h"
#include "providers/provider.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class FriendRepository;
class PagedStore;
struct ChatGroupMember;
struct FriendSummary;

// The signed-in user's friends as people to pick for a group (a new group's first members, the invitees of a
// group): pages of 50 with an optional server-side keyword, each friend as a ChatGroupMember record, kept in
// letter order (sections "A" to "Z" by the first letter of the sort key, else of the nickname, "#" last; within a
// section by sort key, nickname and id), so a later page's friends take their places among the earlier ones. A
// friend met again keeps one row with the later data; a cursor asked for before ends the list.
class LetteredFriendsStore final {
public:
    static constexpr int kPageSize = 50;
    // Says which friends a picker leaves out (the user, people already in the group); asked of every page.
    using LeftOut = std::function<bool(qint64 userId)>;

    LetteredFriendsStore(std::shared_ptr<FriendRepository> repository, SessionIdentity identity);

    // The friends the trimmed keyword finds (all of them for none), loading its first page; a list of its own
    // for each caller.
    [[nodiscard]] std::shared_ptr<PagedStore> open(const QString &keyword, LeftOut leftOut = {}) const;

    // The index letter: the sort key's first character, else the nickname's, when it is A to Z; "#" otherwise.
    [[nodiscard]] static QString letterOf(const QString &sortKey, const QString &nickname);
    [[nodiscard]] static QString letterOf(const ChatGroupMember &person);
    // Whether a goes before b in letter order.
    [[nodiscard]] static bool goesBefore(const ChatGroupMember &a, const ChatGroupMember &b);
    // The friend as a candidate member of a group.
    [[nodiscard]] static ChatGroupMember candidateOf(const FriendSummary &person);

private:
    std::shared_ptr<FriendRepository> m_repository;
    SessionIdentity m_identity;
};

// The store of the signed-in account; made again for another account or friend repository.
extern const Provider<std::shared_ptr<LetteredFriendsStore>> letteredFriendsStoreProvider;
