/*
 * Mirrors the provider's value for one activity into a loading, failed or loaded state, and
 * derives the bottom-bar action and date texts from a detail. The listener set up in the
 * constructor is the only place here that writes the state. retry() merely publishes a stale
 * change on the entity change bus, so its outcome shows up through that listener. The remaining
 * functions are static and work from their arguments alone.
 */
#include "viewmodels/home/activity_detail_view_model.h"

#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/activity/activity_detail_providers.h"

ActivityDetailViewModel::ActivityDetailViewModel(ProviderContainer &container, qint64 activityId, QObject *parent)
    : ScreenStateHolder(ActivityDetailState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(&container)
    , m_activityId(activityId)
{
    container.listen(
        this, activityDetailProvider(activityId),
        [this](const AsyncValue<ActivityDetail> &value) {
            // Checked first, so a value that is loading is never treated as a result. From any
            // phase but Failed, the state returns to Loading with no detail.
            if (value.isLoading()) {
                // A retry keeps the failure on screen until its result arrives.
                if (state().phase != ActivityDetailState::Phase::Failed)
                    setState(ActivityDetailState {});
                return;
            }
            // Errors are handled before value() is read, so the last branch deals only with a
            // finished, successful read.
            if (value.hasError()) {
                setState(ActivityDetailState { ActivityDetailState::Phase::Failed, std::nullopt });
                return;
            }
            setState(ActivityDetailState { ActivityDetailState::Phase::Loaded, value.value() });
        },
        true);
}

void ActivityDetailViewModel::showActionError(const QString &)
{
}

void ActivityDetailViewModel::retry()
{
    // The change identifies the activity by kind and by its id as text.
    StaleChange::publish(
        *m_container->read(entityChangeBusProvider), kActivityDetailKind, QString::number(m_activityId));
}

ActivityDetailAction ActivityDetailViewModel::actionFor(const ActivityDetail &detail)
{
    // Tested before canParticipate, so a user who already has an entry is led to it even if
    // joining is still possible.
    if (detail.currentEntryPostId)
        return { ActivityDetailAction::Kind::ViewEntry, QStringLiteral("查看我的参与动态"),
            AppRoutes::postDetailPath(*detail.currentEntryPostId) };
    if (detail.canParticipate) {
        PublishPostPathArgs args;
        args.activityId = detail.id;
        args.activityTopicId = detail.participationTopic.id;
        // An empty topic name is left out of the route arguments, while the topic id is passed
        // either way.
        if (!detail.participationTopic.name.isEmpty())
            args.activityTopicName = detail.participationTopic.name;
        return { ActivityDetailAction::Kind::Participate, QStringLiteral("立即参与"), AppRoutes::publishPostPath(args) };
    }
    // The server's reason becomes the label, with a general text when there is none.
    return { ActivityDetailAction::Kind::Blocked,
        detail.participationBlockReason.value_or(QStringLiteral("暂不可参与")), QString() };
}

QString ActivityDetailViewModel::dateText(const QString &serverText)
{
    if (serverText.size() < 10)
        return serverText;
    // Only the first ten characters count and no time zone is applied: "2026-01-05T23:30:00Z"
    // gives "2026.01.05" wherever the user is.
    return serverText.left(10).replace(QLatin1Char('-'), QLatin1Char('.'));
}

QString ActivityDetailViewModel::periodText(const ActivityDetail &detail)
{
    // Each end is converted on its own, so one short text can appear unchanged beside a formatted
    // date.
    return QStringLiteral("活动时间：") + dateText(detail.startsAt) + QStringLiteral(" - ") + dateText(detail.endsAt);
}
