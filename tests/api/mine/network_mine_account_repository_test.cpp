/*
 * Runs account calls against the fixture's fake server and checks both directions: the record
 * decoded from the reply and the exact request that went out. Each test registers its answers with
 * net.server.on, builds a repository on net.client(), drives the task to its end with runTask and
 * then reads the recorded requests, which are kept in call order.
 */
#include "api/mine/network_mine_account_repository.h"

#include "api/client/network_client_fixture.h"
#include "api/mine/network_mine_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(NetworkMineAccountRepositoryTest, TheProfileSaveSendsEveryGivenValueInOrderUnderIfMatch)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/me/profile"),
        FakeResponse::envelope(
            Json { { "id", 42 }, { "profile", Json { { "nickname", "小北" }, { "version", 8 } } } }));
    NetworkMineAccountRepository repository(net.client());
    MineProfileUpdate update;
    // The ideographic space U+3000 counts as blank here: nickname, bio and avatar URL are expected
    // back without their outer blanks.
    update.nickname = QStringLiteral("\u3000小北 ");
    update.bio = QStringLiteral(" 你好 ");
    update.gender = QStringLiteral("female");
    // Unlike the texts around it, the asset id must reach the server untouched, blanks included.
    update.avatarAssetId = QStringLiteral(" asset-1 ");
    update.avatarUrl = QStringLiteral(" https://img.example/a.png ");
    update.birthday = QStringLiteral("2001-09-08");
    update.occupationCode = QStringLiteral("student");
    update.regionProvinceCode = QStringLiteral("31");
    update.regionCityCode = QStringLiteral("3101");
    update.regionDistrictCode = QStringLiteral("310104");
    update.expectedProfileVersion = 7;

    const MineProfile saved = runTask(repository.updateProfileVersioned(update));
    EXPECT_EQ(saved.profileVersion, 8);
    const RecordedRequest sent = net.server.requests().last();
    // The expected version travels as a quoted entity tag in the header and is absent from the
    // body.
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"7\""));
    ASSERT_TRUE(sent.json.has_value());
    // Comparing the dumped text rather than two Json values makes the key order part of the check.
    EXPECT_EQ(sent.json->dump(),
        R"({"nickname":"小北","avatar_asset_id":" asset-1 ","avatar_url":"https://img.example/a.png","bio":"你好",)"
        R"("gender":"female","birthday":"2001-09-08","occupation_code":"student","region_province_code":"31",)"
        R"("region_city_code":"3101","region_district_code":"310104"})");
}

TEST(NetworkMineAccountRepositoryTest, TheDisplayProfileAndTheSignOutUseTheirPaths)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(Json { { "id", "42" } }));
    net.server.on(
        QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/sessions/current"), FakeResponse::envelope(nullptr));
    NetworkMineRepository repository(net.client());
    EXPECT_EQ(runTask(repository.fetchDisplayProfile()).id, 42);
    runTask(repository.logout());
    ASSERT_EQ(net.server.requests().size(), 2);
    EXPECT_TRUE(net.server.requests()[0].rawQuery.isEmpty());
    EXPECT_TRUE(net.server.requests()[1].body.isEmpty());

    // Registering the same method and path again replaces the earlier answer, so this fetch gets
    // an array where an object is needed.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(Json::array()));
    try {
        (void)runTask(repository.fetchDisplayProfile());
        ADD_FAILURE() << "data that is no object is refused";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(failure.message(), QStringLiteral("服务器返回数据格式异常"));
    }
}

} // namespace
