/*
 * Checks the requests that NetworkMembershipSupportRepository sends and the answers it refuses.
 * The fixture installs one handler for all traffic, which picks an answer from the path and method
 * of the request, so a test just calls the repository and then inspects the last recorded request.
 * Two ids in the answers can be changed by a test, which lets the last one serve well-formed
 * replies that belong to something else.
 */
#include "api/membership/membership_support_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// A small but valid request: order_id is absent, there are no updates, and both times are equal,
// which the decoder allows.
Json supportRepositoryRequest(const char *requestId)
{
    return Json { { "request_id", requestId }, { "topic", "other" }, { "status", "received" }, { "version", 1 },
        { "received_at", "2024-05-01T00:00:00Z" }, { "updated_at", "2024-05-01T00:00:00Z" }, { "can_append", false },
        { "updates", Json::array() } };
}

struct SupportRepositoryFixture : testsupport::NetworkClientFixture {
    SupportRepositoryFixture()
    {
        // The order of the checks matters. Operation reads are recognized by their path first,
        // then every POST, then the list by the end of its path; what is left is taken as a read
        // of one request. The handler goes through this when a request arrives, so a test may
        // change the answer ids after the fixture is built.
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"), [this](const RecordedRequest &request) {
            if (request.path.contains(u"/membership-support-operations/"))
                return FakeResponse::envelope(Json { { "operation_id", operationAnswer }, { "state", "not_found" } });
            // The same answer serves a create and an append, so the posting test judges what was
            // sent and not the reply.
            if (request.method == u"POST")
                return FakeResponse::envelope(Json { { "operation_id", "op-1" }, { "state", "accepted" },
                    { "kind", "create_support_request" } });
            if (request.path.endsWith(u"/membership-support-requests"))
                return FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false },
                    { "server_time", "2024-05-01T00:00:00Z" } });
            return FakeResponse::envelope(supportRepositoryRequest(requestAnswer));
        });
    }
    // Called here because the handler reads members of this struct through its captured pointer.
    // They still exist in this destructor's body but are gone by the time the base destructor
    // runs.
    ~SupportRepositoryFixture() { endRequests(); }

    const RecordedRequest &last() const { return server.requests().last(); }
    // Leaves out the query, which the tests compare separately.
    QString lastLine() const { return last().method + u' ' + last().path; }

    // The space in both default ids makes the read test show how ids are escaped in a path.
    const char *requestAnswer = "sr 1";
    const char *operationAnswer = "op 1";
};

TEST(NetworkMembershipSupportRepositoryTest, CommandsPostTheirBodyUnderTheOperationId)
{
    SupportRepositoryFixture f;
    NetworkMembershipSupportRepository repository(f.client());
    const SupportCommand create
        = SupportCommand::create(QStringLiteral("问题"), QStringLiteral("op-1"), std::nullopt, SupportTopic::refund);
    (void)testsupport::runTask(repository.submit(create));
    EXPECT_EQ(f.lastLine(), QStringLiteral("POST /api/v1/me/membership-support-requests"));
    EXPECT_EQ(f.last().body.toStdString(), R"({"operation_id":"op-1","topic":"refund","message":"问题","order_id":null})");
    // The key equals the operation id in the body, so a repeated command goes out under the same
    // key.
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArray("op-1"));

    const SupportCommand append = SupportCommand::append(QStringLiteral("补充"), QStringLiteral("op-2"), QStringLiteral("sr/1"), 2);
    (void)testsupport::runTask(repository.submit(append));
    // The slash in the id must be escaped as %2F; left as it is, it would split the id into two
    // path segments.
    EXPECT_EQ(f.lastLine(), QStringLiteral("POST /api/v1/me/membership-support-requests/sr%2F1/supplements"));
    EXPECT_EQ(f.last().body.toStdString(), R"({"operation_id":"op-2","version":2,"message":"补充"})");
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArray("op-2"));
}

TEST(NetworkMembershipSupportRepositoryTest, ReadsAndTheirQueries)
{
    SupportRepositoryFixture f;
    NetworkMembershipSupportRepository repository(f.client());
    (void)testsupport::runTask(repository.listRequests(std::nullopt, std::nullopt));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/membership-support-requests"));
    // Absent filters are left out entirely, while the page size of 20 goes with each of the two
    // list calls.
    EXPECT_EQ(f.last().query, (QList<QPair<QString, QString>> { { "limit", "20" } }));
    (void)testsupport::runTask(repository.listRequests(QStringLiteral("c-2"), QStringLiteral("o-1")));
    // The list comparison is ordered: the order filter precedes the cursor, although listRequests
    // takes the cursor first.
    EXPECT_EQ(f.last().query, (QList<QPair<QString, QString>> { { "limit", "20" }, { "order_id", "o-1" }, { "cursor", "c-2" } }));

    EXPECT_EQ(testsupport::runTask(repository.loadRequest(QStringLiteral("sr 1"))).requestId, QStringLiteral("sr 1"));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/membership-support-requests/sr%201"));
    EXPECT_EQ(testsupport::runTask(repository.readOperation(QStringLiteral("op 1"))).state, QStringLiteral("not_found"));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/membership-support-operations/op%201"));
    // Reading an operation changes nothing, so it goes without the key that the commands carry.
    EXPECT_FALSE(f.last().hasHeader("Idempotency-Key"));
}

TEST(NetworkMembershipSupportRepositoryTest, AnAnswerForAnotherIdIsTheSupportError)
{
    SupportRepositoryFixture f;
    // Both answers decode without complaint; only the comparison with the id asked for can reveal
    // them.
    f.requestAnswer = "sr-2";
    f.operationAnswer = "op-2";
    NetworkMembershipSupportRepository repository(f.client());
    // Both calls are made while this list is built, before the first pass of the loop.
    for (const ApiException &error : { testsupport::failureOf<ApiException>(repository.loadRequest(QStringLiteral("sr-1"))),
             testsupport::failureOf<ApiException>(repository.readOperation(QStringLiteral("op-1"))) }) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("暂时无法确认购买支持信息，请重试"));
    }
}

} // namespace
