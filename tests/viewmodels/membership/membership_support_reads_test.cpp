/*
 * Drives the history and detail state holders for membership support requests against a fake HTTP
 * server, and checks their state as well as the requests they send. A shared fixture holds the
 * canned answers and the session identity; its handlers look these up when a request arrives, so a
 * test can change them between two reads of one controller, or during a read. A successful refresh
 * asks for the capabilities first and then for the list page or the single question, which is why
 * several checks look at the second recorded line. The expected messages are compared as exact
 * text.
 */
#include "viewmodels/membership/membership_support_detail_state.h"
#include "viewmodels/membership/membership_support_history_state.h"

#include "api/client/network_client_fixture.h"
#include "api/membership/membership_support_records.h"
#include "api/membership/membership_support_repository.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Expected both for a server failure and for an answer that arrives but does not fit the read: a
// repeated cursor, another order's question or another question's id.
const QString kSupportSyncFailed = QStringLiteral("同步失败，请重试；已输入的说明仍保留");
const QString kSupportDenied = QStringLiteral("当前无法访问这条购买支持记录，请重新确认身份");

// One flag drives both switches, so a test that turns querying off turns submission off too.
Json supportReadsCapabilities(bool query)
{
    return Json { { "unicode_version", "13.0.0" }, { "message_max_graphemes", 2000 }, { "message_max_utf8_bytes", 16384 },
        { "topics", Json::array({ "payment_delivery", "refund", "other" }) }, { "query_enabled", query },
        { "submission_enabled", query } };
}

// Topic, version and times are fixed, so two requests built with the same id differ only in what
// the caller passes. The default status "received" gives can_append false; only
// "needs_information" gives true.
Json supportReadsRequest(const char *id, std::optional<const char *> orderId = std::nullopt, const char *status = "received",
    Json updates = Json::array())
{
    Json request { { "request_id", id }, { "topic", "refund" }, { "status", status }, { "version", 1 },
        { "received_at", "2026-03-01T08:00:00Z" }, { "updated_at", "2026-03-01T09:30:00Z" },
        { "can_append", std::string(status) == "needs_information" }, { "updates", std::move(updates) } };
    // The key is present even without an order, then holding an explicit null.
    request["order_id"] = orderId ? Json(*orderId) : Json(nullptr);
    return request;
}

// has_more and next_cursor come from the same optional and so cannot disagree: "c-2" gives true
// with "c-2", no value gives false with null.
Json supportReadsPage(Json items, std::optional<const char *> next = std::nullopt)
{
    Json page { { "items", std::move(items) }, { "has_more", next.has_value() }, { "server_time", "2026-03-02T00:00:00Z" } };
    page["next_cursor"] = next ? Json(*next) : Json(nullptr);
    return page;
}

// The support API of one account: capabilities, the history's pages by cursor and the questions by id.
struct SupportReadsFixture : testsupport::NetworkClientFixture {
    bool queryEnabled = true;
    QHash<QString, FakeResponse> pages; // by cursor, "" for the first page
    QHash<QString, FakeResponse> questions; // by request id
    // When set, this replaces the generated capabilities answer entirely, and queryEnabled no
    // longer has an effect. Tests use it to add a delay that holds a read open.
    std::optional<FakeResponse> capabilitiesAnswer;
    // Read afresh on every record() call, so assigning a new value in mid-read acts as a change of
    // session.
    SessionIdentity identity { 3, QStringLiteral("10001") };

