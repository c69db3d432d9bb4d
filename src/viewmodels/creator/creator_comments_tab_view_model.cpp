#include "viewmodels/creator/creator_comments_tab_view_model.h"

#include "api/community/community_moderation_providers.h"
#include "api/mine/creator_comment_repository.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "models/user/qn_user.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/async_value.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/community/community_content_change.h"
#include "stores/post/post_comments_change.h"
#include "viewmodels/common/screen_action.h"
#include "viewmodels/creator/creator_comments_view_model.h"

#include <memory>

CreatorCommentsTabViewModel::CreatorCommentsTabViewModel(
    ProviderContainer &container, std::shared_ptr<CreatorCommentsViewModel> list)
    : ScreenStateHolder(
        CreatorCommentsTabState {}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_list(std::move(list))
{
    container.listen(this, sessionIdentityProvider, [this](const auto &...) { readOwnUser(); });
    container.listen(
        this, communityModerationCanHideProvider,
        [this](const AsyncValue<bool> &value) {
            CreatorCommentsTabState next = state();
            next.hideOffered = value.hasValue() && value.value();
            setState(std::move(next));
        },
        true);
    readOwnUser();
}

CreatorCommentsTabViewModel::~CreatorCommentsTabViewModel() = default;

QString CreatorCommentsTabViewModel::noun() const
{
    return m_list->kind() == CreatorCommentsViewModel::Kind::Post ? QStringLiteral("帖子") : QStringLiteral("评论");
}

void CreatorCommentsTabViewModel::readOwnUser()
{
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    std::optional<QString> id = identity.userId;
    if (!id) {
        if (QNUserManager *users = m_container.read(qnUserManagerProvider)) {
            if (const std::optional<QNUser> user = users->currentUser())
                id = user->id;
        }
    }
    CreatorCommentsTabState next = state();
    next.ownUserId.reset();
    bool numeric = false;
    const qint64 value = id ? id->toLongLong(&numeric) : 0;
    if (numeric)
        next.ownUserId = value;
    setState(std::move(next));
}

bool CreatorCommentsTabViewModel::isOwn(const ManagedComment &item) const
{
    return state().ownUserId && item.userId == state().ownUserId;
}

bool CreatorCommentsTabViewModel::removalOffered(const ManagedComment &item) const
{
    return !m_list->loading() && !m_list->state().removing && (isOwn(item) || state().hideOffered);
}

void CreatorCommentsTabViewModel::publishCommentsChanged(qint64 postId)
{
    m_container.read(entityChangeBusProvider)->publish(PostCommentsChange::of(postId));
}

QCoro::Task<CreatorCommentsTabViewModel::Outcome> CreatorCommentsTabViewModel::deleteOwn(ManagedComment item)
{
    auto outcome
        = std::make_shared<Outcome>(Outcome { QString::fromUtf16(CreatorCommentsViewModel::kUnconfirmed), true });
    auto running
        = runSideAction([this, item = std::move(item), outcome](ScreenAction &action) mutable -> QCoro::Task<void> {
              const std::shared_ptr<CreatorCommentsViewModel> list = m_list;
              const qint64 postId = item.postId;
              const QString noun = this->noun();
              const std::optional<QString> failure = co_await action.wait(list->remove(
                  std::move(item), QString::fromLatin1(CreatorCommentRepository::kAuthorDelete), std::nullopt));
              publishCommentsChanged(postId);
              *outcome = failure ? Outcome { *failure, true } : Outcome { noun + QStringLiteral("已删除"), false };
          });
    (void)co_await std::move(running);
    co_return *outcome;
}

QCoro::Task<CreatorCommentsTabViewModel::Outcome> CreatorCommentsTabViewModel::hide(
    ManagedComment item, QString reasonCode, std::optional<QString> note)
{
    auto outcome
        = std::make_shared<Outcome>(Outcome { QString::fromUtf16(CreatorCommentsViewModel::kUnconfirmed), true });
    auto running
        = runSideAction([this, item = std::move(item), reasonCode = std::move(reasonCode), note = std::move(note),
                            outcome](ScreenAction &action) mutable -> QCoro::Task<void> {
              const std::shared_ptr<CreatorCommentsViewModel> list = m_list;
              const qint64 postId = item.postId;
              const qint64 communityId = item.communityId;
              const QString noun = this->noun();
              const std::optional<QString> failure
                  = co_await action.wait(list->remove(std::move(item), std::move(reasonCode), std::move(note)));
              if (failure) {
                  *outcome = Outcome { *failure, true };
                  co_return;
              }
              publishCommentsChanged(postId);
              m_container.read(entityChangeBusProvider)->publish(CommunityContentChange::of(communityId));
              *outcome = Outcome { noun + QStringLiteral("已隐藏，已提交平台审核"), false };
          });
    (void)co_await std::move(running);
    co_return *outcome;
}
