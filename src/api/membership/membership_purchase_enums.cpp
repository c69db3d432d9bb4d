/*
 * Turns purchase enums into fixed texts and derives a channel's renewal mode, all without state.
 * Channels are looked up in the shared wire table, while the other texts come from switches that
 * spell out each value. In the text functions an unmatched value gives an empty QString, not an
 * error, so a new enumerator needs its own entry.
 */
#include "api/membership/membership_purchase_enums.h"

namespace MembershipPurchaseWire {

QString channelWire(PaymentChannel channel)
{
    // The quote decoder reads channels from this same table, so the written and the accepted texts
    // stay in step.
    for (const auto &[member, wire] : kPaymentChannels) {
        if (member == channel)
            return QString::fromLatin1(wire);
    }
    return {};
}

RenewalMode renewalMode(PaymentChannel channel)
{
    // Every channel but appleIap is manual, including one added later, until this line is changed.
    return channel == PaymentChannel::appleIap ? RenewalMode::automatic : RenewalMode::manual;
}

QString progressText(OrderProgress progress)
{
    // Without a default label, compilers that warn about unhandled enumerators can point out a
    // missing case.
    switch (progress) {
    case OrderProgress::awaitingPayment:
        return QStringLiteral("awaiting_payment");
    case OrderProgress::paymentUnknown:
        return QStringLiteral("payment_unknown");
    case OrderProgress::stopped:
        return QStringLiteral("stopped");
    case OrderProgress::revoked:
        return QStringLiteral("revoked");
    case OrderProgress::quarantined:
        return QStringLiteral("quarantined");
    case OrderProgress::delivered:
        return QStringLiteral("delivered");
    case OrderProgress::trialPendingDelivery:
        return QStringLiteral("trial_pending_delivery");
    case OrderProgress::paidPendingDelivery:
        return QStringLiteral("paid_pending_delivery");
    }
    return {};
}

QString filterWire(OrderHistoryFilter filter)
{
    switch (filter) {
    // The unfiltered choice has a text too, so an empty result does not stand for it.
    case OrderHistoryFilter::all:
        return QStringLiteral("all");
    case OrderHistoryFilter::pending:
        return QStringLiteral("pending");
    case OrderHistoryFilter::paid:
        return QStringLiteral("paid");
    case OrderHistoryFilter::trial:
        return QStringLiteral("trial");
    case OrderHistoryFilter::refunded:
        return QStringLiteral("refunded");
    }
    return {};
}

QString platformText(MembershipPlatform platform)
{
    switch (platform) {
    case MembershipPlatform::ios:
        return QStringLiteral("ios");
    case MembershipPlatform::android:
        return QStringLiteral("android");
    case MembershipPlatform::web:
        return QStringLiteral("web");
    case MembershipPlatform::macos:
        return QStringLiteral("macos");
    case MembershipPlatform::windows:
        return QStringLiteral("windows");
    }
    return {};
}

} // namespace MembershipPurchaseWire
