#pragma once

#include "platform/session/session_identity.h"
#include "providers/async_state_holder.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FriendRepository;
class PublicUserProfileRepository;

// The viewer's friend relationship with a profile's user as the add-friend bar sees it.
enum class ChatProfileFriendRelationship {
    self,
    alreadyFriend,
    none,
    outgoingPending, // the viewer's request waits
    incomingPending, // the user's request to the viewer waits
    unavailable, // not found, blocked, or without a public code
};

struct ChatProfileFriendActionState final {
    ChatProfileFriendRelationship relationship = ChatProfileFriendRelationship::none;
    std::optional<qint64> creatorId;
    bool sending = false;
    std::optional<QString> errorMessage;

    friend bool operator==(const ChatProfileFriendActionState &, const ChatProfileFriendActionState &) = default;
};

// Works out the viewer's relationship with one user (their profile, then a friend search by the user's public
// code) and sends a friend request. One load per holder: its scope (identity, cancel token, the request's
// idempotency key) is cancelled when the holder is disposed, so a result of an older session or load is never
// applied; every retry within one load reuses the same idempotency key. Sending runs as the screen's one action.
class ChatProfileFriendActionController final
    : public ScreenStateHolder<AsyncValue<ChatProfileFriendActionState>, AsyncStateHolder<ChatProfileFriendActionState>> {
    Q_OBJECT

public:
    static inline const QString kRequestMessage = QStringLiteral("你好，我想添加你为好友");
    static inline const QString kRequestFailed = QStringLiteral("好友申请发送失败，请稍后重试");
    static inline const QString kSessionChanged = QStringLiteral("当前会话已变化");
    static inline const QString kProfileMismatch = QStringLiteral("用户资料不匹配，请重试");

    ChatProfileFriendActionController(qint64 userId, SessionIdentity identity,
        std::shared_ptr<PublicUserProfileRepository> profiles, std::shared_ptr<FriendRepository> friends,
        std::function<SessionIdentity()> currentIdentity);
    ~ChatProfileFriendActionController() override;

    // Starts the one load.
    void start();
    // Sends the request when the relationship is none, nothing is sending and the creator matches (when given).
    QCoro::Task<void> sendRequest(std::optional<qint64> expectedCreatorId = std::nullopt);
    // Cancels the load's scope: its search and a pending request stop, and their results are dropped.
    void dispose();

    [[nodiscard]] qint64 userId() const { return m_userId; }

protected:
    void showActionError(const QString &message) override;

private:
    struct Scope;
    QCoro::Task<void> sendBody(ScreenAction &action, std::shared_ptr<Scope> scope);
    [[nodiscard]] bool isCurrent(const std::shared_ptr<Scope> &scope) const;
    QCoro::Task<ChatProfileFriendActionState> build(std::shared_ptr<Scope> scope);

    qint64 m_userId;
    std::shared_ptr<PublicUserProfileRepository> m_profiles;
    std::function<SessionIdentity()> m_currentIdentity;
    std::shared_ptr<Scope> m_scope;
};
