/*
 * Drives the bookmark group controller through the real network repository against a fake server,
 * and checks its state, its messages and the requests it sends. load() gives it a first snapshot,
 * and a command then carries that snapshot's revision. An answer either settles the command, as
 * saved or refused, or leaves it pending until checkOperation() and possibly retryOriginal()
 * resolve it. Removing a bookmark follows the same check-before-retry path with its own state
 * fields, and an unsettled change of either kind blocks new commands. The last test covers the
 * provider, which replaces the controller when the session identity changes.
 */
#include "stores/bookmark/bookmark_group_controller.h"

#include "api/bookmark/bookmark_group_operation.h"
#include "api/bookmark/bookmark_group_repository.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "api/bookmark/bookmark_relation.h"
#include "api/bookmark/bookmark_snapshot_json.h"
#include "api/bookmark/network_bookmark_group_repository.h"
#include "api/bookmark/unavailable_bookmark.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/feed/feed_post.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kGroupsPath = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommandsPath = QStringLiteral("/api/v1/me/bookmark-groups/commands");

// The answer to a command, echoing its id and kind.
Json operationFor(const RecordedRequest &request, const char *state, Json result = nullptr, Json symbol = nullptr)
{
    // Needs a request with a JSON body. The echo matters: the controller does not accept an answer
    // whose id or kind differs from the command it sent.
    const Json &body = *request.json;
    return { { "operation_id", body["operation_id"] }, { "kind", body["kind"] }, { "state", state },
        { "result", std::move(result) }, { "error_symbol", std::move(symbol) } };
}

class BookmarkGroupControllerTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
    // Two groups at revision 5. The GET handler reads this member on each request, so assigning it
    // changes what the next read returns.
    Json groups = testsupport::bookmarkSnapshotJson(2, true, 5);
    std::shared_ptr<BookmarkGroupController> controller;
    int notifications = 0;

    // Also called by the table test to get a new controller for each row. The fake server is not
    // replaced, so its request log goes on growing.
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), kGroupsPath, [this](const RecordedRequest &) {
            return FakeResponse::envelope(groups);
        });
        controller = std::make_shared<BookmarkGroupController>(
            std::make_shared<NetworkBookmarkGroupRepository>(net.client()));
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this] { ++notifications; });
    }

    // Runs what is still queued while the fixture exists, because the handlers and the signal
    // connection capture it.
    void TearDown() override { testsupport::drainEvents(); }

    // A failed ASSERT leaves this helper but not the calling test, which runs on and would then
    // read an empty snapshot.
    void load()
    {
        testsupport::runTask(controller->reload());
        ASSERT_TRUE(controller->state().snapshot);
    }

    // The same fixed response for each command. A test whose answer must echo the operation id
    // registers a handler instead.
    void answerCommands(FakeResponse response)
    {
        net.server.on(QStringLiteral("POST"), kCommandsPath, response);
    }

    // Covers the whole test so far in the order of arrival, so counts include the read made by
    // load().
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.method == method && request.path == path)
                out.append(request);
        }
        return out;
    }

    // Refers to the controller's current state. A test that needs an earlier value has to copy it,
    // as the dispose test does.
    [[nodiscard]] const BookmarkGroupControllerState &state() const { return controller->state(); }
};

TEST_F(BookmarkGroupControllerTest, ReloadKeepsTheLastSnapshotWhenAReadFails)
{
    // Before the first load there is nothing to work on, so the controller does not count as idle.
    EXPECT_FALSE(controller->isIdle());
    load();
    EXPECT_TRUE(controller->isIdle());
    EXPECT_EQ(state().snapshot->revision, 5);

    // A change to total_count alone makes the answer invalid. It is rejected as a whole, and
    // revision 5 stays visible.
    groups["total_count"] = 7;
    testsupport::runTask(controller->reload());
    EXPECT_EQ(state().loadError, QStringLiteral("服务器返回数据格式异常"));
    EXPECT_EQ(state().snapshot->revision, 5);
    EXPECT_FALSE(state().loading);
    // The old snapshot is still shown, but a failed read blocks commands: the create below returns
    // false and posts nothing.
    EXPECT_FALSE(controller->isIdle());
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("旅行"))));
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), kCommandsPath).isEmpty());

    // HTTP 200 with a non-zero code is a failure too, and its message is shown as the server wrote
    // it.
    net.server.on(QStringLiteral("GET"), kGroupsPath,
        FakeResponse::json(200, { { "code", 40300 }, { "message", "收藏分组暂未开放" }, { "data", nullptr } }));
    testsupport::runTask(controller->reload());
    EXPECT_EQ(state().loadError, QStringLiteral("收藏分组暂未开放"));
}

