#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_repository.h"
#include "async/cancelled_error.h"
#include "async/completer.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/common/screen_action.h"
#include "viewmodels/messages/notification_list_paging.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/messages/notification_center_view_model.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using testsupport::runUntil;

const QString kNotificationsPath = QStringLiteral("/api/v1/me/notifications");
const QString kReadStatePath = QStringLiteral("/api/v1/me/notifications/read-state");

Json notice(qint64 id, bool read = false, const char *targetType = nullptr, qint64 targetId = 0)
{
    Json item{{"id", id}, {"title", "通知 " + std::to_string(id)}, {"is_read", read}};
    if (targetType) {
        item["target_type"] = targetType;
        item["target_id"] = targetId;
    }
    return item;
}

Json page(Json items, const char *next = nullptr, bool hasMore = false, int unread = 0, const char *readThrough = "rt-1")
{
    Json data = testsupport::cursorPage(std::move(items), next, hasMore, testsupport::LastPage::NoCursor);
    data["unread_count"] = unread;
    if (readThrough)
        data["read_through_cursor"] = readThrough;
    return data;
}

QList<qint64> idsOf(const QList<NotificationItem> &items)
{
    QList<qint64> ids;
    for (const NotificationItem &item : items)
        ids.append(item.id);
    return ids;
}

// The holder over the loopback server, with every dialog, push and toast recorded.
class NotificationCenterViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository = std::make_shared<NetworkNotificationRepository>(net.client());
        NotificationCenterViewModel::Dependencies deps;
        deps.repository = [this] { return std::static_pointer_cast<NotificationRepository>(repository); };
        deps.sessionKey = [this] { return key; };
        deps.updateSystemMessageUnreadCount = [this](qint64 count) { summaryCounts.append(count); };
        deps.refreshSummary = [this] { ++summaryRefreshes; };
        deps.openPath = [this](QString path) -> QCoro::Task<void> {
            opened.append(path);
            return pageClosed.future();
        };
        deps.showDetails = [this](NotificationItem item) -> QCoro::Task<void> {
            details.append(item.id);
            return detailsClosed.future();
        };
        deps.ask = [this](NotificationCenterDialog dialog) -> QCoro::Task<bool> {
            asked.append(dialog.kind);
            Completer<bool> answer;
            answer.complete(answers.isEmpty() ? false : answers.takeFirst());
            return answer.future();
        };
        deps.toast = [this](QString message, bool) { toasts.append(message); };
        viewModel = std::make_unique<NotificationCenterViewModel>(std::move(deps));
    }

    void firstPage(Json data) { net.server.on(QStringLiteral("GET"), kNotificationsPath, FakeResponse::envelope(data)); }
    void loadFirstPage(Json data)
    {
        firstPage(std::move(data));
        runTask(viewModel->reloadFirstPage());
    }
    [[nodiscard]] QList<RecordedRequest> readStateRequests() const
    {
        QList<RecordedRequest> patches;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.method == QLatin1String("PATCH") && request.path == kReadStatePath)
                patches.append(request);
        }
        return patches;
    }

    testsupport::NetworkClientFixture net;
    std::shared_ptr<NetworkNotificationRepository> repository;
    MessageCenterSessionKey key{QStringLiteral("42"), 1, true, QStringLiteral("entry_home")};
    std::unique_ptr<NotificationCenterViewModel> viewModel;
    QList<qint64> summaryCounts;
    int summaryRefreshes = 0;
    QStringList opened;
    QList<qint64> details;
    QList<NotificationCenterDialog::Kind> asked;
    QList<bool> answers;
    QStringList toasts;
    Completer<void> pageClosed;
    Completer<void> detailsClosed;
};

