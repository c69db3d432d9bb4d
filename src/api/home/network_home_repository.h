#pragma once

#include "api/home/home_repository.h"

#include <memory>

class Clock;
class NetworkClient;

// GET "/home" and PUT/DELETE "/me/followed-creators/<id>" over the app's network client.
class NetworkHomeRepository final : public HomeRepository {
public:
    // The clock fixes the posts' published labels; it must outlive the repository.
    NetworkHomeRepository(std::shared_ptr<NetworkClient> client, Clock &clock);

    [[nodiscard]] QCoro::Task<HomeContent> fetchHome(QString category) override;
    [[nodiscard]] QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    Clock *m_clock;
};
