#pragma once

#include "providers/provider.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
struct MembershipMoney;
class MembershipDisplayCatalogStore;

// Why checkout may not hand a purchase to the App Store, in the order the checkout dialogs rank them.
enum class MembershipCheckoutPreflightFailureKind { confirmationChanged, priceMismatch, readUnavailable, unavailable };

// The dialog checkout shows for a refused check.
struct MembershipCheckoutPreflightFeedback final {
    MembershipCheckoutPreflightFailureKind kind = MembershipCheckoutPreflightFailureKind::unavailable;
    QString title;
    QString text;

    friend bool operator==(const MembershipCheckoutPreflightFeedback &, const MembershipCheckoutPreflightFeedback &) = default;
};

// The last proof before checkout hands a purchase to the App Store: the agreed display price is still the
// server's, and the App Store offers exactly one product that fits it. It shows nothing, writes nothing and never
// starts a payment; every failure is a returned text. Only the App Store purchase path runs it; this desktop's
// checkout never does.
class MembershipCheckoutPreflight final {
public:
    using ProductLoader = std::function<QCoro::Task<QList<Json>>()>;

    static constexpr std::chrono::milliseconds kProductTimeLimit { 15'000 };

    // The clock times the product list; it must outlive every check.
    MembershipCheckoutPreflight(ProductLoader loadProducts, Clock &clock);

    // None when the purchase may go on, else the text saying why not. `stillCurrent` is asked after each wait
    // and answers whether the caller's checkout confirmation still holds; `planCode` is the plan bought (a
    // continued order's product id).
    [[nodiscard]] QCoro::Task<std::optional<QString>> check(
        std::function<bool()> stillCurrent, QString planCode, std::shared_ptr<MembershipDisplayCatalogStore> store) const;

    // The dialog for a text of check(): `currency` is that of the price paid, `readFailed` whether the catalog
    // store holds an error.
    [[nodiscard]] static MembershipCheckoutPreflightFeedback feedbackFor(
        const QString &message, const std::optional<QString> &currency, bool readFailed);

    // The App Store product id of a plan code; none for a code without one.
    [[nodiscard]] static std::optional<QString> appleProductIdFor(const QString &planCode);

    // The texts checkout recognises by their wording.
    [[nodiscard]] static QString confirmationChangedText();
    [[nodiscard]] static QString priceUpdatedText();

private:
    [[nodiscard]] QCoro::Task<std::optional<QString>> checkAppleProduct(const std::function<bool()> &stillCurrent,
        const QString &planCode, const QString &productId, const QString &revision, const MembershipMoney &agreed,
        const std::shared_ptr<MembershipDisplayCatalogStore> &store) const;

    ProductLoader m_loadProducts;
    Clock *m_clock;
};

// A preflight over the products of a new App Store transport made with it, timed on the system clock.
extern const Provider<std::shared_ptr<const MembershipCheckoutPreflight>> membershipCheckoutPreflightProvider;
