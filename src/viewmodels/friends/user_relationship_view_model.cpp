/*
 * Runs the removal or block of one user for a profile and mirrors its sending phase in the
 * holder's bool state. Both public methods wrap the matching relationship action in a callable,
 * which passes through the holder's action runner together with a busy callback. The state turns
 * true only when the request starts, not while the confirmation is open.
 */
#include "viewmodels/friends/user_relationship_view_model.h"

#include <QPointer>

#include <chrono>
#include <memory>

UserRelationshipViewModel::UserRelationshipViewModel(ProviderContainer &container, qint64 userId)
    // No identity of its own: the relationship actions drop an answer that arrives for another account.
    : ScreenStateHolder(false, {}, std::chrono::milliseconds(0))
    , m_container(container)
    , m_userId(userId)
{
}

UserRelationshipViewModel::~UserRelationshipViewModel() = default;

void UserRelationshipViewModel::showActionError(const QString &)
{
}

std::function<void(bool)> UserRelationshipViewModel::busyReporter()
{
    // The action reports the end of its busy phase even when the view has gone, so the callback
    // holds a guarded pointer and does nothing once this object is destroyed.
    const QPointer<UserRelationshipViewModel> self(this);
    return [self](bool busy) {
        if (self)
            self->setState(busy);
    };
}

QCoro::Task<bool> UserRelationshipViewModel::runRelationshipAction(Run run)
{
    // Shared with the action's body; if that never reaches the assignment, the result stays false.
    // After the wait only this value is read, no member.
    const auto done = std::make_shared<bool>(false);
    auto running = runAction([this, done, run = std::move(run)](ScreenAction &action) -> QCoro::Task<void> {
        auto acting = run(busyReporter());
        *done = co_await action.wait(std::move(acting));
    });
    (void)co_await std::move(running);
    co_return *done;
}

QCoro::Task<bool> UserRelationshipViewModel::removeFriend(
    RelationshipActionPrompts prompts, QString name, std::optional<QString> imUserId)
{
    auto running = runRelationshipAction([this, prompts = std::move(prompts), name = std::move(name),
                                             imUserId = std::move(imUserId)](std::function<void(bool)> onBusy) {
        // Prompts, name and chat id are copied into the action's own coroutine, which therefore
        // does not depend on this closure.
        return RelationshipActions::removeFriend(m_container, prompts, name, std::move(onBusy), m_userId, imUserId);
    });
    co_return co_await std::move(running);
}

QCoro::Task<bool> UserRelationshipViewModel::blockUser(
    RelationshipActionPrompts prompts, QString name, std::optional<QString> imUserId)
{
    auto running = runRelationshipAction([this, prompts = std::move(prompts), name = std::move(name),
                                             imUserId = std::move(imUserId)](std::function<void(bool)> onBusy) {
        return RelationshipActions::blockUser(m_container, prompts, name, std::move(onBusy), m_userId, imUserId);
    });
    co_return co_await std::move(running);
}