TEST_F(NotificationCenterViewModelTest, PagesAppendOnlyNewIdsAndAFailedPageKeepsItsCursor)
{
    loadFirstPage(page(Json::array({notice(1), notice(2)}), "c2", true, 2));
    net.server.on(QStringLiteral("GET"), kNotificationsPath, [](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
            return FakeResponse::envelope(page(Json::array({notice(2), notice(3), notice(3), notice(4)}), "c3", true));
        return FakeResponse::json(500, Json{{"code", 500}, {"message", "busy"}});
    });
    runTask(viewModel->loadMore());
    EXPECT_EQ(idsOf(viewModel->state().items), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(viewModel->state().nextCursor, QStringLiteral("c3"));

    runTask(viewModel->loadMore());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("加载失败，请稍后重试")});
    EXPECT_EQ(viewModel->state().nextCursor, QStringLiteral("c3"));
    EXPECT_FALSE(viewModel->state().loadingMore);
    EXPECT_EQ(net.server.requests().last().queryValue(QStringLiteral("cursor")), QStringLiteral("c3"));
}

TEST_F(NotificationCenterViewModelTest, AFurtherPageOfAnEarlierSessionIsDroppedSilently)
{
    loadFirstPage(page(Json::array({notice(1)}), "c2", true));
    net.server.on(QStringLiteral("GET"), kNotificationsPath,
        FakeResponse::envelope(page(Json::array({notice(5)}), nullptr, false)).withDelay(50));
    auto loading = viewModel->loadMore();
    key.generation = 2;
    runTask(std::move(loading));
    EXPECT_EQ(idsOf(viewModel->state().items), (QList<qint64>{1}));
    EXPECT_TRUE(toasts.isEmpty());
    // The footer is usable again for the new session.
    EXPECT_FALSE(viewModel->state().loadingMore);
}

TEST_F(NotificationCenterViewModelTest, EmptyViewAndHiddenCompanionNotices)
{
    loadFirstPage(page(Json::array(), "c2", true));
    EXPECT_FALSE(viewModel->state().showsEmptyView());
    loadFirstPage(page(Json::array(), nullptr, false));
    EXPECT_TRUE(viewModel->state().showsEmptyView());

    loadFirstPage(page(Json::array({notice(1, false, "companion_payout", 3), notice(2, false, "post", 4)})));
    EXPECT_EQ(idsOf(viewModel->state().shownItems()), (QList<qint64>{1, 2}));
    viewModel->setCompanionStatus(CompanionStatus{});
    EXPECT_EQ(idsOf(viewModel->state().shownItems()), (QList<qint64>{2}));
    loadFirstPage(page(Json::array({notice(1, false, "companion_payout", 3)})));
    EXPECT_TRUE(viewModel->state().shownItems().isEmpty());
    EXPECT_FALSE(viewModel->state().showsEmptyView());
}

TEST_F(NotificationCenterViewModelTest, OpeningMarksReadOnceThenLeadsToTheDestination)
{
    loadFirstPage(page(Json::array({notice(1, false, "post", 17), notice(2, true), notice(3), notice(4)}), nullptr,
        false, 5));
    net.server.on(QStringLiteral("PATCH"), kReadStatePath,
        FakeResponse::envelope(Json{{"marked_count", 1}, {"unread_count", 4}}));

    const NotificationItem first = viewModel->state().items.at(0);
    auto opening = viewModel->openNotification(first);
    auto again = viewModel->openNotification(first);
    runUntil([this] { return !opened.isEmpty(); });
    runTask(std::move(again));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/posts/17")});
    ASSERT_EQ(readStateRequests().size(), 1);
    EXPECT_EQ(readStateRequests().at(0).body, QByteArrayLiteral(R"({"notification_ids":[1]})"));
    EXPECT_TRUE(viewModel->state().items.at(0).isRead);
    EXPECT_TRUE(viewModel->state().openingIds.contains(1));
    EXPECT_EQ(summaryCounts, (QList<qint64>{4}));
    pageClosed.complete();
    runTask(std::move(opening));
    EXPECT_FALSE(viewModel->state().openingIds.contains(1));

    // A read notice opens at once, here in its details.
    detailsClosed.complete();
    runTask(viewModel->openNotification(viewModel->state().items.at(1)));
    EXPECT_EQ(details, (QList<qint64>{2}));
    EXPECT_EQ(readStateRequests().size(), 1);

    runTask(viewModel->openNotification(viewModel->state().items.at(2)));
    EXPECT_EQ(viewModel->state().displayedUnreadCount(), 3);
    EXPECT_TRUE(viewModel->state().canMarkAllRead());
}