    // The handlers capture this and consult the maps per request, so answers may be set after
    // construction and replaced later.
    SupportReadsFixture()
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/support-capabilities"),
            [this](const RecordedRequest &) {
                return capabilitiesAnswer ? *capabilitiesAnswer : FakeResponse::envelope(supportReadsCapabilities(queryEnabled));
            });
        // One handler serves both the list and single questions. The registered prefix has no
        // trailing slash so that the list path matches as well; the slash then tells the two
        // apart.
        server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership-support-requests"),
            [this](const RecordedRequest &request) {
                const QString prefix = QStringLiteral("/api/v1/me/membership-support-requests/");
                if (request.path.startsWith(prefix)) {
                    // The id is decoded from the path, so the keys of questions are plain ids. An
                    // id without an entry gets a 404.
                    const QString id = QUrl::fromPercentEncoding(request.path.mid(prefix.size()).toUtf8());
                    return questions.value(id, FakeResponse::json(404, Json { { "code", 40401 }, { "message", "不存在" } }));
                }
                // Stays default-constructed when the query has no cursor, which is the key that
                // pages.insert({}, ...) uses for the first page.
                QString cursor;
                for (const auto &[key, value] : request.query) {
                    if (key == u"cursor")
                        cursor = value;
                }
                // A cursor no test prepared is answered with a 500, so an unexpected page read
                // surfaces as an error instead of an empty list.
                return pages.value(cursor, FakeResponse::json(500, Json { { "code", 50000 }, { "message", "失败" } }));
            });
    }
    // Runs while the fixture's members still exist, which matters because the handlers use them
    // through this.
    ~SupportReadsFixture() { endRequests(); }

    // sessionScope is the record at the time of this call, while currentSessionScope computes it
    // anew on each call. The two differ once identity is reassigned. The callback captures this,
    // so a controller holding the scope must not outlive the fixture.
    MembershipSupportReadScope scope(bool signedIn = true)
    {
        MembershipSupportReadScope made;
        made.signedIn = signedIn;
        made.sessionScope = record();
        made.currentSessionScope = [this] { return record(); };
        return made;
    }
    MembershipSupportSessionRecord record() const
    {
        return { identity, QStringLiteral("prod"), QStringLiteral("https://api.test/api/v1"), QStringLiteral("prod") };
    }
    std::shared_ptr<MembershipSupportRepository> repository()
    {
        return std::make_shared<NetworkMembershipSupportRepository>(client());
    }
    // Lists requests in recorded order as method, path and raw query, with the question mark left
    // out when there is no query.
    QStringList lines() const
    {
        QStringList made;
        for (const RecordedRequest &request : server.requests())
            made.append(request.method + u' ' + request.path + (request.rawQuery.isEmpty() ? QString() : u'?' + request.rawQuery));
        return made;
    }
};

QStringList supportReadsIds(const QList<SupportRequest> &items)
{
    QStringList ids;
    for (const SupportRequest &item : items)
        ids.append(item.requestId);
    return ids;
}

// Tests create their controllers as locals, so these are gone before the fixture that their scope
// points to.
class MembershipSupportHistoryTest : public ::testing::Test, protected SupportReadsFixture {
protected:
    std::unique_ptr<MembershipSupportHistoryState> history(
        std::optional<QString> orderId = std::nullopt, bool signedIn = true)
    {
        return std::make_unique<MembershipSupportHistoryState>(repository(), scope(signedIn), std::move(orderId));
    }
};

// sr-2 is on both pages, the second time as "replied". The merged list has three entries rather
// than four, and sr-2 keeps index 1 with the newer status.
TEST_F(MembershipSupportHistoryTest, PagesThroughQuestionsAndUpdatesARepeatedOneInPlace)
{
    pages.insert({}, FakeResponse::envelope(supportReadsPage(
        Json::array({ supportReadsRequest("sr-1"), supportReadsRequest("sr-2") }), "c-2")));
    pages.insert(QStringLiteral("c-2"), FakeResponse::envelope(supportReadsPage(
        Json::array({ supportReadsRequest("sr-2", std::nullopt, "replied"), supportReadsRequest("sr-3") }))));
    auto controller = history();
    testsupport::runTask(controller->refresh());
    EXPECT_EQ(supportReadsIds(controller->items()), (QStringList { "sr-1", "sr-2" }));
    EXPECT_TRUE(controller->state().hasMore);
    EXPECT_EQ(controller->state().nextCursor, QStringLiteral("c-2"));
    EXPECT_TRUE(controller->state().queryEnabled);
    EXPECT_FALSE(controller->state().loading);

    testsupport::runTask(controller->loadMore());
    EXPECT_EQ(supportReadsIds(controller->items()), (QStringList { "sr-1", "sr-2", "sr-3" }));
    EXPECT_EQ(controller->items().at(1).status, SupportStatus::replied);
    EXPECT_FALSE(controller->state().hasMore);
    EXPECT_FALSE(controller->state().nextCursor);
    EXPECT_FALSE(controller->state().errorMessage);
    // One for the refresh and one for loadMore. The second read asks for the capabilities again
    // too, hence four requests in all.
    EXPECT_EQ(controller->state().readGeneration, 2);
    EXPECT_EQ(lines(), (QStringList { "GET /api/v1/membership/support-capabilities", "GET /api/v1/me/membership-support-requests?limit=20",
                           "GET /api/v1/membership/support-capabilities",
                           "GET /api/v1/me/membership-support-requests?limit=20&cursor=c-2" }));

    // The end of the list: a further page is not asked for.
    server.clear();
    testsupport::runTask(controller->loadMore());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(controller->state().readGeneration, 2);
}

