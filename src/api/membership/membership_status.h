#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// A half-open span of membership time: start <= t < end.
struct MembershipInterval final {
    Instant start;
    Instant end;

    [[nodiscard]] bool contains(Instant time) const { return start <= time && time < end; }
    // Strict: the zoned "start" and "end" of the object, the start before the end (JsonFormatError otherwise).
    [[nodiscard]] static MembershipInterval read(const Json &object);
    friend bool operator==(const MembershipInterval &, const MembershipInterval &) = default;
};

// One order that feeds the membership. A quarantined source may have no interval.
struct MembershipSource final {
    QString orderId;
    QString channel; // "apple_iap", "wechat_app" or "alipay_app"
    bool trial = false;
    std::optional<bool> autoRenew;
    QString sourceState;
    std::optional<Instant> start;
    std::optional<Instant> end;
};

// What the App Store reports of the user's subscription; every fact is optional.
struct AppleSubscriptionFacts final {
    std::optional<bool> autoRenew;
    std::optional<QString> billingState;
    std::optional<QString> pendingProductId;
    std::optional<Instant> pendingEffectiveAt;
};

// The user's membership at one moment of the server clock, decoded strictly: any broken rule rejects the whole
// reply with the invalidResponse ApiException "会员支付数据暂时无法读取，请重试".
struct MembershipStatus final {
    QString entitlementRevision;
    Instant serverTime;
    bool activeNow = false;
    bool purchaseEligible = false;
    std::optional<QString> purchaseReason;
    std::optional<MembershipInterval> currentContiguousInterval;
    QList<MembershipInterval> futureIntervals;
    QList<MembershipSource> sources;
    std::optional<Instant> nextTransitionAt;
    std::optional<AppleSubscriptionFacts> appleSubscription;
    // Chosen by the reader of the status, never read from the reply.
    std::optional<QString> displayEnvironment;

    [[nodiscard]] static MembershipStatus decode(const Json &data, std::optional<QString> displayEnvironment);
};

// The reply error of membership payment data.
[[nodiscard]] QString membershipPaymentDataErrorMessage();
[[noreturn]] void throwMembershipPaymentDataError();
