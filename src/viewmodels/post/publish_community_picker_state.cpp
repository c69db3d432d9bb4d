/*
 * Fills a list from one request for the joined communities. load() raises the loading flag, waits
 * for the repository and stores the items; showActionError drops the message and puts an empty
 * list in their place.
 */
#include "viewmodels/post/publish_community_picker_state.h"

#include "api/community/community_repository.h"

PublishCommunityPickerState::PublishCommunityPickerState(std::shared_ptr<CommunityRepository> repository)
    : ScreenStateHolder({}, {}, std::chrono::milliseconds(0))
    , m_repository(std::move(repository))
{
}

PublishCommunityPickerState::~PublishCommunityPickerState() = default;

QString PublishCommunityPickerState::memberText(const CommunitySummary &community)
{
    return QString::number(community.memberCount) + QStringLiteral(" 成员");
}

void PublishCommunityPickerState::showActionError(const QString &)
{
    // Shown as an empty list.
    setState({ .loading = false, .communities = {} });
}

QCoro::Task<void> PublishCommunityPickerState::load()
{
    auto running = runAction([this](ScreenAction &action) -> QCoro::Task<void> {
        // This copy sits in the coroutine frame and keeps the repository alive during the wait.
        const std::shared_ptr<CommunityRepository> repository = m_repository;
        // The rows already listed stay in place, so loading again does not blank the list.
        setState({ .loading = true, .communities = state().communities });
        const CursorPage<CommunitySummary> page
            = co_await action.wait(repository->fetchMyCommunities(QStringLiteral("joined"), std::nullopt));
        setState({ .loading = false, .communities = page.items });
    });
    (void)co_await std::move(running);
}
