/*
 * Checks membership support questions: the limits given to clients, an account's history, creating
 * a question, and adding a supplement to one. Writes carry an operation id, which makes a resend
 * harmless and lets the outcome be read back later. A refusal on the question's content comes as
 * status 200 with the state "rejected", while a malformed request gets an error status. The counts
 * rest on the three sample questions that user 10001 has in a fresh harness.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class MembershipSupportTest : public ::testing::Test {
protected:
    Answer get(const QString &path, qint64 userId = 10001)
    {
        return harness.call("GET", path, nullptr, harness.tokenFor(userId));
    }
    Answer post(const QString &path, const Json &body, qint64 userId = 10001)
    {
        // The key repeats the body's operation_id, because the server refuses a request where the
        // two differ. A body without one sends an empty key.
        const QByteArray key = QByteArray::fromStdString(body.value("operation_id", std::string()));
        return harness.call("POST", path, body, harness.tokenFor(userId), { { "Idempotency-Key", key } });
    }

    PlatformHarness harness;
};

const QString kSupportRequests = QStringLiteral("/api/v1/me/membership-support-requests");

TEST_F(MembershipSupportTest, CapabilitiesFixTheClientsMessageRules)
{
    const Json data = get(QStringLiteral("/api/v1/membership/support-capabilities")).data();
    EXPECT_EQ(data["unicode_version"], "13.0.0");
    EXPECT_EQ(data["message_max_graphemes"], 2000);
    EXPECT_EQ(data["message_max_utf8_bytes"], 16384);
    EXPECT_EQ(data["topics"].size(), 6u);
    EXPECT_EQ(data["query_enabled"], true);
    EXPECT_EQ(data["submission_enabled"], true);
}

TEST_F(MembershipSupportTest, HistoryIsTheAccountsOwnNewestFirstWithTheMarkupSampleAsWritten)
{
    // Three sample questions at two a page: the first page holds 2 and has more, the second holds
    // 1 and has a null cursor.
    const Json page = get(kSupportRequests + QStringLiteral("?limit=2")).data();
    ASSERT_EQ(page["items"].size(), 2u);
    EXPECT_EQ(page["items"][0]["request_id"], "sr-10001-0003");
    // The markup must arrive as it was written, neither stripped nor escaped.
    EXPECT_NE(page["items"][0]["updates"][0]["message"].get<std::string>().find("<b>"), std::string::npos);
    EXPECT_EQ(page["has_more"], true);
    const Json next = get(kSupportRequests + QStringLiteral("?limit=2&cursor=") + QString::fromStdString(page["next_cursor"])).data();
    ASSERT_EQ(next["items"].size(), 1u);
    EXPECT_EQ(next["has_more"], false);
    EXPECT_TRUE(next["next_cursor"].is_null());
    EXPECT_EQ(get(kSupportRequests + QStringLiteral("?order_id=mo-20250301-10001")).data()["items"].size(), 1u);
    EXPECT_EQ(get(kSupportRequests, 10002).data()["items"].size(), 0u);
    EXPECT_EQ(get(kSupportRequests + QStringLiteral("/sr-10001-0002"), 10002).status, 404) << "another account's question";
    EXPECT_EQ(get(kSupportRequests + QStringLiteral("/sr-10001-0002")).data()["can_append"], true);
}

TEST_F(MembershipSupportTest, ACreateIsAnsweredOnceByItsOperationIdAndReadBack)
{
    const Json body { { "operation_id", "op-create-1" }, { "topic", "refund" }, { "message", "重复扣款" }, { "order_id", nullptr } };
    const Answer first = post(kSupportRequests, body);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.data()["state"], "succeeded");
    const std::string requestId = first.data()["request_id"];
    EXPECT_EQ(first.data()["result"]["request_id"], requestId);
    // The whole answer is compared, so the resend must also give the same request_id.
    EXPECT_EQ(post(kSupportRequests, body).data(), first.data()) << "a resend answers the first answer";
    EXPECT_EQ(get(kSupportRequests).data()["items"].size(), 4u) << "and creates nothing more";
    // The operation id stays the same while the message changes, so this is no resend and gets
    // 42209 instead of the stored answer.
    Json changed = body;
    changed["message"] = "另一段";
    EXPECT_EQ(post(kSupportRequests, changed).code(), 42209);
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/membership-support-operations/op-create-1")).data(), first.data());
    // An operation nobody sent is answered with the state not_found, and another account asking
    // for a real one sees that same state.
    const Json unknown = get(QStringLiteral("/api/v1/me/membership-support-operations/op-never")).data();
    EXPECT_EQ(unknown, (Json { { "operation_id", "op-never" }, { "state", "not_found" } }));
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/membership-support-operations/op-create-1"), 10002).data()["state"], "not_found");

    // Calls the harness directly, since post() would copy op-2 into the header and the two could
    // not differ.
    const Answer mismatched = harness.call("POST", kSupportRequests, Json { { "operation_id", "op-2" }, { "topic", "refund" },
        { "message", "x" }, { "order_id", nullptr } }, harness.tokenFor(10001), { { "Idempotency-Key", "op-3" } });
    EXPECT_EQ(mismatched.status, 400);
}

// A question about an order names one of the asker's own orders: another account's order, one nobody holds or an
// id past any order's length is refused, and nothing is created.
TEST_F(MembershipSupportTest, AQuestionAboutAnOrderNamesOneOfTheAskersOwn)
{
    struct Case {
        const char *name;
        qint64 userId;
        std::string orderId;
        int status;
        const char *state;
    };
    // The two ids that are too long differ in how they fail: 129 characters is one over the limit
    // and gives 400, while 200,000 characters gives 413. A null state marks the rows whose answer
    // has no operation state to check.
    const QList<Case> cases{
        { "the asker's order", 10001, "mo-20250301-10001", 200, "succeeded" },
        { "the order another device just bought", 10001, "mo-20261220-0027", 200, "succeeded" },
        { "another account's order", 10002, "mo-20250301-10001", 200, "rejected" },
        { "an order nobody holds", 10001, "mo-none", 200, "rejected" },
        { "an id of 200,000 characters", 10001, std::string(200000, 'm'), 413, nullptr },
        { "an id past 128 characters", 10001, std::string(129, 'm'), 400, nullptr },
    };
    int created = 0;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // The counter numbers the attempts, not the questions created. Each case needs an
        // operation id of its own, or it would count as a repeat of an earlier one with another
        // body.
        const std::string operationId = "op-order-" + std::to_string(++created);
        const Answer answer = post(kSupportRequests,
            Json { { "operation_id", operationId }, { "topic", "refund" }, { "message", "这笔订单" }, { "order_id", item.orderId } },
            item.userId);
        EXPECT_EQ(answer.status, item.status);
        if (item.state) {
            EXPECT_EQ(answer.data()["state"], item.state);
            // The error symbol must be there for a rejection and absent for a success.
            EXPECT_EQ(answer.data().contains("error_symbol"), std::string(item.state) == "rejected");
        }
    }
    // The 3 sample questions and the 2 accepted cases make 5; the refused ones add nothing, for
    // either account.
    EXPECT_EQ(get(kSupportRequests).data()["items"].size(), 5u);
    EXPECT_EQ(get(kSupportRequests, 10002).data()["items"].size(), 0u);
}

TEST_F(MembershipSupportTest, ASupplementNeedsTheCurrentVersionOfAnAppendableQuestion)
{
    const QString supplements = kSupportRequests + QStringLiteral("/sr-10001-0002/supplements");
    // The question is still at version 1, so naming version 2 is a conflict. The refusal leaves
    // the version as it is, and the next request succeeds with 1.
    EXPECT_EQ(post(supplements, Json { { "operation_id", "op-a1" }, { "version", 2 }, { "message", "补充" } }).data()["error_symbol"],
        "version_conflict");
    const Json accepted = post(supplements, Json { { "operation_id", "op-a2" }, { "version", 1 }, { "message", "到期时间是 5 月" } }).data();
    EXPECT_EQ(accepted["state"], "succeeded");
    EXPECT_EQ(accepted["result"]["version"], 2);
    const Json request = get(kSupportRequests + QStringLiteral("/sr-10001-0002")).data();
    EXPECT_EQ(request["status"], "processing");
    EXPECT_EQ(request["can_append"], false);
    EXPECT_EQ(request["updates"].back()["kind"], "user_supplement");
    // Version 2 is now the current one, so the version check cannot be what refuses this. The
    // accepted supplement has closed the question to further ones.
    EXPECT_EQ(post(supplements, Json { { "operation_id", "op-a3" }, { "version", 2 }, { "message", "再补充" } }).data()["error_symbol"],
        "not_appendable");
}

} // namespace
