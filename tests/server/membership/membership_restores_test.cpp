/*
 * Checks how a registered restore operation is read back by its id. The tests write rows straight
 * into the server's database and then read them over HTTP, so the insert must match the table's
 * columns and come before the read. An id that was never registered and one of another account get
 * the same answer.
 */
#include "support/platform_harness.h"

#include "core/server_context.h"
#include "store/database.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kRestoringUser = 10001;

class MembershipRestoresTest : public ::testing::Test {
protected:
    Answer readOperation(const QString &operationId, qint64 userId = kRestoringUser)
    {
        return harness.call("GET", QStringLiteral("/api/v1/me/membership-operations/") + operationId, nullptr,
            harness.tokenFor(userId));
    }

    // A restore one of the account's devices registered, with the result it reached so far (none for null).
    void registered(qint64 userId, const QString &operationId, const QString &state, const Json &result)
    {
        // A null result is stored as SQL NULL, not as the JSON text "null"; any other result is
        // stored as its JSON text.
        harness.platform().context().db.run(
            "INSERT INTO membership_restore_operations (user_id, operation_id, state, result) VALUES (?, ?, ?, ?)", userId,
            operationId, state, result.is_null() ? SqlValue(nullptr) : SqlValue(QString::fromStdString(result.dump())));
    }

    PlatformHarness harness;
};

TEST_F(MembershipRestoresTest, ARegisteredRestoreIsReadBackByItsOwnerAndAnyOtherOperationIsNotFound)
{
    // A restore halfway through: 2 received, 1 processed. The same object is stored and later
    // expected back whole, so every field must survive the trip through the database.
    const Json processing { { "operation_id", "restore-1" }, { "state", "processing" }, { "system_complete", false },
        { "enumeration_recorded", false }, { "received_count", 2 }, { "processed_count", 1 }, { "active_count", 1 },
        { "expired_count", 0 }, { "conflict_count", 0 }, { "error_count", 0 } };
    registered(kRestoringUser, QStringLiteral("restore-1"), QStringLiteral("processing"), processing);
    registered(kRestoringUser, QStringLiteral("restore-2"), QStringLiteral("unknown"), nullptr);

    const Answer found = readOperation(QStringLiteral("restore-1"));
    ASSERT_EQ(found.status, 200) << found.body.toStdString();
    // The kind is not among the inserted columns, yet it is expected in the answer.
    EXPECT_EQ(found.data(),
        (Json { { "operation_id", "restore-1" }, { "kind", "restore_apple" }, { "state", "processing" }, { "result", processing } }));
    EXPECT_EQ(readOperation(QStringLiteral("restore-2")).data(),
        (Json { { "operation_id", "restore-2" }, { "kind", "restore_apple" }, { "state", "unknown" } }))
        << "an operation without a result yet carries none";

    // Both rows expect status 200 with the state not_found and no kind, so the answer does not
    // tell a caller that another account holds the id.
    const struct {
        const char *why;
        QString operationId;
        qint64 userId;
    } unknown[] = { { "never registered", QStringLiteral("restore-9"), kRestoringUser },
        { "another account's", QStringLiteral("restore-1"), 10002 } };
    for (const auto &row : unknown) {
        SCOPED_TRACE(row.why);
        const Answer answer = readOperation(row.operationId, row.userId);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.data(), (Json { { "operation_id", row.operationId.toStdString() }, { "state", "not_found" } }));
    }
    // Without a token even a registered operation is refused.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/membership-operations/restore-1")).code(), 40101);
}

} // namespace
