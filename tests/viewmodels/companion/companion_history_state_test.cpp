#include "viewmodels/companion/companion_history_detail_state.h"
#include "viewmodels/companion/companion_history_state.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kHistoryPath = QStringLiteral("/api/v1/companion/provider/history");

Json historySegment(const char *id, const char *status = "completed", Json appeals = Json::array())
{
    return Json { { "id", id }, { "booking_id", "b1" }, { "product_title", "城市漫步" }, { "status", status },
        { "provider_income_minor", 15000 }, { "allowed_actions", Json::array({ "appeal" }) }, { "appeals", appeals } };
}

class CompanionHistoryStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        net.server.on(QStringLiteral("GET"), kHistoryPath, [](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
                return FakeResponse::envelope({ { "items", Json::array({ historySegment("s2"), historySegment("s3") }) } });
            return FakeResponse::envelope({ { "items", Json::array({ historySegment("s1"), historySegment("s2") }) },
                { "next_cursor", "c2" } });
        });
        net.server.onPrefix(QStringLiteral("GET"), kHistoryPath + QStringLiteral("/"),
            [this](const RecordedRequest &) { return detail; });
        net.server.onPrefix(QStringLiteral("POST"), kHistoryPath + QStringLiteral("/"), [this](const RecordedRequest &request) {
            writes.append(request);
            return write;
        });
    }

    [[nodiscard]] int reads(const QString &path) const { return net.server.requestCount(QStringLiteral("GET"), path); }

    FakeResponse detail = FakeResponse::envelope(historySegment("s/1", "in_service"));
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The list asks for "cursor" alone (no limit), keeps the first copy of a segment seen on two pages, and shows the
// segment's own status.
TEST_F(CompanionHistoryStateTest, PagesAskOnlyForTheirCursorAndRowsAreUnique)
{
    CompanionHistoryState state(container, net.clock);
    const std::shared_ptr<PagedStore> list = state.list();
    list->start();
    testsupport::runUntil([&] { return list->count() == 2; });
    EXPECT_EQ(net.server.requests().last().rawQuery, QString());
    list->more();
    testsupport::runUntil([&] { return list->count() == 3; });
    EXPECT_EQ(net.server.requests().last().rawQuery, QStringLiteral("cursor=c2"));
    QStringList ids;
    for (const PagedItem &row : list->items())
        ids.append(row.key);
    EXPECT_EQ(ids, (QStringList { QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3") }));

    // The refresh reads the first page anew and goes back to it alone.
    const int before = reads(kHistoryPath);
    testsupport::runTask(state.refresh());
    EXPECT_EQ(reads(kHistoryPath), before + 1);
    EXPECT_EQ(list->count(), 2);
}

// One record opens at a time, not again within 500 ms of the last start; once it closed every loaded page reads
// again.
TEST_F(CompanionHistoryStateTest, OneRecordOpensAtATimeAndItsCloseReloadsTheLoadedPages)
{
    CompanionHistoryState state(container, net.clock);
    const std::shared_ptr<PagedStore> list = state.list();
    list->start();
    testsupport::runUntil([&] { return list->count() == 2; });
    list->more();
    testsupport::runUntil([&] { return list->count() == 3; });

    QStringList pushed;
    auto closed = std::make_shared<Completer<void>>();
    const CompanionHistoryState::Push push = [&pushed, closed](QString location) {
        pushed.append(location);
        return closed->future();
    };
    bool opened = false;
    bool done = false;
    fireAndForget([](CompanionHistoryState &state, CompanionHistoryState::Push push, bool &opened, bool &done) -> QCoro::Task<void> {
        auto opening = state.open(QStringLiteral("a/1"), std::move(push));
        opened = co_await std::move(opening);
        done = true;
    }(state, push, opened, done));
    testsupport::runUntil([&] { return pushed.size() == 1; });
    EXPECT_EQ(pushed.first(), QStringLiteral("/companion/provider/history/a%2F1"));
    EXPECT_FALSE(testsupport::runTask(state.open(QStringLiteral("a/2"), push)));

    const int before = reads(kHistoryPath);
    closed->complete();
    testsupport::runUntil([&] { return done; });
    EXPECT_TRUE(opened);
    testsupport::runUntil([&] { return reads(kHistoryPath) == before + 2; });
    EXPECT_EQ(list->count(), 3);

    // The close came within 500 ms of the start on this clock: a tap now is dropped, one 500 ms later opens.
    auto again = std::make_shared<Completer<void>>();
    again->complete();
    const CompanionHistoryState::Push instant = [again](QString) { return again->future(); };
    EXPECT_FALSE(testsupport::runTask(state.open(QStringLiteral("a/1"), instant)));
    net.clock.advance(CompanionHistoryState::kOpenInterval);
    EXPECT_TRUE(testsupport::runTask(state.open(QStringLiteral("a/1"), instant)));
}

// An appeal goes through the runner under "history-appeal-" and the id with the trimmed reason; a failed send keeps
// its key for the same reason, the segment and the list read again either way, and the success notice lasts 4 s.
TEST_F(CompanionHistoryStateTest, AnAppealRunsThroughTheRunnerAndReadsTheSegmentAgain)
{
    CompanionHistoryDetailState state(container, QStringLiteral("s/1"), net.clock);
    testsupport::runUntil([&] { return state.state().detail.hasValue() && !state.state().detail.isLoading(); });
    EXPECT_EQ(net.server.requests().last().path, kHistoryPath + QStringLiteral("/s%2F1"));
    const int detailReads = reads(kHistoryPath + QStringLiteral("/s%2F1"));

    EXPECT_FALSE(testsupport::runTask(state.appeal(QStringLiteral(" \u3000 "))));
    EXPECT_TRUE(writes.isEmpty());

    write = FakeResponse::json(500, Json { { "code", 50001 }, { "message", "服务繁忙" } });
    EXPECT_FALSE(testsupport::runTask(state.appeal(QStringLiteral("  报酬未结算\u3000"))));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, kHistoryPath + QStringLiteral("/s%2F1/appeals"));
    EXPECT_EQ(writes.at(0).json->dump(), Json({ { "reason", "报酬未结算" } }).dump());
    EXPECT_TRUE(state.state().commandFailure);
    EXPECT_TRUE(state.state().notice.isEmpty());
    testsupport::runUntil([&] { return reads(kHistoryPath + QStringLiteral("/s%2F1")) == detailReads + 1; });

    write = FakeResponse::envelope(Json::object());
    state.dismissError();
    net.clock.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(testsupport::runTask(state.appeal(QStringLiteral("报酬未结算"))));
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(1).header("Idempotency-Key"), writes.at(0).header("Idempotency-Key"));
    EXPECT_FALSE(writes.at(1).header("Idempotency-Key").isEmpty());
    EXPECT_EQ(state.state().notice, CompanionHistoryDetailState::kAppealSent);
    EXPECT_FALSE(state.state().commandFailure);
    testsupport::runUntil([&] { return reads(kHistoryPath + QStringLiteral("/s%2F1")) == detailReads + 2; });

    net.clock.advance(std::chrono::milliseconds(3999));
    testsupport::drainEvents();
    EXPECT_FALSE(state.state().notice.isEmpty());
    net.clock.advance(std::chrono::milliseconds(1));
    testsupport::drainEvents();
    EXPECT_TRUE(state.state().notice.isEmpty());

    // A new intent after the success is a new key.
    net.clock.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(testsupport::runTask(state.appeal(QStringLiteral("报酬未结算"))));
    EXPECT_NE(writes.at(2).header("Idempotency-Key"), writes.at(1).header("Idempotency-Key"));
}

// A holder gone while its appeal is on the wire changes nothing when the answer comes.
TEST_F(CompanionHistoryStateTest, AnAppealAnsweredAfterItsPageClosedTouchesNothing)
{
    write = FakeResponse::envelope(Json::object()).withDelay(200);
    auto state = std::make_unique<CompanionHistoryDetailState>(container, QStringLiteral("s1"), net.clock);
    testsupport::runUntil([&] { return state->state().detail.hasValue(); });
    bool finished = false;
    bool sent = true;
    fireAndForget([](CompanionHistoryDetailState &state, bool &sent, bool &finished) -> QCoro::Task<void> {
        auto appealing = state.appeal(QStringLiteral("说明"));
        sent = co_await std::move(appealing);
        finished = true;
    }(*state, sent, finished));
    testsupport::runUntil([&] { return writes.size() == 1; });
    state.reset();
    testsupport::runUntil([&] { return finished; });
    EXPECT_FALSE(sent);
    testsupport::runUntil([&] { return !container.read(companionCommandsProvider).isLoading(); });
}

// A record that is not the account's is the read's error, for the record view to tell apart.
TEST_F(CompanionHistoryStateTest, AMissingRecordIsTheReadsError)
{
    detail = FakeResponse::json(404, Json { { "code", 40401 }, { "message", "服务记录不存在" } });
    CompanionHistoryDetailState state(container, QStringLiteral("gone"), net.clock);
    testsupport::runUntil([&] { return state.state().detail.hasError(); });
    try {
        std::rethrow_exception(state.state().detail.error());
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_EQ(error.code(), 40401);
    }
    const int before = reads(kHistoryPath + QStringLiteral("/gone"));
    testsupport::runTask(state.pullRefresh());
    EXPECT_EQ(reads(kHistoryPath + QStringLiteral("/gone")), before + 1);
    EXPECT_TRUE(state.state().detail.hasError());
}

} // namespace
