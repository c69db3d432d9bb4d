#pragma once

#include "utils/json.h"

// One page of the account's consent records as the history request answers it: at most 20 records, each with its
// consent time, the documents consented to and an optional purpose, plus the cursor of older ones.
namespace LegalConsentHistoryPage {

inline constexpr int kPageLimit = 20;

// The validated response data, as it came. Throws ClientError::legalFormat ("Invalid consent history", "Invalid
// consent record", "Invalid consent document") or the object decoder's error for an item that is no object.
[[nodiscard]] Json validate(const Json &data);

} // namespace LegalConsentHistoryPage
