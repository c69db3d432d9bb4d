#pragma once

#include "api/im/friend_repository.h"
#include "api/legal/legal_purpose_source.h"
#include "async/cancel_token.h"
#include "platform/session/session_identity.h"
#include "utils/json.h"

#include <functional>
#include <memory>

class FriendListCacheStore;
class HttpClient;
class NetworkClient;

// What the repository reads: the clients, the cache, the current access token, and the scope (the session identity
// while the repository's build is live, the identity unchanged, no sign-out running and the session signed in;
// none otherwise). The cancel token ends the friend-list requests when the session starts to end.
struct FriendRepositoryDependencies final {
    std::shared_ptr<NetworkClient> client;
    // The app HTTP client beneath `client`: the one road that sees a 304 and the response headers.
    std::shared_ptr<HttpClient> httpClient;
    std::shared_ptr<FriendListCacheStore> cache;
    std::function<std::optional<QString>()> accessToken;
    std::function<std::optional<SessionIdentity>()> scope;
    CancelTokenPtr cancelToken;
    // The purpose proof and address of contact matching.
    LegalPurposeSource contactLegal;
};

class NetworkFriendRepository final : public FriendRepository {
public:
    static constexpr int kFriendPageLimit = 50;

    explicit NetworkFriendRepository(FriendRepositoryDependencies dependencies);

    [[nodiscard]] QCoro::Task<CursorPage<FriendSummary>> fetchFriends(
        std::optional<QString> cursor, std::optional<QString> keyword) override;
    [[nodiscard]] QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<FriendRequestSummary>> fetchFriendRequests(
        QString direction, std::optional<QString> cursor, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<void> createFriendRequest(
        qint64 userId, QString requestMessage, QString idempotencyKey, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<FriendRequestSummary> decideFriendRequest(
        qint64 requestId, QString decision, QString idempotencyKey, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<FriendRequestSummary> cancelFriendRequest(
        qint64 requestId, QString idempotencyKey, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<void> removeFriend(qint64 friendUserId, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<CursorPage<FriendCandidate>> searchFriendCandidates(
        QString keyword, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<QList<FriendCandidate>> matchFriendContacts(
        QList<FriendContactPhone> contacts, bool consentConfirmed, CancelTokenPtr cancelToken) override;

    // The search keyword as sent: trimmed, and "+86" dropped before eleven digits (a 14-character text).
    [[nodiscard]] static QString normalizedCandidateKeyword(const QString &keyword);

    // A friend page's data: "items" (else "list") must be a list of objects, else JsonFormatError
    // "好友列表 items 格式错误".
    [[nodiscard]] static CursorPage<FriendSummary> decodeFriendPage(const Json &data);

    [[nodiscard]] QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64 friendUserId) override;
    [[nodiscard]] QCoro::Task<FriendConversationPreference> updateConversationPreference(qint64 friendUserId,
        qint64 version, std::optional<bool> muteNotifications, std::optional<bool> pinned,
        std::optional<QString> conversationRemark) override;
    [[nodiscard]] QCoro::Task<CursorPage<FriendCandidate>> fetchFriendRecommendations(
        std::optional<QString> cursor, CancelTokenPtr cancelToken) override;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};
