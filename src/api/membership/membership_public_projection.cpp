/*
 * Reads a user's member decoration in two stages. The time window decides first: without two valid
 * times in rising order the result is the empty decoration. Inside a valid window each item is
 * judged separately, so a malformed address or an unknown id drops that item and leaves the
 * others. An id or time of the wrong JSON type throws instead.
 */
#include "api/membership/membership_public_projection.h"

#include "constants/membership/membership_frame_assets.h"
#include "utils/instant.h"
#include "utils/json_format_error.h"
#include "utils/regex.h"

#include <QUrl>

namespace {

std::optional<QString> projectionTextOrNull(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw JsonFormatError(std::string("membership appearance field ") + key + " must be text or null");
    return QString::fromStdString(found->get<std::string>());
}

std::optional<Instant> projectionTime(const Json &object, const char *key)
{
    // Text that does not parse gives none, just like an absent time.
    const std::optional<QString> text = projectionTextOrNull(object, key);
    return text ? Instant::parseIso(*text) : std::nullopt;
}

// Text that parses as an https address with a host and without user information, written back as text.
std::optional<QString> projectionHttpsUri(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    // StrictMode makes QUrl reject malformed text rather than repair it, so the checks below judge
    // the address as it was sent.
    const QUrl url(QString::fromStdString(found->get<std::string>()), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url.toString();
}

} // namespace

MembershipPublicProjection MembershipPublicProjection::fromJson(const Json &object)
{
    const std::optional<Instant> evaluatedAt = projectionTime(object, "evaluated_at");
    const std::optional<Instant> validUntil = projectionTime(object, "valid_until");
    // Equal times are refused too, so the lifetime computed below is above zero.
    if (!evaluatedAt || !validUntil || !(*validUntil > *evaluatedAt))
        return empty();
    static const QRegularExpression kFramePattern = Regex::anchored(QStringLiteral("member_frame_0[1-6]"));
    static const QRegularExpression kThemePattern = Regex::anchored(QStringLiteral("member_theme_0[1-3]"));
    const std::optional<QString> frameId = projectionTextOrNull(object, "frame_id");
    const std::optional<QString> themeId = projectionTextOrNull(object, "theme_id");
    MembershipPublicProjection projection;
    // The address counts only beside an id of the expected form: "member_frame_06" lets it
    // through, "member_frame_07" does not.
    if (frameId && kFramePattern.match(*frameId).hasMatch())
        projection.frameUri = projectionHttpsUri(object, "frame_uri");
    if (themeId && kThemePattern.match(*themeId).hasMatch())
        projection.themeUri = projectionHttpsUri(object, "theme_uri");
    // Only a JSON true shows the badge; an absent member, null, 1 or "true" leaves it hidden.
    const auto badge = object.find("badge_visible");
    projection.badgeVisible = badge != object.end() && badge->is_boolean() && badge->get<bool>();
    // This test is separate from the pattern above: the id is kept when the built-in assets have a
    // path for it, whatever became of the address. A theme without a path leaves "default" in
    // place.
    if (frameId && MembershipFrameAssets::path(*frameId))
        projection.frameId = frameId;
    if (themeId && MembershipThemeAssets::path(*themeId))
        projection.themeId = *themeId;
    projection.lifetime = *validUntil - *evaluatedAt;
    return projection;
}
