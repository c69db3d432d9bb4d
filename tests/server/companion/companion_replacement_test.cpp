/*
 * Exercises the handing of a booking from one staff member to another through a replacement offer,
 * as the buyer, the new staff member and the outgoing one see it. An offer is either decided on,
 * which moves a booking not yet under way, or completed with a code the buyer requests and the new
 * staff member enters. Offers and bookings carry versions that each change must quote, so the
 * tests read the current state first and send a 0 to provoke the stale refusal. The fixture's
 * helpers do these reads and share one harness within a test.
 */
#include "api/companion/companion_rows.h"
#include "companion/companion_calls.h"
#include "core/server_context.h"
#include "core/times.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kBuyer = 10001;
constexpr qint64 kStaff = 10006;
// Outgoing on cb-6701 only: in rp-6707 this account is the new staff member and 10005 the outgoing
// one.
constexpr qint64 kOutgoing = 10004;

class CompanionReplacementTest : public ::testing::Test {
protected:
    // The answer depends on who asks: actions and pay differ by role, so pass the account whose
    // view is meant.
    Json offer(const char *id, qint64 userId = kStaff)
    {
        return calls.get(QStringLiteral("/replacement-offers/") + QLatin1String(id), userId).data();
    }
    // cb-6702 and cb-6703 are read as their buyer 10002, not as the default account.
    Json booking(const char *id, qint64 userId = kBuyer)
    {
        return calls.get(QStringLiteral("/bookings/") + QLatin1String(id), userId).data();
    }
    // Reads the offer's current version as the same user just before posting, so a decision made
    // here is not stale by itself; the stale cases build their body by hand. A repeat with the
    // same key sends a different body if the version has moved in between.
    Answer decide(const char *id, const char *decision, qint64 userId, const QString &key = {})
    {
        return calls.post(QStringLiteral("/replacement-offers/") + QLatin1String(id) + QStringLiteral("/decisions"),
            Json { { "expected_version", offer(id, userId)["version"] }, { "decision", decision } }, userId, key);
    }
    // Keeps the order of the list, so comparing the result checks the order as well as the
    // members.
    static std::vector<std::string> ids(const Json &items)
    {
        std::vector<std::string> found;
        for (const Json &item : items)
            found.push_back(item["id"]);
        return found;
    }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

// Each side sees the offers it belongs to, with the actions of its own role; the pay only the new staff member.
TEST_F(CompanionReplacementTest, EachSideListsItsOffersWithItsOwnActions)
{
    const Json staff = calls.get(QStringLiteral("/provider/replacement-offers"), kStaff).data();
    // rp-6707 is missing because this account is on neither side of it; rp-6704 is there although
    // the account is the outgoing side.
    EXPECT_EQ(ids(staff["items"]),
        (std::vector<std::string> { "rp-6701", "rp-6702", "rp-6703", "rp-6704", "rp-6705", "rp-6706", "rp-6708" }));
    EXPECT_TRUE(staff["next_cursor"].is_null());
    const Json ready = offer("rp-6701");
    EXPECT_EQ(ready["status"], "ready");
    // The booking is in service, so the new staff member is offered the handover in place of a
    // plain accept.
    EXPECT_EQ(ready["allowed_actions"], Json::array({ "handover", "reject" }));
    EXPECT_EQ(ready["provider_name"], "旅行者苏苏");
    EXPECT_EQ(ready["old_provider_name"], "山野阿青");
    EXPECT_EQ(ready["booking_status"], "IN_SERVICE");
    EXPECT_EQ(ready["new_provider_income_minor"], 32000);
    // With a start of 0, rfind matches only at the very beginning: 0 means the rules open with the
    // tag, still unescaped.
    EXPECT_EQ(ready["rules"].get<std::string>().rfind("<b>", 0), 0u);
    // As the outgoing staff member of an offer: no actions, and not the new one's pay.
    const Json handedOn = offer("rp-6704");
    EXPECT_EQ(handedOn["allowed_actions"], Json::array());
    EXPECT_TRUE(handedOn["new_provider_income_minor"].is_null());
    // The role belongs to the offer, not the account: 10004 may decide here.
    EXPECT_EQ(offer("rp-6707", 10004)["allowed_actions"], Json::array({ "accept", "reject" }));

    const Json bought = offer("rp-6701", kBuyer);
    // The buyer's half of the handover is to obtain the code, not to enter it.
    EXPECT_EQ(bought["allowed_actions"], Json::array({ "handover_code", "reject" }));
    EXPECT_TRUE(bought["new_provider_income_minor"].is_null());
    // The offer carries the booking's version because the request for a code must quote it.
    EXPECT_EQ(bought["booking_version"], booking("cb-6701")["version"]);
    EXPECT_EQ(ids(calls.get(QStringLiteral("/bookings/cb-6701/replacement-offers"), kBuyer).data()["items"]),
        (std::vector<std::string> { "rp-6701" }));

    calls.expectAnswers({
        { "another account's offer", "GET", QStringLiteral("/replacement-offers/rp-6701"), nullptr, 10003, 40401 },
        { "an offer of nobody the user is", "GET", QStringLiteral("/replacement-offers/rp-6707"), nullptr, 10003, 40401 },
        { "another account's booking", "GET", QStringLiteral("/bookings/cb-6701/replacement-offers"), nullptr, 10002, 40401 },
        { "an unknown offer", "GET", QStringLiteral("/replacement-offers/rp-0"), nullptr, kStaff, 40401 },
    });
}

// Accepting the last side of an offer for a booking not under way moves the booking at once; a stale version or a
// closed offer is refused, and the same key replays.
TEST_F(CompanionReplacementTest, TheLastAcceptanceMovesABookingNotUnderWay)
{
    // Taken before the decision, so that the move can be shown to raise the version by exactly
    // one.
    const qint64 before = booking("cb-6702", 10002)["version"];
    const Answer accepted = decide("rp-6702", "accept", kStaff, QStringLiteral("k1"));
    ASSERT_EQ(accepted.code(), 0) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "committed");
    EXPECT_EQ(accepted.data()["allowed_actions"], Json::array());
    const Json moved = booking("cb-6702", 10002);
    EXPECT_EQ(moved["provider_user_id"], "10006");
    EXPECT_EQ(moved["version"], before + 1);

