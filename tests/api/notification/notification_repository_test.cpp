/*
 * Covers the notification records first, then the repository that fetches and marks them. The
 * record tests feed JSON text straight to the fromJson functions and fix what happens to missing,
 * null, misspelt or wrongly typed values. The repository tests use the fixture's fake server: one
 * runs a fixed series of calls and checks the recorded requests by index, so adding a call in the
 * middle shifts the later checks. The other shows how a malformed payload and an HTTP error
 * surface as ApiException.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_repository.h"
#include "api/notification/notification_records.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;

Json noticeJson(const char *text)
{
    return Json::parse(text);
}

TEST(NotificationRecordsTest, ItemsDecodeLenientlyWithTheirDefaults)
{
    // An empty object still gives an item that can be shown, with a fallback type and title. The
    // optional target stays unset rather than becoming 0.
    const NotificationItem bare = NotificationItem::fromJson(Json::object());
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.type, QStringLiteral("system"));
    EXPECT_EQ(bare.title, QStringLiteral("通知"));
    EXPECT_EQ(bare.summary, QString());
    EXPECT_FALSE(bare.isRead);
    EXPECT_FALSE(bare.targetId.has_value());

    // Empty, null and unreadable values are treated field by field. An empty title is kept and
    // does not bring back the default, while a null summary is replaced by the content. An empty
    // target type, a target id that is no number and a bad date all become unset. Blanks in the
    // actor name are not trimmed.
    const NotificationItem item = NotificationItem::fromJson(noticeJson(
        R"({"id":"42","title":"","summary":null,"content":"正文","target_type":"","target_id":"abc",)"
        R"("read_at":"2026-03-01T08:00:00Z","context_post_id":12,"actor_name":"  ","occurred_at":"bad"})"));
    EXPECT_EQ(item.id, 42);
    EXPECT_EQ(item.title, QString());
    EXPECT_EQ(item.summary, QStringLiteral("正文"));
    EXPECT_FALSE(item.targetType.has_value());
    EXPECT_FALSE(item.targetId.has_value());
    // No read flag was sent: the valid read_at time alone marks the item as read.
    EXPECT_TRUE(item.isRead);
    EXPECT_EQ(item.contextPostId, 12);
    EXPECT_EQ(item.actorName, QStringLiteral("  "));
    EXPECT_FALSE(item.occurredAt.has_value());

    struct ReadCase {
        const char *json;
        bool read;
    };
    // The flag accepts 1 and "1" but not the text "true". A null is_read gives way to isRead, and
    // an explicit false there beats a valid read time. Without any flag, a time decides, under
    // either spelling, provided that it can be parsed: "soon" leaves the item unread.
    for (const ReadCase &row : {ReadCase{R"({"is_read":"true"})", false}, ReadCase{R"({"is_read":"1"})", true},
             ReadCase{R"({"is_read":1})", true}, ReadCase{R"({"isRead":true})", true},
             ReadCase{R"({"is_read":null,"isRead":false,"read_at":"2026-03-01T08:00:00Z"})", false},
             ReadCase{R"({"readAt":"2026-03-01T08:00:00Z"})", true}, ReadCase{R"({"read_at":"soon"})", false}}) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(NotificationItem::fromJson(noticeJson(row.json)).isRead, row.read);
    }
    EXPECT_EQ(NotificationItem::fromJson(noticeJson(R"({"id":42.0})")).id, 0);

    // copyWith without arguments gives a read copy. Setting the flag back and comparing the whole
    // items shows that no other field was changed on the way.
    NotificationItem unread = NotificationItem::fromJson(noticeJson(R"({"id":3,"is_read":false,"title":"t"})"));
    NotificationItem marked = unread.copyWith();
    EXPECT_TRUE(marked.isRead);
    marked.isRead = false;
    EXPECT_EQ(marked, unread);
}

TEST(NotificationRecordsTest, PagesSummariesAndAnnouncementsDecodeLeniently)
{
    // An object in place of the list counts as an empty page, not as a failure.
    const NotificationPage objectItems = NotificationPage::fromJson(noticeJson(R"({"items":{"id":1}})"));
    EXPECT_TRUE(objectItems.items.isEmpty());
    const NotificationPage page = NotificationPage::fromJson(noticeJson(
        R"({"items":[{"id":1},7,"x",{"id":2}],"nextCursor":"c2","has_more":"1","unread_count":"5","read_through_cursor":""})"));
    // The number and the text among the items are skipped, so two of four entries remain and the
    // second is the one with id 2.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items.at(1).id, 2);
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.unreadCount, 5);
    // An empty read-through cursor means none, so it is not handed back to the server as if it
    // were a position.
    EXPECT_FALSE(page.readThroughCursor.has_value());

    const MessageCenterSummary summary = MessageCenterSummary::fromJson(noticeJson(
        R"({"system_message_unread_count":"3","announcement_unread_count":2.5,"incoming_friend_request_count":4})"));
    // The four counts compare in order: "3" is read as 3, the fraction 2.5 gives 0 instead of 2,
    // and the missing last count is 0.
    EXPECT_EQ(summary, (MessageCenterSummary{3, 0, 4, 0}));
    // An unset argument keeps the old count; the 9 replaces the second one.
    EXPECT_EQ(summary.copyWith(std::nullopt, 9), (MessageCenterSummary{3, 9, 4, 0}));

    const AnnouncementDetail absent = AnnouncementDetail::fromJson(Json::object());
    EXPECT_EQ(absent.title, QStringLiteral("官方公告"));
    EXPECT_EQ(absent.announcementType, QStringLiteral("platform"));
    EXPECT_EQ(absent.lifecycleState, QStringLiteral("active"));
    EXPECT_TRUE(absent.isAvailable);
    // Only an explicit negative value takes an announcement away: null behaves like a missing key,
    // while "0" and false make it unavailable.
    EXPECT_TRUE(AnnouncementDetail::fromJson(noticeJson(R"({"is_available":null})")).isAvailable);
    EXPECT_FALSE(AnnouncementDetail::fromJson(noticeJson(R"({"is_available":"0"})")).isAvailable);
    EXPECT_FALSE(AnnouncementDetail::fromJson(noticeJson(R"({"is_available":false})")).isAvailable);

    // The entries may also arrive under "list" instead of "items". A null title gets the default
    // here.
    const CursorPage<AnnouncementSummary> list
        = announcementPageFromJson(noticeJson(R"({"list":[{"id":5,"is_read":1},{"title":null}],"has_more":true})"));
    ASSERT_EQ(list.items.size(), 2);
    EXPECT_TRUE(list.items.at(0).isRead);
    EXPECT_EQ(list.items.at(1).title, QStringLiteral("官方公告"));
    EXPECT_TRUE(list.hasMore);
}

// Supplies each test with its own client and fake server.
class NotificationRepositoryTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
};

TEST_F(NotificationRepositoryTest, SendsEachRequestAsDocumented)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications"),
        FakeResponse::envelope(Json{{"items", Json::array()}, {"unread_count", 2}}));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notifications/9"),
        FakeResponse::envelope(Json{{"id", 9}}));
    net.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/me/notifications/read-state"),
        FakeResponse::envelope(Json{{"marked_count", 1}, {"unread_count", "4"}}));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/announcements"),
        FakeResponse::envelope(Json{{"items", Json::array({Json{{"id", 1}}})}}));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/announcements/7/read"), FakeResponse::envelope(nullptr));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/message-center/summary"),
        FakeResponse::envelope(Json{{"system_message_unread_count", 6}}));
    NetworkNotificationRepository repository(net.client());

    // An empty cursor asks for the first page, so no cursor parameter may be sent. The next call
    // uses a cursor with a space to show that it survives the URL encoding.
    EXPECT_EQ(runTask(repository.fetchNotifications(QString())).unreadCount, 2);
    (void)runTask(repository.fetchNotifications(QStringLiteral("c 2")));
    EXPECT_EQ(runTask(repository.fetchNotification(9)).id, 9);
    const ReadStateResult one = runTask(repository.markNotificationsRead({9}, false, std::nullopt));
    EXPECT_EQ(one.unreadCount, 4);
    (void)runTask(repository.markNotificationsRead({}, true, QStringLiteral("rt")));
    (void)runTask(repository.markNotificationsRead({}, false, QString()));
    (void)runTask(repository.fetchAnnouncements(QString()));
    runTask(repository.markAnnouncementRead(7));
    EXPECT_EQ(runTask(repository.fetchMessageCenterSummary()).systemMessageUnreadCount, 6);

    const QList<RecordedRequest> &sent = net.server.requests();
    // Nine calls were made above, and the indexes below follow their order: 0 to 2 fetch
    // notifications, 3 to 5 mark them read, 6 and 7 concern announcements and 8 is the summary.
    // The assertion stops the test before a missing entry could be indexed.
    ASSERT_EQ(sent.size(), 9);
    EXPECT_EQ(sent.at(0).queryValue(QStringLiteral("community_case_details")), QStringLiteral("true"));
    EXPECT_FALSE(sent.at(0).queryValue(QStringLiteral("cursor")).has_value());
    EXPECT_EQ(sent.at(1).queryValue(QStringLiteral("cursor")), QStringLiteral("c 2"));
    EXPECT_EQ(sent.at(2).queryValue(QStringLiteral("community_case_details")), QStringLiteral("true"));
    // "all" is left out when false and the id list when empty, so the body names just what was
    // asked for.
    EXPECT_EQ(sent.at(3).body, QByteArrayLiteral(R"({"notification_ids":[9]})"));
    EXPECT_EQ(sent.at(4).body, QByteArrayLiteral(R"({"all":true,"read_through_cursor":"rt"})"));
    // An empty cursor that was given is still sent, unlike an unset one. The difference lies
    // between an empty QString and std::nullopt.
    EXPECT_EQ(sent.at(5).body, QByteArrayLiteral(R"({"read_through_cursor":""})"));
    EXPECT_FALSE(sent.at(6).queryValue(QStringLiteral("cursor")).has_value());
    EXPECT_FALSE(sent.at(6).queryValue(QStringLiteral("community_case_details")).has_value());
    EXPECT_EQ(sent.at(7).method, QStringLiteral("PUT"));
    EXPECT_TRUE(sent.at(7).body.isEmpty());
    // With nothing chosen, the body is an empty object rather than null. This calls the static
    // builder directly, so the nine recorded requests stay unchanged.
    EXPECT_EQ(NetworkNotificationRepository::readStateBody({}, false, std::nullopt).dump(), "{}");
}

TEST_F(NotificationRepositoryTest, FailuresAreTheClientsApiException)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/message-center/summary"),
        FakeResponse::envelope(Json::array()));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/announcements/3"),
        FakeResponse::json(404, Json{{"code", 40401}, {"message", "公告不存在"}}));
    NetworkNotificationRepository repository(net.client());
    // The request itself succeeds; the failure comes from the data being an array where the
    // summary needs an object.
    EXPECT_THROW((void)runTask(repository.fetchMessageCenterSummary()), ApiException);
    try {
        (void)runTask(repository.fetchAnnouncement(3));
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &error) {
        // Both numbers are kept apart: the code comes from the reply body, the status from HTTP.
        EXPECT_EQ(error.code(), 40401);
        EXPECT_EQ(error.statusCode(), 404);
    }
}

} // namespace
