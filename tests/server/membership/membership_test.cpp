/*
 * Checks what the server says about membership: the account's status, the module's capabilities
 * and benefits, the decoration others see, and the commands that change it. User 10001 is the
 * member of the sample data and 10002 the usual account without membership, so most checks come in
 * pairs. Saving an appearance works on a revision: a command names the one it was based on, and a
 * success raises it by one. The expected values of later commands therefore depend on the earlier
 * ones in the same test.
 */
#include "core/times.h"
#include "support/platform_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class MembershipTest : public ::testing::Test {
protected:
    Answer get(const QString &path, qint64 userId) { return harness.call("GET", path, nullptr, harness.tokenFor(userId)); }

    PlatformHarness harness;
};

// Turns an ISO time into a number that can be compared. Text that does not parse gives -1, so a
// check for at least 0 is a check that the time is readable.
qint64 timeOf(const Json &value)
{
    return times::parseIso(json::text(value.get<std::string>())).value_or(-1);
}

TEST_F(MembershipTest, TheStatusIsDisplayOnlyAndSaysWhoIsAMember)
{
    for (const char *environment : {"production", "sandbox"}) {
        SCOPED_TRACE(environment);
        const Json member = get(QStringLiteral("/api/v1/me/membership-status?environment=%1").arg(QLatin1String(environment)), 10001).data();
        EXPECT_EQ(member["display_environment"], environment);
        EXPECT_EQ(member["purchase_eligible"], false);
        EXPECT_EQ(member["purchase_reason"], "display_only");
        EXPECT_EQ(member["active_now"], true);
        // Compares with the server_time of the same answer, so a difference between the test's
        // clock and the server's cannot matter.
        const qint64 now = timeOf(member["server_time"]);
        const Json &current = member["current_contiguous_interval"];
        // The interval includes its start and excludes its end: start <= now < end. At the end
        // itself the membership has already changed, which is why next_transition_at equals it.
        EXPECT_LE(timeOf(current["start"]), now);
        EXPECT_GT(timeOf(current["end"]), now);
        EXPECT_EQ(member["next_transition_at"], current["end"]);
        ASSERT_EQ(member["sources"].size(), 1u);
        EXPECT_EQ(member["sources"][0]["channel"], "wechat_app");
        EXPECT_EQ(member["sources"][0]["trial"], false);
        EXPECT_EQ(member["sources"][0]["source_state"], "current") << "the word the client reads for a source feeding the membership now";
        EXPECT_FALSE(json::string(member, "entitlement_revision").value_or(QString()).trimmed().isEmpty());
    }
    // Without a membership the interval and the transition are left out altogether, not sent as
    // null, while the lists are present and empty.
    const Json other = get(QStringLiteral("/api/v1/me/membership-status?environment=production"), 10002).data();
    EXPECT_EQ(other["active_now"], false);
    EXPECT_FALSE(other.contains("current_contiguous_interval"));
    EXPECT_FALSE(other.contains("next_transition_at"));
    EXPECT_EQ(other["sources"], Json::array());
    EXPECT_EQ(other["future_intervals"], Json::array());

    // The environment has no default: leaving it out is refused with the same code as an unknown
    // one.
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/membership-status"), 10001).code(), 40001);
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/membership-status?environment=staging"), 10001).code(), 40001);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/membership-status?environment=production")).code(), 40101);
}

TEST_F(MembershipTest, TheModuleIsOpenWithoutPurchases)
{
    const Json capabilities = get(QStringLiteral("/api/v1/membership/module-capabilities"), 10002).data();
    EXPECT_EQ(capabilities["module_enabled"], true);
    EXPECT_EQ(capabilities["purchase_enabled"], false);
    EXPECT_EQ(capabilities["benefits_enabled"], true);
    EXPECT_FALSE(json::string(capabilities, "config_revision").value_or(QString()).isEmpty());
    EXPECT_GE(timeOf(capabilities["evaluated_at"]), 0);
    // The type is checked first, since get<int> would also accept a fraction and cut it down. The
    // allowed range is 1 to 60 seconds.
    EXPECT_TRUE(capabilities["max_age_seconds"].is_number_integer());
    EXPECT_GE(capabilities["max_age_seconds"].get<int>(), 1);
    EXPECT_LE(capabilities["max_age_seconds"].get<int>(), 60);

    const Json benefits = get(QStringLiteral("/api/v1/membership/benefits/v2"), 10001).data();
    EXPECT_EQ(benefits["enabled"], true);
    EXPECT_EQ(benefits["sales_enabled"], false);
    EXPECT_EQ(benefits["appearance"]["member_active"], true);
    EXPECT_EQ(benefits["appearance"]["effective"]["frame_id"], "member_frame_02");
    EXPECT_EQ(benefits["appearance"]["resources"].size(), 9u);
    // Compares the whole objects, so a field added to only one of the two addresses fails here.
    EXPECT_EQ(get(QStringLiteral("/api/v1/membership/appearance/v2"), 10001).data(), benefits["appearance"]);
    const Json plain = get(QStringLiteral("/api/v1/membership/appearance/v2"), 10002).data();
    EXPECT_EQ(plain["member_active"], false);
    EXPECT_EQ(plain["effective"], (Json{{"frame_id", nullptr}, {"badge_visible", false}, {"theme_id", "default"}}));
}

