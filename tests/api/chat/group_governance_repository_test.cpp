/*
 * Tests how group management changes are submitted, retried and waited for. The wait polls the
 * server one second apart on a fake clock, so the tests drive it by turns: run until it ends or
 * has a timer pending, then advance the clock. It ends on completion, on a status needing
 * attention, after twelve polls, or when the caller's check says the result is no longer current.
 * Change ids go into the path, including those that come back in replies.
 */
#include "api/chat/group_governance_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "async/completer.h"
#include "models/chat/chat_group_member.h"
#include "platform/http/request_ids.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;

const QString kChangesPath = QStringLiteral("/api/v1/chat-groups/3/management-changes");

struct GovernanceFixture : testsupport::NetworkClientFixture {
    GovernanceFixture()
    {
        // Answers requests that a test doesn't route itself. The status stays at running, so a
        // wait that relies on this reply uses up its polls.
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"),
            testsupport::always(FakeResponse::envelope(Json { { "id", 77 }, { "status", "running" } })));
    }
    NetworkGroupGovernanceRepository network { client(), &clock };
    GroupGovernanceRepository &repository = network; // the defaults are the interface's
    const testsupport::RecordedRequest &last() const { return server.requests().last(); }

    // A destructor body runs before the members are destroyed, so requests end while network still
    // exists.
    ~GovernanceFixture() { endRequests(); }
};

TEST(GroupGovernanceRepositoryTest, RequestsCarryTheirBodiesAndStableKeys)
{
    GovernanceFixture f;
    ChatGroupMember member;
    member.userId = 12;
    member.version = 4;
    (void)testsupport::runTask(f.repository.submit(3, member, QStringLiteral("admin")));
    const QByteArray firstKey = f.last().header("Idempotency-Key");
    EXPECT_EQ(f.last().path, kChangesPath);
    EXPECT_EQ(f.last().body, QByteArray(R"({"target_user_id":12,"member_version":4,"action":"admin"})"));
    // The key is derived from group 3, user 12, member version 4 and the action, so the same
    // change repeats the key and the bump to version 5 below gives a new one.
    EXPECT_EQ(firstKey, RequestIds::stable(QStringLiteral("governance:3:12:4:admin")).toUtf8());
    (void)testsupport::runTask(f.repository.submit(3, member, QStringLiteral("admin")));
    EXPECT_EQ(f.last().header("Idempotency-Key"), firstKey);
    member.version = 5;
    (void)testsupport::runTask(f.repository.submit(3, member, QStringLiteral("admin")));
    EXPECT_NE(f.last().header("Idempotency-Key"), firstKey);

    (void)testsupport::runTask(f.repository.retry(3, QStringLiteral("77")));
    EXPECT_EQ(f.last().path, kChangesPath + QStringLiteral("/77/retry"));
    (void)testsupport::runTask(f.repository.pending(3));
    EXPECT_EQ(f.last().path, kChangesPath + QStringLiteral("/pending"));
    (void)testsupport::runTask(f.repository.notices());
    EXPECT_TRUE(f.last().rawQuery.isEmpty());
    (void)testsupport::runTask(f.repository.notices(QStringLiteral("n5")));
    EXPECT_EQ(f.last().rawQuery, QStringLiteral("before=n5"));
    testsupport::runTask(f.repository.markRead({ QStringLiteral("1"), QStringLiteral("2") }));
    EXPECT_EQ(f.last().path, QStringLiteral("/api/v1/me/group-management-notices/read"));
    EXPECT_EQ(f.last().body, QByteArray(R"({"ids":["1","2"]})"));
}

