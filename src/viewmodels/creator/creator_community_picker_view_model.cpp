#include "viewmodels/creator/creator_community_picker_view_model.h"

#include "api/client/api_exception.h"
#include "api/mine/creator_comment_providers.h"
#include "api/mine/creator_comment_repository.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <QPointer>

CreatorCommunityPickerViewModel::CreatorCommunityPickerViewModel(
    ProviderContainer &container, std::optional<qint64> creatorId)
    : m_container(container)
    , m_creatorId(creatorId)
    // Both tabs filter by the communities of the comment list.
    , m_repository(container.read(creatorCommentRepositoryProvider))
{
}

CreatorCommunityPickerViewModel::~CreatorCommunityPickerViewModel() = default;

QCoro::Task<void> CreatorCommunityPickerViewModel::load()
{
    if (state().loading)
        co_return;
    const QPointer<CreatorCommunityPickerViewModel> self(this);
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    CreatorCommunityPickerState busy = state();
    busy.loading = true;
    busy.error.reset();
    setState(std::move(busy));
    const auto current = [self, identity] {
        return self && self->m_container.read(sessionIdentityProvider) == identity;
    };
    const std::shared_ptr<CreatorCommentRepository> repository = m_repository;
    try {
        auto reading = repository->communities(m_creatorId, state().nextCursor);
        const CursorPage<ManagedCommunity> page = co_await std::move(reading);
        if (current()) {
            CreatorCommunityPickerState next = self->state();
            next.communities.append(page.items);
            next.nextCursor = page.nextCursor;
            next.hasMore = page.hasMore;
            self->setState(std::move(next));
        }
    } catch (const ApiException &failure) {
        if (current()) {
            CreatorCommunityPickerState next = self->state();
            next.error = failure.message();
            self->setState(std::move(next));
        }
    } catch (...) {
        if (current()) {
            CreatorCommunityPickerState next = self->state();
            next.error = QString::fromUtf16(kLoadFailed);
            self->setState(std::move(next));
        }
    }
    if (self) {
        CreatorCommunityPickerState idle = self->state();
        idle.loading = false;
        self->setState(std::move(idle));
    }
}
