/*
 * Finds out how the user of a chat profile relates to the session's user and lets a friend request
 * be sent from there. start() runs build(), which takes the answer from the profile or, failing
 * that, from a friend search; sendRequest() then works on the loaded value. Both hold on to a
 * shared Scope with the identity, the cancel token and the active flag. dispose() ends that scope,
 * and work that resumes later compares against it before it changes anything.
 */
#include "viewmodels/friends/chat_profile_friend_action_controller.h"

#include "api/client/api_exception.h"
#include "api/im/friend_candidate.h"
#include "api/im/friend_repository.h"
#include "api/profile/public_user_profile.h"
#include "api/profile/public_user_profile_repository.h"
#include "async/cancel_token.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "utils/text.h"

#include <QPointer>
#include <QUuid>

#include <chrono>

// Shared by the controller and its running coroutines, so the identity, repository and token stay
// valid for them even after the controller is destroyed.
struct ChatProfileFriendActionController::Scope final {
    SessionIdentity identity;
    qint64 userId = 0;
    std::shared_ptr<FriendRepository> friends;
    CancelTokenPtr cancelToken = CancelToken::create();
    bool active = true;
    // Empty until the first send, then kept for the life of the scope.
    std::optional<QString> idempotencyKey;

    void cancel()
    {
        // Cleared before the token is cancelled, so whatever the cancel wakes already finds the
        // scope ended.
        active = false;
        cancelToken->cancel(QStringLiteral("profile disposed or session changed"));
    }
};

namespace {

ChatProfileFriendRelationship friendActionRelationshipOf(const FriendCandidate &candidate)
{
    // The friend flag outranks the state text. A text not listed below becomes unavailable, which
    // sendRequest() refuses.
    if (candidate.isFriend)
        return ChatProfileFriendRelationship::alreadyFriend;
    const QString &state = candidate.relationshipState;
    if (state == QStringLiteral("none"))
        return ChatProfileFriendRelationship::none;
    if (state == QStringLiteral("friend"))
        return ChatProfileFriendRelationship::alreadyFriend;
    if (state == QStringLiteral("outgoing_pending"))
        return ChatProfileFriendRelationship::outgoingPending;
    if (state == QStringLiteral("incoming_pending"))
        return ChatProfileFriendRelationship::incomingPending;
    return ChatProfileFriendRelationship::unavailable;
}

} // namespace

ChatProfileFriendActionController::ChatProfileFriendActionController(qint64 userId, SessionIdentity identity,
    std::shared_ptr<PublicUserProfileRepository> profiles, std::shared_ptr<FriendRepository> friends,
    std::function<SessionIdentity()> currentIdentity)
    // A failed request may be sent again at once.
    : ScreenStateHolder(ScreenActionSetup { currentIdentity, std::chrono::milliseconds(0), {} })
    , m_userId(userId)
    , m_profiles(std::move(profiles))
    , m_currentIdentity(std::move(currentIdentity))
    , m_scope(std::make_shared<Scope>())
{
    // Moved in after the base took its own copy of currentIdentity; the scope keeps the identity
    // the controller was made for, to compare with the live one later.
    m_scope->identity = std::move(identity);
    m_scope->userId = userId;
    m_scope->friends = std::move(friends);
    // A request of a disposed load changes nothing.
    setActionScope([this]() -> std::function<bool()> {
        // The scope is taken when an action begins and checked again when its result is due, so
        // the result counts only while that scope is active and still the controller's.
        const std::shared_ptr<Scope> scope = m_scope;
        return [this, scope] { return scope->active && scope == m_scope; };
    });
}

ChatProfileFriendActionController::~ChatProfileFriendActionController()
{
    dispose();
}

void ChatProfileFriendActionController::dispose()
{
    // The scope is ended but not replaced, so a later start() would only end in the cancelled
    // error of build().
    if (m_scope)
        m_scope->cancel();
}

bool ChatProfileFriendActionController::isCurrent(const std::shared_ptr<Scope> &scope) const
{
    // Besides the active flag this compares the live identity with the scope's, which catches a
    // session change that nobody announced through dispose(). Without an identity source that
    // comparison is left out.
    return scope && scope->active && scope == m_scope && (!m_currentIdentity || m_currentIdentity() == scope->identity);
}

void ChatProfileFriendActionController::start()
{
    auto building = build(m_scope);
    fireAndForget(load(std::move(building), Previous::Drop));
}

