/*
 * Fetches one activity by appending its decimal id to the path, so id 42 requests
 * "/activities/42", and decodes the answer's data object; a failure surfaces where the task is
 * awaited.
 */
#include "api/activity/activity_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"

NetworkActivityRepository::NetworkActivityRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ActivityDetail> NetworkActivityRepository::fetchDetail(qint64 activityId)
{
    auto decoder = [](const Json &data) { return ActivityDetail::fromJson(ApiDecoders::object(data)); };
    auto request = m_client->get<ActivityDetail>(
        QStringLiteral("/activities/") + QString::number(activityId), std::move(decoder));
    co_return co_await std::move(request);
}
