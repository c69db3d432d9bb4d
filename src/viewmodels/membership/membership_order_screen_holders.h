#pragma once

#include <QString>

#include <memory>
#include <optional>

class MembershipOrderDetailHolder;
class MembershipPurchaseProgressHolder;
class ProviderContainer;

// The holders of the order screens as their routes build them: the session's purchase repository and controller,
// signed in when the session identity names a user.
namespace MembershipOrderScreenHolders {

[[nodiscard]] std::shared_ptr<MembershipOrderDetailHolder> detail(ProviderContainer &providers, const QString &orderId);
[[nodiscard]] std::shared_ptr<MembershipPurchaseProgressHolder> progress(
    ProviderContainer &providers, const std::optional<QString> &orderId, bool returnToCenter);

} // namespace MembershipOrderScreenHolders
