#pragma once

#include "api/membership/membership_money.h"
#include "providers/provider.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NetworkClient;

// One plan of the display catalog: its code as received and its display price, when the server gives one.
struct MembershipDisplayPlan final {
    QString code;
    std::optional<MembershipMoney> price;

    friend bool operator==(const MembershipDisplayPlan &, const MembershipDisplayPlan &) = default;
};

inline constexpr const char *kMembershipMonthPlan = "membership_month";
inline constexpr const char *kMembershipQuarterPlan = "membership_quarter";
inline constexpr const char *kMembershipYearPlan = "membership_year";

// The server's membership display prices under one catalog revision, plans in server order with unique codes.
struct MembershipDisplayCatalog final {
    QString catalogRevision;
    QList<MembershipDisplayPlan> plans;

    // The whole catalog or the invalidResponse ApiException "会员展示价格响应不完整，请重新获取": a plan that is not an
    // object, a blank code, months that are not a positive JSON integer (or differ from 1, 3, 12 for the month,
    // quarter and year plans), a repeated code, a price that is not CNY of at least one minor unit, a blank
    // revision. No partial catalog.
    [[nodiscard]] static MembershipDisplayCatalog decode(const Json &data);
    // The price of the first plan with the code; none when there is no such plan or it has no price.
    [[nodiscard]] std::optional<MembershipMoney> priceFor(const QString &code) const;
    // Whether the month, quarter or year plan has no price (plans of other codes do not count).
    [[nodiscard]] bool hasMissingPrices() const;

    friend bool operator==(const MembershipDisplayCatalog &, const MembershipDisplayCatalog &) = default;
};

[[nodiscard]] QString membershipDisplayCatalogErrorMessage();
// The months of the month, quarter and year plans (1, 3, 12); none for any other code.
[[nodiscard]] std::optional<int> membershipKnownPlanMonths(const QString &code);

// Reads the display catalog.
class MembershipDisplayCatalogRepository {
public:
    virtual ~MembershipDisplayCatalogRepository() = default;
    [[nodiscard]] virtual QCoro::Task<MembershipDisplayCatalog> load() const = 0;
};

// GET "/membership/display-catalog" through the network client; failures are its ApiExceptions.
class NetworkMembershipDisplayCatalogRepository final : public MembershipDisplayCatalogRepository {
public:
    explicit NetworkMembershipDisplayCatalogRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MembershipDisplayCatalog> load() const override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

// Over the watched network client; rebuilt with the client.
extern const Provider<std::shared_ptr<MembershipDisplayCatalogRepository>> membershipDisplayCatalogRepositoryProvider;
