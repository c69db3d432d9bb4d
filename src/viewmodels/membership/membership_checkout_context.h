#pragma once

#include "api/membership/membership_money.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_action.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MembershipCheckoutPreflight;
class MembershipDisplayCatalogStore;
class MembershipPurchaseController;
struct MembershipCheckoutDialog;

// The catalog revision, plan code and display price a price signature compares by value.
struct MembershipCheckoutPriceSignature final {
    QString catalogRevision;
    QString planCode;
    std::optional<qint64> minorUnits;
    std::optional<QString> currency;

    friend bool operator==(const MembershipCheckoutPriceSignature &, const MembershipCheckoutPriceSignature &) = default;
};

// What the checkout screen's state and its payment runs share: the session's purchase controller and display
// catalog store the screen follows, the route and account checks every step repeats after a wait, the dialogs and
// navigation the page hands in, and the few facts both keep (which controller's refresh runs, whose plan was
// applied, whether the user checked the purchase). The rules over them that both ask are here too.
class MembershipCheckoutContext final {
public:
    // How the screen asks: shows one payment dialog and answers "primary", "secondary" or none (dismissed).
    using DialogPresenter = std::function<QCoro::Task<std::optional<QString>>(MembershipCheckoutDialog dialog)>;

    explicit MembershipCheckoutContext(ScreenAction::IdentityReader identity);
    ~MembershipCheckoutContext();

    std::shared_ptr<MembershipPurchaseController> controller;
    std::shared_ptr<MembershipDisplayCatalogStore> store;
    // Whether the screen still is the visible route and the controller the session's (checked after each wait).
    std::function<bool()> ownsVisibleRouteTest;
    DialogPresenter presentDialog;
    // A guarded push of a location.
    std::function<void(const QString &location)> open;
    std::shared_ptr<const MembershipCheckoutPreflight> preflight;
    // The controller whose refresh the screen runs, and the one the route's cycle (or the user's card) was applied to.
    const MembershipPurchaseController *refreshingController = nullptr;
    const MembershipPurchaseController *planApplied = nullptr;
    // The user checked the purchase since the controller was set.
    bool purchaseChecked = false;

    [[nodiscard]] bool ownsVisibleRoute() const { return !ownsVisibleRouteTest || ownsVisibleRouteTest(); }
    [[nodiscard]] SessionIdentity identityNow() const;
    [[nodiscard]] bool isIos() const;
    [[nodiscard]] bool isWeb() const;
    [[nodiscard]] bool pageRefreshing() const;
    [[nodiscard]] bool hasPendingRestore() const;
    // The display price of the plan, when the catalog has one, and its signature.
    [[nodiscard]] std::optional<MembershipMoney> price(const QString &planCode) const;
    [[nodiscard]] std::optional<MembershipCheckoutPriceSignature> priceSignature(const QString &planCode) const;
    // The display still shows the quote's price, or the original order's confirmed one.
    [[nodiscard]] bool displayReadyForPurchase() const;
    [[nodiscard]] bool displayReadyForOriginal() const;
    // An unresolved original the checkout cannot continue.
    [[nodiscard]] bool requiresRecovery() const;
    // The main button deals with the existing order rather than paying.
    [[nodiscard]] bool existingOrderMode() const;

private:
    ScreenAction::IdentityReader m_identity;
};
