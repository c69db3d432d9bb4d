/*
 * Shows the notification center, announcement detail and announcement list pages on canned server
 * replies and checks the widgets they build. Each test registers its replies, fills the view
 * model's dependencies with a network repository and small stubs, and only then builds and shows
 * the page, since loading needs both. It waits until the state, a row count or a named widget
 * shows that the reply has arrived. Most tests can also save pictures of the page on the way.
 */
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_repository.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_list_view.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/home/announcement_detail_page.h"
#include "pages/messages/notification_center_page.h"
#include "pages/messages/notification_list_body.h"
#include "pages/messages/official_announcements_page.h"
#include "support/run_task.h"
#include "viewmodels/home/announcement_detail_view_model.h"
#include "viewmodels/messages/notification_center_view_model.h"
#include "viewmodels/messages/official_announcements_view_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using testsupport::FakeResponse;
using testsupport::runUntil;

// Saves what the page shows when NOTIF_SHOTS_DIR names a folder (a look at the screen under a real display).
void saveShot(QWidget &page, const QString &name)
{
    const QString folder = qEnvironmentVariable("NOTIF_SHOTS_DIR");
    // An unset variable reads as an empty string, so ordinary runs leave here with the page's
    // style and size untouched.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The application's style sheet, as the running client has it.
    NuvoTheme::light().apply(&page);
    // One picture for each width, with the width in the file name: "center" gives
    // notif-center-390.png and notif-center-1200.png. The page settles after each resize so that
    // the picture has the new layout.
    for (const QSize size : {QSize(390, 844), QSize(1200, 900)}) {
        page.resize(size);
        testsupport::runUntilSettled();
        page.grab().save(folder + QStringLiteral("/notif-%1-%2.png").arg(name).arg(size.width()));
    }
    // Back to the phone size the tests began with, so checks and clicks after a picture meet the
    // same layout as in a run without pictures.
    page.resize(390, 844);
}

class NotificationPagesTest : public ::testing::Test {
protected:
    // Makes one repository and returns a function that hands out that same one at each call. The
    // function holds a share of it, so it lives as long as the view model keeps the function.
    std::function<std::shared_ptr<NotificationRepository>()> repository()
    {
        auto shared = std::make_shared<NetworkNotificationRepository>(net.client());
        return [shared] { return std::static_pointer_cast<NotificationRepository>(shared); };
    }

    // The fixture outlives the test body, so the pages and view models created there are gone
    // before the client they use.
    testsupport::NetworkClientFixture net;
    MessageCenterSessionKey key{QStringLiteral("42"), 1, true, QStringLiteral("entry_home")};
};

