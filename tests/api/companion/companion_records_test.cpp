/*
 * Checks how companion bookings, products, pages and accounts are decoded from JSON and turned
 * into display text. Most odd scalar values fall back to a default or to no value, while a missing
 * id or a list of the wrong shape throws, which fails the whole record. Label lookups are checked
 * for exact case and for their fallback text. The helpers under JsonRead are tested first because
 * the same leniency shows up again in the record tests.
 */
#include "api/companion/companion_account.h"
#include "api/companion/companion_booking.h"
#include "api/companion/companion_labels.h"
#include "api/companion/companion_page.h"
#include "api/companion/companion_product.h"
#include "api/companion/companion_values.h"
#include "components/companion/companion_formats.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

namespace {

// Builds the smallest booking the tests need and then lays extra over it key by key, so a test can
// replace status as well as add fields. Nested values are replaced whole, not merged.
Json bookingJson(Json extra = Json::object())
{
    Json json = { { "id", "b1" }, { "status", "BOOKED" }, { "product_title", "乐园一日陪玩" } };
    for (auto &[key, value] : extra.items())
        json[key] = value;
    return json;
}

TEST(CompanionValuesTest, IntegersTextsAndDates)
{
    // The fallback -1 differs from each valid result in the table, so a failed parse cannot pass
    // for a success. Text may have outer spaces, a sign or a 0x prefix, as in "0x1F" giving 31. A
    // JSON float is refused even when whole: 12.0 gives -1, just as the text "12.0" does.
    const std::vector<std::pair<Json, qint64>> ints
        = { { 12, 12 }, { "12", 12 }, { " 12 ", 12 }, { "-7", -7 }, { "+7", 7 }, { "0x1F", 31 }, { 12.0, -1 },
              { 12.5, -1 }, { "12.0", -1 }, { "abc", -1 }, { nullptr, -1 }, { true, -1 }, { "", -1 }, { "1 2", -1 } };
    for (const auto &[value, expected] : ints) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(JsonRead::lenientParsedInt(value, -1), expected);
    }
    EXPECT_EQ(JsonRead::lenientText(nullptr), QString());
    EXPECT_EQ(JsonRead::lenientText(7), QStringLiteral("7"));
    EXPECT_EQ(JsonRead::lenientText(true), QStringLiteral("true"));
    EXPECT_EQ(companionId(Json { { "id", 7 } }), QStringLiteral("7"));
    for (const Json &bad : { Json::object(), Json { { "id", "" } }, Json { { "id", nullptr } } }) {
        // A try block is used instead of EXPECT_THROW so that the message can be compared too.
        // Reaching ADD_FAILURE means that no exception came, and it prints the id value that was
        // let through.
        try {
            (void)companionId(bad);
            ADD_FAILURE() << bad.dump();
        } catch (const JsonFormatError &error) {
            EXPECT_STREQ(error.what(), "服务数据缺少标识");
        }
    }
    EXPECT_EQ(JsonRead::lenientTrimmedInstant("2025-03-01T01:30:00Z")->toIsoUtc(), QStringLiteral("2025-03-01T01:30:00.000Z"));
    EXPECT_FALSE(JsonRead::lenientTrimmedInstant("soon"));
    EXPECT_FALSE(JsonRead::lenientTrimmedInstant(nullptr));
    // Elements that are not strings are dropped, not converted, and a bare string gives an empty
    // list, not a list of one.
    EXPECT_EQ(JsonRead::lenientStringElements(Json::array({ "pay", 3, "cancel" })), (QStringList { "pay", "cancel" }));
    EXPECT_TRUE(JsonRead::lenientStringElements("pay").isEmpty());
}

TEST(CompanionBookingTest, DecodesLeniently)
{
    // Each odd value here has its own outcome. An empty workflow takes the default, "x" as
    // refunded_minor becomes 0, the text "true" leaves quoteExpired false, and null disputes
    // become an empty list. A provider_profile that is text counts as absent. The absent pending
    // refund stays without a value, which keeps it apart from a refund of 0.
    const CompanionBooking booking = CompanionBooking::fromJson(bookingJson(
        { { "version", " 12 " }, { "workflow", "" }, { "allowed_actions", Json::array({ "pay", 1, "cancel" }) },
            { "refunded_minor", "x" }, { "paid_minor", "150" }, { "quote_expired", "true" }, { "disputes", nullptr },
            { "provider_profile", "有人" }, { "start_at", "2025-03-01T01:30:00Z" }, { "terms_version", 3 } }));
    EXPECT_EQ(booking.id, QStringLiteral("b1"));
    EXPECT_EQ(booking.version, 12);
    EXPECT_EQ(booking.workflow, QStringLiteral("scheduled_service_v1"));
    EXPECT_EQ(booking.serviceType, QStringLiteral("shanghai_disney"));
    EXPECT_EQ(booking.timezone, QStringLiteral("Asia/Shanghai"));
    EXPECT_TRUE(booking.can(QStringLiteral("pay")));
    EXPECT_FALSE(booking.can(QStringLiteral("Pay")));
    EXPECT_EQ(booking.refundedMinor, 0);
    EXPECT_EQ(booking.paidMinor, 150);
    EXPECT_FALSE(booking.pendingRefundMinor);
    EXPECT_FALSE(booking.quoteExpired);
    EXPECT_TRUE(booking.disputes.isEmpty());
    EXPECT_FALSE(booking.providerProfile);
    EXPECT_EQ(companionTime(booking.startAt), QStringLiteral("2025-03-01 09:30（北京时间）"));

    // With the workflow legacy_v0 the listed "pay" is discarded, so no action is offered for it.
    // The version 12.0 is a float and falls back to 0.
    const CompanionBooking other = CompanionBooking::fromJson(bookingJson(
        { { "workflow", "legacy_v0" }, { "allowed_actions", Json::array({ "pay" }) }, { "version", 12.0 } }));
    EXPECT_TRUE(other.allowedActions.isEmpty());
    EXPECT_EQ(other.version, 0);
}