// The page fetched with c-2 names c-2 as its successor, so following it would never end. The whole
// page is refused: sr-9 is not added, and sr-1 stays.
TEST_F(MembershipSupportHistoryTest, RefusesANextPageThatRepeatsItsCursorAndKeepsTheEarlierQuestions)
{
    pages.insert({}, FakeResponse::envelope(supportReadsPage(Json::array({ supportReadsRequest("sr-1") }), "c-2")));
    pages.insert(QStringLiteral("c-2"),
        FakeResponse::envelope(supportReadsPage(Json::array({ supportReadsRequest("sr-9") }), "c-2")));
    auto controller = history();
    testsupport::runTask(controller->refresh());
    testsupport::runTask(controller->loadMore());
    EXPECT_EQ(controller->state().errorMessage, kSupportSyncFailed);
    EXPECT_EQ(supportReadsIds(controller->items()), QStringList { "sr-1" });
    EXPECT_FALSE(controller->state().loadingMore);
}

// A single question about mo-2 rejects the whole page, including sr-1, which does belong to the
// requested order.
TEST_F(MembershipSupportHistoryTest, AnOrderHistoryAsksForItsOrderAndRefusesAQuestionAboutAnother)
{
    pages.insert({}, FakeResponse::envelope(supportReadsPage(
        Json::array({ supportReadsRequest("sr-1", "mo-1"), supportReadsRequest("sr-2", "mo-2") }))));
    auto controller = history(QStringLiteral("mo-1"));
    testsupport::runTask(controller->refresh());
    // Index 0 is the capabilities request. value() yields an empty string if the second request is
    // absent, so the check fails without an out-of-range access.
    EXPECT_EQ(lines().value(1), QStringLiteral("GET /api/v1/me/membership-support-requests?limit=20&order_id=mo-1"));
    EXPECT_EQ(controller->state().errorMessage, kSupportSyncFailed);
    EXPECT_TRUE(controller->items().isEmpty());
}

