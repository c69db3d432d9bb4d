/*
 * Runs the announcement detail view model against a test server and checks what follows a load:
 * whether a read mark is sent, whether the unread badge is lowered, and what state is shown. The
 * view model gets callbacks that read the fixture's session key and raise its counters. Tests
 * change the answers, the key or the view model's lifetime around a read mark, then let everything
 * settle before checking the counters.
 */
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_repository.h"
#include "support/run_task.h"
#include "viewmodels/home/announcement_detail_view_model.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

// The 7 in both paths is the id makeViewModel() passes to the view model; the three must change
// together.
const QString kDetailPath = QStringLiteral("/api/v1/announcements/7");
const QString kReadPath = QStringLiteral("/api/v1/announcements/7/read");

class AnnouncementDetailViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository = std::make_shared<NetworkNotificationRepository>(net.client());
        net.server.on(QStringLiteral("PUT"), kReadPath, FakeResponse::envelope(nullptr));
        viewModel = makeViewModel();
    }

    // The callbacks capture the fixture, so a changed key is seen by view models already built,
    // and the counters add up over all view models of one test.
    std::unique_ptr<AnnouncementDetailViewModel> makeViewModel()
    {
        AnnouncementDetailViewModel::Dependencies deps;
        deps.repository = [this] { return std::static_pointer_cast<NotificationRepository>(repository); };
        deps.sessionKey = [this] { return key; };
        deps.decrementAnnouncementUnreadCount = [this] { ++decrements; };
        deps.refreshSummary = [this] { ++refreshes; };
        return std::make_unique<AnnouncementDetailViewModel>(7, std::move(deps));
    }

    void answer(const Json &detail) { net.server.on(QStringLiteral("GET"), kDetailPath, FakeResponse::envelope(detail)); }
    [[nodiscard]] int readMarks() const { return net.server.requestCount(QStringLiteral("PUT"), kReadPath); }

    // Declared before the repository and the view model, so it is destroyed after both of them.
    testsupport::NetworkClientFixture net;
    std::shared_ptr<NetworkNotificationRepository> repository;
    MessageCenterSessionKey key{QStringLiteral("42"), 1, true, QStringLiteral("entry_home")};
    std::unique_ptr<AnnouncementDetailViewModel> viewModel;
    int decrements = 0;
    int refreshes = 0;
};

TEST_F(AnnouncementDetailViewModelTest, AnUnreadAnnouncementIsMarkedOnceHoweverOftenItReloads)
{
    answer(Json{{"title", "公告"}, {"is_read", false}});
    runTask(viewModel->load());
    EXPECT_EQ(viewModel->state().status, AnnouncementDetailState::Status::Loaded);
    // The server keeps answering is_read false to the two later loads, so it is the view model's
    // own memory that must hold back a second mark.
    runUntil([this] { return refreshes == 1; });
    runTask(viewModel->load());
    runTask(viewModel->load());
    testsupport::runUntilSettled();
    EXPECT_EQ(readMarks(), 1);
    EXPECT_EQ(decrements, 1);
    EXPECT_EQ(refreshes, 1);
    // Request 0 is the first GET and request 1 the mark, since refreshSummary here only counts and
    // sends nothing.
    EXPECT_TRUE(net.server.requests().at(1).body.isEmpty());
}

TEST_F(AnnouncementDetailViewModelTest, ReadOrTerminalAnnouncementsSendNothing)
{
    answer(Json{{"is_read", true}});
    runTask(viewModel->load());
    // Unread is not enough to send a mark: this announcement is also unavailable, so it is skipped
    // and readMarkHandled() stays false.
    answer(Json{{"is_read", false}, {"is_available", false}, {"lifecycle_state", "withdrawn"}});
    auto terminal = makeViewModel();
    runTask(terminal->load());
    EXPECT_FALSE(terminal->state().detail->isAvailable);
    EXPECT_EQ(terminal->state().detail->lifecycleState, QStringLiteral("withdrawn"));
    testsupport::runUntilSettled();
    EXPECT_EQ(readMarks(), 0);
    EXPECT_FALSE(terminal->readMarkHandled());
}

TEST_F(AnnouncementDetailViewModelTest, TheBadgeDropsOnlyForTheSameSessionAndAFailureIsSilent)
{
    answer(Json{{"is_read", false}});
    net.server.on(QStringLiteral("PUT"), kReadPath, FakeResponse::envelope(nullptr).withDelay(50));
    runTask(viewModel->load());
    // Waiting for the mark to arrive makes sure that it was sent under generation 1; the 50 ms
    // delay leaves time to change the key before the answer.
    runUntil([this] { return readMarks() == 1; });
    key.generation = 2;
    testsupport::runUntilSettled();
    EXPECT_EQ(decrements, 0);

    // With the key back at its first generation, only the 500 can hold the count at zero.
    key.generation = 1;
    net.server.on(QStringLiteral("PUT"), kReadPath, FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}));
    auto failing = makeViewModel();
    runTask(failing->load());
    runUntil([this] { return readMarks() == 2; });
    testsupport::runUntilSettled();
    EXPECT_EQ(decrements, 0);
    EXPECT_EQ(failing->state().status, AnnouncementDetailState::Status::Loaded);

    // A closed screen lowers nothing either.
    net.server.on(QStringLiteral("PUT"), kReadPath, FakeResponse::envelope(nullptr).withDelay(50));
    auto closing = makeViewModel();
    runTask(closing->load());
    runUntil([this] { return readMarks() == 3; });
    // Destroys the view model after its mark has arrived and before the delayed answer.
    closing.reset();
    testsupport::runUntilSettled();
    EXPECT_EQ(decrements, 0);
}

TEST_F(AnnouncementDetailViewModelTest, AFailedLoadShowsTheFailureAndARetryLoadsAgain)
{
    net.server.on(QStringLiteral("GET"), kDetailPath, FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}}));
    runTask(viewModel->load());
    EXPECT_EQ(viewModel->state().status, AnnouncementDetailState::Status::Failed);
    // The same view model recovers from its failure, and a null title is replaced by a general
    // one.
    answer(Json{{"is_read", true}, {"title", nullptr}});
    runTask(viewModel->load());
    EXPECT_EQ(viewModel->state().detail->title, QStringLiteral("官方公告"));
}

} // namespace
