/*
 * Works out which actions a viewer is offered on a booking, purely from the booking's JSON and the
 * viewer's role. allowedActions picks the source: the status table in statusActions, a single
 * action for a claimed booking, or the list stored on the booking. The small readers below supply
 * the status, dispute and grant facts the table depends on, and nothing here changes the booking.
 */
#include "api/companion/companion_booking_rules.h"

#include <QStringList>

namespace companionBookingRules {

Json allowedActions(const Json &booking, const QString &viewerRole)
{
    if (booking.value("allowed_actions_rule", std::string()) == "status")
        return statusActions(booking, viewerRole);
    // This override is reached just by bookings outside the status rule; it replaces the stored
    // list rather than adding to it.
    if (viewerRole == QLatin1String("provider")
        && json::text(booking.value("status", std::string())) == QLatin1String("CANDIDATE_HELD"))
        return Json::array({ "withdraw_claim" });
    return booking.value("allowed_actions", Json::array());
}

Json statusActions(const Json &booking, const QString &viewerRole)
{
    const QString status = statusOf(booking);
    QStringList actions;
    if (viewerRole == QLatin1String("buyer")) {
        const bool grant = hasLiveGrant(booking);
        // A booking without payable_minor counts as zero. With AWAITING_PAYMENT, no amount and no
        // grant, the buyer gets confirm_zero_payment, cancel, delegate; with an amount of 500, pay
        // takes the first place.
        const bool zero = booking.value("payable_minor", 0) == 0;
        if (status == QLatin1String("MATCHING")) {
            actions << QStringLiteral("revise");
            if (booking.value("quote_expired", false))
                actions << QStringLiteral("requote");
            actions << QStringLiteral("cancel");
        } else if (status == QLatin1String("CANDIDATE_HELD")) {
            actions << QStringLiteral("accept") << QStringLiteral("reject") << QStringLiteral("cancel");
        } else if (status == QLatin1String("AWAITING_PAYMENT")) {
            actions << (zero ? QStringLiteral("confirm_zero_payment") : QStringLiteral("pay")) << QStringLiteral("cancel")
                    << (grant ? QStringLiteral("revoke_delegate") : QStringLiteral("delegate"));
        } else if (status == QLatin1String("BOOKED")) {
            actions << QStringLiteral("start_code") << QStringLiteral("cancel") << QStringLiteral("change")
                    << (grant ? QStringLiteral("revoke_delegate") : QStringLiteral("delegate")) << QStringLiteral("messages");
        } else if (status == QLatin1String("IN_SERVICE")) {
            actions << QStringLiteral("end_code") << QStringLiteral("change") << QStringLiteral("messages");
        } else if (status == QLatin1String("AWAITING_COMPLETION")) {
            actions << QStringLiteral("confirm_complete") << QStringLiteral("messages");
            if (!hasOpenDispute(booking))
                actions << QStringLiteral("dispute");
        } else if (status == QLatin1String("COMPLETED")) {
            // A missing or null review still allows one; a review object withdraws the action.
            if (!booking.value("review", Json()).is_object())
                actions << QStringLiteral("review");
            if (!hasOpenDispute(booking))
                actions << QStringLiteral("dispute");
        }
    } else if (viewerRole == QLatin1String("provider")) {
        if (status == QLatin1String("CANDIDATE_HELD"))
            actions << QStringLiteral("withdraw_claim");
        else if (status == QLatin1String("BOOKED"))
            actions << QStringLiteral("start") << QStringLiteral("messages");
        else if (status == QLatin1String("IN_SERVICE"))
            actions << QStringLiteral("end") << QStringLiteral("messages");
    } else if (viewerRole == QLatin1String("delegate")) {
        if (status == QLatin1String("BOOKED"))
            actions << QStringLiteral("start_code");
        else if (status == QLatin1String("IN_SERVICE"))
            actions << QStringLiteral("end_code");
    }
    // A role or status that matched no branch leaves the list empty, so the answer is an empty
    // array, not null.
    Json list = Json::array();
    for (const QString &action : actions)
        list.push_back(json::utf8(action));
    return list;
}

QString statusOf(const Json &booking)
{
    return json::text(booking.value("status", std::string()));
}

bool hasOpenDispute(const Json &booking)
{
    // The flag alone is enough. When it is false or absent the disputes are still searched, and
    // one without a status does not count as open.
    if (booking.value("has_open_dispute", false))
        return true;
    for (const Json &dispute : booking.value("disputes", Json::array())) {
        const std::string status = dispute.value("status", std::string());
        if (status == "open" || status == "review_pending")
            return true;
    }
    return false;
}

bool hasLiveGrant(const Json &booking)
{
    // The test is a string id and nothing more: null or absent means no grant, and the grant's own
    // status is not read.
    return booking.value("delegate_grant_id", Json()).is_string();
}

} // namespace companionBookingRules