// Fails with a plain runtime_error, so the controller gets an exception without an API message to
// show.
class ThrowingBookmarkRepository final : public BookmarkGroupRepository {
public:
    QCoro::Task<BookmarkGroupsSnapshot> listGroups() override
    {
        throw std::runtime_error("disk on fire");
        // Never reached, but the co_return makes this a coroutine. Without it the exception would
        // leave the call itself instead of travelling in the task.
        co_return BookmarkGroupsSnapshot {};
    }
    QCoro::Task<BookmarkGroupOperation> execute(BookmarkGroupCommand) override { return failing(); }
    QCoro::Task<BookmarkGroupOperation> readOperation(QString) override { return failing(); }
    QCoro::Task<CursorPage<FeedPost>> listBookmarks(std::optional<QString>, QString) override
    {
        co_return CursorPage<FeedPost> {};
    }
    QCoro::Task<CursorPage<UnavailableBookmark>> listUnavailable(std::optional<QString>, QString) override
    {
        co_return CursorPage<UnavailableBookmark> {};
    }
    QCoro::Task<BookmarkRelation> readBookmark(QString) override
    {
        throw std::runtime_error("no");
        co_return BookmarkRelation {};
    }
    QCoro::Task<bool> unfavorite(QString) override { co_return false; }

private:
    // A coroutine for the same reason, so that execute and readOperation hand back a task that
    // fails when awaited.
    static QCoro::Task<BookmarkGroupOperation> failing()
    {
        throw std::runtime_error("no");
        co_return BookmarkGroupOperation {};
    }
};

TEST(BookmarkGroupControllerFallbackTest, AFailureThatIsNoApiExceptionReadsAsTheFixedText)
{
    BookmarkGroupController controller(std::make_shared<ThrowingBookmarkRepository>());
    testsupport::runTask(controller.reload());
    // The exception's own text, "disk on fire", must not reach the user.
    EXPECT_EQ(controller.state().loadError, QStringLiteral("分组暂时无法读取，原收藏仍可查看"));
    EXPECT_FALSE(controller.state().snapshot);
}

TEST_F(BookmarkGroupControllerTest, ASecondCommandIsRefusedWhileOneIsUnsettled)
{
    load();
    net.server.on(QStringLiteral("POST"), kCommandsPath, [this](const RecordedRequest &request) {
        // Raised to revision 6 while the command is handled, so the read that follows agrees with
        // the command's result.
        groups = testsupport::bookmarkSnapshotJson(2, true, 6);
        // The delay keeps the first command unsettled while the next three are tried.
        return FakeResponse::envelope(operationFor(request, "succeeded", groups)).withDelay(200);
    });
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<bool>>();
    // Starts the move without waiting for it; outcome receives the value when the task ends.
    auto first = testsupport::runtask::drive<bool>(
        controller->move(std::nullopt, QStringLiteral("p1"), QStringLiteral("g1")), outcome);
    EXPECT_TRUE(state().submitting);
    // Each of these returns false at once, and the count below shows that none of them reached the
    // server.
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("旅行"))));
    EXPECT_FALSE(testsupport::runTask(controller->move(std::nullopt, QStringLiteral("p1"), QStringLiteral("g2"))));
    EXPECT_FALSE(testsupport::runTask(controller->unfavorite(QStringLiteral("p1"))));
    testsupport::runUntil([&outcome] { return outcome->done; });
    EXPECT_TRUE(*outcome->value);

    const QList<RecordedRequest> commands = requestsTo(QStringLiteral("POST"), kCommandsPath);
    ASSERT_EQ(commands.size(), 1);
    const Json &body = *commands.front().json;
    // The revision of the snapshot held when the command was sent, not the 6 that came back.
    EXPECT_EQ(body["expected_revision"], 5);
    EXPECT_EQ(body["kind"], "move_bookmark");
    EXPECT_EQ(body["post_id"], "p1");
    EXPECT_EQ(body["target_group_id"], "g1");
    EXPECT_EQ(body["operation_id"].get<std::string>().size(), 36);
    EXPECT_EQ(state().savedMessage, QStringLiteral("已保存"));
    EXPECT_EQ(state().snapshot->revision, 6);
    EXPECT_FALSE(state().pendingCommand);
    EXPECT_FALSE(state().submitting);
    // The settled change is followed by a fresh read.
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), kGroupsPath).size(), 2);
    EXPECT_TRUE(controller->isIdle());
}

