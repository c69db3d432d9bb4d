/*
 * Covers three requests around a creator application: reading the latest one, creating one, and
 * uploading an image for it. Each test sets a canned reply on the fake server, runs the repository
 * call, then checks the decoded result, the recorded request or both. Creation goes through
 * NetworkMineRepository and the other two through NetworkMineAccountRepository. Bad replies must
 * end as an invalid-response ApiException, while a bad image type must fail on the client as a
 * ClientError.
 */
#include "api/mine/network_mine_account_repository.h"
#include "api/mine/network_mine_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kLatestApplicationPath = QStringLiteral("/api/v1/me/creator-applications/latest");

TEST(CreatorApplicationRequestsTest, LatestReadsNullAsNoApplicationAndAnObjectByTheApplicationRules)
{
    NetworkClientFixture net;
    NetworkMineAccountRepository repository(net.client());
    net.server.on(QStringLiteral("GET"), kLatestApplicationPath, FakeResponse::envelope(nullptr));
    // Having no application is an ordinary answer and not an error, so null gives a value equal to
    // a default-built one. Callers can't expect an exception here.
    EXPECT_EQ(runTask(repository.fetchLatestCreatorApplication()), MineCreatorApplication {});

    // Setting the same route again swaps the answer for the next call; the repository stays the
    // same throughout.
    net.server.on(QStringLiteral("GET"), kLatestApplicationPath,
        FakeResponse::envelope(
            Json { { "id", "ca-1" }, { "status", "rejected" }, { "version", 2 }, { "review_reason_note", "简介过短" },
                { "main_interests", Json::array({ Json { { "id", "7" }, { "name", "摄影" } } }) } }));
    const MineCreatorApplication rejected = runTask(repository.fetchLatestCreatorApplication());
    EXPECT_EQ(rejected.status, QStringLiteral("rejected"));
    EXPECT_EQ(rejected.reviewReasonNote, QStringLiteral("简介过短"));
    ASSERT_EQ(rejected.mainInterests.size(), 1);
    EXPECT_EQ(rejected.mainInterests[0].name, QStringLiteral("摄影"));

    // An empty list is neither null nor an object. Treating it like null would hide a malformed
    // reply behind a plain "no application".
    net.server.on(QStringLiteral("GET"), kLatestApplicationPath, FakeResponse::envelope(Json::array()));
    try {
        (void)runTask(repository.fetchLatestCreatorApplication());
        ADD_FAILURE() << "a list is no application";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
    }
}

TEST(CreatorApplicationRequestsTest, CreateSendsTheTrimmedIntroUnderItsKey)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/creator-applications"),
        FakeResponse::envelope(Json { { "id", "ca-2" }, { "status", "pending" }, { "version", 1 } }));
    NetworkMineRepository repository(net.client());
    // The first argument is the idempotency key and travels as a header, so it doesn't appear in
    // the body checked below.
    const MineCreatorApplication created = runTask(
        repository.createCreatorApplication(QStringLiteral("key-9"), { QStringLiteral("7"), QStringLiteral("3") },
            QStringLiteral("  我拍城市夜景，每周更新  "), { QStringLiteral("as-1") }));
    EXPECT_EQ(created.status, QStringLiteral("pending"));
    const RecordedRequest &sent = net.server.requests().last();
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-9"));
    // The ids stay strings and keep the order given, 7 before 3, and only the outer spaces of the
    // intro are removed. Since the dump is compared as text, the order of the keys is fixed too.
    EXPECT_EQ(sent.json->dump(),
        R"({"interest_ids":["7","3"],"intro":"我拍城市夜景，每周更新","portfolio_asset_ids":["as-1"]})");
}

// The picture goes up as the purpose and the file under its trimmed, lower-cased type; the answer must name the
// asset; a type that does not parse sends nothing.
TEST(CreatorApplicationRequestsTest, ImageAssetUploadNamesItsPurposeAndNeedsAnAssetId)
{
    NetworkClientFixture net;
    NetworkMineAccountRepository repository(net.client());
    // The id in the answer is padded on purpose: it is trimmed as well, so the caller receives
    // "as-5".
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"),
        FakeResponse::envelope(Json { { "asset_id", "  as-5 " } }));
    EXPECT_EQ(runTask(repository.prepareImageAsset(QByteArray("png"), QStringLiteral("a.png"),
                  QStringLiteral(" IMAGE/PNG "), QStringLiteral(" creator_portfolio "))),
        QStringLiteral("as-5"));
    const auto sections = net.server.requests().last().formSections();
    // Stops the test if a part is missing, as the indexed reads below would go past the end. The
    // purpose must come before the file.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].name, QStringLiteral("purpose"));
    EXPECT_EQ(sections[0].body, QByteArray("creator_portfolio"));
    EXPECT_EQ(sections[1].filename, QStringLiteral("a.png"));
    EXPECT_EQ(sections[1].contentType, QByteArray("image/png"));
    EXPECT_EQ(sections[1].body, QByteArray("png"));

    // Two ways of lacking an id: one that is empty after trimming, and none at all. The url in the
    // second answer is not accepted in its place.
    for (const Json &answer : { Json { { "asset_id", "  " } }, Json { { "url", "https://x/y.png" } } }) {
        SCOPED_TRACE(answer.dump());
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"), FakeResponse::envelope(answer));
        try {
            (void)runTask(repository.prepareImageAsset(
                QByteArray("x"), QStringLiteral("a.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("p")));
            ADD_FAILURE() << "an answer without an asset id is refused";
        } catch (const ApiException &failure) {
            EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(failure.message(), QStringLiteral("服务器返回数据格式异常"));
        }
    }
    // Taken after the earlier uploads, so the comparison at the end shows whether the next call
    // added a request.
    const qsizetype sent = net.server.requests().size();
    // "jpeg" has no slash and so is no type/subtype pair. The error belongs to the media domain,
    // which sets it apart from the ApiException of a bad reply.
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Media, ClientError::Kind::Format, [&] {
        (void)runTask(repository.prepareImageAsset(
            QByteArray("x"), QStringLiteral("a.jpg"), QStringLiteral("jpeg"), QStringLiteral("p")));
    }));
    // An unchanged count proves that the type is checked before anything is sent.
    EXPECT_EQ(net.server.requests().size(), sent);
}

} // namespace
