#pragma once

#include "api/client/api_exception.h"
#include "api/membership/membership_display_catalog.h"
#include "async/completer.h"
#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What the display catalog store holds: the last catalog read successfully (kept by a failed refresh), the failure
// of the last read (cleared by the next success) and whether a read runs.
struct MembershipDisplayCatalogState final {
    std::optional<MembershipDisplayCatalog> catalog;
    std::shared_ptr<const ApiException> error;
    bool loading = false;
};

// The membership display prices of one session identity and network client. refresh() reads them once at a time
// and never fails; message() is the text the screens show for the state; matchesPrice() is the one test that a
// price still equals the displayed one. Results that arrive once the store is disposed or no longer current are
// dropped.
class MembershipDisplayCatalogStore final : public StateHolder<MembershipDisplayCatalogState> {
    Q_OBJECT

public:
    using Load = std::function<QCoro::Task<MembershipDisplayCatalog>()>;

    MembershipDisplayCatalogStore(Load load, std::function<bool()> isCurrent);
    ~MembershipDisplayCatalogStore() override;

    // Completes when the read ends; a call while one runs shares it; nothing once disposed or not current.
    QCoro::Task<void> refresh();
    [[nodiscard]] std::optional<QString> message() const;
    [[nodiscard]] bool matchesPrice(const QString &code, const QString &revision, const std::optional<MembershipMoney> &price) const;
    [[nodiscard]] bool isCurrent() const;
    void dispose();

    // The reason a failed read gives after the base text, or none.
    [[nodiscard]] static std::optional<QString> failureReason(const ApiException &error);
    // "CNY 9.90": the currency, a blank, whole units, a point and two digits.
    [[nodiscard]] static QString priceText(const MembershipMoney &price);

private:
    QCoro::Task<void> read(Completer<void> done);

    Load m_load;
    std::function<bool()> m_isCurrent;
    std::optional<Completer<void>> m_inFlight;
    bool m_disposed = false;
};

// The store of the current session identity, network client and catalog repository; a change of any of them
// replaces it with an empty one (the old one disposed). Building it reads nothing.
extern const NotifierProvider<MembershipDisplayCatalogStore> membershipDisplayCatalogStoreProvider;
