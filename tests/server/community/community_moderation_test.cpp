/*
 * These tests drive the community report and hold routes over HTTP calls made through the harness,
 * and judge them by status, error code and JSON. A pending task moves to platform_pending when the
 * owner answers it, and a direct hold opens a case that starts in that state. The fixture's
 * helpers cover listing task ids and answering a case, both in community 201, while the refusals
 * of other users are tested with direct calls. Expected ids such as 7001 to 7006 come from the
 * harness's starting data, so changing that data means changing these tests.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class CommunityModerationTest : public ::testing::Test {
protected:
    // Keeps the order of the answer, so comparing with a list checks sorting as well as
    // membership. The status is not checked here, which is why refusals go through harness.call
    // instead.
    QList<qint64> taskIds(const QString &query, const QString &token)
    {
        QList<qint64> ids;
        const Json data
            = harness.call("GET", QStringLiteral("/api/v2/communities/201/report-tasks?") + query, nullptr, token).data();
        for (const Json &item : data["items"])
            ids.append(item["id"].get<qint64>());
        return ids;
    }
    // Sends as the owner of 201, with the key left to the caller so that a test can repeat one or
    // change it.
    Answer answer(qint64 caseId, const Json &body, const QByteArray &key)
    {
        return harness.call("POST", QStringLiteral("/api/v2/communities/201/report-tasks/%1/submissions").arg(caseId),
            body, owner, {{"Idempotency-Key", key}});
    }

    // GoogleTest builds a new fixture for each test, and the tests rely on it: one expects 7002 to
    // be pending while another answers it. The harness must stay declared above the tokens, since
    // members are initialised in declaration order and the tokens are drawn from it.
    PlatformHarness harness;
    const QString owner = harness.tokenFor(10004);
    const QString member = harness.tokenFor(10001);
};

TEST_F(CommunityModerationTest, TheOwnerListsTasksByStateAndOthersAreRefused)
{
    // This member can hide content through the moderation capability, yet gets 403 on the
    // community's task list below: that capability does not stand in for owning the community.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/moderation-capabilities"), nullptr, member).data(),
        (Json{{"enabled", true}, {"can_hide", true}}));
    EXPECT_EQ(taskIds(QStringLiteral("status=pending"), owner), (QList<qint64>{7001, 7002, 7003}));
    EXPECT_EQ(taskIds(QStringLiteral("status=platform_pending"), owner), (QList<qint64>{7004}));
    EXPECT_EQ(taskIds(QStringLiteral("status=completed"), owner), (QList<qint64>{7005}));

    // Three tasks are pending, so a limit of 2 leaves exactly one, 7003, for the page behind the
    // cursor.
    const Json firstPage
        = harness.call("GET", QStringLiteral("/api/v2/communities/201/report-tasks?status=pending&limit=2"), nullptr, owner)
              .data();
    EXPECT_EQ(firstPage["items"].size(), 2u);
    EXPECT_TRUE(firstPage["has_more"].get<bool>());
    const QString cursor = QString::fromStdString(firstPage["next_cursor"].get<std::string>());
    EXPECT_EQ(taskIds(QStringLiteral("status=pending&limit=2&cursor=") + cursor, owner), (QList<qint64>{7003}));

    const Json held = harness.call("GET", QStringLiteral("/api/v2/communities/201/report-tasks/7004"), nullptr, owner).data();
    EXPECT_EQ(held["hold_moderation_id"].is_number_integer(), true);
    EXPECT_EQ(held["can_submit"], false);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/communities/201/report-tasks/7001"), nullptr, owner)
                  .data()["can_submit"],
        true);

    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/communities/201/report-tasks?status=pending"), nullptr, member)
                  .status,
        403);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/communities/299/report-tasks?status=pending"), nullptr, owner)
                  .status,
        404);
    // Case 7001 belongs to community 201. Asked for through 203 it is not found, so the case id
    // has to match the community in the path.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/communities/203/report-tasks/7001"), nullptr,
                  harness.tokenFor(10006))
                  .status,
        404);
    // An unknown state is an error, not an empty list.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/communities/201/report-tasks?status=open"), nullptr, owner).code(),
        40001);
}

TEST_F(CommunityModerationTest, AnAnswerHandsThePendingTaskToThePlatformOnce)
{
    const Json hide{{"action", "hide"}, {"reason_code", "privacy_violation"}, {"reason_note", "  路人正脸  "}};
    // The reason "other" needs a note, while "spam" with a null note is accepted for 7001 below.
    // These refusals must leave 7002 pending, or the k1 answer could not succeed.
    EXPECT_EQ(answer(7002, {{"action", "hide"}, {"reason_code", "other"}, {"reason_note", nullptr}}, "k0").code(), 40001);
    EXPECT_EQ(answer(7002, {{"action", "delete"}, {"reason_code", "spam"}}, "k0").code(), 40001);
    EXPECT_EQ(answer(7002, hide, "").code(), 40001);

    const Answer first = answer(7002, hide, "k1");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.data()["status"], "platform_pending");
    EXPECT_EQ(first.data()["submission_action"], "hide");
    EXPECT_TRUE(first.data()["hold_moderation_id"].is_number_integer());
    EXPECT_EQ(first.data()["can_submit"], false);
    // The same key and body replay the first answer; another key meets a case that is no longer pending.
    EXPECT_EQ(answer(7002, hide, "k1").data(), first.data());
    EXPECT_EQ(answer(7002, hide, "k2").status, 409);

    // Referring places no hold, so the hold id stays null, but the task still leaves the pending
    // list just as a hidden one does.
    const Answer referred = answer(7001, {{"action", "refer"}, {"reason_code", "spam"}, {"reason_note", nullptr}}, "k3");
    EXPECT_EQ(referred.data()["submission_action"], "refer");
    EXPECT_TRUE(referred.data()["hold_moderation_id"].is_null());
    EXPECT_EQ(taskIds(QStringLiteral("status=pending"), owner), (QList<qint64>{7003}));
}

TEST_F(CommunityModerationTest, AHoldOpensACaseTheAuthorReads)
{
    const QString path = QStringLiteral("/api/v2/communities/201/content-holds");
    const Json body{{"target_type", "comment"}, {"target_id", 1006}, {"reason_code", "harassment"}, {"reason_note", nullptr}};
    // The member wrote comment 1006, as the dispositions read below show, but may not place a hold
    // on it.
    EXPECT_EQ(harness.call("POST", path, body, member, {{"Idempotency-Key", "h0"}}).status, 403);
    EXPECT_EQ(harness.call("POST", path,
                  Json{{"target_type", "comment"}, {"target_id", 1021}, {"reason_code", "spam"}}, owner,
                  {{"Idempotency-Key", "h1"}})
                  .status,
        404);
    const Answer held = harness.call("POST", path, body, owner, {{"Idempotency-Key", "h2"}});
    ASSERT_EQ(held.status, 200);
    // A fresh key rules out a replay, so the 409 comes from the comment already being held.
    EXPECT_EQ(harness.call("POST", path, body, owner, {{"Idempotency-Key", "h3"}}).status, 409);

    const Json mine = harness.call("GET", QStringLiteral("/api/v1/me/content-dispositions?target_type=comment&target_id=1006"),
                                 nullptr, member)
                          .data();
    // The new case first, then the report that was already waiting for the community.
    ASSERT_EQ(mine["items"].size(), 2u);
    EXPECT_EQ(mine["items"][1]["id"], 7003);
    EXPECT_EQ(mine["items"][0]["id"], held.data()["case_id"]);
    EXPECT_EQ(mine["items"][0]["status"], "platform_pending");
    EXPECT_EQ(mine["items"][0]["content_preview"], "蓝调时刻真的绝了，以前总是太早收工。");

    // Only the author reads a case by its id.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/content-dispositions/7006"), nullptr, owner)
                  .data()["status"],
        "rejected");
    // The refusal is 404, not 403, so the answer does not reveal that the case exists.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/content-dispositions/7006"), nullptr, member).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/content-dispositions?target_type=user&target_id=1"), nullptr,
                  member)
                  .code(),
        40001);
}

} // namespace