TEST_F(BookmarkGroupControllerTest, AnUncertainSendIsCheckedAndRetriedWithTheSameBody)
{
    load();
    // A 503 does not tell whether the command was carried out, so it is kept as pending instead of
    // being dropped.
    answerCommands(FakeResponse::json(503, { { "code", 50300 }, { "message", "busy" } }));
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("  旅行 "))));
    ASSERT_TRUE(state().pendingCommand);
    // The name is trimmed before it is stored and sent.
    EXPECT_EQ(state().pendingCommand->name, QStringLiteral("旅行"));
    EXPECT_EQ(state().operationMessage, QStringLiteral("结果待确认，请核对原操作，暂勿重复提交"));
    // A retry is refused until a check has shown that the server does not know the operation.
    EXPECT_FALSE(testsupport::runTask(controller->retryOriginal()));

    const QString operationId = state().pendingCommand->operationId;
    // The answer for an unknown operation has an empty kind. With the state not_found that is no
    // mismatch, and it is what allows the retry.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/operations/") + operationId,
        FakeResponse::envelope({ { "operation_id", operationId.toStdString() }, { "kind", "" }, { "state", "not_found" } }));
    EXPECT_FALSE(testsupport::runTask(controller->checkOperation()));
    EXPECT_TRUE(state().canRetryOriginal);
    EXPECT_EQ(state().operationMessage, QStringLiteral("未找到原操作，可按原内容重试"));

    net.server.on(QStringLiteral("POST"), kCommandsPath, [this](const RecordedRequest &request) {
        groups = testsupport::bookmarkSnapshotJson(3, true, 6);
        return FakeResponse::envelope(operationFor(request, "succeeded", groups));
    });
    EXPECT_TRUE(testsupport::runTask(controller->retryOriginal()));
    const QList<RecordedRequest> commands = requestsTo(QStringLiteral("POST"), kCommandsPath);
    ASSERT_EQ(commands.size(), 2);
    // The bodies match as a whole, operation id included, so the server can recognize the second
    // send as the same operation.
    EXPECT_EQ(commands[0].body, commands[1].body);
    EXPECT_EQ(state().snapshot->groups.size(), 3);
}