    // The last two rows quote the current version, so they are refused for the offer's state or
    // the user's role (40967) and not as stale (40904). The refused accept leaves rp-6703 open for
    // the rejection below.
    calls.expectAnswers({
        { "a stale version", "POST", QStringLiteral("/replacement-offers/rp-6703/decisions"),
            Json { { "expected_version", 0 }, { "decision", "accept" } }, kStaff, 40904 },
        { "a closed offer", "POST", QStringLiteral("/replacement-offers/rp-6705/decisions"),
            Json { { "expected_version", offer("rp-6705")["version"] }, { "decision", "accept" } }, kStaff, 40967 },
        { "the outgoing staff member", "POST", QStringLiteral("/replacement-offers/rp-6707/decisions"),
            Json { { "expected_version", offer("rp-6707", 10005)["version"] }, { "decision", "reject" } }, 10005, 40967 },
    });
    const Answer rejected = decide("rp-6703", "reject", kStaff);
    ASSERT_EQ(rejected.code(), 0) << rejected.body.toStdString();
    EXPECT_EQ(rejected.data()["status"], "rejected");
    // A rejection leaves the booking with the staff member it had.
    EXPECT_EQ(booking("cb-6703", 10002)["provider_user_id"], "10004");
}

// Under way, the booking moves only when the new staff member enters the buyer's code, which asks for the
// booking's version and is good once.
TEST_F(CompanionReplacementTest, AServiceUnderWayMovesOnlyWithTheHandoverCode)
{
    // The outgoing staff member's share of the service so far.
    CompanionRows rows(harness.platform().context().db);
    // Written straight into the database, before the handover that has to end it. The fixed id
    // lets the segment be fetched by path afterwards.
    rows.insert({ "history_segment", kOutgoing, {}, {} }, QStringLiteral("ha-"), times::nowMs(),
        Json { { "version", 1 }, { "booking_id", "cb-6701" }, { "product_title", "迪士尼全天陪玩" }, { "status", "in_service" },
            { "segment_status", "" }, { "allowed_actions", Json::array() } },
        QStringLiteral("ha-s6701"));
    // Its booking_version serves both for requesting the code and as the base for the final
    // version check.
    const Json shown = offer("rp-6701", kBuyer);
    calls.expectAnswers({
        { "a stale booking version", "POST", QStringLiteral("/bookings/cb-6701/confirmation-code"),
            Json { { "expected_version", 0 }, { "action", "handover" }, { "replacement_id", "rp-6701" } }, kBuyer, 40904 },
        { "not the buyer", "POST", QStringLiteral("/bookings/cb-6701/confirmation-code"),
            Json { { "expected_version", shown["booking_version"] }, { "action", "handover" }, { "replacement_id", "rp-6701" } },
            kStaff, 40401 },
        // The booking actions answer the start and end codes: a start code of a service under way is refused there.
        { "start and end codes stay the booking actions'", "POST", QStringLiteral("/bookings/cb-6701/confirmation-code"),
            Json { { "expected_version", shown["booking_version"] }, { "action", "start" } }, kBuyer, 40995 },
    });
    const Answer code = calls.post(QStringLiteral("/bookings/cb-6701/confirmation-code"),
        Json { { "expected_version", shown["booking_version"] }, { "action", "handover" }, { "replacement_id", "rp-6701" } },
        kBuyer);
    ASSERT_EQ(code.code(), 0) << code.body.toStdString();
    // Kept as text, since a code may start with zeros.
    const std::string digits = code.data()["code"];
    EXPECT_EQ(digits.size(), 6u);
    EXPECT_TRUE(code.data()["expires_at"].is_string());

    const Json ready = offer("rp-6701");
    const QString path = QStringLiteral("/replacement-offers/rp-6701/handover");
    // Sure to differ from the real code: 482913 gives 000000, and 000000 itself gives 111111.
    const std::string wrong = digits == "000000" ? "111111" : "000000";
    // The buyer is refused even with the right digits, and a stale version even from the right
    // person. None of these attempts spends the code, as the same digits succeed below.
    calls.expectAnswers({
        { "a wrong code", "POST", path, Json { { "expected_version", ready["version"] }, { "code", wrong } }, kStaff, 40968 },
        { "the buyer", "POST", path, Json { { "expected_version", ready["version"] }, { "code", digits } }, kBuyer, 40967 },
        { "a stale version", "POST", path, Json { { "expected_version", 0 }, { "code", digits } }, kStaff, 40904 },
    });
    EXPECT_EQ(booking("cb-6701")["provider_user_id"], "10004");
    const Answer taken
        = calls.post(path, Json { { "expected_version", ready["version"] }, { "code", digits } }, kStaff);
    ASSERT_EQ(taken.code(), 0) << taken.body.toStdString();
    EXPECT_EQ(taken.data()["status"], "committed");
    const Json moved = booking("cb-6701");
    EXPECT_EQ(moved["provider_user_id"], "10006");
    // One step in all: neither issuing the code nor the refused attempts changed the booking's
    // version.
    EXPECT_EQ(moved["version"], shown["booking_version"].get<qint64>() + 1);
    EXPECT_EQ(booking("cb-6701", kStaff)["viewer_role"], "provider");
    // Once the booking has moved, the outgoing staff member can no longer open it, though their
    // own segment stays readable.
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/cb-6701"), kOutgoing).status, 404);

    // Each keeps the segment that was their own: the outgoing one's ends replaced, the new one's begins.
    const Json ended = calls.get(QStringLiteral("/provider/history/ha-s6701"), kOutgoing).data();
    EXPECT_EQ(ended["segment_status"], "replaced");
    EXPECT_TRUE(ended["service_ended_at"].is_string());
    // Stays null if no segment of the booking is found, which the assertion after the loop catches
    // before any field is read.
    Json begun;
    // Only one page is read, so the limit is set well above the few segments expected.
    const Json history = calls.get(QStringLiteral("/provider/history?limit=50"), kStaff).data();
    for (const Json &segment : history["items"]) {
        if (segment["booking_id"] == "cb-6701")
            begun = segment;
    }
    ASSERT_TRUE(begun.is_object()) << history.dump();
    EXPECT_EQ(begun["status"], "in_service");
    // The pay the offer promised the new staff member.
    EXPECT_EQ(begun["provider_income_minor"], 32000);
    // The two segments meet at the same instant, leaving no gap or overlap in the service.
    EXPECT_EQ(begun["start_at"], ended["service_ended_at"]);
}

} // namespace
