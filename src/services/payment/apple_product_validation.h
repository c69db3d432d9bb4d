#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The one product map of the native "products" reply that is exactly what the server quoted: that product id,
// a mainland-China storefront, prices in CNY on both sides, no introductory offer and the same price to the
// minor unit. `quotePrice` is valid only as an object of an integer "minor_units" and a text "currency". Any
// failed rule is an applePurchaseBlockedError with the code of the first one that failed; nothing else fails.
[[nodiscard]] Json validateAppleProductForPurchase(const Json &quotePrice, const QString &productId, const QList<Json> &products);

// Whether the store's display price (a plain decimal text such as "30" or "30.50") is exactly `minorUnits`
// (an integer) of `currency` (three capital letters). Compared in whole digits, so no length overflows; never fails.
[[nodiscard]] bool appleDisplayPriceMatches(const Json &displayPrice, const Json &minorUnits, const Json &currency);

// The number of fraction digits the platform's number formatting gives the currency (2 for "CNY", 0 for
// "JPY"); none for a code it does not know.
[[nodiscard]] std::optional<int> currencyFractionDigits(const QString &currencyCode);