TEST(GroupGovernanceRepositoryTest, ChangeIdsStayOneSegment)
{
    struct Case {
        QString id;
        QString segment; // empty: refused before any request
    };
    // Encoding turns slashes and question marks into data, so ../../7 becomes one segment. It
    // can't help with . and .., because dots stay as they are and URL rules treat such segments as
    // steps in the path; these and the empty id are refused.
    const Case cases[] = {
        { QStringLiteral("a/b"), QStringLiteral("a%2Fb") },
        { QStringLiteral("x?y=1"), QStringLiteral("x%3Fy%3D1") },
        { QStringLiteral("../../7"), QStringLiteral("..%2F..%2F7") },
        { QStringLiteral(".."), {} },
        { QStringLiteral("."), {} },
        { QString(), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        GovernanceFixture f;
        if (c.segment.isEmpty()) {
            EXPECT_THROW((void)testsupport::runTask(f.repository.retry(3, c.id)), std::invalid_argument);
            EXPECT_TRUE(f.server.requests().isEmpty());
            continue;
        }
        (void)testsupport::runTask(f.repository.retry(3, c.id));
        EXPECT_EQ(f.last().path, kChangesPath + QLatin1Char('/') + c.segment + QStringLiteral("/retry"));
        EXPECT_TRUE(f.last().rawQuery.isEmpty());
    }

    GovernanceFixture f;
    // The wait takes its next id from the latest reply: the first poll asks for a%2Fb and gets
    // back .., and the second poll throws before sending. That is why just one request is
    // recorded.
    f.server.onPrefix(QStringLiteral("GET"), kChangesPath + QLatin1Char('/'),
        testsupport::always(FakeResponse::envelope(Json { { "id", ".." }, { "status", "running" } })));
    Completer<Json> waiting;
    waiting.completeFrom(f.repository.waitFor(3, Json { { "id", "a/b" }, { "status", "running" } }, {}));
    for (int i = 0; i < 3 && !waiting.isCompleted(); ++i) {
        testsupport::runUntil([&] { return waiting.isCompleted() || f.clock.pendingTimerCount() == 1; });
        if (!waiting.isCompleted())
            f.clock.advance(1s);
    }
    EXPECT_THROW((void)testsupport::runTask(waiting.future()), std::invalid_argument);
    ASSERT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(f.last().path, kChangesPath + QStringLiteral("/a%2Fb"));
}

// Runs a wait to its end and returns the message of its business error, or the word completed if
// it succeeds; that word is the helper's own, not a status from the server. Other exception types
// pass through. An empty isCurrent does not stop the wait.
QString governanceFailure(GovernanceFixture &f, Json change, std::function<bool()> isCurrent = {})
{
    Completer<Json> waiting;
    waiting.completeFrom(f.repository.waitFor(3, std::move(change), std::move(isCurrent)));
    // Each poll waits a second on the clock; the clock moves once the poll is waiting again.
    for (int i = 0; i < 14 && !waiting.isCompleted(); ++i) {
        // One pending timer means the wait has reached its delay; advancing sooner would move the
        // clock before that timer exists.
        testsupport::runUntil([&] { return waiting.isCompleted() || f.clock.pendingTimerCount() == 1; });
        if (!waiting.isCompleted())
            f.clock.advance(1s);
    }
    try {
        (void)testsupport::runTask(waiting.future());
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        return error.message();
    }
    return QStringLiteral("completed");
}

TEST(GroupGovernanceRepositoryTest, WaitForPollsAtMostTwelveTimes)
{
    {
        GovernanceFixture f;
        const Json done { { "id", 1 }, { "status", "completed" } };
        // An already completed change comes back unchanged without a request, and needs_attention
        // below fails just as early.
        EXPECT_EQ(testsupport::runTask(f.repository.waitFor(3, done, [] { return true; })), done);
        EXPECT_TRUE(f.server.requests().isEmpty());
        EXPECT_EQ(governanceFailure(f, Json { { "id", 1 }, { "status", "needs_attention" } }),
            QStringLiteral("群管理变更尚未同步完成，请在群设置中重试同步"));
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
    {
        GovernanceFixture f;
        // The wait gives up after twelve polls; the helper's 14 rounds leave room for a thirteenth
        // to show up in the count.
        EXPECT_EQ(governanceFailure(f, Json { { "id", 77 }, { "status", "running" } }),
            QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果"));
        EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kChangesPath + QStringLiteral("/77")), 12);
    }
    {
        GovernanceFixture f;
        int polls = 0;
        // Answers running once and completed on the second poll, where the polling must stop.
        f.server.on(QStringLiteral("GET"), kChangesPath + QStringLiteral("/77"), [&polls](const auto &) {
            return FakeResponse::envelope(Json { { "id", 77 }, { "status", ++polls == 2 ? "completed" : "running" } });
        });
        EXPECT_EQ(governanceFailure(f, Json { { "id", 77 }, { "status", "running" } }), QStringLiteral("completed"));
        EXPECT_EQ(polls, 2);
    }
    {
        GovernanceFixture f;
        bool current = true;
        f.server.on(QStringLiteral("GET"), kChangesPath + QStringLiteral("/77"), [&current](const auto &) {
            // The change completes, but current turns false during that same reply. The wait must
            // check again after the reply, so the result is dropped and the caller gets the
            // message for a change still syncing.
            current = false;
            return FakeResponse::envelope(Json { { "id", 77 }, { "status", "completed" } });
        });
        EXPECT_EQ(governanceFailure(f, Json { { "id", 77 }, { "status", "running" } }, [&current] { return current; }),
            QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果"));
    }
}

} // namespace