TEST_F(BookmarkGroupControllerTest, OutcomesOfAnAnswerSetTheirTexts)
{
    struct Row {
        const char *label;
        std::function<Json(const RecordedRequest &)> answer;
        bool keptPending;
        QString message;
    };
    // Only a rejection settles the command here. An unfinished state, a foreign id or kind, and a
    // success without a usable snapshot all keep it pending, because none of them proves what
    // became of it.
    const std::vector<Row> rows = {
        { "rejected for the group limit",
            [](const RecordedRequest &r) { return operationFor(r, "rejected", nullptr, "group_limit"); }, false,
            QStringLiteral("已达到当前分组总数上限") },
        { "rejected without a symbol", [](const RecordedRequest &r) { return operationFor(r, "rejected"); }, false,
            QStringLiteral("本次操作未保存，请查看最新状态后重试") },
        { "still processing", [](const RecordedRequest &r) { return operationFor(r, "accepted"); }, true,
            QStringLiteral("结果仍待确认，请稍后核对") },
        { "another operation",
            [](const RecordedRequest &r) {
                // The result is otherwise valid, with revision 9 above the expected 5, so the
                // foreign id alone causes the mismatch.
                Json json = operationFor(r, "succeeded", testsupport::bookmarkSnapshotJson(2, true, 9));
                json["operation_id"] = "other";
                return json;
            },
            true, QStringLiteral("操作结果不匹配，请继续核对") },
        { "another kind",
            [](const RecordedRequest &r) {
                // The state alone would read as still processing, but the mismatch text appears,
                // so id and kind are checked before the state.
                Json json = operationFor(r, "processing");
                json["kind"] = "delete_group";
                return json;
            },
            true, QStringLiteral("操作结果不匹配，请继续核对") },
        { "succeeded below the expected revision",
            [](const RecordedRequest &r) { return operationFor(r, "succeeded", testsupport::bookmarkSnapshotJson(2, true, 4)); },
            true, QStringLiteral("操作结果缺少有效版本，请继续核对") },
        { "succeeded without a result", [](const RecordedRequest &r) { return operationFor(r, "succeeded"); }, true,
            QStringLiteral("操作结果缺少有效版本，请继续核对") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // A new controller for each row; one left with a pending command would refuse the rename.
        SetUp();
        load();
        net.server.on(QStringLiteral("POST"), kCommandsPath,
            [&row](const RecordedRequest &request) { return FakeResponse::envelope(row.answer(request)); });
        // The request log spans all rows, so the check compares with the count before this
        // command.
        const int readsBefore = static_cast<int>(requestsTo(QStringLiteral("GET"), kGroupsPath).size());
        EXPECT_FALSE(testsupport::runTask(controller->rename(QStringLiteral("g1"), QStringLiteral("新名字"))));
        EXPECT_EQ(state().pendingCommand.has_value(), row.keptPending);
        EXPECT_EQ(state().operationMessage, row.message);
        EXPECT_FALSE(state().submitting);
        // A settled refusal reads the groups again; a kept command does not.
        EXPECT_EQ(requestsTo(QStringLiteral("GET"), kGroupsPath).size(), readsBefore + (row.keptPending ? 0 : 1));
    }
}

TEST_F(BookmarkGroupControllerTest, ABusinessRefusalDropsTheCommandAndReloads)
{
    load();
    // Unlike a 503, this is a definite answer from the server: the command is dropped, its message
    // is shown and the groups are read again.
    answerCommands(FakeResponse::json(200, { { "code", 40901 }, { "message", "分组已被删除" }, { "data", nullptr } }));
    EXPECT_FALSE(testsupport::runTask(controller->deleteGroup(QStringLiteral("g2"))));
    EXPECT_FALSE(state().pendingCommand);
    EXPECT_EQ(state().operationMessage, QStringLiteral("分组已被删除"));
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), kGroupsPath).size(), 2);
    EXPECT_TRUE(controller->isIdle());
}

