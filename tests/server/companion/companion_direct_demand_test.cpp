/*
 * Follows a buyer's own demand from price quote to booking: the priced form gives a quote, the
 * quote and contact details are published as a booking, and staff find it among the open requests
 * and claim it. Further tests send faulty forms, revise a waiting demand and republish one at a
 * new quote. A quote belongs to the account that asked for it and can be published once. Start
 * times are computed from the clock, so the forms do not go out of date.
 */
#include "companion/companion_calls.h"
#include "core/times.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kDemandBuyer = 10001;
constexpr qint64 kDemandStaff = 10006;
constexpr qint64 kSalesClosed = 10008;
// The buyer of the sample demands.
constexpr qint64 kSampleBuyer = 10002;
constexpr qint64 kDemandDay = 24LL * 3600 * 1000;

// 06:00 Beijing time `days` Beijing days from today.
QString beijingMorning(int days)
{
    const qint64 beijing = 8LL * 3600 * 1000;
    // Shifts the clock to Beijing time, lets the integer division drop the time of day, and shifts
    // back. At 20:00 UTC, counted in hours, 20 + 8 = 28, 28 / 24 * 24 = 24 and 24 - 8 = 16, so
    // Beijing's day began at 16:00 UTC. Without the shift the days would start at 08:00 in
    // Beijing.
    const qint64 midnight = (times::nowMs() + beijing) / kDemandDay * kDemandDay - beijing;
    return times::iso(midnight + days * kDemandDay + 6LL * 3600 * 1000);
}

