#pragma once

#include "api/companion/companion_page.h"
#include "api/companion/companion_product.h"
#include "api/companion/companion_status.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class ProviderContainer;

// What the catalog shows: the companion status (whether new bookings are open), the bookable products in the
// server's order, and the command runner's state for the banner.
struct CompanionCatalogView final {
    AsyncValue<CompanionStatus> status;
    AsyncValue<CompanionPage<CompanionProduct>> products;
    bool commandRunning = false;
    std::exception_ptr commandFailure;

    // New bookings are taken: the status is read and says so (closed while it loads or failed).
    [[nodiscard]] bool salesOpen() const { return status.hasValue() && status.value().salesEnabled; }

    friend bool operator==(const CompanionCatalogView &, const CompanionCatalogView &) = default;
};

// The entry of booking at "/companion": the catalog of products with a reserve button each and, opened with the
// id of a booking to requote, the product choice for that requote. It holds nothing of its own: it follows the
// catalog and the status providers.
class CompanionCatalogState final : public ScreenStateHolder<CompanionCatalogView> {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("预约服务");
    static inline const QString kRequoteTitle = QStringLiteral("选择重新预约的服务");
    static inline const QString kRequoteNotice
        = QStringLiteral("请选择当前可预约服务并重新确认费用。新预约成功前，原预约仍会保留；确认后需重新匹配人员。");
    static inline const QString kSalesClosed = QStringLiteral("当前暂未开放新预约，已有预约可继续查询和申请售后。");
    static inline const QString kEmpty = QStringLiteral("暂无可预约服务");
    static inline const QString kFlowNote = QStringLiteral("发布后等待人员接单，确认人员后付款");
    static inline const QString kBookingsLocation = QStringLiteral("/companion/bookings");

    // The container must outlive the holder. A blank requote id is none.
    CompanionCatalogState(ProviderContainer &container, std::optional<QString> requoteBookingId);
    ~CompanionCatalogState() override;

    [[nodiscard]] const std::optional<QString> &requoteBookingId() const { return m_requoteBookingId; }
    [[nodiscard]] QString title() const { return m_requoteBookingId ? kRequoteTitle : kTitle; }

    // Whether the product's booking runs on the scheduled workflow, the one this client books.
    [[nodiscard]] static bool bookableWorkflow(const CompanionProduct &product);
    // "去预约" or "预约暂未开放".
    [[nodiscard]] static QString reserveLabel(const CompanionProduct &product);
    // The product's reservation page, with the requote id as a percent-encoded query value.
    [[nodiscard]] static QString reserveLocation(const QString &productId, const std::optional<QString> &requoteBookingId);
    // Where the product's reserve button leads now: none while sales are closed (also while the status loads or
    // failed) or for a product of another workflow.
    [[nodiscard]] std::optional<QString> reserveTarget(const CompanionProduct &product) const;

    // Once the page is shown: the catalog is read anew, even over a value held from before.
    void shown();
    // The "重新加载" of each section.
    void reloadStatus();
    void reloadCatalog();
    // Pull to refresh: the status and the catalog read again; done when the catalog's new load ended.
    QCoro::Task<void> refresh();
    // Clears the runner's failure (the banner's "知道了").
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();

    ProviderContainer &m_container;
    const std::optional<QString> m_requoteBookingId;
    ProviderSubscription m_status;
    ProviderSubscription m_products;
    ProviderSubscription m_commands;
};
