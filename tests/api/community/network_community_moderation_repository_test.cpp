#include "api/client/network_client_fixture.h"
#include "api/community/network_community_moderation_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;

namespace {

TEST(NetworkCommunityModerationRepositoryTest, OnlyAJsonTrueEnablesModeration)
{
    const std::vector<std::pair<FakeResponse, bool>> cases = {
        { FakeResponse::envelope({ { "enabled", true }, { "can_hide", 1 } }), true },
        { FakeResponse::envelope({ { "enabled", false }, { "can_hide", true } }), false },
        { FakeResponse::envelope({ { "enabled", 1 } }), false },
        { FakeResponse::envelope({ { "enabled", "true" } }), false },
        { FakeResponse::envelope({ { "enabled", nullptr } }), false },
        { FakeResponse::envelope(Json::array({ true })), false },
        { FakeResponse::json(500, { { "code", 50000 }, { "message", "x" } }), false },
        { FakeResponse::raw(200, "not json"), false },
    };
    testsupport::NetworkClientFixture net;
    NetworkCommunityModerationRepository repository(net.client());
    int index = 0;
    for (const auto &[response, expected] : cases) {
        SCOPED_TRACE(index++);
        net.server.clearHandlers();
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"), response);
        EXPECT_EQ(testsupport::runTask(repository.enabled()), expected);
    }
}

TEST(NetworkCommunityModerationRepositoryTest, ATransportFailureReadsAsDisabled)
{
    testsupport::NetworkClientFixture net;
    net.refused = true;
    NetworkCommunityModerationRepository repository(net.client());
    EXPECT_FALSE(testsupport::runTask(repository.enabled()));
}

} // namespace
