/*
 * Checks how reports are filed and read back over HTTP, by running real repositories against a
 * fake server that records requests and plays back canned replies. The submitting tests compare
 * recorded headers and bodies as exact text, so key order counts as well as content. The status
 * tests register a reply, decode it through the repository and inspect the records. A last test
 * goes through the provider container instead of building a repository by hand. Coroutines are
 * driven to their end by runTask, which also rethrows their failures into the test.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/report/network_report_repository.h"
#include "api/report/network_report_status_repository.h"
#include "api/client/network_client_providers.h"
#include "api/report/report_repository_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Both repositories share one client, which talks to the fake server of the base fixture. Members
// are built in declaration order, so network must stay above the two repositories that take it.
struct ReportRepositoryFixture : testsupport::NetworkClientFixture {
    ReportRepositoryFixture()
    {
        // A catch-all reply with null data lets tests that care just about the request skip
        // registering a route. Tests that need a particular answer register an exact route
        // afterwards and count on it winning over this one.
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"), testsupport::always(FakeResponse::envelope(nullptr)));
    }
    std::shared_ptr<NetworkClient> network = client();
    NetworkReportRepository reports { network };
    NetworkReportStatusRepository statuses { network };

    // The most recent request, so it has to be read after the call under test and before the next
    // one.
    const RecordedRequest &last() const { return server.requests().last(); }

    // A destructor body runs before the members are destroyed, so requests are ended while the
    // client and the repositories still exist.
    ~ReportRepositoryFixture() { endRequests(); }
};

// Gives each field a distinct value, so that two swapped keys would show up in the expected body.
ImMessageReportSnapshot reportSnapshot()
{
    ImMessageReportSnapshot snapshot;
    snapshot.providerMessageId = QStringLiteral("m1");
    snapshot.conversationKey = QStringLiteral("c2c:bob");
    snapshot.senderImUserId = QStringLiteral("bob");
    snapshot.contentType = QStringLiteral("text");
    snapshot.contentHash = QStringLiteral("h");
    // Zero microseconds is the epoch, which the body must show as 1970-01-01T00:00:00.000Z.
    snapshot.sentAt = Instant::fromMicros(0);
    snapshot.displayText = QStringLiteral("hi");
    return snapshot;
}

TEST(ReportRepositoryTest, SubmitSendsTheKeysInOrderWithTheCallersKey)
{
    ReportRepositoryFixture f;
    // Filled by position, and the order differs from the JSON: evidence ids, idempotency key,
    // reason code, note, target id, target type. The spaces around the note are deliberate.
    ReportSubmission report { { QStringLiteral("a1"), QStringLiteral("a2") }, QStringLiteral("key-1"),
        QStringLiteral("spam"), QStringLiteral("  广告  "), 77, QStringLiteral("post") };
    testsupport::runTask(f.reports.submit(report));
    EXPECT_EQ(f.last().method, "POST");
    EXPECT_EQ(f.last().path, "/api/v1/reports");
    EXPECT_EQ(f.last().header("Idempotency-Key"), "key-1");
    // Compared as text rather than parsed JSON, because parsing would hide a change of key order.
    // The note arrives without its outer spaces.
    EXPECT_EQ(f.last().body.toStdString(), R"({"target_type":"post","target_id":77,"reason_code":"spam",)"
                                           R"("reason_note":"广告","evidence_asset_ids":["a1","a2"]})");

    // A note of nothing but blanks and an empty evidence list must drop their keys altogether, not
    // send an empty string or an empty array.
    report.reasonNote = QStringLiteral(" \t ");
    report.evidenceAssetIds.clear();
    testsupport::runTask(f.reports.submit(report));
    EXPECT_EQ(f.last().body.toStdString(), R"({"target_type":"post","target_id":77,"reason_code":"spam"})");
}

TEST(ReportRepositoryTest, MessageReportsCarryTheSnapshotAndNoTargetId)
{
    ReportRepositoryFixture f;
    MessageReportSubmission report { { QStringLiteral("e1") }, QStringLiteral("key-2"), reportSnapshot(),
        QStringLiteral("abuse"), QStringLiteral("note") };
    testsupport::runTask(f.reports.submitMessage(report));
    EXPECT_EQ(f.last().path, "/api/v1/reports");
    EXPECT_EQ(f.last().header("Idempotency-Key"), "key-2");
    // A message has no numeric id of its own, so target_id is absent and the nested im_message_ref
    // identifies it instead.
    EXPECT_EQ(f.last().body.toStdString(),
        R"({"target_type":"im_message","reason_code":"abuse","reason_note":"note","evidence_asset_ids":["e1"],)"
        R"("im_message_ref":{"provider_message_id":"m1","conversation_key":"c2c:bob","sender_im_user_id":"bob",)"
        R"("content_type":"text","content_hash":"h","sent_at":"1970-01-01T00:00:00.000Z","display_text":"hi"}})");
}

TEST(ReportRepositoryTest, ServerRefusalsReachTheCaller)
{
    ReportRepositoryFixture f;
    // The HTTP status is 200 and the refusal sits in the envelope's code, so a client that looked
    // at the status alone would take this for success.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/reports"),
        FakeResponse::json(200, Json { { "code", 40001 }, { "message", "重复举报" }, { "data", nullptr } }));
    try {
        testsupport::runTask(f.reports.submit(ReportSubmission { {}, QStringLiteral("k"), QStringLiteral("spam"), {},
            1, QStringLiteral("comment") }));
        // Reached when submit returns normally; without it a swallowed refusal would let the test
        // pass.
        FAIL() << "expected an ApiException";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code(), 40001);
        EXPECT_EQ(error.message(), "重复举报");
    }
}

TEST(ReportStatusRepositoryTest, RecordsSendTheCursorOnlyWhenGivenAndDecodeThePage)
{
    ReportRepositoryFixture f;
    // The first record mixes awkward forms: an id as text, a null note and a time that can't be
    // parsed. The second has nothing but a numeric id, the one field a record can't do without.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports"),
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "id", "12" }, { "status", "processing" },
                                                            { "reason_code", "spam" }, { "reason_note", nullptr },
                                                            { "created_at", "2024-05-01T04:00:00Z" },
                                                            { "handled_at", "not a time" } },
                                              Json { { "id", 13 } } }) },
            { "next_cursor", "c2" }, { "has_more", true } }));
    const CursorPage<ReportRecord> page = testsupport::runTask(f.statuses.records());
    EXPECT_EQ(f.last().path, "/api/v1/me/reports");
    // With no cursor given the query must be empty, not "cursor=" with a blank value.
    EXPECT_TRUE(f.last().rawQuery.isEmpty());
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].id, 12);
    EXPECT_EQ(page.items[0].statusLabel(), "处理中");
    EXPECT_EQ(page.items[0].reasonNote, "");
    EXPECT_EQ(page.items[0].createdAt, Instant::parseIso(QStringLiteral("2024-05-01T04:00:00Z")));
    // An unreadable time becomes an absent one and doesn't fail the record.
    EXPECT_FALSE(page.items[0].handledAt);
    // The second record has no status, so it gets the same fallback label as an unknown one.
    EXPECT_EQ(page.items[1].statusLabel(), "状态待更新");
    EXPECT_EQ(page.nextCursor, "c2");
    EXPECT_TRUE(page.hasMore);

    (void)testsupport::runTask(f.statuses.records(QStringLiteral("c 2")));
    // The space in the cursor checks that the value survives URL encoding and decoding unchanged.
    EXPECT_EQ(f.last().query, (QList<QPair<QString, QString>> { { QStringLiteral("cursor"), QStringLiteral("c 2") } }));
}

TEST(ReportStatusRepositoryTest, ARecordWithoutANumericIdFailsTheWholeReply)
{
    ReportRepositoryFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } }, Json { { "id", "abc" } } }) } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports/9"), FakeResponse::envelope(Json { { "status", "accepted" } }));
    // Round 0 reads the list, whose second id is "abc"; round 1 reads a detail with no id at all.
    // Both must end in the same exception type.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        try {
            if (round == 0)
                (void)testsupport::runTask(f.statuses.records());
            else
                (void)testsupport::runTask(f.statuses.detail(9));
            FAIL() << "expected an ApiException";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        }
    }
}

TEST(ReportStatusRepositoryTest, DetailAndStatusLabels)
{
    ReportRepositoryFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports/9"),
        FakeResponse::envelope(Json { { "id", 9 }, { "status", "rejected" }, { "decision_reason_note", "证据不足" } }));
    const ReportRecord record = testsupport::runTask(f.statuses.detail(9));
    EXPECT_EQ(record.decisionReasonNote, "证据不足");
    EXPECT_EQ(record.statusLabel(), "举报未被采纳");

    // Two statuses share the label for work in progress. Matching is case-sensitive, so "Accepted"
    // falls back just as the empty text does.
    const std::pair<const char *, const char *> labels[] = { { "pending", "处理中" }, { "processing", "处理中" },
        { "accepted", "举报已处理" }, { "rejected", "举报未被采纳" }, { "", "状态待更新" }, { "Accepted", "状态待更新" } };
    for (const auto &[status, label] : labels)
        EXPECT_EQ(ReportRecord::statusLabelOf(QString::fromUtf8(status)), QString::fromUtf8(label)) << status;
}

} // namespace

namespace {

// Overrides the client provider alone, so the repository behind the record provider is the one the
// container wires up itself.
TEST(ReportRecordProviderTest, LoadsTheDetailOfItsKey)
{
    testsupport::NetworkClientFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports/31"),
        FakeResponse::envelope(Json { { "id", 31 }, { "status", "accepted" } }));
    ProviderContainer container({ networkClientProvider.overrideWithValue(f.client()) });
    // Held in a local so that the provider has a listener while its future is awaited.
    const ProviderSubscription kept = container.listen(reportRecordProvider(31), [](const auto &) {});
    const ReportRecord record = testsupport::runTask(container.future(reportRecordProvider(31)));
    EXPECT_EQ(record.id, 31);
    EXPECT_EQ(record.statusLabel(), "举报已处理");
}

} // namespace
