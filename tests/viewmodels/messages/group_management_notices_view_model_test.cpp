/*
 * Drives the management notices through a scripted repository whose answers stay open until the
 * test completes them. That lets a test look at the state while a page is loading or a mark is
 * running, and act in between. start() and loadMore() each ask for a page; the test completes it,
 * waits for loading to end and reads the items. Pages and marks are addressed by the order of the
 * calls, so an additional request shifts the indexes.
 */
#include "viewmodels/messages/group_management_notices_view_model.h"

#include "api/chat/group_governance_repository.h"
#include "api/client/api_exception.h"
#include "async/completer.h"
#include "models/chat/chat_group_member.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Notice pages and marks answered by the test.
struct ScriptedGovernance final : GroupGovernanceRepository {
    // This and the next three calls are answered at once with fixed values; the tests here concern
    // only notices and marks.
    QCoro::Task<Json> submit(qint64, ChatGroupMember, QString) override { co_return Json::object(); }
    QCoro::Task<Json> waitFor(qint64, Json change, std::function<bool()>) override { co_return change; }
    QCoro::Task<Json> retry(qint64, QString) override { co_return Json::object(); }
    QCoro::Task<Json> pending(qint64) override { co_return Json::object(); }
    QCoro::Task<Json> notices(std::optional<QString> before) override
    {
        // Recorded together with the page, so cursors and pages match index by index. An empty
        // optional is the request for the first page.
        cursors.append(before);
        pages.append(Completer<Json>());
        return pages.last().future();
    }
    QCoro::Task<void> markRead(QStringList ids) override
    {
        // Appends the ids of a call to one flat list; the number of calls is the size of marks.
        marked.append(ids);
        marks.append(Completer<void>());
        return marks.last().future();
    }

    QList<std::optional<QString>> cursors;
    QList<Completer<Json>> pages;
    QStringList marked;
    QList<Completer<void>> marks;
};

Json noticePage(std::initializer_list<int> ids, const char *next = nullptr, bool hasMore = true)
{
    Json items = Json::array();
    for (const int id : ids)
        items.push_back(Json { { "id", id }, { "action", "admin" }, { "read_at", nullptr } });
    // Each page ends with an entry that is not an object. The ids expected below never include it,
    // so the view model has to skip it without losing the page.
    items.push_back("not a notice");
    return testsupport::cursorPage(std::move(items), next, hasMore);
}

struct ManagementFixture {
    // The callbacks read the fixture's members when they are called, so a test can replace the
    // identity halfway through.
    ManagementFixture()
    {
        GroupManagementNoticesViewModel::Dependencies deps;
        deps.repository = [this] { return governance; };
        deps.identity = [this] { return identity; };
        deps.refreshSummary = [this] { ++summaryRefreshes; };
        deps.errorToast = [this](QString message) { toasts.append(message); };
        // A fixed time, so that the read_at text of a local mark can be compared exactly.
        deps.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); };
        viewModel = std::make_unique<GroupManagementNoticesViewModel>(std::move(deps));
        // Asks for the first page before it returns, which is why the tests can use pages[0]
        // straight after construction.
        viewModel->start();
    }
    QStringList ids() const
    {
        QStringList result;
        for (const GroupManagementNotice &notice : viewModel->state().items)
            result.append(notice.id);
        return result;
    }

    std::shared_ptr<ScriptedGovernance> governance = std::make_shared<ScriptedGovernance>();
    SessionIdentity identity { 1, QStringLiteral("42") };
    int summaryRefreshes = 0;
    QStringList toasts;
    // Declared last and so destroyed first, while the members its callbacks refer to still exist.
    std::unique_ptr<GroupManagementNoticesViewModel> viewModel;
};

