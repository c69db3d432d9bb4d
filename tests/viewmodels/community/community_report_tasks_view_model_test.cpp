/*
 * Checks the paged list of a community's report tasks: which requests the tabs and pages send, how
 * pages merge, and how errors and retry behave. Building the model already starts the first page,
 * so handlers must be set before it; the tests then wait on the store or on the model's error. The
 * store holds rows and page errors, while the model's state adds the tab, the error text and the
 * emptied flag. The recorded requests tell by their query which tab and cursor were asked for.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/community/moderation_case.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/community/community_report_tasks_view_model.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Tabs and pages share this path and differ only in the query, so the handlers below look at
// "status" or "cursor".
const QString kReportTasksPath = QStringLiteral("/api/v2/communities/201/report-tasks");

Json reportTaskRow(qint64 id, const char *status, const char *title = "")
{
    return Json { { "id", id }, { "status", status }, { "title", title }, { "can_submit", true } };
}

class CommunityReportTasksViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        testsupport::drainEvents();
    }

    // Writes each row as "key=title", for example "1=t", so one comparison covers order, identity
    // and content.
    [[nodiscard]] static QStringList shownTasks(const CommunityReportTasksViewModel &model)
    {
        QStringList shown;
        for (const PagedItem &item : model.store()->items())
            shown << item.key + QLatin1Char('=') + pagedValue<ModerationCase>(item.value)->title;
        return shown;
    }

    [[nodiscard]] QList<RecordedRequest> taskReads() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests())
            if (request.path == kReportTasksPath)
                out << request;
        return out;
    }

    testsupport::NetworkClientFixture net;
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
};

TEST_F(CommunityReportTasksViewModelTest, TabsAskForTheirStateAndStartFromAnEmptyList)
{
    // Answers id 1 for "pending" and id 2 for other statuses, so the row shown reveals which
    // status was asked for. The row's own status "x" plays no part.
    net.server.on(QStringLiteral("GET"), kReportTasksPath, [](const RecordedRequest &request) {
        const QString status = request.queryValue(QStringLiteral("status")).value_or(QString());
        return FakeResponse::envelope(
            cursorPage(Json::array({ reportTaskRow(status == QStringLiteral("pending") ? 1 : 2, "x", "t") })));
    });
    CommunityReportTasksViewModel model(container, 201);
    testsupport::runUntil([&] { return model.store()->firstPageLoaded(); });
    EXPECT_EQ(shownTasks(model), QStringList { "1=t" });

    // An unchanged generation shows that selecting the current tab did not replace the store.
    const quint64 generation = model.state().storeGeneration;
    model.selectTab(0); // the selected tab: nothing
    EXPECT_EQ(model.state().storeGeneration, generation);
    for (const auto &[tab, status] : { std::pair { 1, "platform_pending" }, std::pair { 2, "completed" } }) {
        SCOPED_TRACE(status);
        model.selectTab(tab);
        // The other tab's tasks are gone at once.
        EXPECT_EQ(model.store()->count(), 0);
        testsupport::runUntil([&] { return model.store()->firstPageLoaded(); });
        // The full query is compared: a first page sends its status and no cursor.
        EXPECT_EQ(taskReads().back().query, (QList<QPair<QString, QString>> { { "status", status } }));
        EXPECT_EQ(shownTasks(model), QStringList { "2=t" });
    }

    model.sessionIdentityChanged(SessionIdentity { 99, QStringLiteral("78") });
    EXPECT_TRUE(model.state().sessionChanged);
    // After the session change the tab is ignored: it stays at 2, where the loop left it.
    model.selectTab(0);
    EXPECT_EQ(model.state().tab, 2);
}

TEST_F(CommunityReportTasksViewModelTest, ARepeatedTaskKeepsItsFirstPlaceWithItsNewerContent)
{
    // Task 3 is on both pages with different titles. The cursor "p2" on the first page leads to
    // the second, which has none and ends the list.
    net.server.on(QStringLiteral("GET"), kReportTasksPath, [](const RecordedRequest &request) {
        if (!request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(cursorPage(
                Json::array({ reportTaskRow(3, "pending", "旧标题"), reportTaskRow(2, "pending", "b") }), "p2"));
        return FakeResponse::envelope(
            cursorPage(Json::array({ reportTaskRow(3, "pending", "新标题"), reportTaskRow(1, "pending", "c") })));
    });
    CommunityReportTasksViewModel model(container, 201);
    testsupport::runUntil([&] { return model.store()->firstPageLoaded(); });
    testsupport::runTask(model.store()->moreSettled());
    // Page one gives 3, 2 and page two gives 3, 1. The repeated 3 keeps its place at the top and
    // takes the new title, and only 1 is appended.
    EXPECT_EQ(shownTasks(model), (QStringList { "3=新标题", "2=b", "1=c" }));
    EXPECT_EQ(taskReads().back().queryValue(QStringLiteral("cursor")), QStringLiteral("p2"));
}

TEST_F(CommunityReportTasksViewModelTest, ARefusedNextPageEmptiesTheListWhileAFailedOneKeepsIt)
{
    struct Row {
        int status;
        bool emptied;
    };
    // 403 and 404 are refusals and set emptied; 500 is a failure that leaves it false.
    for (const Row row : { Row { 403, true }, Row { 404, true }, Row { 500, false } }) {
        SCOPED_TRACE(row.status);
        net.server.clearHandlers();
        // The first page succeeds in each round; only the request with a cursor gets the row's
        // error. Capturing row by value keeps the handler independent of the loop variable.
        net.server.on(QStringLiteral("GET"), kReportTasksPath, [row](const RecordedRequest &request) {
            if (!request.queryValue(QStringLiteral("cursor")))
                return FakeResponse::envelope(cursorPage(Json::array({ reportTaskRow(5, "pending", "a") }), "p2"));
            return FakeResponse::json(row.status, { { "code", row.status * 100 }, { "message", "无权查看该社区的举报" } });
        });
        CommunityReportTasksViewModel model(container, 201);
        testsupport::runUntil([&] { return model.store()->firstPageLoaded(); });
        testsupport::runTask(model.store()->moreSettled());
        // The model's error is waited for separately, since the store settling does not show that
        // the model has already taken it over.
        testsupport::runUntil([&] { return model.state().error.has_value(); });
        testsupport::drainEvents();
        // A refusal brings the server's message; a server failure the client's fixed text for it.
        if (row.emptied)
            EXPECT_EQ(*model.state().error, QStringLiteral("无权查看该社区的举报"));
        else
            EXPECT_EQ(*model.state().error, CommunityReportTasksViewModel::failureText(model.store()->lastPageError()));
        // The store still holds its one task in each round, even after a refusal; what differs is
        // the emptied flag in the model's state.
        EXPECT_EQ(model.store()->count(), 1);
        EXPECT_EQ(model.state().emptied, row.emptied);

        // "重试" asks for the next page while tasks show, else for the first page.
        net.server.clear();
        // The recorded requests were cleared just before, so the first read found below is the
        // retry's own.
        model.retry();
        testsupport::runUntil([&] { return !taskReads().isEmpty(); });
        // After 403 or 404 the retry has no cursor and starts over; after 500 it carries one and
        // continues.
        EXPECT_EQ(taskReads().front().queryValue(QStringLiteral("cursor")).has_value(), !row.emptied);
    }
}

TEST_F(CommunityReportTasksViewModelTest, AFailedFirstPageShowsOnlyItsMessage)
{
    // The status is 200 but the body can't be parsed, so the failure comes from reading the reply
    // and there is no server message to show.
    net.server.on(QStringLiteral("GET"), kReportTasksPath, FakeResponse::raw(200, "not json"));
    CommunityReportTasksViewModel model(container, 201);
    testsupport::runUntil([&] { return model.state().error.has_value(); });
    EXPECT_EQ(model.store()->count(), 0);
    EXPECT_EQ(*model.state().error, CommunityReportTasksViewModel::failureText(model.store()->firstPageError()));
    EXPECT_FALSE(model.state().error->isEmpty());
    // An exception of a foreign type gets the general text; its own "x" is not shown.
    EXPECT_EQ(CommunityReportTasksViewModel::failureText(std::make_exception_ptr(std::runtime_error("x"))),
        QStringLiteral("待办加载失败，请重试"));
}

} // namespace