TEST_F(NotificationCenterViewModelTest, AFailedReadMarkStillOpensTheNotice)
{
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 1));
    net.server.on(QStringLiteral("PATCH"), kReadStatePath, FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}));
    detailsClosed.complete();
    runTask(viewModel->openNotification(viewModel->state().items.at(0)));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("通知已读状态同步失败，请稍后重试")});
    EXPECT_EQ(details, (QList<qint64>{1}));
    EXPECT_FALSE(viewModel->state().items.at(0).isRead);
    EXPECT_TRUE(summaryCounts.isEmpty());
}

TEST_F(NotificationCenterViewModelTest, MarkAllReadAfterConfirmationAndItsGates)
{
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 1));
    // Cancelled: nothing is sent.
    answers = {false};
    runTask(viewModel->confirmMarkAllRead());
    EXPECT_TRUE(readStateRequests().isEmpty());

    net.server.on(QStringLiteral("PATCH"), kReadStatePath,
        FakeResponse::envelope(Json{{"marked_count", 7}, {"unread_count", 0}}));
    answers = {true};
    runTask(viewModel->confirmMarkAllRead());
    ASSERT_EQ(readStateRequests().size(), 1);
    EXPECT_EQ(readStateRequests().at(0).body, QByteArrayLiteral(R"({"all":true,"read_through_cursor":"rt-1"})"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("已标记 7 条通知")});
    EXPECT_EQ(summaryCounts, (QList<qint64>{0}));
    EXPECT_FALSE(viewModel->state().markingAll);

    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 1, nullptr));
    EXPECT_FALSE(viewModel->state().canMarkAllRead());
    answers = {true};
    runTask(viewModel->confirmMarkAllRead());
    EXPECT_EQ(toasts.last(), QStringLiteral("暂无可标记的系统消息"));
    EXPECT_EQ(readStateRequests().size(), 1);
}

TEST_F(NotificationCenterViewModelTest, AStaleSnapshotReloadsAndRetriesOnceWithTheNewCursor)
{
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 3, "old"));
    firstPage(page(Json::array({notice(1)}), nullptr, false, 2, "new"));
    net.server.on(QStringLiteral("PATCH"), kReadStatePath, [](const RecordedRequest &request) {
        if (request.json && (*request.json)["read_through_cursor"] == "old")
            return FakeResponse::json(409, Json{{"code", 40001}, {"message", "快照已过期"}});
        return FakeResponse::envelope(Json{{"marked_count", 2}, {"unread_count", 0}});
    });
    answers = {true};
    runTask(viewModel->confirmMarkAllRead());
    ASSERT_EQ(readStateRequests().size(), 2);
    EXPECT_EQ(readStateRequests().at(1).body, QByteArrayLiteral(R"({"all":true,"read_through_cursor":"new"})"));
    EXPECT_EQ(toasts.last(), QStringLiteral("已标记 2 条通知"));

    // The reloaded page has no cursor: no second request, and 0 marked.
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 3, "old"));
    firstPage(page(Json::array({notice(1)}), nullptr, false, 2, nullptr));
    answers = {true};
    runTask(viewModel->confirmMarkAllRead());
    EXPECT_EQ(readStateRequests().size(), 3);
    EXPECT_EQ(toasts.last(), QStringLiteral("已标记 0 条通知"));
    EXPECT_EQ(summaryCounts.last(), 2);

    // The reload fails: nothing was marked, which is reported as the failure it is and not as 0 marked notices.
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 3, "old"));
    net.server.on(QStringLiteral("GET"), kNotificationsPath, FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}));
    const qsizetype countsBefore = summaryCounts.size();
    answers = {true};
    runTask(viewModel->confirmMarkAllRead());
    EXPECT_EQ(readStateRequests().size(), 4);
    EXPECT_EQ(toasts.last(), QStringLiteral("标记失败，请稍后重试"));
    EXPECT_EQ(summaryCounts.size(), countsBefore);
    EXPECT_FALSE(viewModel->state().markingAll);

    // Any other failure is reported.
    net.server.on(QStringLiteral("PATCH"), kReadStatePath, FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}));
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 3, "old"));
    answers = {true};
    runTask(viewModel->confirmMarkAllRead());
    EXPECT_EQ(toasts.last(), QStringLiteral("标记失败，请稍后重试"));
    EXPECT_FALSE(viewModel->state().markingAll);
}