TEST_F(NotificationPagesTest, TheCenterListsNoticesWithTheLoadButtonAndTheMarkAllAction)
{
    // Two of the three items are unread, matching unread_count, which leaves something for the
    // mark-all button to do. has_more together with a cursor is what brings up the load button.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications"),
        FakeResponse::envelope(Json::parse(R"({"items":[
            {"id":1,"title":"举报处理结果","summary":"你的举报未被采纳，感谢反馈。","event_type":"moderation.report.rejected",
             "is_read":false,"occurred_at":"2026-12-16T09:05:00+08:00"},
            {"id":2,"title":"新设备登录提醒","summary":"你的账号在新设备登录，如非本人操作请及时修改密码。",
             "event_type":"security.new_device.login","is_read":true,"created_at":"2026-12-10T20:00:00+08:00"},
            {"id":3,"title":"小明评论了你的帖子","summary":"小明：写得真好！","event_type":"post.comment.created",
             "actor_name":"小明","is_read":false,"target_type":"post","target_id":12,"created_at":"2025-03-04T10:00:00+08:00"}],
            "next_cursor":"c2","has_more":true,"unread_count":2,"read_through_cursor":"rt"})")));
    NotificationCenterViewModel::Dependencies deps;
    deps.repository = repository();
    deps.sessionKey = [this] { return key; };
    // These stubs finish at once: no path is opened, no details are shown, and a question is
    // answered with no, so nothing waits for a user.
    deps.openPath = [](QString) -> QCoro::Task<void> { co_return; };
    deps.showDetails = [](NotificationItem) -> QCoro::Task<void> { co_return; };
    deps.ask = [](NotificationCenterDialog) -> QCoro::Task<bool> { co_return false; };
    NotificationCenterPage page(new NotificationCenterViewModel(std::move(deps)));
    page.resize(390, 844);
    page.show();
    runUntil([&page] { return page.viewModel()->state().firstPage == NotificationCenterState::FirstPage::Loaded; });
    // The state turns to Loaded before the widgets need have caught up, so pending work is run
    // before they are examined.
    testsupport::runUntilSettled();
    EXPECT_EQ(page.listView()->model()->rowCount(), 3);
    EXPECT_TRUE(page.loadMoreButton()->isVisibleTo(&page));
    EXPECT_EQ(page.loadMoreButton()->text(), QStringLiteral("加载更多"));
    EXPECT_TRUE(page.markAllButton()->isEnabled());
    EXPECT_EQ(page.markAllButton()->accessibleName(), QStringLiteral("一键已读"));
    saveShot(page, QStringLiteral("center"));
}

TEST_F(NotificationPagesTest, TheAnnouncementShowsItsCardOrItsTerminalNotice)
{
    // The reply has neither a title nor a publishing time, so the page falls back to the general
    // heading and to "--". The activity type picks the kind label, and being read keeps the unread
    // dot away.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/announcements/7"),
        FakeResponse::envelope(Json::parse(R"({"summary":"十二月版本更新说明","content":"本次更新带来了全新的消息中心。\n\n感谢你的支持。",
            "is_read":true,"announcement_type":"activity"})")));
    AnnouncementDetailViewModel::Dependencies deps;
    deps.repository = repository();
    deps.sessionKey = [this] { return key; };
    // The dependencies are copied, not moved, because the second page below is built from the same
    // ones.
    AnnouncementDetailPage page(new AnnouncementDetailViewModel(7, deps));
    page.resize(390, 844);
    page.show();
    runUntil([&page] { return page.findChild<QLabel *>(QStringLiteral("announcement-title")) != nullptr; });
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("announcement-title"))->text(), QStringLiteral("官方公告"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("announcement-kind"))->text(), QStringLiteral("MaroVane 活动通知"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("announcement-published"))->text(), QStringLiteral("发布时间：--"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("announcement-unread-dot")), nullptr);
    saveShot(page, QStringLiteral("announcement"));

    // A withdrawn announcement comes without content. The page then shows a notice with its own
    // title and text, and the content widget is not created at all.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/announcements/8"),
        FakeResponse::envelope(Json::parse(R"({"is_available":false,"lifecycle_state":"withdrawn","is_read":false})")));
    AnnouncementDetailPage withdrawn(new AnnouncementDetailViewModel(8, deps));
    withdrawn.resize(390, 844);
    withdrawn.show();
    runUntil([&withdrawn] { return withdrawn.findChild<QLabel *>(QStringLiteral("announcement-terminal-title")) != nullptr; });
    EXPECT_EQ(withdrawn.findChild<QLabel *>(QStringLiteral("announcement-terminal-title"))->text(), QStringLiteral("公告已撤回"));
    EXPECT_EQ(withdrawn.findChild<QLabel *>(QStringLiteral("announcement-terminal-text"))->text(),
        QStringLiteral("该公告已由平台撤回，正文不再展示。"));
    EXPECT_EQ(withdrawn.findChild<QWidget *>(QStringLiteral("announcement-content")), nullptr);
    // Month and day are padded to two digits. 10:00 at +08:00 is 02:00 UTC, so the day is the 5th
    // in both zones.
    EXPECT_EQ(AnnouncementDetailPage::dateLabel(Instant::parseIso(QStringLiteral("2026-01-05T10:00:00+08:00"))),
        QStringLiteral("2026.01.05"));
    saveShot(withdrawn, QStringLiteral("announcement-withdrawn"));
}

