/*
 * Drives OfficialAnnouncementsViewModel through a real NetworkNotificationRepository against a
 * fake server, so paging, parsing and error handling are tested together. The view model gets its
 * repository, session key and toast output as callbacks into the fixture, which lets a test change
 * the session while a request is under way and count the toasts shown. Loads run to their end
 * through runTask, except where a test needs one still pending.
 */
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_repository.h"
#include "support/run_task.h"
#include "viewmodels/messages/official_announcements_view_model.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;

const QString kAnnouncementsPath = QStringLiteral("/api/v1/announcements");

class OfficialAnnouncementsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository = std::make_shared<NetworkNotificationRepository>(net.client());
        OfficialAnnouncementsViewModel::Dependencies deps;
        deps.repository = [this] { return std::static_pointer_cast<NotificationRepository>(repository); };
        // Reads the fixture's field at the time of the call, so assigning to key later is seen by
        // the view model as a change of session.
        deps.sessionKey = [this] { return key; };
        deps.errorToast = [this](QString message) { toasts.append(message); };
        viewModel = std::make_unique<OfficialAnnouncementsViewModel>(std::move(deps));
    }

    // Declared first and so destroyed last, after the repository and the view model that use its
    // client.
    testsupport::NetworkClientFixture net;
    std::shared_ptr<NetworkNotificationRepository> repository;
    MessageCenterSessionKey key{QStringLiteral("42"), 1, true, QStringLiteral("entry_home")};
    std::unique_ptr<OfficialAnnouncementsViewModel> viewModel;
    QStringList toasts;
};

TEST_F(OfficialAnnouncementsViewModelTest, AnEmptyFirstPageIsEmptyEvenWithMorePages)
{
    net.server.on(QStringLiteral("GET"), kAnnouncementsPath,
        FakeResponse::envelope(Json{{"items", Json::array()}, {"has_more", true}, {"next_cursor", "c2"}}));
    runTask(viewModel->reloadFirstPage());
    EXPECT_TRUE(viewModel->state().showsEmptyView());

    // Replaces the answer registered above for the same path.
    net.server.on(QStringLiteral("GET"), kAnnouncementsPath, FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}));
    runTask(viewModel->reloadFirstPage());
    EXPECT_EQ(viewModel->state().firstPage, OfficialAnnouncementsState::FirstPage::Failed);
}

TEST_F(OfficialAnnouncementsViewModelTest, FurtherPagesSkipRepeatedIdsAndFailuresKeepTheCursor)
{
    // Answers by cursor: none gives ids 1 and 2, "c2" gives 2, 3 and 3, and "c3" fails with a 500.
    net.server.on(QStringLiteral("GET"), kAnnouncementsPath, [](const RecordedRequest &request) {
        if (!request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(
                Json{{"items", Json::array({Json{{"id", 1}}, Json{{"id", 2}}})}, {"has_more", true}, {"next_cursor", "c2"}});
        if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
            return FakeResponse::envelope(Json{{"items", Json::array({Json{{"id", 2}}, Json{{"id", 3}}, Json{{"id", 3}}})},
                {"has_more", true}, {"next_cursor", "c3"}});
        return FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}});
    });
    runTask(viewModel->reloadFirstPage());
    runTask(viewModel->loadMore());
    QList<qint64> ids;
    for (const AnnouncementSummary &item : viewModel->state().items)
        ids.append(item.id);
    // The second page repeats 2 from the first page and 3 within itself; both repeats are skipped
    // and the order of arrival stays.
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    runTask(viewModel->loadMore());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("加载失败，请稍后重试")});
    // The cursor still names the failed page, so the next loadMore asks for that page again.
    EXPECT_EQ(viewModel->state().nextCursor, QStringLiteral("c3"));

    // A page that arrives for an earlier session is dropped without a toast.
    net.server.on(QStringLiteral("GET"), kAnnouncementsPath, FakeResponse::envelope(Json{{"items", Json::array({Json{{"id", 9}}})}}).withDelay(50));
    // The delay keeps the answer pending while the generation moves from 1 to 2. The toast count
    // of 1 is the one from the failure above, and loadingMore must be cleared although the page
    // itself is dropped.
    auto loading = viewModel->loadMore();
    key.generation = 2;
    runTask(std::move(loading));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(viewModel->state().items.size(), 3);
    EXPECT_FALSE(viewModel->state().loadingMore);
}

} // namespace
