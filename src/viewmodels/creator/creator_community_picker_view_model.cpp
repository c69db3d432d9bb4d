#include "viewmodels/creator/creator_community_picker_view_model.h"

#include "api/mine/creator_comment_providers.h"
#include "api/mine/creator_comment_repository.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <QPointer>

CreatorCommunityPickerViewModel::CreatorCommunityPickerViewModel(
    ProviderContainer &container, std::optional<qint64> creatorId)
    : ScreenStateHolder(
        {}, [providers = &container] { return providers->read(sessionIdentityProvider); }, std::chrono::milliseconds(0))
    , m_creatorId(creatorId)
    // Both tabs filter by the communities of the comment list.
    , m_repository(container.read(creatorCommentRepositoryProvider))
{
}

CreatorCommunityPickerViewModel::~CreatorCommunityPickerViewModel() = default;

void CreatorCommunityPickerViewModel::showActionError(const QString &message)
{
    CreatorCommunityPickerState next = state();
    next.error = message;
    next.loading = false;
    setState(std::move(next));
}

QCoro::Task<void> CreatorCommunityPickerViewModel::load()
{
    const QPointer<CreatorCommunityPickerViewModel> self(this);
    auto running = runAction(
        [this](ScreenAction &action) -> QCoro::Task<void> {
            CreatorCommunityPickerState busy = state();
            busy.loading = true;
            busy.error.reset();
            setState(std::move(busy));
            const std::shared_ptr<CreatorCommentRepository> repository = m_repository;
            const CursorPage<ManagedCommunity> page
                = co_await action.wait(repository->communities(m_creatorId, state().nextCursor));
            CreatorCommunityPickerState next = state();
            next.communities.append(page.items);
            next.nextCursor = page.nextCursor;
            next.hasMore = page.hasMore;
            next.loading = false;
            setState(std::move(next));
        },
        QString::fromUtf16(kLoadFailed));
    (void)co_await std::move(running);
    // A page of an account that is no longer signed in is dropped, and the picker can ask again.
    if (self && self->state().loading) {
        CreatorCommunityPickerState idle = self->state();
        idle.loading = false;
        self->setState(std::move(idle));
    }
}