TEST_F(MembershipSupportHistoryTest, QueryingSwitchedOffOrADenialEmptiesTheList)
{
    struct Case {
        const char *name;
        std::function<void(SupportReadsFixture &)> arrange;
        QString text;
    };
    const QList<Case> cases {
        { "query off", [](SupportReadsFixture &f) { f.queryEnabled = false; }, QStringLiteral("购买支持查询暂未开放") },
        { "denied", [](SupportReadsFixture &f) {
             f.pages.insert({}, FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权" } }));
         }, kSupportDenied },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case arranged. Each case then loads one question with a next
        // cursor first, so that there is a list, a cursor and hasMore to clear.
        queryEnabled = true;
        pages.clear();
        pages.insert({}, FakeResponse::envelope(supportReadsPage(Json::array({ supportReadsRequest("sr-1") }), "c-2")));
        auto controller = history();
        testsupport::runTask(controller->refresh());
        ASSERT_EQ(controller->items().size(), 1);
        c.arrange(*this);
        testsupport::runTask(controller->refresh());
        EXPECT_TRUE(controller->items().isEmpty());
        EXPECT_FALSE(controller->state().hasMore);
        EXPECT_FALSE(controller->state().nextCursor);
        EXPECT_EQ(controller->state().errorMessage, c.text);
        // A 403 on the list leaves queryEnabled true, because the capabilities answer before it
        // still allowed querying.
        EXPECT_EQ(controller->state().queryEnabled, std::string(c.name) != "query off");
    }
}

// Unlike a 403, a 409 leaves the list in place and has a message of its own.
TEST_F(MembershipSupportHistoryTest, AFailedRefreshKeepsTheQuestionsShown)
{
    pages.insert({}, FakeResponse::envelope(supportReadsPage(Json::array({ supportReadsRequest("sr-1") }))));
    auto controller = history();
    testsupport::runTask(controller->refresh());
    pages.insert({}, FakeResponse::json(409, Json { { "code", 40900 }, { "message", "冲突" } }));
    testsupport::runTask(controller->refresh());
    EXPECT_EQ(controller->state().errorMessage, QStringLiteral("支持记录已更新，请查看当前状态后再提交"));
    EXPECT_EQ(supportReadsIds(controller->items()), QStringList { "sr-1" });
}

// The generation stays 0, so a signed-out refresh is turned away before it counts as a read.
TEST_F(MembershipSupportHistoryTest, SignedOutReadsNothing)
{
    auto controller = history(std::nullopt, false);
    testsupport::runTask(controller->refresh());
    EXPECT_EQ(controller->state().errorMessage, QStringLiteral("请先登录后查看购买支持"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(controller->state().readGeneration, 0);
}

TEST_F(MembershipSupportHistoryTest, AReadThatEndsAfterTheSessionChangedChangesNothing)
{
    pages.insert({}, FakeResponse::envelope(supportReadsPage(Json::array({ supportReadsRequest("sr-1") }))));
    // The delay leaves time to switch the identity while the capabilities answer is still pending.
    capabilitiesAnswer = FakeResponse::envelope(supportReadsCapabilities(true)).withDelay(150);
    auto controller = history();
    int changes = 0;
    QObject::connect(controller.get(), &StateHolderBase::stateChanged, [&changes] { ++changes; });
    auto reading = controller->refresh();
    // Waits until the server has seen the request, so that the switch below falls inside the read
    // and not before it.
    testsupport::runUntil([&] { return !server.requests().isEmpty(); });
    ASSERT_TRUE(controller->state().loading);
    // Taken after loading was announced; from here on the outdated read may not signal any change.
    const int before = changes;
    identity = SessionIdentity { 4, QStringLiteral("10002") };
    testsupport::runTask(std::move(reading));
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(controller->items().isEmpty());
    // The list request is missing: the read stops after the capabilities once the session no
    // longer matches.
    EXPECT_EQ(lines(), QStringList { "GET /api/v1/membership/support-capabilities" });
    // A disposed controller reads nothing more.
    controller->dispose();
    server.clear();
    // Restores the original session, so a mismatch cannot be the reason that the disposed
    // controller sends nothing.
    identity = SessionIdentity { 3, QStringLiteral("10001") };
    testsupport::runTask(controller->refresh());
    EXPECT_TRUE(server.requests().isEmpty());
}

class MembershipSupportDetailTest : public ::testing::Test, protected SupportReadsFixture {
protected:
    std::unique_ptr<MembershipSupportDetailState> detail(const QString &id = QStringLiteral("sr-7"))
    {
        return std::make_unique<MembershipSupportDetailState>(repository(), scope(), id);
    }
    // Stores under sr-7 whatever id the JSON carries, which lets a test answer the sr-7 path with
    // a different question.
    void answer(const Json &request) { questions.insert(QStringLiteral("sr-7"), FakeResponse::envelope(request)); }
};

// All cases run on one controller, and none of them confirms the question again, so the request
// from the first refresh has to survive three unsuccessful ones in a row.
TEST_F(MembershipSupportDetailTest, ConfirmsTheQuestionAndKeepsItUnconfirmedWhenARefreshCannotConfirmIt)
{
    answer(supportReadsRequest("sr-7", "mo-1", "needs_information",
        Json::array({ Json { { "update_id", "u-1" }, { "kind", "staff_reply" }, { "message", "请补充付款截图" },
            { "created_at", "2026-03-01T09:30:00Z" } } })));
    auto controller = detail();
    testsupport::runTask(controller->refresh());
    ASSERT_TRUE(controller->state().request);
    EXPECT_TRUE(controller->state().confirmed);
    EXPECT_EQ(controller->state().request->updates.size(), 1);
    EXPECT_EQ(lines().value(1), QStringLiteral("GET /api/v1/me/membership-support-requests/sr-7"));

    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString text;
    };
    const QList<Case> cases {
        { "server failure", [this] {
             questions.insert(QStringLiteral("sr-7"), FakeResponse::json(500, Json { { "code", 50000 }, { "message", "失败" } }));
         },
            kSupportSyncFailed },
        { "another question", [this] { answer(supportReadsRequest("sr-8")); }, kSupportSyncFailed },
        { "query off", [this] { answer(supportReadsRequest("sr-7")); queryEnabled = false; }, QStringLiteral("购买支持查询暂未开放") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before arrange(), since the last case switches querying off itself.
        queryEnabled = true;
        c.arrange();
        testsupport::runTask(controller->refresh());
        ASSERT_TRUE(controller->state().request);
        // The answers prepared in the last two cases have status "received", so needsInformation
        // shows that neither replaced the question already held.
        EXPECT_EQ(controller->state().request->status, SupportStatus::needsInformation);
        EXPECT_FALSE(controller->state().confirmed);
        EXPECT_FALSE(controller->state().loading);
        EXPECT_EQ(controller->state().errorMessage, c.text);
    }

    // A 404 forgets the question.
    queryEnabled = true;
    // With no entry left, the handler falls back to its 404 answer.
    questions.clear();
    testsupport::runTask(controller->refresh());
    EXPECT_FALSE(controller->state().request);
    EXPECT_EQ(controller->state().errorMessage, kSupportDenied);
}

// The delay keeps the first refresh running while the second is called. Two requests in total,
// capabilities and question, belong to the first; a second full read would have made it four.
TEST_F(MembershipSupportDetailTest, ARefreshWhileOneRunsDoesNothing)
{
    answer(supportReadsRequest("sr-7"));
    capabilitiesAnswer = FakeResponse::envelope(supportReadsCapabilities(true)).withDelay(100);
    auto controller = detail();
    auto first = controller->refresh();
    // The second refresh must start only once the first has set loading, otherwise the overlap
    // would not be tested.
    testsupport::runUntil([&] { return controller->state().loading; });
    testsupport::runTask(controller->refresh());
    testsupport::runTask(std::move(first));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(controller->state().confirmed);
}

} // namespace
