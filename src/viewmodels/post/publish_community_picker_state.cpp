#include "viewmodels/post/publish_community_picker_state.h"

#include "api/community/community_repository.h"

#include <QPointer>

PublishCommunityPickerState::PublishCommunityPickerState(std::shared_ptr<CommunityRepository> repository)
    : m_repository(std::move(repository))
{
}

PublishCommunityPickerState::~PublishCommunityPickerState() = default;

QString PublishCommunityPickerState::memberText(const CommunitySummary &community)
{
    return QString::number(community.memberCount) + QStringLiteral(" 成员");
}

QCoro::Task<void> PublishCommunityPickerState::load()
{
    if (state().loading)
        co_return;
    QPointer<PublishCommunityPickerState> self(this);
    const std::shared_ptr<CommunityRepository> repository = m_repository;
    setState({ .loading = true, .communities = state().communities });
    QList<CommunitySummary> communities;
    try {
        auto reading = repository->fetchMyCommunities(QStringLiteral("joined"), std::nullopt);
        communities = (co_await std::move(reading)).items;
    } catch (...) {
        // Shown as an empty list.
    }
    if (!self)
        co_return;
    setState({ .loading = false, .communities = communities });
}
