#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_labels.h"
#include "api/companion/companion_staff.h"
#include "api/companion/companion_values.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

namespace {

Instant catalogueInstant(const char *iso)
{
    return *Instant::parseIso(QString::fromLatin1(iso));
}

template<typename Read> void expectCatalogueFormatError(Read read, const char *message)
{
    try {
        read();
        ADD_FAILURE() << "decoded";
    } catch (const JsonFormatError &error) {
        EXPECT_STREQ(error.what(), message);
    }
}

Json demandOptionsJson(Json extra = Json::object())
{
    Json json = { { "items",
                      Json::array({ { { "service_type", "city_walk" }, { "service_label", "城市陪游" },
                          { "location_name", "外滩" }, { "timezone", "Asia/Shanghai" } } }) },
        { "min_duration_minutes", 60 }, { "max_duration_minutes", 480 }, { "max_adults", 4 }, { "max_children", 0 },
        { "terms_version", 3 }, { "rules", "请提前沟通" } };
    for (auto &[key, value] : extra.items())
        json[key] = value;
    return json;
}

TEST(CompanionValueReadersTest, ReadScalarsByTheCompanionRules)
{
    const std::vector<std::pair<Json, qint64>> ints = { { 12, 12 }, { "12", 12 }, { " 12 ", 12 }, { "-3", -3 },
        { "0x10", 16 }, { 12.0, 9 }, { 12.5, 9 }, { "12.0", 9 }, { "abc", 9 }, { nullptr, 9 }, { true, 9 } };
    for (const auto &[value, expected] : ints) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(companionInt(value, 9), expected);
    }
    EXPECT_EQ(companionInt("x"), 0);
    EXPECT_EQ(companionText(nullptr), QString());
    EXPECT_EQ(companionText(7), QStringLiteral("7"));
    EXPECT_EQ(companionText(false), QStringLiteral("false"));
    EXPECT_TRUE(companionDate("2025-05-01"));
    EXPECT_EQ(companionDate("2025-05-01T08:00:00+08:00"), catalogueInstant("2025-05-01T00:00:00Z"));
    EXPECT_EQ(companionDate("2025-05-01T00:00:00.250Z"), catalogueInstant("2025-05-01T00:00:00.250Z"));
    EXPECT_FALSE(companionDate("tomorrow"));
    EXPECT_FALSE(companionDate(nullptr));
    EXPECT_EQ(companionActions(Json::array({ "accept", 1, nullptr, "reject" })), (QStringList { "accept", "reject" }));
    EXPECT_TRUE(companionActions("accept").isEmpty());
}

TEST(CompanionCatalogueRecordsTest, QuotesExpireAtTheirInstant)
{
    const CompanionQuote quote
        = CompanionQuote::fromJson({ { "id", 5 }, { "total_minor", "1200" }, { "expires_at", "2025-05-01T12:00:00Z" } });
    EXPECT_EQ(quote.id, QStringLiteral("5"));
    EXPECT_EQ(quote.totalMinor, 1200);
    EXPECT_TRUE(quote.isExpiredAt(catalogueInstant("2025-05-01T12:00:00Z")));
    EXPECT_FALSE(quote.isExpiredAt(catalogueInstant("2025-05-01T11:59:59Z")));
    EXPECT_TRUE(CompanionQuote::fromJson({ { "id", "q" } }).isExpiredAt(catalogueInstant("1990-01-01T00:00:00Z")));
    expectCatalogueFormatError([] { (void)CompanionQuote::fromJson({ { "total_minor", 1 } }); }, "服务数据缺少标识");
}

TEST(CompanionCatalogueRecordsTest, ChangesDeriveDurationDifferenceAndAcceptance)
{
    const Json span = { { "id", "c1" }, { "start_at", "2025-05-01T10:00:00Z" }, { "end_at", "2025-05-01T11:30:00Z" } };
    EXPECT_EQ(CompanionChange::fromJson(span).durationMinutes, 90);
    Json typed = span;
    typed["duration_minutes"] = "45";
    EXPECT_EQ(CompanionChange::fromJson(typed).durationMinutes, 45);
    EXPECT_EQ(CompanionChange::fromJson({ { "id", "c1" } }).durationMinutes, 0);
    EXPECT_EQ(CompanionChange::fromJson({ { "id", "c1" }, { "end_at", "2025-05-01T11:30:00Z" } }).durationMinutes, 0);

    EXPECT_EQ(CompanionChange::fromJson({ { "id", "c" }, { "delta_minor", 500 } }).differenceMinor, 500);
    EXPECT_EQ(CompanionChange::fromJson({ { "id", "c" }, { "difference_minor", nullptr }, { "delta_minor", 500 } })
                  .differenceMinor,
        500);
    EXPECT_EQ(CompanionChange::fromJson({ { "id", "c" }, { "difference_minor", -20 }, { "delta_minor", 500 } })
                  .differenceMinor,
        -20);

    const std::vector<std::pair<Json, bool>> flags
        = { { true, true }, { 1, true }, { "1", false }, { "true", false }, { 2, false }, { nullptr, false } };
    for (const auto &[value, expected] : flags) {
        SCOPED_TRACE(value.dump());
        const CompanionChange change
            = CompanionChange::fromJson({ { "id", "c" }, { "buyer_accepted", value }, { "provider_accepted", value } });
        EXPECT_EQ(change.buyerAccepted, expected);
        EXPECT_EQ(change.providerAccepted, expected);
    }
}

