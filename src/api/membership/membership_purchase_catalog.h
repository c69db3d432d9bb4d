#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_text_map.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One plan of the purchase catalog. Its rules raise argument errors: a code other than the three plans or
// another month count ("Product code and cycle must match the member catalog"), a blank provider product id, a
// price of 0 ("A paid catalog price must be positive"), a sellable plan without price or provider mapping.
struct MembershipPlan final {
    QString code; // "membership_month", "membership_quarter" or "membership_year"
    qint64 months = 0;
    std::optional<MembershipMoney> price;
    std::optional<QString> providerProductId;
    bool sellable = false;
};

// The purchase switches and plans of the server, decoded strictly.
struct PurchaseCatalog final {
    QString catalogRevision;
    bool salesEnabled = false;
    bool queryEnabled = false;
    bool restoreEnabled = false;
    bool manageEnabled = false;
    bool trialEnabled = false;
    QList<MembershipPlan> plans;
    MembershipTextMap legalVersions;
    std::optional<QString> purchaseIntentPolicy;
    bool transactionLinkSupported = false;

    [[nodiscard]] static PurchaseCatalog decode(const Json &value);
};

// The server's binding offer for one plan on one channel, decoded strictly.
struct PurchaseQuote final {
    QString quoteId;
    Instant expiresAt;
    QString productId;
    PaymentChannel channel = PaymentChannel::appleIap;
    QString catalogRevision;
    PurchaseMode mode = PurchaseMode::paid;
    bool allowed = false;
    MembershipTextMap legalVersions;
    std::optional<MembershipMoney> price;
    TrialEligibility trialEligibility = TrialEligibility::unknown;

    [[nodiscard]] static PurchaseQuote decode(const Json &value);
};