TEST_F(BookmarkGroupControllerTest, CommandsRefusedBeforeAnyRequest)
{
    // Three groups and no permission to create, which canCreate() reports and create() obeys.
    groups = testsupport::bookmarkSnapshotJson(3, false, 1);
    load();
    EXPECT_FALSE(controller->canCreate());
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("第四个"))));
    // Refused renames: the group's present name once trimmed, a name that another group has, and
    // an unknown group.
    EXPECT_FALSE(testsupport::runTask(controller->rename(QStringLiteral("g1"), QStringLiteral(" 分组1 "))));
    EXPECT_FALSE(testsupport::runTask(controller->rename(QStringLiteral("g1"), QStringLiteral("分组2"))));
    EXPECT_FALSE(testsupport::runTask(controller->rename(QStringLiteral("nope"), QStringLiteral("新"))));
    // Refused moves: into the group the post is already in, with an empty post id, and to an
    // unknown group.
    EXPECT_FALSE(testsupport::runTask(controller->move(QStringLiteral("g1"), QStringLiteral("p1"), QStringLiteral("g1"))));
    EXPECT_FALSE(testsupport::runTask(controller->move(std::nullopt, QString(), QStringLiteral("g1"))));
    EXPECT_FALSE(testsupport::runTask(controller->move(std::nullopt, QStringLiteral("p1"), QStringLiteral("nope"))));
    // A new order must name each group once and change something. These lists keep the present
    // order, name g1 twice and leave out g3.
    EXPECT_FALSE(testsupport::runTask(controller->reorder({ "g1", "g2", "g3" })));
    EXPECT_FALSE(testsupport::runTask(controller->reorder({ "g1", "g1", "g3" })));
    EXPECT_FALSE(testsupport::runTask(controller->reorder({ "g2", "g1" })));
    // Only an account that must choose may choose.
    EXPECT_FALSE(testsupport::runTask(controller->selectEditable({ "g1" })));
    // Nothing is pending, so there is nothing to check and the call returns false.
    EXPECT_FALSE(testsupport::runTask(controller->checkOperation()));
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), kCommandsPath).isEmpty());

    groups = testsupport::bookmarkSnapshotJson(5, false, 2);
    testsupport::runTask(controller->reload());
    EXPECT_FALSE(testsupport::runTask(controller->selectEditable({ "g1", "g2", "g3", "g4" })));
    EXPECT_FALSE(testsupport::runTask(controller->selectEditable({ "g1", "g2", "g3" })));
    // g4 is in this snapshot of five groups, so the refusal is not about an unknown id.
    EXPECT_FALSE(testsupport::runTask(controller->move(std::nullopt, QStringLiteral("p1"), QStringLiteral("g4"))));
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), kCommandsPath).isEmpty());

    // A move out of every group is sent with a null target.
    answerCommands(FakeResponse::envelope({ { "operation_id", "x" }, { "state", "processing" } }));
    // The move returns false because its answer does not settle it; the body that was sent is what
    // counts here.
    EXPECT_FALSE(testsupport::runTask(controller->move(QStringLiteral("g1"), QStringLiteral("p1"), std::nullopt)));
    const QList<RecordedRequest> commands = requestsTo(QStringLiteral("POST"), kCommandsPath);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE((*commands.front().json)["target_group_id"].is_null());
}

TEST_F(BookmarkGroupControllerTest, NothingChangesAfterDispose)
{
    load();
    net.server.on(QStringLiteral("GET"), kGroupsPath,
        FakeResponse::envelope(testsupport::bookmarkSnapshotJson(4, true, 8)).withDelay(150));
    // The delayed read is under way when the controller is disposed, and its answer, with revision
    // 8, arrives afterwards.
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<void>>();
    auto running = testsupport::runtask::drive<void>(controller->reload(), outcome);
    // Copied after the reload has begun, so it holds the state as it is just before dispose().
    const BookmarkGroupControllerState before = state();
    const int notified = notifications;
    controller->dispose();
    testsupport::runUntil([&outcome] { return outcome->done; });
    EXPECT_EQ(state(), before);
    EXPECT_EQ(notifications, notified);
    // After dispose a reload still ends normally and a create returns false, both without a
    // notification.
    testsupport::runTask(controller->reload());
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("旅行"))));
    EXPECT_EQ(notifications, notified);
}