TEST(CompanionCatalogueRecordsTest, CancellationRequestsReadAmountsStrictlyAndNeedAVersion)
{
    const CompanionCancellationRequest request = CompanionCancellationRequest::fromJson({ { "id", "r1" },
        { "refund_minor", "12.5" }, { "payable_minor", "300" }, { "provider_income_minor", nullptr },
        { "version", 0 }, { "allowed_actions", Json::array({ "accept" }) } });
    EXPECT_FALSE(request.refundMinor);
    EXPECT_EQ(request.payableMinor, 300);
    EXPECT_FALSE(request.providerIncomeMinor);
    EXPECT_FALSE(request.can(QStringLiteral("accept")));
    CompanionCancellationRequest versioned = request;
    versioned.version = 1;
    EXPECT_TRUE(versioned.can(QStringLiteral("accept")));
    EXPECT_FALSE(versioned.can(QStringLiteral("Accept")));
}

TEST(CompanionCatalogueRecordsTest, DemandOptionsMustDescribeADemand)
{
    const CompanionDirectDemandOptions options = CompanionDirectDemandOptions::fromJson(demandOptionsJson());
    ASSERT_EQ(options.services.size(), 1);
    EXPECT_EQ(options.services.first().serviceLabel, QStringLiteral("城市陪游"));
    EXPECT_EQ(options.maxChildren, 0);

    for (const Json &bad : { Json { { "terms_version", 0 } }, Json { { "rules", "" } },
             Json { { "min_duration_minutes", 0 } }, Json { { "max_duration_minutes", 59 } }, Json { { "max_adults", 0 } },
             Json { { "max_children", -1 } } }) {
        SCOPED_TRACE(bad.dump());
        expectCatalogueFormatError(
            [&] { (void)CompanionDirectDemandOptions::fromJson(demandOptionsJson(bad)); }, "发单要求信息不完整，请重新加载");
    }
    // A bad service reports itself first, even when the limits are bad as well.
    Json otherZone = demandOptionsJson({ { "terms_version", 0 } });
    otherZone["items"][0]["timezone"] = "Asia/Tokyo";
    expectCatalogueFormatError(
        [&] { (void)CompanionDirectDemandOptions::fromJson(otherZone); }, "服务类型信息不完整，请重新加载");
    expectCatalogueFormatError(
        [] { (void)CompanionDirectDemandOptions::fromJson(demandOptionsJson({ { "items", Json::object() } })); },
        "服务列表格式异常");
}

TEST(CompanionCatalogueRecordsTest, StaffMessageAndBenefitRecordsTakeTheirFallbackKeys)
{
    EXPECT_EQ(CompanionMessage::fromJson({ { "id", "m" }, { "sender_id", 8 } }).senderUserId, QStringLiteral("8"));
    EXPECT_EQ(CompanionMessage::fromJson({ { "id", "m" }, { "sender_user_id", "7" }, { "sender_id", 8 } }).senderUserId,
        QStringLiteral("7"));
    const CompanionProvider provider = CompanionProvider::fromJson({ { "review_reason", nullptr },
        { "reason", "资料不清晰" }, { "verification_note", "x" }, { "accepting_orders", 1 },
        { "qualification_mode", "permanent" }, { "version", "4" } });
    EXPECT_EQ(provider.reviewReason, QStringLiteral("资料不清晰"));
    EXPECT_FALSE(provider.acceptingOrders);
    EXPECT_TRUE(provider.permanentQualification());
    EXPECT_EQ(provider.version, 4);

    EXPECT_EQ(CompanionBenefitItem::fromJson({ { "id", "i" }, { "recipient_label", "微信 张*" }, { "masked_label", "m" } })
                  .label,
        QStringLiteral("微信 张*"));
    EXPECT_EQ(CompanionBenefitItem::fromJson({ { "id", "i" }, { "masked_label", "尾号 1234" } }).label,
        QStringLiteral("尾号 1234"));
    EXPECT_EQ(companionBenefitStatus(QStringLiteral("paid")), QStringLiteral("已打款"));
    EXPECT_EQ(companionBenefitStatus(QStringLiteral("PAID")), QStringLiteral("状态待核验"));

    const CompanionServiceHistory history = CompanionServiceHistory::fromJson(
        { { "id", "h" }, { "appeals", Json::array({ { { "id", "a1" }, { "status", "pending" } } }) } });
    ASSERT_EQ(history.appeals.size(), 1);
    EXPECT_EQ(history.appeals.first().status, QStringLiteral("pending"));
    EXPECT_THROW((void)CompanionServiceHistory::fromJson({ { "id", "h" }, { "appeals", "none" } }), JsonTypeError);
    expectCatalogueFormatError(
        [] { (void)CompanionServiceHistory::fromJson({ { "id", "h" }, { "appeals", Json::array({ Json::object() }) } }); },
        "服务数据缺少标识");
}

} // namespace