TEST_F(NotificationCenterViewModelTest, TheLinkedNoticeOpensInItsDetailsOrExplainsWhyNot)
{
    loadFirstPage(page(Json::array({notice(1)}), nullptr, false, 1));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications/8"),
        FakeResponse::envelope(notice(8, false, "post", 3)));
    net.server.on(QStringLiteral("PATCH"), kReadStatePath,
        FakeResponse::envelope(Json{{"marked_count", 1}, {"unread_count", 0}}));
    detailsClosed.complete();
    runTask(viewModel->openInitialDetail(8, viewModel->initialDetailGeneration()));
    EXPECT_EQ(details, (QList<qint64>{8}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(summaryCounts, (QList<qint64>{0}));
    EXPECT_FALSE(viewModel->state().locallyReadIds.contains(8));

    struct Case {
        const char *name;
        FakeResponse response;
        NotificationCenterDialog::Kind dialog;
    };
    for (const Case &row : {Case{"another id", FakeResponse::envelope(notice(5)), NotificationCenterDialog::Kind::Unavailable},
             Case{"403", FakeResponse::json(403, Json{{"code", 40300}, {"message", "x"}}), NotificationCenterDialog::Kind::Unavailable},
             Case{"40401", FakeResponse::json(200, Json{{"code", 40401}, {"message", "x"}}), NotificationCenterDialog::Kind::Unavailable},
             Case{"server", FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}), NotificationCenterDialog::Kind::LoadFailed}}) {
        SCOPED_TRACE(row.name);
        asked.clear();
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications/9"), row.response);
        runTask(viewModel->openInitialDetail(9, viewModel->initialDetailGeneration()));
        EXPECT_EQ(asked, QList<NotificationCenterDialog::Kind>{row.dialog});
    }

    // "重试" repeats the whole run.
    asked.clear();
    answers = {true, false};
    runTask(viewModel->openInitialDetail(9, viewModel->initialDetailGeneration()));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications/9")), 6);

    // A newer link or a session change abandons the run silently.
    asked.clear();
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications/9"),
        FakeResponse::envelope(notice(9)).withDelay(50));
    auto stale = viewModel->openInitialDetail(9, viewModel->initialDetailGeneration());
    viewModel->onSessionKeyChanged();
    runTask(std::move(stale));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(details, (QList<qint64>{8}));
}

// The footer's press fails with the failed page's own error, not as a cancellation that a screen would swallow.
TEST(NotificationListPagingTest, AFailedFurtherPageFailsWithItsOwnError)
{
    PagedStore::Options options;
    options.load = [](PageRequest request) -> QCoro::Task<PagedPage> {
        if (request.cursor)
            throw ApiException(ApiExceptionType::server, QStringLiteral("服务器繁忙"));
        co_return PagedPage { { PagedItem { QStringLiteral("1"), QVariant(1) } }, QStringLiteral("c2") };
    };
    PagedStore store(std::move(options));
    runTask(store.reloadFirstPageSettled());
    QObject owner;
    for (const char *press : { "first try", "retry" }) {
        SCOPED_TRACE(press);
        ScreenAction action(&owner, {});
        try {
            runTask(NotificationListPaging::openNextPage(store, action));
            ADD_FAILURE() << "the failed page was not reported";
        } catch (const CancelledError &) {
            ADD_FAILURE() << "the failed page was reported as a cancellation";
        } catch (const ApiException &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("服务器繁忙"));
        }
        EXPECT_TRUE(store.lastPageFailed());
    }
}

} // namespace
