#pragma once

#include "api/activity/activity_detail.h"

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;

// Activities of the platform. Every failure is the client's ApiException.
class ActivityRepository {
public:
    virtual ~ActivityRepository() = default;

    [[nodiscard]] virtual QCoro::Task<ActivityDetail> fetchDetail(qint64 activityId) = 0;
};

// GET "/activities/<id>" over the app's network client.
class NetworkActivityRepository final : public ActivityRepository {
public:
    explicit NetworkActivityRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<ActivityDetail> fetchDetail(qint64 activityId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
