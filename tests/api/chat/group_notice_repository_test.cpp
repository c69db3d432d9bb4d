/*
 * Checks the group notice repository in two layers: the requests it sends for pages and decisions,
 * and the decoding of the records. The section and the decision are checked strictly and refused
 * before anything is sent, while replies are read leniently, with odd values turned into defaults
 * or left empty instead of failing the page. A decision's result can then be applied to a notice
 * to get an updated copy.
 */
#include "api/chat/group_notice_repository.h"

#include "api/client/network_client_fixture.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

const QString kNoticesPath = QStringLiteral("/api/v1/me/managed-chat-group-notices");

struct NoticeFixture : testsupport::NetworkClientFixture {
    explicit NoticeFixture(Json data = Json { { "items", Json::array() } })
    {
        // The same data answers any method and path, so a test picks its reply in the constructor.
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"), testsupport::always(FakeResponse::envelope(data)));
    }
    NetworkGroupNoticeRepository repository { client() };
    const testsupport::RecordedRequest &last() const { return server.requests().last(); }

    // Ends requests while repository still exists, since members are destroyed after this body.
    ~NoticeFixture() { endRequests(); }
};

TEST(GroupNoticeRepositoryTest, PageQueriesCarryTheSectionTheTrimmedCursorAndTwenty)
{
    struct Case {
        const char *name;
        GroupNoticeSection section;
        std::optional<QString> cursor;
        QString query;
    };
    // A cursor is trimmed first and dropped if nothing is left, so two blanks give the same kind
    // of query as a first page.
    const QList<Case> cases {
        { "pending, first page", GroupNoticeSection::pending, std::nullopt, QStringLiteral("section=pending&limit=20") },
        { "blank cursor", GroupNoticeSection::processed, QStringLiteral("  "), QStringLiteral("section=processed&limit=20") },
        { "cursor trimmed", GroupNoticeSection::pending, QStringLiteral(" c2 "),
            QStringLiteral("section=pending&cursor=c2&limit=20") },
        { "removals", GroupNoticeSection::removed, QStringLiteral("r1"), QStringLiteral("section=removed&cursor=r1&limit=20") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoticeFixture f;
        // Removals have a method of their own but share the path; the section in the query tells
        // them apart.
        if (c.section == GroupNoticeSection::removed)
            (void)testsupport::runTask(f.repository.fetchRemovalNotices(c.cursor, {}));
        else
            (void)testsupport::runTask(f.repository.fetchApplicationNotices(c.section, c.cursor, {}));
        EXPECT_EQ(f.last().method, QStringLiteral("GET"));
        EXPECT_EQ(f.last().path, kNoticesPath);
        // The raw text is compared, which also fixes the order section, cursor, limit.
        EXPECT_EQ(f.last().rawQuery, c.query);
    }
}

TEST(GroupNoticeRepositoryTest, RefusedArgumentsSendNothing)
{
    NoticeFixture f;
    EXPECT_EQ(testsupport::refusedArgumentOf([&] {
        (void)testsupport::runTask(f.repository.fetchApplicationNotices(GroupNoticeSection::removed, std::nullopt, {}));
    }),
        QStringLiteral("Invalid argument (section): must be an application section"));
    // Matching is exact: approved is a status and not a decision, and a capital letter is enough
    // to be refused.
    for (const QString &decision : { QStringLiteral("approved"), QStringLiteral(""), QStringLiteral("Approve") }) {
        SCOPED_TRACE(decision.toStdString());
        EXPECT_EQ(testsupport::refusedArgumentOf([&] {
            (void)testsupport::runTask(f.repository.decideApplication(3, 9, decision, QStringLiteral("k"), {}));
        }),
            QStringLiteral("Invalid argument (decision): must be approve or reject"));
    }
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(GroupNoticeRepositoryTest, DecisionPostsTheDecisionUnderTheCallersKey)
{
    // The version comes as text and must read as 2. A reviewer id of 0 and a blank note both count
    // as absent.
    NoticeFixture f(Json { { "id", 9 }, { "user_id", 5 }, { "status", "approved" }, { "version", "2" },
        { "reviewed_at", "2026-12-17T09:20:00Z" }, { "reviewed_by_user_id", 0 }, { "review_note", "  " } });
    const GroupNoticeDecisionResult result = testsupport::runTask(
        f.repository.decideApplication(3, 9, QStringLiteral("approve"), QStringLiteral("key-1"), {}));
    EXPECT_EQ(f.last().method, QStringLiteral("POST"));
    EXPECT_EQ(f.last().path, QStringLiteral("/api/v1/chat-groups/3/join-applications/9/decisions"));
    EXPECT_EQ(f.last().body, QByteArray(R"({"decision":"approve"})"));
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(result.applicationId, 9);
    EXPECT_EQ(result.version, 2);
    EXPECT_EQ(result.reviewedAt, Instant::parseIso(QStringLiteral("2026-12-17T09:20:00Z")));
    EXPECT_FALSE(result.reviewedByUserId);
    EXPECT_FALSE(result.reviewNote);
}

TEST(GroupNoticeRecordsTest, PagesAndNoticesDecodeLeniently)
{
    // The 7 and the x are not objects and are dropped, leaving three of five items; the last one
    // stays although its id is unreadable and becomes 0.
    const Json page = Json::parse(R"({"items":[
        {"id":12.9,"chat_group_id":"3","user_id":"0x10","application_message":"  ","occurred_at":"2026-12-17T01:02:03Z"},
        7, "x",
        {"id":"12","chat_group_name":null,"nickname":"","status":"approved","request_source":"member_invite",
         "occurred_at":"2026-12-17 09:02:03","created_at":"no date"},
        {"id":"abc"}],
        "next_cursor":"  n2 ","has_more":"true","total_count":"many"})");
    const auto decoded = managedGroupNoticePageFromJson<ManagedGroupApplicationNotice>(page);
    ASSERT_EQ(decoded.items.size(), 3);
    const ManagedGroupApplicationNotice &first = decoded.items.at(0);
    // Ids are read from several forms: 12.9 is cut to 12, the text 3 gives 3 and 0x10 is read as
    // hexadecimal 16.
    EXPECT_EQ(first.applicationId, 12);
    EXPECT_EQ(first.groupId, 3);
    EXPECT_EQ(first.applicantUserId, 16);
    EXPECT_EQ(first.groupName, QStringLiteral("群聊"));
    EXPECT_EQ(first.applicantNickname, QStringLiteral("申请人"));
    EXPECT_EQ(first.status, QStringLiteral("pending"));
    EXPECT_EQ(first.requestSource, QStringLiteral("self"));
    // Blanks survive here, unlike in the review note and the cursor.
    EXPECT_EQ(first.applicationMessage, QStringLiteral("  "));
    EXPECT_EQ(first.occurredAt, Instant::parseIso(QStringLiteral("2026-12-17T01:02:03Z")));
    const ManagedGroupApplicationNotice &second = decoded.items.at(1);
    // The repeated id 12 is kept; decoding a page does not merge duplicates.
    EXPECT_EQ(second.applicationId, 12);
    EXPECT_EQ(second.groupName, QStringLiteral("群聊"));
    // A missing nickname gets the default, but an empty one is a value and stays empty.
    EXPECT_EQ(second.applicantNickname, QString());
    EXPECT_EQ(second.occurredAt, Instant::parseIso(QStringLiteral("2026-12-17T09:02:03")));
    EXPECT_FALSE(second.createdAt);
    EXPECT_EQ(decoded.items.at(2).applicationId, 0);
    EXPECT_EQ(decoded.nextCursor, QStringLiteral("n2"));
    // The text true is not accepted as a flag.
    EXPECT_FALSE(decoded.hasMore);
    // An unreadable total becomes 0, whereas a missing one stays empty, as the next page shows.
    EXPECT_EQ(decoded.totalCount, 0);

    const auto empty = managedGroupNoticePageFromJson<ManagedGroupRemovalNotice>(Json { { "items", "none" } });
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_FALSE(empty.totalCount);
    const ManagedGroupRemovalNotice removal = ManagedGroupRemovalNotice::fromJson(Json::object());
    EXPECT_EQ(removal.memberNickname, QStringLiteral("群成员"));
    EXPECT_EQ(removal.leaveSource, QString());

    GroupNoticeDecisionResult result;
    result.status = QStringLiteral("approved");
    result.reviewedAt = Instant::parseIso(QStringLiteral("2026-12-18T00:00:00Z"));
    // The decision time replaces occurredAt and the status changes, while the applicant and
    // createdAt carry over; first is const and keeps its old values.
    const ManagedGroupApplicationNotice decided = first.applyDecision(result);
    EXPECT_EQ(decided.status, QStringLiteral("approved"));
    EXPECT_EQ(decided.occurredAt, result.reviewedAt);
    EXPECT_EQ(decided.applicantUserId, first.applicantUserId);
    EXPECT_EQ(decided.createdAt, first.createdAt);
}

} // namespace
