/*
 * Checks two inboxes of a group manager: the notices about join applications and removals in the
 * groups she manages, and the notices about management actions that concern her. Pages are
 * followed by the cursor each answer carries and compared by item id. Every request bears an
 * idempotency key, by default the same one, so a test must choose another key when it means a new
 * request and not a repetition.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class ChatGroupNoticeTest : public ::testing::Test {
protected:
    // Adds the Idempotency-Key to reads as well as writes. Two identical posts with the default
    // key count as one request sent twice.
    Answer call(const QByteArray &method, const QString &path, const QString &token, const Json &body = nullptr,
        const QByteArray &key = "k-1")
    {
        return harness.call(method, QStringLiteral("/api/v1") + path, body, token, {{"Idempotency-Key", key}});
    }
    // Keeps the order of the items, so comparing two results also compares the sorting.
    QList<qint64> ids(const Json &data)
    {
        QList<qint64> result;
        for (const Json &item : data["items"])
            result.append(item["id"].get<qint64>());
        return result;
    }

    // Declared ahead of xiaoyu because her token is requested from it during construction.
    PlatformHarness harness;
    // An administrator of 302, whose sample applications, decisions and removals are managed by her.
    const QString xiaoyu = harness.tokenFor(10001);
};

TEST_F(ChatGroupNoticeTest, ManagersSeeEachSectionOfTheirGroupsPageByPage)
{
    struct Case {
        const char *section;
        qint64 total;
    };
    // Each section holds two notices. With limit=1 the first page has one item and has_more true,
    // the second has the other and has_more false, while total_count stays 2 on a page of one.
    for (const Case &c : {Case{"pending", 2}, Case{"processed", 2}, Case{"removed", 2}}) {
        SCOPED_TRACE(c.section);
        const Answer first = call("GET", QStringLiteral("/me/managed-chat-group-notices?section=%1&limit=1").arg(c.section), xiaoyu);
        ASSERT_EQ(first.code(), 0) << first.body.constData();
        EXPECT_EQ(first.data()["total_count"], c.total);
        ASSERT_EQ(first.data()["items"].size(), 1u);
        EXPECT_EQ(first.data()["has_more"], true);
        const Json &item = first.data()["items"][0];
        EXPECT_EQ(item["chat_group_name"], "周末约饭");
        // Passing both values in one arg call replaces them in a single pass, so a percent sign
        // inside the cursor cannot be taken for another placeholder.
        const Answer second = call("GET", QStringLiteral("/me/managed-chat-group-notices?section=%1&limit=1&cursor=%2")
            .arg(c.section, QString::fromStdString(first.data()["next_cursor"].get<std::string>())), xiaoyu);
        ASSERT_EQ(second.data()["items"].size(), 1u);
        // Different ids show that the cursor moved on and did not serve the first page again.
        EXPECT_NE(ids(second.data()), ids(first.data()));
        EXPECT_EQ(second.data()["has_more"], false);
    }
    const Json pending = call("GET", QStringLiteral("/me/managed-chat-group-notices?section=pending"), xiaoyu).data();
    EXPECT_EQ(pending["items"][1]["request_source"], "member_invite");
    EXPECT_EQ(pending["items"][1]["requested_by_user_id"], 10003);
    const Json removed = call("GET", QStringLiteral("/me/managed-chat-group-notices?section=removed"), xiaoyu).data();
    EXPECT_EQ(removed["items"][0]["leave_source"], "management");
    EXPECT_TRUE(removed["items"][0]["left_at"].is_string());
    // A plain member manages nothing; an unknown section is refused.
    EXPECT_EQ(call("GET", QStringLiteral("/me/managed-chat-group-notices?section=pending"), harness.tokenFor(10003)).data()["total_count"], 0);
    // An unknown section is an error; an empty list would hide the mistake from the caller.
    EXPECT_EQ(call("GET", QStringLiteral("/me/managed-chat-group-notices?section=archive"), xiaoyu).status, 400);
}

TEST_F(ChatGroupNoticeTest, ADecisionMovesTheApplicationAndAnsweringItAgainConflicts)
{
    const Json pending = call("GET", QStringLiteral("/me/managed-chat-group-notices?section=pending"), xiaoyu).data();
    const qint64 id = pending["items"][0]["id"].get<qint64>();
    const QString path = QStringLiteral("/chat-groups/302/join-applications/%1/decisions").arg(id);
    const Answer decided = call("POST", path, xiaoyu, Json{{"decision", "approve"}});
    ASSERT_EQ(decided.code(), 0) << decided.body.constData();
    EXPECT_EQ(decided.data()["id"], id);
    EXPECT_EQ(decided.data()["status"], "approved");
    EXPECT_TRUE(decided.data()["reviewed_at"].is_string());
    EXPECT_EQ(decided.data()["reviewed_by_user_id"], 10001);
    const Json processed = call("GET", QStringLiteral("/me/managed-chat-group-notices?section=processed"), xiaoyu).data();
    // The two processed notices of the sample data plus the one just decided.
    EXPECT_EQ(processed["total_count"], 3);
    EXPECT_EQ(processed["items"][0]["id"], id); // the latest decision first
    EXPECT_EQ(processed["items"][0]["occurred_at"], decided.data()["reviewed_at"]);
    // Decided already: a new request about it is a conflict, the same request again its first answer.
    EXPECT_EQ(call("POST", path, xiaoyu, Json{{"decision", "reject"}}, "k-2").status, 409);
    // Uses the default key and the same body as the first decision, so it gets that stored answer
    // although the application is no longer pending.
    EXPECT_EQ(call("POST", path, xiaoyu, Json{{"decision", "approve"}}).data()["status"], "approved");
}

TEST_F(ChatGroupNoticeTest, ManagementNoticesPageAndAreMarkedReadOnlyByTheirRecipient)
{
    const Json notices = call("GET", QStringLiteral("/me/group-management-notices"), xiaoyu).data();
    ASSERT_EQ(notices["items"].size(), 2u);
    EXPECT_EQ(notices["unread_count"], 2);
    const Json &newest = notices["items"][0];
    EXPECT_EQ(newest["action"], "member");
    EXPECT_EQ(newest["operator_name"], "陈一舟");
    EXPECT_EQ(newest["group_name"], "周末约饭");
    EXPECT_EQ(newest["read_at"], nullptr);
    const Json firstPage = call("GET", QStringLiteral("/me/group-management-notices?limit=1"), xiaoyu).data();
    const QString before = QString::fromStdString(firstPage["next_cursor"].get<std::string>());
    // The cursor of a one-item page leads to the next older notice, which must be the second entry
    // of the full list.
    EXPECT_EQ(ids(call("GET", QStringLiteral("/me/group-management-notices?limit=1&before=") + before, xiaoyu).data()),
        QList<qint64>{notices["items"][1]["id"].get<qint64>()});

    // Ids are sent as strings; a list holding a number is refused with 400.
    const std::string id = std::to_string(newest["id"].get<qint64>());
    // Somebody else's notice is not theirs to mark.
    EXPECT_EQ(call("POST", QStringLiteral("/me/group-management-notices/read"), harness.tokenFor(10002), Json{{"ids", {id}}})
                  .data()["marked_count"], 0);
    // The count is 1 only because the other user's attempt marked nothing. It lowers the unread
    // count from 2 to 1.
    EXPECT_EQ(call("POST", QStringLiteral("/me/group-management-notices/read"), xiaoyu, Json{{"ids", {id}}}).data()["marked_count"], 1);
    const Json after = call("GET", QStringLiteral("/me/group-management-notices"), xiaoyu).data();
    EXPECT_TRUE(after["items"][0]["read_at"].is_string());
    EXPECT_EQ(after["unread_count"], 1);
}

} // namespace
