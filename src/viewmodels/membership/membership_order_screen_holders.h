#pragma once

#include <QString>

#include <memory>
#include <optional>

class MembershipOrderDetailState;
class MembershipPurchaseProgressState;
class ProviderContainer;

// The holders of the order screens as their routes build them: the session's purchase repository and controller,
// signed in when the session identity names a user.
namespace MembershipOrderScreenHolders {

[[nodiscard]] std::shared_ptr<MembershipOrderDetailState> detail(ProviderContainer &providers, const QString &orderId);
[[nodiscard]] std::shared_ptr<MembershipPurchaseProgressState> progress(
    ProviderContainer &providers, const std::optional<QString> &orderId, bool returnToCenter);

} // namespace MembershipOrderScreenHolders
