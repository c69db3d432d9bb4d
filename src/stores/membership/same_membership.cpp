/*
 * Compares two membership statuses field by field and stops at the first difference. Intervals and
 * sources are first written out as text and the texts compared, so the order of the entries
 * counts. A field of a source that is not written out goes unnoticed.
 */
#include "stores/membership/same_membership.h"

#include "api/membership/membership_status.h"

#include <QStringList>

namespace {

QString sameMembershipTime(const std::optional<Instant> &time)
{
    return time ? time->toIsoUtc() : QString();
}

// Keeps three states apart: an unset flag becomes "null" and so differs from false.
QString sameMembershipBool(const std::optional<bool> &value)
{
    return value ? (*value ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}

// Two intervals give "start|end;start|end", and no intervals give an empty text.
QString sameMembershipIntervals(const QList<MembershipInterval> &intervals)
{
    QStringList segments;
    for (const MembershipInterval &interval : intervals)
        segments.append(interval.start.toIsoUtc() + u'|' + interval.end.toIsoUtc());
    return segments.join(u';');
}

// Seven fields per source, with missing times left empty: order "A1", channel "x", no trial flag,
// no times, state "paid" and renewal on give "A1|x|null|||paid|true".
QString sameMembershipSources(const QList<MembershipSource> &sources)
{
    QStringList segments;
    for (const MembershipSource &source : sources) {
        segments.append(QStringList { source.orderId, source.channel, sameMembershipBool(source.trial),
            sameMembershipTime(source.start), sameMembershipTime(source.end), source.sourceState,
            sameMembershipBool(source.autoRenew) }
                         .join(u'|'));
    }
    return segments.join(u';');
}

} // namespace

bool sameMembership(const MembershipStatus &a, const MembershipStatus &b)
{
    if (a.entitlementRevision != b.entitlementRevision)
        return false;
    if (a.activeNow != b.activeNow || a.purchaseEligible != b.purchaseEligible)
        return false;
    if (a.purchaseReason != b.purchaseReason)
        return false;
    if (a.displayEnvironment != b.displayEnvironment)
        return false;
    if (a.currentContiguousInterval != b.currentContiguousInterval)
        return false;
    if (sameMembershipIntervals(a.futureIntervals) != sameMembershipIntervals(b.futureIntervals))
        return false;
    if (sameMembershipSources(a.sources) != sameMembershipSources(b.sources))
        return false;
    // A missing Apple block is compared as a default one, so it equals a present block whose four
    // compared fields hold their defaults. The local must outlive the two references that may
    // point to it.
    const AppleSubscriptionFacts none;
    const AppleSubscriptionFacts &appleA = a.appleSubscription ? *a.appleSubscription : none;
    const AppleSubscriptionFacts &appleB = b.appleSubscription ? *b.appleSubscription : none;
    return appleA.autoRenew == appleB.autoRenew && appleA.billingState == appleB.billingState
        && appleA.pendingProductId == appleB.pendingProductId && appleA.pendingEffectiveAt == appleB.pendingEffectiveAt;
}
