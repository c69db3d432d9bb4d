#pragma once

#include "api/companion/companion_coupon_picker_item.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class PagedStore;
class ProviderContainer;

// The coupon sheet's list: the page of the top cursor of a stack (at first the first page alone), for one
// product at its list price and the coupon chosen before.
struct CompanionCouponPickerView final {
    QString productId;
    qint64 amountMinor = 0;
    std::optional<QString> selectedId;
    QList<std::optional<QString>> cursors { std::nullopt };
    AsyncValue<CompanionPage<CompanionSelectableCoupon>> page = AsyncValue<CompanionPage<CompanionSelectableCoupon>>::loading();
    Instant now;

    [[nodiscard]] bool canGoBack() const { return cursors.size() >= 2; }
    [[nodiscard]] std::optional<QString> nextCursor() const;
    [[nodiscard]] bool showsPager() const { return cursors.size() > 1 || nextCursor().has_value(); }
    [[nodiscard]] QString pageText() const { return QStringLiteral("第 %1 页").arg(cursors.size()); }
    [[nodiscard]] std::optional<QString> reason(const CompanionSelectableCoupon &coupon) const
    {
        return coupon.unavailableReason(productId, amountMinor, now);
    }
};

class CompanionCouponPickerState final : public ScreenStateHolder<CompanionCouponPickerView> {
    Q_OBJECT

public:
    // The container and the clock must outlive the holder.
    CompanionCouponPickerState(ProviderContainer &container, Clock &clock, QString productId, qint64 amountMinor,
        std::optional<QString> selectedId);
    ~CompanionCouponPickerState() override;

    // The rows of the page shown, one page at a time: the list never asks for more; a page turn or a reload
    // that has its value replaces them.
    [[nodiscard]] std::shared_ptr<PagedStore> list() const { return m_list; }

    void nextPage();
    void previousPage();
    // The error panel's "重新加载": the shown page again.
    void reload();

protected:
    void showActionError(const QString &) override {}

private:
    void watchTop();
    void recompute();

    ProviderContainer &m_container;
    Clock &m_clock;
    ProviderSubscription m_page;
    ProviderSubscription m_identity;
    std::shared_ptr<PagedStore> m_list;
    // The page the rows were last loaded for (the top cursor and whether its value was in).
    std::optional<CompanionPage<CompanionSelectableCoupon>> m_listed;
};