// The first page brings 1, 2 and the cursor c1; the second, asked with c1, brings 2, 3 and c1
// again. Notice 2 is kept once. Paging stops although the page claims more, because following the
// same cursor would fetch the same page without end.
TEST(GroupManagementNoticesViewModelTest, PagesKeepEachNoticeOnceAndStopAtAReusedCursor)
{
    ManagementFixture f;
    ASSERT_EQ(f.governance->pages.size(), 1);
    EXPECT_FALSE(f.governance->cursors.first());
    f.governance->pages[0].complete(noticePage({ 1, 2 }, "c1"));
    testsupport::runUntil([&] { return !f.viewModel->state().loading; });
    EXPECT_TRUE(f.viewModel->state().hasMore);
    f.viewModel->loadMore();
    ASSERT_EQ(f.governance->pages.size(), 2);
    EXPECT_EQ(f.governance->cursors.last(), QStringLiteral("c1"));
    f.governance->pages[1].complete(noticePage({ 2, 3 }, "c1"));
    testsupport::runUntil([&] { return !f.viewModel->state().loading; });
    EXPECT_EQ(f.ids(), (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    EXPECT_FALSE(f.viewModel->state().hasMore);
}

TEST(GroupManagementNoticesViewModelTest, AMarkDisablesTheOthersAndStaysThroughAReload)
{
    ManagementFixture f;
    f.governance->pages[0].complete(noticePage({ 1, 2 }, nullptr, false));
    testsupport::runUntil([&] { return !f.viewModel->state().loading; });
    // The mark starts with the call itself; the task is kept so that the test can look at the
    // state before completing it.
    auto marking = f.viewModel->markRead(QStringLiteral("1"));
    EXPECT_TRUE(f.viewModel->state().marking);
    testsupport::runTask(f.viewModel->markRead(QStringLiteral("2"))); // refused while the first runs
    EXPECT_EQ(f.governance->marked, QStringList { QStringLiteral("1") });
    f.governance->marks[0].complete();
    testsupport::runTask(std::move(marking));
    EXPECT_FALSE(f.viewModel->state().marking);
    EXPECT_TRUE(f.viewModel->state().items.first().isRead());
    // One refresh for the mark that succeeded and none for the refused one.
    EXPECT_EQ(f.summaryRefreshes, 1);

    // The server still says unread: the local mark wins within the session.
    f.viewModel->reload();
    // reload() has already asked for its page, so last() is the new one; the size of 2 in the next
    // wait confirms it.
    f.governance->pages.last().complete(noticePage({ 1, 2 }, nullptr, false));
    testsupport::runUntil([&] { return f.governance->pages.size() == 2 && !f.viewModel->state().loading; });
    // Both served pages carry a null read_at, so this text can only come from the local mark.
    // Notice 2 was refused earlier and stays unread.
    EXPECT_EQ(f.viewModel->state().items.first().notice["read_at"], "2026-12-17T10:00:00.000");
    EXPECT_FALSE(f.viewModel->state().items.last().isRead());
}

TEST(GroupManagementNoticesViewModelTest, AFailedMarkToastsUnlessTheSessionEndedMeanwhile)
{
    for (const bool signedOut : { false, true }) {
        SCOPED_TRACE(signedOut ? "signed out" : "same session");
        ManagementFixture f;
        f.governance->pages[0].complete(noticePage({ 1 }, nullptr, false));
        testsupport::runUntil([&] { return !f.viewModel->state().loading; });
        auto marking = f.viewModel->markRead(QStringLiteral("1"));
        // The identity changes before sessionChanged() is called, so the view model finds the new
        // one when it asks. The mark is still open at that point.
        if (signedOut) {
            f.identity = SessionIdentity { 2, std::nullopt };
            f.viewModel->sessionChanged();
        }
        // The same failure arrives in both runs; only the session decides whether it is shown.
        f.governance->marks[0].fail(ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败")));
        testsupport::runTask(std::move(marking));
        EXPECT_EQ(f.toasts, signedOut ? QStringList {} : QStringList { GroupManagementNoticesViewModel::kMarkFailedText });
        // The flag has to fall in both cases, or no notice could be marked afterwards.
        EXPECT_FALSE(f.viewModel->state().marking);
    }
}

} // namespace