TEST_F(NotificationPagesTest, TheAnnouncementListShowsCardsAndOpensOne)
{
    // The second item has no title, only a summary, and must still become a row of its own.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/announcements"),
        FakeResponse::envelope(Json::parse(R"({"items":[
            {"id":11,"title":"十二月版本更新","summary":"消息中心、通知与公告全新上线，欢迎体验。","is_read":false},
            {"id":12,"summary":"冬季创作活动开启报名，优秀作品将获得平台推荐。","announcement_type":"activity","is_read":true}],
            "has_more":true,"next_cursor":"c2"})")));
    OfficialAnnouncementsViewModel::Dependencies deps;
    deps.repository = repository();
    deps.sessionKey = [this] { return key; };
    OfficialAnnouncementsPage page(new OfficialAnnouncementsViewModel(std::move(deps)), nullptr);
    QList<qint64> opened;
    page.setOpenAnnouncement([&opened](qint64 id) { opened.append(id); });
    page.resize(390, 844);
    page.show();
    runUntil([&page] { return page.listView()->model()->rowCount() == 2; });
    EXPECT_TRUE(page.loadMoreButton()->isVisibleTo(&page));
    testsupport::runUntilSettled();
    const QModelIndex second = page.listView()->model()->index(1, 0);
    // The signal is sent directly, so this checks the way from a row to its announcement id
    // without depending on where the card is drawn. Row 1 is the second item, id 12.
    Q_EMIT page.listView()->clicked(second);
    EXPECT_EQ(opened, QList<qint64>{12});
    saveShot(page, QStringLiteral("announcements"));
}

TEST_F(NotificationPagesTest, AFailedFirstPageShowsTheErrorViewWhoseRetryReloadsIt)
{
    int requests = 0;
    // The first request fails and later ones succeed, so the error view and the recovery can be
    // seen on one page. The counter is declared before the page because the handler refers to it.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/announcements"), [&requests](const testsupport::RecordedRequest &) {
        ++requests;
        if (requests == 1)
            return FakeResponse::json(500, Json{{"code", 500}, {"message", "x"}});
        return FakeResponse::envelope(Json::parse(R"({"items":[],"has_more":true,"next_cursor":"c2"})"));
    });
    OfficialAnnouncementsViewModel::Dependencies deps;
    deps.repository = repository();
    deps.sessionKey = [this] { return key; };
    OfficialAnnouncementsPage page(new OfficialAnnouncementsViewModel(std::move(deps)), nullptr);
    page.resize(390, 844);
    page.show();
    runUntil([&page] { return page.body()->asyncBody()->status() == AsyncBody::Status::error; });
    auto *retry = page.findChild<QPushButton *>(QStringLiteral("notification-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重新加载"));
    saveShot(page, QStringLiteral("announcements-failed"));
    // The text may also sit in a label that is currently hidden, so a match counts only when the
    // label is visible within its window.
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](QLabel *label) { return label->text() == QStringLiteral("公告暂时加载失败") && label->isVisibleTo(label->window()); }));

    // The retry reloads the first page: without items it is empty, also when more pages are reported.
    QTest::mouseClick(retry, Qt::LeftButton);
    runUntil([&page] { return page.viewModel()->state().showsEmptyView(); });
    // One request for the failed load and one for the retry: the reported further page has not
    // been fetched on its own by this point.
    EXPECT_EQ(requests, 2);
    // An empty result is still a successful load, so the status is data and only the view inside
    // the body differs from the list.
    EXPECT_EQ(page.body()->asyncBody()->status(), AsyncBody::Status::data);
    EXPECT_NE(page.body()->currentView(), page.listView());
}

} // namespace