TEST_F(MembershipTest, TheDecorationEverybodySeesIsTheMembersOnly)
{
    // The pattern is anchored because a plain match also accepts a part of the text:
    // "member_frame_012" would pass without it.
    const QRegularExpression frameIds(QRegularExpression::anchoredPattern(QStringLiteral("member_frame_0[1-6]")));
    // The member's decoration is read by another account, as this address shows a user to others.
    const Json member = get(QStringLiteral("/api/v1/users/10001/membership-appearance/v2"), 10002).data();
    EXPECT_TRUE(frameIds.match(json::text(member["frame_id"])).hasMatch());
    EXPECT_EQ(member["badge_visible"], true);
    EXPECT_EQ(member["theme_id"], "member_theme_01");
    EXPECT_GT(timeOf(member["valid_until"]), timeOf(member["evaluated_at"]));
    // Anybody may see it, signed in or not.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/users/10001/membership-appearance/v2")).data()["frame_id"], member["frame_id"]);

    for (qint64 userId : {10002, 10004, 10012}) {
        SCOPED_TRACE(userId);
        const Json plain = get(QStringLiteral("/api/v1/users/%1/membership-appearance/v2").arg(userId), 10001).data();
        EXPECT_EQ(plain["frame_id"], nullptr);
        EXPECT_EQ(plain["badge_visible"], false);
        EXPECT_EQ(plain["theme_id"], "default");
        // The plain decoration also has an end to its validity, later than the time it was
        // evaluated.
        EXPECT_GT(timeOf(plain["valid_until"]), timeOf(plain["evaluated_at"]));
    }
    // An id that is no number gets the same 404 as a user who does not exist.
    EXPECT_EQ(get(QStringLiteral("/api/v1/users/99999/membership-appearance/v2"), 10001).status, 404);
    EXPECT_EQ(get(QStringLiteral("/api/v1/users/abc/membership-appearance/v2"), 10001).status, 404);
}

} // namespace

namespace {

// Builds a command that carries all three settings. The mask names those to change, and the tests
// pass null for the others.
Json appearanceCommand(const char *operationId, qint64 revision, Json mask, Json frame, Json badge, Json theme)
{
    return Json { { "operation_id", operationId }, { "expected_revision", revision }, { "kind", "save_appearance" },
        { "update_mask", std::move(mask) }, { "frame_id", std::move(frame) }, { "badge_visible", std::move(badge) },
        { "theme_id", std::move(theme) } };
}

TEST_F(MembershipTest, AppearanceCommandsAreGuardedByRevisionAndReadBackById)
{
    const QString token = harness.tokenFor(10001);
    const Json before = get(QStringLiteral("/api/v1/membership/appearance/v2"), 10001).data();
    // The revision is read from the server, so the test does not depend on the number the sample
    // data starts with.
    const qint64 revision = before["revision"].get<qint64>();
    const Json command = appearanceCommand("op-a", revision, Json::array({ "frame_id" }), "member_frame_04", nullptr, nullptr);
    const Json saved = harness.call("POST", QStringLiteral("/api/v1/membership/appearance/v2/commands"), command, token).data();
    EXPECT_EQ(saved["state"], "succeeded");
    EXPECT_EQ(saved["result"]["revision"], revision + 1);
    EXPECT_EQ(saved["result"]["preferences"]["frame_id"], "member_frame_04");
    // The badge was sent as null but is not in the mask, so its earlier value must remain.
    EXPECT_EQ(saved["result"]["preferences"]["badge_visible"], before["preferences"]["badge_visible"]);

    // The same operation answers the same; under another body it is refused; read back it is the same.
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/membership/appearance/v2/commands"), command, token).data(), saved);
    // Only the frame differs under the same operation id, which is enough for the refusal.
    Json changed = command;
    changed["frame_id"] = "member_frame_05";
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/membership/appearance/v2/commands"), changed, token).code(), 42209);
    EXPECT_EQ(get(QStringLiteral("/api/v1/membership/operations/v2/op-a"), 10001).data(), saved);
    const Json unseen = get(QStringLiteral("/api/v1/membership/operations/v2/op-z"), 10001).data();
    // An id never used still gets an answer, with the state not_found and a null kind.
    EXPECT_EQ(unseen["state"], "not_found");
    EXPECT_TRUE(unseen["kind"].is_null());
    // Another account never reads this account's operation.
    EXPECT_EQ(get(QStringLiteral("/api/v1/membership/operations/v2/op-a"), 10002).data()["state"], "not_found");

    struct Case {
        const char *name;
        qint64 user;
        Json body;
        const char *symbol;
    };
    // After op-a the account stands at revision + 1, so op-b, naming the old revision, is stale.
    // op-c names the current one, so it gets past that check and is refused for its frame. Each
    // case has its own operation id, or it would meet the stored answer of an earlier command.
    const Case cases[] = {
        { "stale revision", 10001, appearanceCommand("op-b", revision, Json::array({ "badge_visible" }), nullptr, false, nullptr),
            "revision_conflict" },
        { "unknown frame", 10001,
            appearanceCommand("op-c", revision + 1, Json::array({ "frame_id" }), "member_frame_09", nullptr, nullptr),
            "resource_unavailable" },
        { "not a member", 10002,
            appearanceCommand("op-d", 0, Json::array({ "frame_id" }), "member_frame_01", nullptr, nullptr),
            "membership_required" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json refused = harness.call("POST", QStringLiteral("/api/v1/membership/appearance/v2/commands"), c.body,
            harness.tokenFor(c.user)).data();
        EXPECT_EQ(refused["state"], "rejected");
        EXPECT_EQ(refused["error_symbol"], c.symbol);
    }
    // Only op-a succeeded, so the revision is one above the start; the rejected commands did not
    // raise it.
    EXPECT_EQ(get(QStringLiteral("/api/v1/membership/appearance/v2"), 10001).data()["revision"], revision + 1);
}

} // namespace