TEST(CompanionBookingTest, NestedRecords)
{
    // The three events show how the text is picked. A description wins, as in the last one, even
    // beside a known type. With a null description the type is looked up, so "cancelled" gives its
    // label, and the unknown "unheard_of" gives the general one. Launch parameters given as text
    // decode to defaults instead of failing the booking.
    const CompanionBooking booking = CompanionBooking::fromJson(bookingJson({
        { "provider_profile",
            { { "display_name", "阿青" }, { "languages", Json::array({ "中文", 3, "English" }) },
                { "rating_average", "4.8" }, { "review_count", nullptr },
                { "recent_reviews", Json::array({ { { "id", 1 }, { "rating", 5 } } }) } } },
        { "disputes", Json::array({ { { "id", "d1" }, { "status", "review_pending" } } }) },
        { "payment_attempts",
            Json::array({ { { "id", "p1" }, { "status", "PENDING" }, { "launch_parameters", "x" } } }) },
        { "events",
            Json::array({ { { "description", nullptr }, { "action", nullptr }, { "type", "cancelled" } },
                { { "event_type", "unheard_of" } }, { { "description", "人工备注" }, { "type", "cancelled" } } }) },
    }));
    // ASSERT ends the test here if the profile is missing, because the lines below dereference it.
    ASSERT_TRUE(booking.providerProfile);
    EXPECT_EQ(booking.providerProfile->languages, QStringLiteral("中文、English"));
    EXPECT_DOUBLE_EQ(*booking.providerProfile->ratingAverage, 4.8);
    EXPECT_FALSE(booking.providerProfile->reviewCount);
    EXPECT_EQ(booking.providerProfile->recentReviews.size(), 1);
    EXPECT_TRUE(booking.hasOpenDispute());
    EXPECT_EQ(booking.disputes.first().statusLabel(), QStringLiteral("等待复核"));
    EXPECT_EQ(booking.paymentAttempts.first().launchParameters.timestamp, 0);
    ASSERT_EQ(booking.events.size(), 3);
    EXPECT_EQ(booking.events[0].text, QStringLiteral("预约已取消"));
    EXPECT_EQ(booking.events[1].text, QStringLiteral("预约状态已更新"));
    EXPECT_EQ(booking.events[2].text, QStringLiteral("人工备注"));
}

TEST(CompanionBookingTest, MalformedNestedValuesFailTheWholeRecord)
{
    // Leniency ends at structure: null disputes are an empty list, but an object in that place
    // throws JsonTypeError. A refund that is plain text, a review holding just a rating and a
    // booking without an id throw JsonFormatError.
    EXPECT_THROW((void)CompanionBooking::fromJson(bookingJson({ { "disputes", Json::object() } })), JsonTypeError);
    EXPECT_THROW(
        (void)CompanionBooking::fromJson(bookingJson({ { "refunds", Json::array({ "r1" }) } })), JsonFormatError);
    EXPECT_THROW((void)CompanionBooking::fromJson(bookingJson({ { "review", { { "rating", 5 } } } })), JsonFormatError);
    EXPECT_THROW((void)CompanionBooking::fromJson(Json { { "status", "BOOKED" } }), JsonFormatError);
}

TEST(CompanionBookingTest, StatusLabelsFollowTheServiceType)
{
    struct Case {
        const char *status;
        const char *serviceType;
        const char16_t *label;
    };
    // The label for BOOKED depends on the service type, and an empty type is treated like
    // shanghai_disney. Status matching is case-sensitive, so "booked" falls through to the label
    // for unknown states.
    const Case cases[] = { { "BOOKED", "shanghai_disney", u"待出行" }, { "BOOKED", "", u"待出行" },
        { "BOOKED", "city_walk", u"待服务" }, { "MATCHING", "city_walk", u"等待人员接单" },
        { "CANCELLED", "shanghai_disney", u"已取消" }, { "booked", "shanghai_disney", u"状态更新中" } };
    for (const Case &row : cases) {
        SCOPED_TRACE(std::string(row.status) + "/" + row.serviceType);
        const CompanionBooking booking = CompanionBooking::fromJson(
            bookingJson({ { "status", row.status }, { "service_type", row.serviceType } }));
        EXPECT_EQ(booking.statusLabel(), QString::fromUtf16(row.label));
    }
}

