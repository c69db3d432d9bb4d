/*
 * Runs content deletion against a fake server, then reads the server's recorded requests to check
 * what was sent. The content type and id travel in the path alone, with an empty query and body. A
 * refusal in the answer's envelope has to reach the caller as an ApiException.
 */
#include "api/client/network_client_fixture.h"
#include "api/post/network_content_owner_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(NetworkContentOwnerRepositoryTest, DeletesOwnContentOnVersionTwo)
{
    NetworkClientFixture f;
    f.server.onPrefix(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/"),
        always(FakeResponse::envelope(Json { { "ignored", true } })));
    NetworkContentOwnerRepository repository(f.client());
    runTask(repository.deleteContent(OwnedContentType::comment, 9));
    runTask(repository.deleteContent(OwnedContentType::post, 12));
    ASSERT_EQ(f.server.requests().size(), 2);
    const RecordedRequest &comment = f.server.requests().at(0);
    EXPECT_EQ(comment.method, QStringLiteral("DELETE"));
    EXPECT_EQ(comment.path, QStringLiteral("/api/v2/me/content/comment/9"));
    EXPECT_EQ(comment.rawQuery, QString());
    EXPECT_TRUE(comment.body.isEmpty());
    EXPECT_EQ(f.server.requests().at(1).path, QStringLiteral("/api/v2/me/content/post/12"));

    // This path also matches the DELETE prefix registered above, so the test relies on the exact
    // route winning. The HTTP status is 200; the code 40300 inside the body is what makes it a
    // business failure.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/13"),
        FakeResponse::json(200, Json { { "code", 40300 }, { "message", "无权删除" }, { "data", nullptr } }));
    try {
        runTask(repository.deleteContent(OwnedContentType::post, 13));
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        EXPECT_EQ(error.message(), QStringLiteral("无权删除"));
    }
    // A count of 1 shows that the refused deletion was not sent again.
    EXPECT_EQ(f.server.requestCount(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/13")), 1);
}

} // namespace
