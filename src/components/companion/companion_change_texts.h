#pragma once

#include <QString>

#include <optional>

struct CompanionBooking;
struct CompanionChange;

// The texts a schedule change is shown with.

// The label of a change's status ("变更状态待核验" for one the client does not know).
[[nodiscard]] QString companionChangeStatus(const QString &status);
// What the status means for the two parties.
[[nodiscard]] QString companionChangeExplanation(const CompanionChange &change);
// The buyer's line on the price difference.
[[nodiscard]] QString companionChangeCostLabel(const CompanionChange &change, const CompanionBooking &booking);
// The staff member's line on the change of their agreed pay; none when the change does not say.
[[nodiscard]] std::optional<QString> companionChangeStaffPayLine(const CompanionChange &change);