TEST(CompanionLabelsTest, LookupsAndFallbacks)
{
    EXPECT_EQ(companionStatusLabel(QStringLiteral("none")), QStringLiteral("尚未申请"));
    EXPECT_EQ(companionStatusLabel(QStringLiteral("PAYMENT_PENDING")), QStringLiteral("付款结果确认中"));
    EXPECT_EQ(companionRefundStatus(QStringLiteral("succeeded")), QStringLiteral("退款成功"));
    EXPECT_EQ(companionRefundStatus(QStringLiteral("odd")), QStringLiteral("退款状态待核验"));
    // "succeeded" and "SUCCEEDED" are separate entries with different labels, so folding the case
    // before the lookup would mix them up. The mixed form matches neither and gets the fallback.
    EXPECT_EQ(companionPaymentStatus(QStringLiteral("succeeded")), QStringLiteral("已完成"));
    EXPECT_EQ(companionPaymentStatus(QStringLiteral("SUCCEEDED")), QStringLiteral("支付已确认"));
    EXPECT_EQ(companionPaymentStatus(QStringLiteral("Succeeded")), QStringLiteral("状态待核验"));
    EXPECT_EQ(companionEventLabel(QStringLiteral("task_reviewed")), QStringLiteral("平台处理记录已更新"));
    EXPECT_EQ(companionEventLabel(QString()), QStringLiteral("预约状态已更新"));
    EXPECT_EQ(companionBenefitStatus(QStringLiteral("paid")), QStringLiteral("已打款"));
    EXPECT_EQ(companionBenefitStatus(QStringLiteral("PAID")), QStringLiteral("状态待核验"));
}

TEST(CompanionPageTest, ProductsAccountAndPageShape)
{
    // The page takes the element decoder as an argument and applies it to each item. The numeric
    // id 3 becomes the text "3", and the price text "9900" becomes a number.
    const auto page = CompanionPage<CompanionProduct>::fromJson(
        Json { { "items", Json::array({ { { "id", 3 }, { "title", "城市漫步" }, { "price_minor", "9900" } } }) },
            { "next_cursor", "c2" } },
        &CompanionProduct::fromJson);
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().id, QStringLiteral("3"));
    EXPECT_EQ(page.items.first().priceMinor, 9900);
    EXPECT_EQ(page.items.first().workflow, QStringLiteral("scheduled_service_v1"));
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    EXPECT_FALSE(
        (CompanionPage<CompanionProduct>::fromJson(Json { { "items", Json::array() } }, &CompanionProduct::fromJson)
                .nextCursor));
    try {
        (void)CompanionPage<CompanionProduct>::fromJson(
            Json { { "items", Json::object() } }, &CompanionProduct::fromJson);
        ADD_FAILURE();
    } catch (const JsonFormatError &error) {
        EXPECT_STREQ(error.what(), "服务列表格式异常");
    }

    // A balance of 0 is a real value and stays apart from the absent reward, which has none. The
    // number 1 does not switch the cash channel on.
    const CompanionAccount account = CompanionAccount::fromJson(
        Json { { "available_points", 0 }, { "available_coupon_count", "3" }, { "cash_channel_enabled", 1 } });
    EXPECT_EQ(account.availablePoints, 0);
    EXPECT_EQ(account.availableCouponCount, 3);
    EXPECT_FALSE(account.pendingInvitationRewardMinor);
    EXPECT_FALSE(account.cashChannelEnabled);
}

TEST(CompanionFormatsTest, BeijingTimeAndMoney)
{
    // Beijing is eight hours ahead of UTC, so 16:00 on the last day of 2024 becomes midnight on
    // the first day of 2025. This catches a conversion that shifts the hour but not the date.
    EXPECT_EQ(companionTime(Instant::parseIso(QStringLiteral("2024-12-31T16:00:00Z"))),
        QStringLiteral("2025-01-01 00:00（北京时间）"));
    EXPECT_EQ(companionTime(std::nullopt), QStringLiteral("待确认"));
    EXPECT_EQ(companionMoney(12345), QStringLiteral("¥123.45"));
    EXPECT_EQ(companionMoney(0), QStringLiteral("¥0.00"));
    // Amounts are in hundredths, and the fraction is padded to two digits: 5 gives 0.05, not 0.5.
    // For a negative amount the minus sign follows the currency sign.
    EXPECT_EQ(companionMoney(5), QStringLiteral("¥0.05"));
    EXPECT_EQ(companionMoney(-150), QStringLiteral("¥-1.50"));
}

} // namespace
