#include "viewmodels/companion/companion_coupon_picker_state.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_coupon_picker_providers.h"
#include "utils/clock.h"

std::optional<QString> CompanionCouponPickerView::nextCursor() const
{
    if (!page.hasValue() || page.isLoading() || page.hasError())
        return std::nullopt;
    return page.value().nextCursor;
}

CompanionCouponPickerState::CompanionCouponPickerState(ProviderContainer &container, Clock &clock, QString productId,
    qint64 amountMinor, std::optional<QString> selectedId)
    : ScreenStateHolder(CompanionCouponPickerView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_clock(clock)
{
    CompanionCouponPickerView view;
    view.productId = std::move(productId);
    view.amountMinor = amountMinor;
    view.selectedId = std::move(selectedId);
    view.now = clock.now();
    setState(view);
    watchTop();
}

CompanionCouponPickerState::~CompanionCouponPickerState() = default;

void CompanionCouponPickerState::watchTop()
{
    const CompanionCouponPageKey key { state().cursors.last() };
    m_page = m_container.listen(companionSelectableCouponsProvider(key),
        [this](const AsyncValue<CompanionPage<CompanionSelectableCoupon>> &) { recompute(); });
    recompute();
}

void CompanionCouponPickerState::recompute()
{
    CompanionCouponPickerView view = state();
    view.page = m_container.read(companionSelectableCouponsProvider(CompanionCouponPageKey { view.cursors.last() }));
    view.now = m_clock.now();
    setState(view);
}

void CompanionCouponPickerState::nextPage()
{
    const std::optional<QString> next = state().nextCursor();
    if (!next)
        return;
    CompanionCouponPickerView view = state();
    view.cursors.append(*next);
    setState(view);
    watchTop();
}

void CompanionCouponPickerState::previousPage()
{
    if (!state().canGoBack())
        return;
    CompanionCouponPickerView view = state();
    view.cursors.removeLast();
    setState(view);
    watchTop();
}

void CompanionCouponPickerState::reload()
{
    m_container.invalidate(companionSelectableCouponsProvider(CompanionCouponPageKey { state().cursors.last() }));
}
