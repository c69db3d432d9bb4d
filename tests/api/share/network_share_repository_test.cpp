/*
 * Tests creating share links, recording share events and resolving a public token back to its
 * target, with a fake server on the other end. Requests are judged by what the server recorded,
 * and replies by the decoded result or by the type of the exception. Idempotency keys and event
 * ids are random, so those are checked for their UUID form and for differing between calls, not
 * against fixed values. Unlike the lenient record decoding, the repository must reject a reply
 * that gives it no usable link or target.
 */
#include "api/share/network_share_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/run_task.h"
#include "support/uuid_v4.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::isUuidV4;
using testsupport::RecordedRequest;

// The catch-all route answers null data, enough for calls whose reply isn't examined. Tests add
// their own routes after construction, and those have to take precedence.
struct ShareRepositoryFixture : testsupport::NetworkClientFixture {
    ShareRepositoryFixture()
    {
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"), testsupport::always(FakeResponse::envelope(nullptr)));
    }
    NetworkShareRepository repository { client() };

    const RecordedRequest &last() const { return server.requests().last(); }

    // Ends the requests while the repository member is still alive, since members are destroyed
    // after this body.
    ~ShareRepositoryFixture() { endRequests(); }
};

TEST(NetworkShareRepositoryTest, CreateLinkSendsBothKeysAndAFreshIdempotencyKeyEachCall)
{
    ShareRepositoryFixture f;
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links"),
        FakeResponse::envelope(Json { { "share_id", 3 }, { "share_url", "https://m/s/abc" },
            { "app_target", Json { { "type", "community" }, { "id", 8 } } } }));
    const ShareLink link = testsupport::runTask(f.repository.createLink(ShareTarget { QStringLiteral("community"), 8 }));
    EXPECT_EQ(link.shareId, 3);
    EXPECT_EQ(link.shareUrl, "https://m/s/abc");
    // Exact text, so the order of the two keys is checked too.
    EXPECT_EQ(f.last().body.toStdString(), R"({"target_type":"community","target_id":8})");
    // Kept for comparison with the next call: a key reused between two creations could make a
    // server treat the second as a repeat of the first.
    const QString firstKey = QString::fromLatin1(f.last().header("Idempotency-Key"));
    EXPECT_TRUE(isUuidV4(firstKey)) << firstKey.toStdString();

    (void)testsupport::runTask(f.repository.createLink(ShareTarget {}));
    // A default target still sends both keys, with an empty type and a zero id, instead of leaving
    // them out.
    EXPECT_EQ(f.last().body.toStdString(), R"({"target_type":"","target_id":0})");
    EXPECT_NE(QString::fromLatin1(f.last().header("Idempotency-Key")), firstKey);

    // Not an object, or a link without an address: a failed creation, never an empty link.
    for (const Json &answer : { Json::array(), Json { { "share_id", 3 } }, Json { { "share_url", nullptr } },
             Json { { "share_id", 3 }, { "share_url", " \u3000\ufeff" } } }) {
        // The last answer has an address made of a space, an ideographic space and a byte order
        // mark. It counts as blank, so trimming must cover more than ASCII.
        SCOPED_TRACE(answer.dump());
        // Registers the same route again on each pass, relying on the newest reply replacing the
        // one before.
        f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links"), FakeResponse::envelope(answer));
        try {
            (void)testsupport::runTask(f.repository.createLink(ShareTarget {}));
            // ADD_FAILURE records the problem and goes on, so the remaining answers are still
            // tried; FAIL would leave the test here.
            ADD_FAILURE() << "expected an ApiException";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        }
    }
}

TEST(NetworkShareRepositoryTest, RecordEventPostsTheEventWithAFreshClientEventId)
{
    ShareRepositoryFixture f;
    testsupport::runTask(f.repository.recordEvent(15, QStringLiteral("copy_link"), QStringLiteral("link")));
    EXPECT_EQ(f.last().method, "POST");
    EXPECT_EQ(f.last().path, "/api/v1/share-links/15/events");
    // Guards the dereference below, as a body that isn't JSON leaves this empty.
    ASSERT_TRUE(f.last().json);
    const Json body = *f.last().json;
    EXPECT_EQ(body.at("event_type"), "copy_link");
    EXPECT_EQ(body.at("share_mode"), "link");
    const QString eventId = QString::fromStdString(body.at("client_event_id").get<std::string>());
    EXPECT_TRUE(isUuidV4(eventId));
    // The id can't be known beforehand, so the one just read is spliced into the expected text.
    // That leaves the order and the absence of extra keys to be checked.
    EXPECT_EQ(body.dump(),
        R"({"event_type":"copy_link","share_mode":"link","client_event_id":")" + eventId.toStdString() + R"("})");
}

TEST(NetworkShareRepositoryTest, ResolveTargetUsesThePublicPathOutsideTheApiBase)
{
    ShareRepositoryFixture f;
    // Registered by prefix because the token is the last part of the path.
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/public/v1/shares/"),
        testsupport::always(FakeResponse::envelope(
            Json { { "status", "available" }, { "app_target", Json { { "type", "post" }, { "id", "12" } } } })));
    // The token holds characters that would otherwise split the path or start a query or fragment.
    // Escaped, "a/b c?d#e" becomes a%2Fb%20c%3Fd%23e and stays a single segment.
    const ShareTarget target = testsupport::runTask(f.repository.resolveTarget(QStringLiteral("a/b c?d#e")));
    // The reply gives the id as the text "12", which must decode to the number.
    EXPECT_EQ(target, (ShareTarget { QStringLiteral("post"), 12 }));
    EXPECT_EQ(f.last().path, "/api/public/v1/shares/a%2Fb%20c%3Fd%23e");
    EXPECT_TRUE(f.last().rawQuery.isEmpty());
    // Takes the scheme and host from the API base and replaces the rest: its path /api/v1, the
    // query x=1 and the fragment f must not show up in the result.
    EXPECT_EQ(NetworkShareRepository::publicShareUrl(QStringLiteral("https://api.example.com/api/v1?x=1#f"),
                  QStringLiteral("tok")),
        "https://api.example.com/api/public/v1/shares/tok");
}

TEST(NetworkShareRepositoryTest, ResolutionsTheServerDoesNotCallAvailableFail)
{
    // In turn: a status other than available, no status at all, no target, a target that isn't an
    // object, and data that isn't an object. The first two carry a valid target, which shows that
    // a good target alone isn't enough.
    const Json answers[] = {
        Json { { "status", "expired" }, { "app_target", Json { { "type", "post" }, { "id", 1 } } } },
        Json { { "app_target", Json { { "type", "post" }, { "id", 1 } } } },
        Json { { "status", "available" } },
        Json { { "status", "available" }, { "app_target", "post:1" } },
        Json::array(),
    };
    for (const Json &answer : answers) {
        SCOPED_TRACE(answer.dump());
        // Built inside the loop, so each answer meets a new server and client.
        ShareRepositoryFixture f;
        f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/public/v1/shares/"),
            testsupport::always(FakeResponse::envelope(answer)));
        try {
            (void)testsupport::runTask(f.repository.resolveTarget(QStringLiteral("tok")));
            ADD_FAILURE() << "expected an ApiException";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        }
    }
}

} // namespace