class CompanionDirectDemandTest : public ::testing::Test {
protected:
    // A form the service accepts, from which the refusal test changes one field at a time. The
    // place is padded with spaces to show that it is stored trimmed.
    Json pricing(int days = 3) const
    {
        return Json { { "service_type", "city_walk" }, { "location_name", "  外滩观景平台  " }, { "duration_minutes", 180 },
            { "start_at", json::utf8(beijingMorning(days)) }, { "adults", 2 }, { "children", 1 },
            { "offered_price_minor", 45000 }, { "terms_version", 3 } };
    }
    // Publishing has its path under "/api/v2", outside the prefix CompanionCalls adds, so the call
    // goes to the harness with the session taken from calls. The default key is fixed: the same
    // body sent twice is a replay, and a real second attempt needs another key.
    Answer publish(const Json &body, qint64 userId = kDemandBuyer, const QString &key = QStringLiteral("publish-1"))
    {
        return harness.call("POST", QStringLiteral("/api/v2/companion/bookings"), body, calls.token(userId),
            { { QByteArrayLiteral("Idempotency-Key"), key.toUtf8() } });
    }
    // Sends no price, since the quote id stands for the priced form.
    Json contact(const Json &quote) const
    {
        return Json { { "quote_id", quote["id"] }, { "contact_name", " 林小雨 " }, { "contact_phone", "13800000001" },
            { "notes", "<b>想拍</b>外滩夜景" } };
    }
    std::vector<std::string> openIds()
    {
        std::vector<std::string> ids;
        for (const Json &item : calls.all(QStringLiteral("/open-requests"), kDemandStaff))
            ids.push_back(item["id"]);
        return ids;
    }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

// A published demand is the buyer's booking waiting for staff and an open request 苏苏 may claim; the claim
// holds it for her and the buyer reads the held booking and decides on her.
TEST_F(CompanionDirectDemandTest, APublishedDemandIsAnOpenRequestStaffCanClaim)
{
    const Json options = calls.get(QStringLiteral("/direct-demand-options")).data();
    ASSERT_EQ(options["items"].size(), 3u);
    EXPECT_EQ(options["terms_version"], 3);
    const Answer quoted = calls.post(QStringLiteral("/direct-demand-quotes"), pricing());
    ASSERT_EQ(quoted.code(), 0) << quoted.body.toStdString();
    // The buyer's offer is the price: 45000 offered, 45000 payable and, below, 45000 income for
    // the staff member.
    EXPECT_EQ(quoted.data()["payable_minor"], 45000);
    EXPECT_TRUE(times::parseIso(json::text(quoted.data()["expires_at"])).value_or(0) > times::nowMs());

    const Answer created = publish(contact(quoted.data()));
    ASSERT_EQ(created.code(), 0) << created.body.toStdString();
    const Json booking = created.data();
    const QString id = json::text(booking["id"]);
    EXPECT_TRUE(id.startsWith(QStringLiteral("cb-66"))) << id.toStdString();
    EXPECT_EQ(booking["status"], "MATCHING");
    EXPECT_EQ(booking["source_kind"], "direct_demand_v1");
    EXPECT_EQ(booking["location_name"], "外滩观景平台");
    EXPECT_EQ(booking["contact_name"], "林小雨");
    EXPECT_EQ(booking["provider_income_minor"], 45000);
    EXPECT_EQ(booking["allowed_actions"], Json::array({ "revise" }));
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/") + id).data()["notes"], "<b>想拍</b>外滩夜景");
    // The same key and body replay the first answer; the quote cannot publish twice.
    EXPECT_EQ(publish(contact(quoted.data())).data()["id"], booking["id"]);
    // The new key keeps this from being a replay, so the call reaches the check for a used quote.
    EXPECT_EQ(publish(contact(quoted.data()), kDemandBuyer, QStringLiteral("publish-2")).code(), 40922);

    const std::vector<std::string> open = openIds();
    ASSERT_NE(std::find(open.begin(), open.end(), id.toStdString()), open.end());
    const Json request = calls.get(QStringLiteral("/open-requests/") + id, kDemandStaff).data();
    EXPECT_EQ(request["allowed_actions"], Json::array({ "claim" }));
    // Before a claim, staff do not get the buyer's full phone number.
    EXPECT_NE(request["contact_phone"], "13800000001");
    const Answer claimed = calls.post(QStringLiteral("/bookings/") + id + QStringLiteral("/claim"),
        Json { { "expected_version", request["version"] } }, kDemandStaff);
    ASSERT_EQ(claimed.code(), 0) << claimed.body.toStdString();
    EXPECT_EQ(claimed.data()["status"], "CANDIDATE_HELD");
    const Json held = calls.get(QStringLiteral("/bookings/") + id).data();
    EXPECT_EQ(held["status"], "CANDIDATE_HELD");
    EXPECT_EQ(held["viewer_role"], "buyer");
    // The buyer decides on the staff member; her own phone stays whole.
    EXPECT_EQ(held["allowed_actions"], Json::array({ "accept", "reject", "cancel" }));
    EXPECT_EQ(held["contact_phone"], "13800000001");
}

TEST_F(CompanionDirectDemandTest, RefusesWhatTheFormWouldRefuse)
{
    // Works on a copy of the valid form, so a row built with it has one fault and its code points
    // to that field.
    const auto with = [this](const char *key, Json value) {
        Json body = pricing();
        body[key] = std::move(value);
        return body;
    };
    const Json quote = calls.post(QStringLiteral("/direct-demand-quotes"), pricing()).data();
    Json badPhone = contact(quote);
    badPhone["contact_phone"] = "2380000000";
    // Some rows sit right at a limit: 05:59 on a day that is otherwise allowed (06:00 less 60000
    // ms), and zero adults. An offer of digits sent as text is not taken as a number. Today's
    // 06:00 is refused where the same hour three days ahead passes.
    calls.expectAnswers({
        { "an unknown service", "POST", "/direct-demand-quotes", with("service_type", "moon_walk"), kDemandBuyer, 40001 },
        { "no place", "POST", "/direct-demand-quotes", with("location_name", "  "), kDemandBuyer, 40001 },
        { "too short", "POST", "/direct-demand-quotes", with("duration_minutes", 60), kDemandBuyer, 40001 },
        { "a day too soon", "POST", "/direct-demand-quotes", with("start_at", json::utf8(beijingMorning(0))), kDemandBuyer, 40001 },
        { "before six", "POST", "/direct-demand-quotes",
            with("start_at", json::utf8(times::iso(*times::parseIso(beijingMorning(3)) - 60 * 1000))), kDemandBuyer, 40001 },
        { "no adult", "POST", "/direct-demand-quotes", with("adults", 0), kDemandBuyer, 40001 },
        { "an offer as text", "POST", "/direct-demand-quotes", with("offered_price_minor", "450"), kDemandBuyer, 40001 },
        { "old rules", "POST", "/direct-demand-quotes", with("terms_version", 2), kDemandBuyer, 40911 },
        { "sales closed", "POST", "/direct-demand-quotes", pricing(), kSalesClosed, 40320 },
    });
    // The quote of another account is not the caller's.
    EXPECT_EQ(publish(contact(quote), 10002).status, 404);
    // The quote is the caller's own here, so the phone, ten digits against the eleven of the valid
    // form, is what gets refused.
    EXPECT_EQ(publish(badPhone).code(), 40001);
}

// A waiting demand takes a new date, people and notes at its version; one whose quote ran out is published again
// at a fresh quote and offered to staff.
TEST_F(CompanionDirectDemandTest, RevisesAndPublishesAgain)
{
    const Json waiting = calls.get(QStringLiteral("/bookings/cb-6601"), kSampleBuyer).data();
    EXPECT_EQ(waiting["product_title"], "<b>亲子</b>迪士尼 · 自由行陪同");
    const Json revision { { "expected_version", waiting["version"] }, { "start_at", json::utf8(beijingMorning(5)) },
        { "adults", 3 }, { "children", 0 }, { "notes", "改到周末" } };
    const Answer revised = calls.post(QStringLiteral("/bookings/cb-6601/revise"), revision, kSampleBuyer);
    ASSERT_EQ(revised.code(), 0) << revised.body.toStdString();
    EXPECT_EQ(revised.data()["adults"], 3);
    EXPECT_EQ(revised.data()["version"], waiting["version"].get<qint64>() + 1);
    // Compares moments, not texts, so another notation of the same time still passes.
    EXPECT_EQ(times::parseIso(json::text(revised.data()["start_at"])), times::parseIso(beijingMorning(5)));
    // The first row repeats the body that has just succeeded, with a new key: its version is now
    // one behind. cb-6601 can be revised but not requoted (40996); cb-6602 cannot be revised
    // (40995) but is requoted below.
    calls.expectAnswers({
        { "a stale version", "POST", "/bookings/cb-6601/revise", revision, kSampleBuyer, 40904 },
        { "another buyer", "POST", "/bookings/cb-6601/revise", revision, kDemandBuyer, 40401 },
        { "not to revise", "POST", "/bookings/cb-6602/revise",
            Json { { "expected_version", 1 }, { "start_at", json::utf8(beijingMorning(5)) }, { "adults", 1 }, { "children", 0 } },
            kSampleBuyer, 40995 },
        { "no requote", "POST", "/bookings/cb-6601/requote", Json { { "expected_version", 2 } }, kSampleBuyer, 40996 },
    });

    const Json expired = calls.get(QStringLiteral("/bookings/cb-6602"), kSampleBuyer).data();
    EXPECT_EQ(expired["quote_expired"], true);
    // Asked for by the sample buyer, because a quote of another account is not accepted as the
    // caller's.
    const Json quote = calls.post(QStringLiteral("/direct-demand-quotes"), pricing(4), kSampleBuyer).data();
    const Answer again = calls.post(QStringLiteral("/bookings/cb-6602/requote"),
        Json { { "quote_id", quote["id"] }, { "expected_version", expired["version"] } }, kSampleBuyer);
    ASSERT_EQ(again.code(), 0) << again.body.toStdString();
    EXPECT_EQ(again.data()["quote_expired"], false);
    EXPECT_EQ(again.data()["payable_minor"], 45000);
    EXPECT_EQ(again.data()["allowed_actions"], Json::array({ "revise" }));
    const std::vector<std::string> open = openIds();
    EXPECT_NE(std::find(open.begin(), open.end(), "cb-6602"), open.end());
    // The revision alone has not put cb-6601 on this staff member's list.
    EXPECT_EQ(std::find(open.begin(), open.end(), "cb-6601"), open.end());
}

} // namespace
