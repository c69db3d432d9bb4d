#pragma once

#include "models/im/im_conversation_key.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ChatGroupMentionRepository;
class ChatGroupRepository;
class FriendRepository;
struct FriendSummary;

// Finds the platform user behind a chat sender, for opening the sender's public profile: the signed-in user
// directly, then the friend list already loaded, then (in a group) the group's members page by page, then the whole
// friend list page by page. One resolver per session identity; once that identity is gone it answers none.
class ChatMessageProfileResolver final {
public:
    // A page walk that has not ended after this many pages is taken as a failure rather than walked on.
    static constexpr int kMaxPages = 1000;
    static constexpr int kFriendPageSize = 50;

    using Check = std::function<bool()>;

    struct Dependencies {
        std::shared_ptr<FriendRepository> friendRepository;
        std::shared_ptr<ChatGroupRepository> chatGroupRepository;
        std::shared_ptr<ChatGroupMentionRepository> mentionRepository;
        std::optional<qint64> currentUserId;
        // Not disposed, the identity it was made for, and signed in.
        Check isActive;
        // The friend list someone already loaded; never starts a load.
        std::function<QList<FriendSummary>()> cachedFriends;
    };

    explicit ChatMessageProfileResolver(Dependencies dependencies);

    // The platform user id of the sender, or none. Fails with the failure of a lookup while both checks hold; once
    // either fails the answer is none.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> resolve(std::optional<qint64> chatGroupId,
        ImConversationKey conversation, Check stillCurrent, bool mine, QString senderImUserId) const;

    [[nodiscard]] static std::optional<qint64> findFriend(const QList<FriendSummary> &friends, const QString &imUserId);

private:
    [[nodiscard]] QCoro::Task<std::optional<qint64>> findFriendPages(QString imUserId, Check check) const;
    [[nodiscard]] QCoro::Task<std::optional<qint64>> findMember(qint64 chatGroupId, QString imUserId, Check check) const;
    [[nodiscard]] QCoro::Task<std::optional<qint64>> lookUp(
        std::optional<qint64> chatGroupId, ImConversationKey conversation, Check isCurrent, QString imUserId) const;

    Dependencies m_dependencies;
};