TEST_F(BookmarkGroupControllerTest, UnfavoriteKeepsAnUncertainPostUntilChecked)
{
    load();
    const QString deletePath = QStringLiteral("/api/v1/posts/p1/bookmark");
    const QString statusPath = QStringLiteral("/api/v1/me/bookmarks/p1/status");
    // A 500 leaves open whether the bookmark is gone, so the post id is kept and the user is told
    // to wait.
    net.server.on(QStringLiteral("DELETE"), deletePath, FakeResponse::json(500, { { "code", 50000 } }));
    EXPECT_FALSE(testsupport::runTask(controller->unfavorite(QStringLiteral("p1"))));
    EXPECT_EQ(state().unfavoritePostId, QStringLiteral("p1"));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("取消收藏结果待确认，请勿重复提交"));
    // An uncertain removal blocks group commands too, and its own retry as long as nothing has
    // been checked.
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("旅行"))));
    EXPECT_FALSE(testsupport::runTask(controller->retryUnfavorite()));

    net.server.on(QStringLiteral("GET"), statusPath,
        FakeResponse::envelope({ { "post_id", "p1" }, { "bookmarked", true }, { "group_id", nullptr } }));
    // False because the bookmark is still there, yet this answer is what unlocks the retry.
    EXPECT_FALSE(testsupport::runTask(controller->checkUnfavorite()));
    EXPECT_TRUE(state().canRetryUnfavorite);
    EXPECT_EQ(state().unfavoriteMessage,
        QStringLiteral("已核对：当前仍收藏。可以继续核对，或明确重试取消这一条收藏。"));

    // The request succeeds but reports the post as still bookmarked, so the removal does not count
    // as done and needs another check.
    net.server.on(QStringLiteral("DELETE"), deletePath, FakeResponse::envelope({ { "is_bookmarked", true } }));
    EXPECT_FALSE(testsupport::runTask(controller->retryUnfavorite()));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("结果待确认，请核对收藏状态"));

    // The answer names p2. Its "not bookmarked" says nothing about p1 and must not settle it.
    net.server.on(QStringLiteral("GET"), statusPath,
        FakeResponse::envelope({ { "post_id", "p2" }, { "bookmarked", false } }));
    EXPECT_FALSE(testsupport::runTask(controller->checkUnfavorite()));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("收藏核对结果不匹配"));

    net.server.on(QStringLiteral("GET"), statusPath,
        FakeResponse::envelope({ { "post_id", "p1" }, { "bookmarked", false } }));
    // The matching answer confirms the removal, which clears both the post id and the message and
    // makes the controller idle again.
    EXPECT_TRUE(testsupport::runTask(controller->checkUnfavorite()));
    EXPECT_FALSE(state().unfavoritePostId);
    EXPECT_FALSE(state().unfavoriteMessage);
    EXPECT_TRUE(controller->isIdle());

    // A definite refusal drops the post id but keeps the message, so nothing is left to check.
    net.server.on(QStringLiteral("DELETE"), deletePath,
        FakeResponse::json(200, { { "code", 40400 }, { "message", "收藏不存在" }, { "data", nullptr } }));
    EXPECT_FALSE(testsupport::runTask(controller->unfavorite(QStringLiteral("p1"))));
    EXPECT_FALSE(state().unfavoritePostId);
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("收藏不存在"));
}

TEST(BookmarkGroupControllerProviderTest, ANewSessionIdentityStartsOverAndTheOldControllerStaysSilent)
{
    testsupport::NetworkClientFixture net;
    // Both reads of the first controller take 150 ms, which leaves time to change the session
    // during the second one.
    net.server.on(QStringLiteral("GET"), kGroupsPath,
        FakeResponse::envelope(testsupport::bookmarkSnapshotJson(2, true, 3)).withDelay(150));
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
        networkClientProvider.overrideWithValue(net.client()) });
    const std::shared_ptr<BookmarkGroupController> first = container->read(bookmarkGroupControllerProvider.notifier());
    testsupport::runTask(first->reload());
    ASSERT_TRUE(first->state().snapshot);

    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<void>>();
    auto running = testsupport::runtask::drive<void>(first->reload(), outcome);
    int oldNotifications = 0;
    // Connected after the reload has started, so the change to loading is not counted and any
    // later signal would be one too many.
    QObject::connect(first.get(), &StateHolderBase::stateChanged, [&oldNotifications] { ++oldNotifications; });
    container->read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    // Read straight after the session change, without draining events: the provider must already
    // give the new controller.
    const std::shared_ptr<BookmarkGroupController> second = container->read(bookmarkGroupControllerProvider.notifier());
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_FALSE(second->state().snapshot);
    EXPECT_FALSE(second->state().loading);
    testsupport::runUntil([&outcome] { return outcome->done; });
    EXPECT_EQ(oldNotifications, 0);
    // The late answer does not touch the disposed controller, so it stays as it was when it was
    // replaced, still loading.
    EXPECT_TRUE(first->state().loading);
    // The container is dropped and the queued events run while the fake server, a local of this
    // test, still exists.
    container.reset();
    testsupport::drainEvents();
}

} // namespace
