/*
 * Reads offers to replace a booking's staff member, words their state for display and builds the
 * paths used to list, decide and hand over. Parsing keeps "not given" apart from a real value for
 * the two acceptance flags and for the income and booking version. The status text and the
 * explanation both depend on the offer's status, and the explanation for "ready" also looks at the
 * booking's status.
 */
#include "api/companion/companion_replacement.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_values.h"

#include <QRegularExpression>

namespace {

// Returns a reference, so the stand-by null value is static and outlives the call. Callers see a
// missing key and an explicit null alike.
const Json &replacementField(const Json &json, const char *key)
{
    static const Json none;
    const auto found = json.find(key);
    return found == json.end() ? none : *found;
}

// Keeps a missing number apart from zero: an income of 0 is returned as 0, a missing or null one
// as none.
std::optional<qint64> replacementOptionalInt(const Json &json, const char *key)
{
    const Json &value = replacementField(json, key);
    if (value.is_null())
        return std::nullopt;
    return companionInt(value);
}

} // namespace

// Accepts booleans as well as numbers. Null, which is also what a missing field gives, stays unset
// and is not taken as a refusal.
CompanionReplacementFlag companionReplacementFlag(const Json &value)
{
    if (value.is_null())
        return CompanionReplacementFlag::unset;
    if (value.is_boolean())
        return value.get<bool>() ? CompanionReplacementFlag::yes : CompanionReplacementFlag::no;
    // Only 1 means yes; 0 or 2 gives no.
    return companionInt(value) == 1 ? CompanionReplacementFlag::yes : CompanionReplacementFlag::no;
}

CompanionReplacement CompanionReplacement::fromJson(const Json &json)
{
    CompanionReplacement offer;
    offer.id = companionId(json);
    offer.bookingId = companionTextField(json, "booking_id");
    offer.providerName = companionFirstText(json, { "provider_name", "new_provider_name" });
    offer.oldProviderName = companionTextField(json, "old_provider_name");
    offer.bookingStatus = companionTextField(json, "booking_status");
    offer.locationName = companionTextField(json, "location_name");
    offer.status = companionTextField(json, "status");
    offer.productTitle = companionTextField(json, "product_title");
    offer.rules = companionTextField(json, "rules");
    offer.buyerAccepted = companionReplacementFlag(replacementField(json, "buyer_accepted"));
    offer.providerAccepted = companionReplacementFlag(replacementField(json, "provider_accepted"));
    offer.expiresAt = companionDateField(json, "expires_at");
    offer.adults = companionIntField(json, "adults");
    offer.children = companionIntField(json, "children");
    offer.newProviderIncomeMinor = replacementOptionalInt(json, "new_provider_income_minor");
    offer.version = companionIntField(json, "version");
    offer.bookingVersion = replacementOptionalInt(json, "booking_version");
    offer.startAt = companionDateField(json, "start_at");
    offer.endAt = companionDateField(json, "end_at");
    offer.allowedActions = companionActions(replacementField(json, "allowed_actions"));
    return offer;
}

// The match is exact and lower case, so "READY" gets the closing text. A new status needs a branch
// here and in companionReplacementExplanation.
QString companionReplacementStatus(const QString &status)
{
    if (status == u"pending")
        return QStringLiteral("等待双方确认");
    if (status == u"ready")
        return QStringLiteral("等待现场交接");
    if (status == u"committed")
        return QStringLiteral("替换已完成");
    if (status == u"rejected")
        return QStringLiteral("替换已撤回");
    if (status == u"expired")
        return QStringLiteral("替换已失效");
    if (status == u"cancelled")
        return QStringLiteral("替换已取消");
    return QStringLiteral("替换状态待核验");
}

QString companionReplacementExplanation(const CompanionReplacement &offer)
{
    const QString &status = offer.status;
    if (status == u"ready") {
        // An offer without a booking status is explained as if service were under way. With any
        // other status, such as "BOOKED", the text does not claim that the former staff member is
        // still serving.
        if (offer.bookingStatus.isEmpty() || offer.bookingStatus == u"IN_SERVICE")
            return QStringLiteral("双方已确认方案，原服务人员继续履约，现场交接后才切换。");
        return QStringLiteral("方案已确认，请核对最新服务安排，交接操作以当前可用按钮为准。");
    }
    if (status == u"committed")
        return QStringLiteral("本次人员替换已生效。");
    if (status == u"pending")
        return QStringLiteral("购买人和新服务人员分别确认后，方案才能继续。");
    if (status == u"rejected")
        return QStringLiteral("本次替换已被拒绝或撤回，未承接的时段已释放。");
    if (status == u"expired")
        return QStringLiteral("本次替换未在有效时间内完成，不能继续确认。");
    if (status == u"cancelled")
        return QStringLiteral("本次替换已取消，请以有效服务安排为准。");
    return QStringLiteral("请刷新确认最新替换状态。");
}

// The code is checked as text, so leading zeros count: "012345" passes and "12345" does not.
bool companionHandoverCodeValid(const QString &code)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(code).hasMatch();
}

// No booking id selects the provider's own list of offers. An id that is given, even an empty one,
// selects the list of that booking.
QString companionReplacementsPath(const std::optional<QString> &bookingId)
{
    if (!bookingId)
        return QStringLiteral("/provider/replacement-offers");
    return QStringLiteral("/bookings/") + companionPathSegment(*bookingId) + QStringLiteral("/replacement-offers");
}

// The decision and handover paths extend this one and must not encode the id again, since a second
// pass would turn "%" into "%25".
QString companionReplacementPath(const QString &replacementId)
{
    return QStringLiteral("/replacement-offers/") + companionPathSegment(replacementId);
}

QString companionReplacementDecisionsPath(const QString &replacementId)
{
    return companionReplacementPath(replacementId) + QStringLiteral("/decisions");
}

QString companionReplacementHandoverPath(const QString &replacementId)
{
    return companionReplacementPath(replacementId) + QStringLiteral("/handover");
}

// Takes the booking's id, unlike the functions above that take the replacement's.
QString companionReplacementCodePath(const QString &bookingId)
{
    return QStringLiteral("/bookings/") + companionPathSegment(bookingId) + QStringLiteral("/confirmation-code");
}