QCoro::Task<ChatProfileFriendActionState> ChatProfileFriendActionController::build(std::shared_ptr<Scope> scope)
{
    // The awaits below can outlast the controller. After each one self is tested first, and
    // isCurrent() is called only if it still exists.
    const QPointer<ChatProfileFriendActionController> self(this);
    const qint64 userId = scope->userId;
    auto fetching = m_profiles->fetchProfile(userId);
    const PublicUserProfile profile = co_await std::move(fetching);
    if (!self || !self->isCurrent(scope))
        throw ApiException(ApiExceptionType::cancelled, kSessionChanged);
    // An answer for another user is refused, and so is an id of 0 or less even when both ids
    // agree.
    if (profile.id != userId || userId <= 0)
        throw ApiException(ApiExceptionType::invalidResponse, kProfileMismatch);

    ChatProfileFriendActionState result;
    result.creatorId = profile.creatorId;
    // Either sign is enough: the server's "self", or the session's user id equal to this id as
    // text, such as "42" for 42.
    if (profile.relationship.state == QStringLiteral("self") || scope->identity.userId == QString::number(userId)) {
        result.relationship = ChatProfileFriendRelationship::self;
        co_return result;
    }
    if (profile.relationship.state == QStringLiteral("friend")) {
        result.relationship = ChatProfileFriendRelationship::alreadyFriend;
        co_return result;
    }
    // The result for all the exits below that find nothing better: no public code, a user missing
    // from the search, or a blocked one.
    result.relationship = ChatProfileFriendRelationship::unavailable;
    const QString code = Text::trim(profile.publicUserCode);
    if (code.isEmpty())
        co_return result;
    // The profile settles only self and friend here; whether a request is pending, and in which
    // direction, comes from searching for the user's public code.
    auto searching = scope->friends->searchFriendCandidates(code, scope->cancelToken);
    const CursorPage<FriendCandidate> found = co_await std::move(searching);
    if (!self || !self->isCurrent(scope))
        throw ApiException(ApiExceptionType::cancelled, kSessionChanged);
    for (const FriendCandidate &candidate : found.items) {
        // Matched by id, since a search may return other people too; a first hit with id 8 is
        // passed over when 42 is wanted.
        if (candidate.id != userId)
            continue;
        if (!candidate.isBlocked)
            result.relationship = friendActionRelationshipOf(candidate);
        break;
    }
    co_return result;
}

QCoro::Task<void> ChatProfileFriendActionController::sendRequest(std::optional<qint64> expectedCreatorId)
{
    const std::shared_ptr<Scope> scope = m_scope;
    if (!isCurrent(scope) || !state().hasValue())
        co_return;
    const ChatProfileFriendActionState shown = state().value();
    // A given creator id must equal the loaded one: expecting 7 while 9 or none is loaded sends
    // nothing, and passing none skips the test. The sending flag stops a second tap.
    if ((expectedCreatorId && shown.creatorId != expectedCreatorId)
        || shown.relationship != ChatProfileFriendRelationship::none || shown.sending)
        co_return;
    auto running = runAction(
        [this, scope](ScreenAction &action) { return sendBody(action, scope); }, kRequestFailed);
    (void)co_await std::move(running);
}

QCoro::Task<void> ChatProfileFriendActionController::sendBody(ScreenAction &action, std::shared_ptr<Scope> scope)
{
    // Relies on sendRequest() having checked that a value is present.
    ChatProfileFriendActionState next = state().value();
    next.relationship = ChatProfileFriendRelationship::none;
    next.sending = true;
    next.errorMessage.reset();
    setState(AsyncValue<ChatProfileFriendActionState>::data(next));
    // Made once and reused, so a second try after a failed send carries the same key and a server
    // that honours it can treat both as one request.
    if (!scope->idempotencyKey)
        scope->idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto sending = scope->friends->createFriendRequest(
        scope->userId, kRequestMessage, *scope->idempotencyKey, scope->cancelToken);
    co_await action.wait(std::move(sending));
    // Read afresh, because the state may have changed during the wait; the copy from before the
    // request serves when there is no value any more.
    ChatProfileFriendActionState after = state().hasValue() ? state().value() : next;
    after.sending = false;
    after.relationship = ChatProfileFriendRelationship::outgoingPending;
    after.errorMessage.reset();
    setState(AsyncValue<ChatProfileFriendActionState>::data(after));
}

void ChatProfileFriendActionController::showActionError(const QString &message)
{
    ChatProfileFriendActionState after = state().hasValue() ? state().value() : ChatProfileFriendActionState {};
    after.sending = false;
    // Back to none with sending off, which are the conditions sendRequest() asks for, so the user
    // can try again. A loaded creatorId is kept through the copy.
    after.relationship = ChatProfileFriendRelationship::none;
    after.errorMessage = message;
    setState(AsyncValue<ChatProfileFriendActionState>::data(after));
}
