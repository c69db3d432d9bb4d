#pragma once

#include "async/cancel_token.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

template<typename T> struct CursorPage;
struct FriendCandidate;
struct FriendConversationPreference;
struct FriendContactPhone;
struct FriendRequestSummary;
struct FriendSummary;

// Every friend operation of the client. The friend list is read per account through an ETag cache and only while
// the session that asked is still the current one.
class FriendRepository {
public:
    virtual ~FriendRepository() = default;

    // One page (50) of the friend list; cursor and keyword are trimmed, none meaning empty. Every failure is an
    // ApiException; a page that arrives after sign-out or an account switch is never returned.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendSummary>> fetchFriends(
        std::optional<QString> cursor = std::nullopt, std::optional<QString> keyword = std::nullopt)
        = 0;
    // The list as the friends tab reads it (the same ETag road while the display cache is off).
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(
        std::optional<QString> cursor = std::nullopt)
        = 0;
    // One page (50) of the friend requests received ("incoming") or sent ("outgoing"): GET "/friend_requests". The
    // cursor goes along only when not blank; the caller's token cancels the request. Like the friend list, a page
    // that arrives after sign-out or an account switch is never returned.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendRequestSummary>> fetchFriendRequests(
        QString direction, std::optional<QString> cursor = std::nullopt, CancelTokenPtr cancelToken = {});
    // Asks the user to become a friend: POST "/friend_requests" with the "Idempotency-Key" header. The trimmed
    // message is left out when empty; a user id below 1 or a message over 240 characters is refused before sending.
    [[nodiscard]] virtual QCoro::Task<void> createFriendRequest(
        qint64 userId, QString requestMessage, QString idempotencyKey, CancelTokenPtr cancelToken = {});
    // Accepts or rejects a received request: POST "/friend_requests/{id}/decisions" with {"decision"} ("accept" or
    // "reject") and the "Idempotency-Key" header; yields the decided request.
    [[nodiscard]] virtual QCoro::Task<FriendRequestSummary> decideFriendRequest(
        qint64 requestId, QString decision, QString idempotencyKey, CancelTokenPtr cancelToken = {});
    // Withdraws a sent request: DELETE "/friend_requests/{id}" with the "Idempotency-Key" header; yields it cancelled.
    [[nodiscard]] virtual QCoro::Task<FriendRequestSummary> cancelFriendRequest(
        qint64 requestId, QString idempotencyKey, CancelTokenPtr cancelToken = {});
    // Ends the friendship (DELETE "/friends/{id}" with the "Idempotency-Key" header), then forgets the account's
    // cached friend pages.
    [[nodiscard]] virtual QCoro::Task<void> removeFriend(qint64 friendUserId, QString idempotencyKey);
    // Up to 20 people matching the keyword (trimmed; "+86" before eleven digits dropped; 1 to 64 characters).
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendCandidate>> searchFriendCandidates(
        QString keyword, CancelTokenPtr cancelToken = {});
    // Finds the people among 1 to 200 address-book numbers: POST "/api/v2/friend_contact_matches" with the numbers
    // and the "contact_match" purpose proof, which refuses (before anything is sent) unless the user confirmed it.
    // The candidates come in the answer's order, each naming the contact that matched by its client reference.
    [[nodiscard]] virtual QCoro::Task<QList<FriendCandidate>> matchFriendContacts(
        QList<FriendContactPhone> contacts, bool consentConfirmed = false, CancelTokenPtr cancelToken = {});
    // The seven above, and the three below, fail with an unknown-kind ApiException unless a repository offers them
    // (test doubles that only read the list).

    // The user's settings of the one-to-one chat with a friend: GET "/me/friends/{id}/conversation_preferences".
    [[nodiscard]] virtual QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64 friendUserId);
    // A PUT of only the given fields (the remark trimmed) with "If-Match" holding the version in double quotes; a
    // stale version fails with the server's business code 40904. Both refuse a friend user id below 1 before
    // sending.
    [[nodiscard]] virtual QCoro::Task<FriendConversationPreference> updateConversationPreference(qint64 friendUserId,
        qint64 version, std::optional<bool> muteNotifications = std::nullopt, std::optional<bool> pinned = std::nullopt,
        std::optional<QString> conversationRemark = std::nullopt);
    // People the platform suggests adding: GET "/friend_recommendations" with "limit" 20, and the "cursor" of a
    // later page only when one is asked for.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendCandidate>> fetchFriendRecommendations(
        std::optional<QString> cursor = std::nullopt, CancelTokenPtr cancelToken = {});
};
