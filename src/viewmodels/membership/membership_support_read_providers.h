#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/membership/membership_support_detail_state.h"
#include "viewmodels/membership/membership_support_history_state.h"

#include <QHashFunctions>

#include <optional>

// Which questions a support history lists: all of the account's, or those about one order.
struct MembershipSupportHistoryKey final {
    std::optional<QString> orderId;

    friend bool operator==(const MembershipSupportHistoryKey &, const MembershipSupportHistoryKey &) = default;
};

size_t qHash(const MembershipSupportHistoryKey &key, size_t seed = 0) noexcept;

// The session record of the support reads now: the session identity, "prod", the API base URL and "prod".
[[nodiscard]] MembershipSupportReadScope membershipSupportReadScope(Ref &ref);

// Built per session identity and support client, disposed once no screen watches them.
extern const NotifierProviderFamily<MembershipSupportHistoryState, MembershipSupportHistoryKey>
    membershipSupportHistoryProvider;
extern const NotifierProviderFamily<MembershipSupportDetailState, QString> membershipSupportDetailProvider;
