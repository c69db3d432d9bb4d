#include "companion/companion_calls.h"
#include "core/times.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kReserveBuyer = 10001;
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// 10:00 Beijing, `days` from today, as the client sends it (UTC).
QString reserveStartIn(qint64 days)
{
    const qint64 beijing = 8LL * 3600 * 1000;
    const qint64 now = times::nowMs();
    const qint64 midnight = (now + beijing) / kDayMs * kDayMs - beijing;
    return QDateTime::fromMSecsSinceEpoch(midnight + days * kDayMs + 10LL * 3600 * 1000, QTimeZone::utc())
        .toString(Qt::ISODateWithMs);
}

class CompanionReserveTest : public ::testing::Test {
protected:
    Json pricing(const char *product, qint64 days, qint64 adults = 1, const char *coupon = nullptr)
    {
        Json body { { "product_id", product }, { "start_at", json::utf8(reserveStartIn(days)) }, { "adults", adults },
            { "children", 0 } };
        if (coupon)
            body["coupon_id"] = coupon;
        return body;
    }
    Answer quote(const Json &body, const QString &key = {}) { return calls.post(QStringLiteral("/quotes"), body, kReserveBuyer, key); }
    Json booking(const QString &id) { return calls.get(QStringLiteral("/bookings/") + id).data(); }
    static Json contacts(const Json &quote)
    {
        return Json { { "quote_id", quote["id"] }, { "contact_name", "林小雨" }, { "contact_phone", "13800000001" },
            { "notes", "<b>带好防晒</b>" } };
    }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

// The catalogue's products can be reserved up to their last admission; a quote prices the adults at the list
// price, takes a coupon off, and lasts ten minutes.
TEST_F(CompanionReserveTest, AQuotePricesTheInputsAndACouponAndExpires)
{
    const Json product = calls.get(QStringLiteral("/products/cp-101")).data();
    ASSERT_TRUE(product["admission_verified_until"].is_string());
    const Answer priced = quote(pricing("cp-101", 3, 2, "cc-9001"));
    ASSERT_EQ(priced.code(), 0) << priced.body.toStdString();
    const Json data = priced.data();
    EXPECT_EQ(data["total_minor"], 137600);
    EXPECT_EQ(data["payable_minor"], 134600);
    const qint64 left = times::parseIso(json::text(data["expires_at"].get<std::string>())).value_or(0) - times::nowMs();
    EXPECT_GT(left, 9LL * 60 * 1000);
    EXPECT_LE(left, 10LL * 60 * 1000);
    // The same key and body is the same quote.
    const Answer again = quote(pricing("cp-101", 3, 2, "cc-9001"), QStringLiteral("q-1"));
    EXPECT_EQ(quote(pricing("cp-101", 3, 2, "cc-9001"), QStringLiteral("q-1")).data()["id"], again.data()["id"]);
}

// Each reason a coupon does not apply, and inputs the product does not take, are refused with their text.
TEST_F(CompanionReserveTest, QuotesRefuseCouponsThatDoNotApplyAndInputsOutsideTheProduct)
{
    Json early = pricing("cp-101", 0);
    Json crowd = pricing("cp-101", 3, 5);
    Json past = pricing("cp-101", 90);
    calls.expectAnswers({
        { "a used coupon", "POST", "/quotes", pricing("cp-101", 3, 1, "cc-9004"), kReserveBuyer, 40950, "该服务券当前不可使用" },
        { "a locked coupon", "POST", "/quotes", pricing("cp-101", 3, 1, "cc-9005"), kReserveBuyer, 40950, "该服务券当前不可使用" },
        { "no expiry", "POST", "/quotes", pricing("cp-101", 3, 1, "cc-9003"), kReserveBuyer, 40950, "服务券有效期待核验，暂不可使用" },
        { "expired", "POST", "/quotes", pricing("cp-102", 3, 1, "cc-9002"), kReserveBuyer, 40950, "服务券已过期" },
        { "below the minimum", "POST", "/quotes", pricing("cp-102", 3, 1, "cc-9001"), kReserveBuyer, 40950, "未达到服务券使用门槛" },
        { "another account's", "POST", "/quotes", pricing("cp-101", 3, 1, "cc-9701"), kReserveBuyer, 40401, "服务券不存在" },
        { "inside the advance", "POST", "/quotes", early, kReserveBuyer, 40001, "所选时间已不可预约，请重新选择出行时间" },
        { "after the last admission", "POST", "/quotes", past, kReserveBuyer, 40001, "所选时间已不可预约，请重新选择出行时间" },
        { "too many adults", "POST", "/quotes", crowd, kReserveBuyer, 40001, "出行人数超出当前服务上限" },
        { "an unknown product", "POST", "/quotes", pricing("cp-999", 3), kReserveBuyer, 40401, "服务不存在或已下架" },
        { "sales closed", "POST", "/quotes", pricing("cp-101", 3), 10008, 40320 },
    });
}

// A booking made from a quote waits for staff with the quote's price and the buyer's contacts, locks the coupon,
// and is replayed, not made twice, for the same key; the quote is spent.
TEST_F(CompanionReserveTest, ABookingIsMadeOnceFromItsQuote)
{
    const Json priced = quote(pricing("cp-101", 3, 1, "cc-9001")).data();
    const Answer created = calls.post(QStringLiteral("/bookings"), contacts(priced), kReserveBuyer, QStringLiteral("create-1"));
    ASSERT_EQ(created.code(), 0) << created.body.toStdString();
    const Json made = created.data();
    const QString id = json::text(made["id"].get<std::string>());
    EXPECT_TRUE(id.startsWith(QStringLiteral("cb-65")));
    EXPECT_EQ(made["status"], "MATCHING");
    EXPECT_EQ(made["viewer_role"], "buyer");
    EXPECT_EQ(made["payable_minor"], 65800);
    EXPECT_EQ(made["contact_phone"], "13800000001");
    EXPECT_EQ(made["notes"], "<b>带好防晒</b>");
    EXPECT_EQ(made["start_at"], priced["start_at"]);
    EXPECT_EQ(made["allowed_actions"], Json::array({ "revise" }));
    EXPECT_EQ(booking(id)["id"], made["id"]);

    EXPECT_EQ(calls.post(QStringLiteral("/bookings"), contacts(priced), kReserveBuyer, QStringLiteral("create-1")).data()["id"], made["id"]);
    calls.expectAnswers({
        { "the quote again", "POST", "/bookings", contacts(priced), kReserveBuyer, 40952, "该报价已用于预约，请重新核算费用" },
        { "the coupon again", "POST", "/quotes", pricing("cp-101", 4, 1, "cc-9001"), kReserveBuyer, 40950, "该服务券当前不可使用" },
        { "another's quote", "POST", "/bookings", contacts(priced), 10002, 40401 },
    });
    bool listed = false;
    for (const Json &item : calls.all(QStringLiteral("/bookings?scope=buyer")))
        listed = listed || item["id"] == made["id"];
    EXPECT_TRUE(listed);
}

// A buyer's offer on a catalogue product taken as a pricing rule is quoted at the offer (replayed for the same key),
// and its booking is "buyer_offer_v1" with the offer going to staff whole; bad offers, a stale rule version and
// coupons are refused.
TEST_F(CompanionReserveTest, ADemandQuotePricesTheOfferAndItsBookingIsABuyerOffer)
{
    const auto offer = [this](const char *rule, qint64 days, const Json &offered, qint64 version = 1) {
        Json body = pricing(rule, days);
        body.erase("product_id");
        body["pricing_rule_id"] = rule;
        body["expected_rule_version"] = version;
        body["offered_price_minor"] = offered;
        return body;
    };
    const QString path = QStringLiteral("/demand-quotes");
    const Answer priced = calls.post(path, offer("cp-102", 2, 25050), kReserveBuyer, QStringLiteral("offer-1"));
    ASSERT_EQ(priced.code(), 0) << priced.body.toStdString();
    const Json quoted = priced.data();
    EXPECT_EQ(quoted["total_minor"], 25050);
    EXPECT_EQ(quoted["payable_minor"], 25050);
    EXPECT_EQ(quoted["product_id"], "cp-102");
    EXPECT_EQ(calls.post(path, offer("cp-102", 2, 25050), kReserveBuyer, QStringLiteral("offer-1")).data()["id"], quoted["id"]);

    const Answer created = calls.post(QStringLiteral("/bookings"), contacts(quoted), kReserveBuyer, QStringLiteral("offer-create"));
    ASSERT_EQ(created.code(), 0) << created.body.toStdString();
    const Json made = created.data();
    EXPECT_EQ(made["status"], "MATCHING");
    EXPECT_EQ(made["pricing_mode"], "buyer_offer_v1");
    EXPECT_EQ(made["payable_minor"], 25050);
    EXPECT_EQ(booking(json::text(made["id"].get<std::string>()))["provider_income_minor"], 25050);

    Json couponed = offer("cp-102", 2, 25050);
    couponed["coupon_id"] = "cc-9002";
    calls.expectAnswers({
        { "no offer", "POST", path, offer("cp-102", 2, nullptr), kReserveBuyer, 40001, "请输入 0.01 至 1000000 元，最多两位小数" },
        { "an offer in yuan", "POST", path, offer("cp-102", 2, 250.5), kReserveBuyer, 40001, "请输入 0.01 至 1000000 元，最多两位小数" },
        { "a zero offer", "POST", path, offer("cp-102", 2, 0), kReserveBuyer, 40001, "请输入 0.01 至 1000000 元，最多两位小数" },
        { "past the ceiling", "POST", path, offer("cp-102", 2, 100000001), kReserveBuyer, 40001, "请输入 0.01 至 1000000 元，最多两位小数" },
        { "a stale rule", "POST", path, offer("cp-102", 2, 25050, 3), kReserveBuyer, 40904, "服务规则已更新，请刷新后重试" },
        { "an unknown rule", "POST", path, offer("cp-999", 2, 25050), kReserveBuyer, 40401, "服务不存在或已下架" },
        { "inside the advance", "POST", path, offer("cp-102", 0, 25050), kReserveBuyer, 40001, "所选时间已不可预约，请重新选择出行时间" },
        { "a coupon", "POST", path, couponed, kReserveBuyer, 40001, "发布需求暂不支持使用服务券" },
        { "sales closed", "POST", path, offer("cp-102", 2, 25050), 10008, 40320 },
    });
}

// A buyer-offer booking whose quote lapsed (its sample keeps no list of actions: they are answered from its
// state) is requoted at a new offer and revised like the catalogue's: the platform honours what it answers.
TEST_F(CompanionReserveTest, ABuyerOfferBookingIsRevisedAndRequotedAsItsAnsweredActionsSay)
{
    const Json lapsed = booking(QStringLiteral("cb-6211"));
    ASSERT_EQ(lapsed["allowed_actions"], Json::array({ "revise", "requote", "cancel" }));
    const Answer revised = calls.post(QStringLiteral("/bookings/cb-6211/revise"),
        Json { { "expected_version", lapsed["version"] }, { "start_at", json::utf8(reserveStartIn(5)) }, { "adults", 1 },
            { "children", 0 }, { "notes", "" } },
        kReserveBuyer);
    ASSERT_EQ(revised.code(), 0) << revised.body.toStdString();

    Json body = pricing("cp-102", 4, 2);
    body.erase("product_id");
    body["pricing_rule_id"] = "cp-102";
    body["expected_rule_version"] = 1;
    body["offered_price_minor"] = 42000;
    const Json quoted = calls.post(QStringLiteral("/demand-quotes"), body, kReserveBuyer).data();
    const Answer requoted = calls.post(QStringLiteral("/bookings/cb-6211/requote"),
        Json { { "quote_id", quoted["id"] }, { "expected_version", revised.data()["version"] } }, kReserveBuyer);
    ASSERT_EQ(requoted.code(), 0) << requoted.body.toStdString();
    EXPECT_EQ(requoted.data()["pricing_mode"], "buyer_offer_v1");
    EXPECT_EQ(requoted.data()["payable_minor"], 42000);
    EXPECT_EQ(requoted.data()["contact_name"], "林小雨");
    EXPECT_EQ(booking(QStringLiteral("cb-6211"))["status"], "CLOSED");
}

// A requote closes the booking whose quote lapsed and makes a new one from the new quote with its contacts; a
// revision moves the waiting booking's time, people and notes at its version.
TEST_F(CompanionReserveTest, RequoteAndRevisionChangeTheSampleBookings)
{
    const Json lapsed = booking(QStringLiteral("cb-6501"));
    ASSERT_EQ(lapsed["allowed_actions"], Json::array({ "requote" }));
    EXPECT_EQ(lapsed["notes"], "<b>想先去飞跃地平线</b>，中午需要休息一小时。");
    const Json priced = quote(pricing("cp-101", 5, 2)).data();
    Json requote { { "quote_id", priced["id"] }, { "expected_version", 0 } };
    EXPECT_EQ(calls.post(QStringLiteral("/bookings/cb-6501/requote"), requote).code(), 40904);
    requote["expected_version"] = lapsed["version"];
    const Answer renewed = calls.post(QStringLiteral("/bookings/cb-6501/requote"), requote);
    ASSERT_EQ(renewed.code(), 0) << renewed.body.toStdString();
    EXPECT_NE(renewed.data()["id"], "cb-6501");
    EXPECT_EQ(renewed.data()["notes"], lapsed["notes"]);
    EXPECT_EQ(booking(QStringLiteral("cb-6501"))["status"], "CLOSED");

    const Json waiting = booking(QStringLiteral("cb-6502"));
    Json revision { { "expected_version", waiting["version"] }, { "start_at", json::utf8(reserveStartIn(6)) }, { "adults", 3 },
        { "children", 1 }, { "notes", "改到下午" } };
    const Answer revised = calls.post(QStringLiteral("/bookings/cb-6502/revise"), revision);
    ASSERT_EQ(revised.code(), 0) << revised.body.toStdString();
    EXPECT_EQ(revised.data()["adults"], 3);
    EXPECT_EQ(revised.data()["version"], waiting["version"].get<qint64>() + 1);
    EXPECT_EQ(times::parseIso(json::text(revised.data()["start_at"].get<std::string>())),
        times::parseIso(reserveStartIn(6)));
    calls.expectAnswers({
        { "a stale revision", "POST", "/bookings/cb-6502/revise", revision, kReserveBuyer, 40904 },
        { "a revision of a booking that allows none", "POST", "/bookings/cb-5001/revise", revision, kReserveBuyer, 40962 },
        { "another's booking", "POST", "/bookings/cb-6502/revise", revision, 10002, 40401 },
        { "a requote of a booking that needs none", "POST", "/bookings/cb-6502/requote", requote, kReserveBuyer, 40961 },
    });
}

// A buyer's offer on a pricing rule is priced at the offer; a buyer offer whose quote lapsed is made again from it
// and stays a buyer offer.
TEST_F(CompanionReserveTest, ABuyerOfferIsPricedAtTheOfferAndRequotesTheLapsedOffer)
{
    Json offer = pricing("cp-102", 14, 2);
    offer.erase("product_id");
    offer["pricing_rule_id"] = "cp-102";
    offer["expected_rule_version"] = calls.get(QStringLiteral("/products/cp-102")).data().value("version", 0);
    offer["offered_price_minor"] = 26050;
    const Answer priced = calls.post(QStringLiteral("/demand-quotes"), offer, kReserveBuyer);
    ASSERT_EQ(priced.code(), 0) << priced.body.toStdString();
    EXPECT_EQ(priced.data()["total_minor"], 26050);
    EXPECT_EQ(priced.data()["payable_minor"], 26050);

    const Json lapsed = booking(QStringLiteral("cb-6211"));
    const Answer renewed = calls.post(QStringLiteral("/bookings/cb-6211/requote"),
        Json { { "quote_id", priced.data()["id"] }, { "expected_version", lapsed["version"] } });
    ASSERT_EQ(renewed.code(), 0) << renewed.body.toStdString();
    EXPECT_EQ(renewed.data()["payable_minor"], 26050);
    EXPECT_EQ(renewed.data()["pricing_mode"], "buyer_offer_v1");
    EXPECT_EQ(booking(QStringLiteral("cb-6211"))["status"], "CLOSED");

    Json stale = offer;
    stale["expected_rule_version"] = offer["expected_rule_version"].get<qint64>() + 1;
    Json none = offer;
    none["offered_price_minor"] = 0;
    Json unknown = offer;
    unknown["pricing_rule_id"] = "cp-999";
    calls.expectAnswers({
        { "a rule that changed", "POST", "/demand-quotes", stale, kReserveBuyer, 40904 },
        { "no offer", "POST", "/demand-quotes", none, kReserveBuyer, 40001, "请输入 0.01 至 1000000 元，最多两位小数" },
        { "an unknown rule", "POST", "/demand-quotes", unknown, kReserveBuyer, 40401, "服务不存在或已下架" },
        { "sales closed", "POST", "/demand-quotes", offer, 10008, 40320 },
    });
}

// A new reservation is at once an open request staff may claim (the buyer's phone masked); the claim holds it and
// its buyer, whose own details stay whole, may accept or reject the staff member or cancel, then pay. A revision
// renews the offer, a withdrawn or rejected claim offers it again, a requote offers the new booking.
TEST_F(CompanionReserveTest, ANewReservationIsAnOpenRequestItsBuyerDecidesOnceClaimed)
{
    constexpr qint64 staff = 10006;
    const auto openIds = [&] {
        std::vector<std::string> ids;
        for (const Json &item : calls.all(QStringLiteral("/open-requests"), staff))
            ids.push_back(item["id"]);
        return ids;
    };
    const auto isOpen = [&](const Json &id) {
        const std::vector<std::string> ids = openIds();
        return std::find(ids.begin(), ids.end(), id.get<std::string>()) != ids.end();
    };
    const Json made = calls.post(QStringLiteral("/bookings"), contacts(quote(pricing("cp-101", 3)).data())).data();
    const QString id = json::text(made["id"].get<std::string>());
    ASSERT_TRUE(isOpen(made["id"]));
    Json revision { { "expected_version", made["version"] }, { "start_at", json::utf8(reserveStartIn(4)) }, { "adults", 2 },
        { "children", 0 }, { "notes", "改到周末" } };
    ASSERT_EQ(calls.post(QStringLiteral("/bookings/") + id + QStringLiteral("/revise"), revision).code(), 0);
    const Json request = calls.get(QStringLiteral("/open-requests/") + id, staff).data();
    EXPECT_EQ(request["allowed_actions"], Json::array({ "claim" }));
    EXPECT_EQ(request["adults"], 2);
    EXPECT_EQ(request["contact_phone"], "138****0001");

    const auto claim = [&] {
        const Json open = calls.get(QStringLiteral("/open-requests/") + id, staff).data();
        const Answer claimed = calls.post(QStringLiteral("/bookings/") + id + QStringLiteral("/claim"),
            Json { { "expected_version", open["version"] } }, staff);
        EXPECT_EQ(claimed.code(), 0) << claimed.body.toStdString();
        EXPECT_EQ(claimed.data()["allowed_actions"], Json::array({ "withdraw_claim" }));
        EXPECT_FALSE(isOpen(made["id"]));
        return booking(id);
    };
    Json held = claim();
    EXPECT_EQ(held["status"], "CANDIDATE_HELD");
    EXPECT_EQ(held["allowed_actions"], Json::array({ "accept", "reject", "cancel" }));
    EXPECT_EQ(held["contact_phone"], "13800000001");
    EXPECT_EQ(held["notes"], "改到周末");

    // Given up by the staff member, or turned down by the buyer: still the buyer's, waiting and offered again.
    const Answer withdrawn = calls.post(QStringLiteral("/bookings/") + id + QStringLiteral("/withdraw-claim"),
        Json { { "expected_version", held["version"] } }, staff);
    ASSERT_EQ(withdrawn.code(), 0) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.data()["allowed_actions"], Json::array({ "claim" }));
    EXPECT_EQ(booking(id)["status"], "MATCHING");
    EXPECT_EQ(booking(id)["contact_phone"], "13800000001");
    EXPECT_TRUE(isOpen(made["id"]));
    held = claim();
    const Answer rejected = calls.post(QStringLiteral("/bookings/") + id + QStringLiteral("/candidate-decisions"),
        Json { { "decision", "reject" }, { "expected_version", held["version"] } });
    ASSERT_EQ(rejected.code(), 0) << rejected.body.toStdString();
    EXPECT_EQ(rejected.data()["status"], "MATCHING");
    EXPECT_TRUE(isOpen(made["id"]));
    held = claim();

    const Answer accepted = calls.post(QStringLiteral("/bookings/") + id + QStringLiteral("/candidate-decisions"),
        Json { { "decision", "accept" }, { "expected_version", held["version"] } });
    ASSERT_EQ(accepted.code(), 0) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "AWAITING_PAYMENT");
    EXPECT_EQ(accepted.data()["allowed_actions"], Json::array({ "pay", "cancel", "delegate" }));

    // A requote makes a new booking, offered to staff in its turn.
    const Json lapsed = booking(QStringLiteral("cb-6501"));
    const Json renewed = calls.post(QStringLiteral("/bookings/cb-6501/requote"),
        Json { { "quote_id", quote(pricing("cp-101", 5)).data()["id"] }, { "expected_version", lapsed["version"] } }).data();
    EXPECT_TRUE(isOpen(renewed["id"]));
}

} // namespace
