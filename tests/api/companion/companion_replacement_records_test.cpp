/*
 * Checks the decoding of replacement offers, their status texts, the handover code rule and the
 * paths built from ids. Offers are decoded leniently apart from the id, which must be present and
 * not empty. The texts are then derived from the decoded offer, so those cases cover decoding and
 * wording together. The path tests make sure that reserved characters in an id cannot change the
 * shape of an address.
 */
#include "api/companion/companion_replacement.h"

#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

// Supplies the required id so that a test names just the fields it is about. Given fields are
// written last and would replace that id.
Json replacementJson(Json fields)
{
    Json json { { "id", "r1" } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

// Only true and what reads as the integer 1 confirm; the text "true" does not; a missing or null flag is unknown.
TEST(CompanionReplacementRecordsTest, ConfirmationFlagsReadAsTheServerMeansThem)
{
    // The number 2 and the text "true" give no, not unset: a value that is present but not
    // recognised counts as not confirmed. Both flags get the same value in each row, so one that
    // is decoded differently shows up.
    const struct {
        const char *what;
        Json value;
        CompanionReplacementFlag flag;
    } cases[] = {
        { "true", true, CompanionReplacementFlag::yes },
        { "1", 1, CompanionReplacementFlag::yes },
        { "the text 1", "1", CompanionReplacementFlag::yes },
        { "false", false, CompanionReplacementFlag::no },
        { "0", 0, CompanionReplacementFlag::no },
        { "the text 0", "0", CompanionReplacementFlag::no },
        { "the text true", "true", CompanionReplacementFlag::no },
        { "2", 2, CompanionReplacementFlag::no },
        { "null", nullptr, CompanionReplacementFlag::unset },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        const CompanionReplacement offer
            = CompanionReplacement::fromJson(replacementJson({ { "buyer_accepted", row.value }, { "provider_accepted", row.value } }));
        EXPECT_EQ(offer.buyerAccepted, row.flag);
        EXPECT_EQ(offer.providerAccepted, row.flag);
    }
    EXPECT_EQ(CompanionReplacement::fromJson(replacementJson(Json::object())).buyerAccepted, CompanionReplacementFlag::unset);
}

TEST(CompanionReplacementRecordsTest, FieldsDecodeLenientlyAndTheIdIsRequired)
{
    // A null provider_name is filled from new_provider_name, while the second record shows that
    // provider_name wins when both are set. Unreadable and absent numbers differ for the income:
    // "abc" gives a present 0, but a missing key gives no value. An end time that cannot be parsed
    // is left without a value and does not fail the offer.
    const CompanionReplacement full = CompanionReplacement::fromJson(replacementJson({ { "booking_id", 77 },
        { "provider_name", nullptr }, { "new_provider_name", "阿青" }, { "adults", "x" }, { "children", "2" },
        { "new_provider_income_minor", "abc" }, { "version", 3 }, { "booking_version", nullptr },
        { "start_at", "2027-03-05T02:00:00Z" }, { "end_at", "later" }, { "expires_at", nullptr },
        { "allowed_actions", Json::array({ "accept", 5, "reject" }) } }));
    EXPECT_EQ(full.bookingId, QStringLiteral("77"));
    EXPECT_EQ(full.providerName, QStringLiteral("阿青"));
    EXPECT_EQ(full.adults, 0);
    EXPECT_EQ(full.children, 2);
    EXPECT_EQ(full.newProviderIncomeMinor, std::optional<qint64>(0));
    EXPECT_EQ(full.version, 3);
    EXPECT_FALSE(full.bookingVersion.has_value());
    EXPECT_TRUE(full.startAt.has_value());
    EXPECT_FALSE(full.endAt.has_value());
    EXPECT_EQ(full.allowedActions, (QStringList { QStringLiteral("accept"), QStringLiteral("reject") }));

    const CompanionReplacement bare = CompanionReplacement::fromJson(replacementJson(
        { { "provider_name", "苏苏" }, { "new_provider_name", "阿青" }, { "allowed_actions", "accept" } }));
    EXPECT_EQ(bare.providerName, QStringLiteral("苏苏"));
    EXPECT_FALSE(bare.newProviderIncomeMinor.has_value());
    EXPECT_TRUE(bare.allowedActions.isEmpty());
    EXPECT_TRUE(CompanionReplacement::fromJson(Json { { "id", "r2" } }).providerName.isEmpty());

    for (const Json &json : { Json::object(), Json { { "id", "" } }, Json { { "id", nullptr } } })
        EXPECT_THROW((void)CompanionReplacement::fromJson(json), JsonFormatError);
}

TEST(CompanionReplacementRecordsTest, StatusLabelsAndExplanations)
{
    // For "ready" the explanation also depends on the booking status: BOOKED has its own text,
    // while an empty status and IN_SERVICE share another. The label stays the same in these three
    // rows. Upper-case "READY" is not recognised and gets the fallback for both texts.
    const struct {
        const char *status;
        const char *bookingStatus;
        const char16_t *label;
        const char16_t *explanation;
    } cases[] = {
        { "ready", "", u"等待现场交接", u"双方已确认方案，原服务人员继续履约，现场交接后才切换。" },
        { "ready", "IN_SERVICE", u"等待现场交接", u"双方已确认方案，原服务人员继续履约，现场交接后才切换。" },
        { "ready", "BOOKED", u"等待现场交接", u"方案已确认，请核对最新服务安排，交接操作以当前可用按钮为准。" },
        { "pending", "BOOKED", u"等待双方确认", u"购买人和新服务人员分别确认后，方案才能继续。" },
        { "committed", "", u"替换已完成", u"本次人员替换已生效。" },
        { "rejected", "", u"替换已撤回", u"本次替换已被拒绝或撤回，未承接的时段已释放。" },
        { "expired", "", u"替换已失效", u"本次替换未在有效时间内完成，不能继续确认。" },
        { "cancelled", "", u"替换已取消", u"本次替换已取消，请以有效服务安排为准。" },
        { "READY", "", u"替换状态待核验", u"请刷新确认最新替换状态。" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(std::string(row.status) + " " + row.bookingStatus);
        const CompanionReplacement offer = CompanionReplacement::fromJson(
            replacementJson({ { "status", row.status }, { "booking_status", row.bookingStatus } }));
        EXPECT_EQ(companionReplacementStatus(offer.status), QString::fromUtf16(row.label));
        EXPECT_EQ(companionReplacementExplanation(offer), QString::fromUtf16(row.explanation));
    }
}

TEST(CompanionReplacementRecordsTest, AHandoverCodeIsExactlySixAsciiDigits)
{
    // Full-width and Arabic-Indic digits are decimal digits to Unicode, so a check with
    // QChar::isDigit would accept them. The code is not trimmed either: a leading space before six
    // digits makes it invalid.
    const std::pair<const char16_t *, bool> cases[] = {
        { u"123456", true }, { u"12345", false }, { u"1234567", false }, { u"１２３４５６", false },
        { u"12345a", false }, { u" 123456", false }, { u"", false }, { u"١٢٣٤٥٦", false },
    };
    for (const auto &[code, valid] : cases) {
        SCOPED_TRACE(QString::fromUtf16(code).toStdString());
        EXPECT_EQ(companionHandoverCodeValid(QString::fromUtf16(code)), valid);
    }
}

// Ids from routes and links stay one path segment in every read and write.
TEST(CompanionReplacementRecordsTest, EveryIdIsOnePathSegment)
{
    // The id holds characters that would each break a path if left bare: the slash would add a
    // segment, the question mark would start a query and the hash a fragment. Encoded, they become
    // %2F, %3F and %23. Without a booking id, the list path is the provider's own.
    const QString id = QStringLiteral("r/1?x=2#3");
    EXPECT_EQ(companionReplacementsPath(std::nullopt), QStringLiteral("/provider/replacement-offers"));
    EXPECT_EQ(companionReplacementsPath(QStringLiteral("b/1")), QStringLiteral("/bookings/b%2F1/replacement-offers"));
    EXPECT_EQ(companionReplacementPath(id), QStringLiteral("/replacement-offers/r%2F1%3Fx%3D2%233"));
    EXPECT_EQ(companionReplacementDecisionsPath(id), QStringLiteral("/replacement-offers/r%2F1%3Fx%3D2%233/decisions"));
    EXPECT_EQ(companionReplacementHandoverPath(id), QStringLiteral("/replacement-offers/r%2F1%3Fx%3D2%233/handover"));
    EXPECT_EQ(companionReplacementCodePath(QStringLiteral("b/1")), QStringLiteral("/bookings/b%2F1/confirmation-code"));
    EXPECT_EQ(AppRoutes::companionReplacementDetailPath(id), QStringLiteral("/companion/replacements/r%2F1%3Fx%3D2%233"));
}

// The booking id is one query value whatever it holds: it comes back whole and adds no key of its own.
TEST(CompanionReplacementRecordsTest, TheBookingIdQueryValueSurvivesTheRoute)
{
    EXPECT_EQ(AppRoutes::companionReplacementsPath(), QStringLiteral("/companion/replacements"));
    // Each id is built into a location and parsed back. A bare & in the second id would split off
    // legacy_rule as its own key, which the last check rules out. In the third, a plus must not
    // return as a space, and the percent sign must not be decoded twice. The slash in the last
    // must not reach the path.
    for (const QString &id : { QStringLiteral("cb-1"), QStringLiteral("cb-1&legacy_rule=true"), QStringLiteral("a b+c%d#e"),
             QStringLiteral("预约/1") }) {
        SCOPED_TRACE(id.toStdString());
        const RouteState state = RouteState::fromLocation(AppRoutes::companionReplacementsPath(id));
        EXPECT_EQ(state.path, QStringLiteral("/companion/replacements"));
        EXPECT_EQ(state.queryValue(QStringLiteral("booking_id")), std::optional<QString>(id));
        EXPECT_FALSE(state.hasQuery(QStringLiteral("legacy_rule")));
    }
}

} // namespace
