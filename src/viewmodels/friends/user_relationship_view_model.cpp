#include "viewmodels/friends/user_relationship_view_model.h"

#include <QPointer>

UserRelationshipViewModel::UserRelationshipViewModel(ProviderContainer &container, qint64 userId)
    : m_container(container)
    , m_userId(userId)
{
}

UserRelationshipViewModel::~UserRelationshipViewModel() = default;

std::function<void(bool)> UserRelationshipViewModel::busyReporter()
{
    const QPointer<UserRelationshipViewModel> self(this);
    return [self](bool busy) {
        if (self)
            self->setState(busy);
    };
}

QCoro::Task<bool> UserRelationshipViewModel::removeFriend(
    RelationshipActionPrompts prompts, QString name, std::optional<QString> imUserId)
{
    auto running = RelationshipActions::removeFriend(
        m_container, std::move(prompts), std::move(name), busyReporter(), m_userId, std::move(imUserId));
    co_return co_await std::move(running);
}

QCoro::Task<bool> UserRelationshipViewModel::blockUser(
    RelationshipActionPrompts prompts, QString name, std::optional<QString> imUserId)
{
    auto running = RelationshipActions::blockUser(
        m_container, std::move(prompts), std::move(name), busyReporter(), m_userId, std::move(imUserId));
    co_return co_await std::move(running);
}
