/*
 * Turns pages of selectable coupons by keeping a stack of cursors, whose top names the page shown.
 * A page turn changes the stack, subscribes to that page's provider and recomputes the view; once
 * a differing page value has settled, the row list is told to reload and its loader reads the same
 * provider under the same top cursor. View and rows thus draw on one source, and the stack must
 * never be empty.
 */
#include "viewmodels/companion/companion_coupon_picker_state.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_coupon_picker_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"

#include <QPointer>

namespace {

// The coupons of the page shown: the sheet's pager turns the pages, so the list has no next cursor.
QCoro::Task<PagedPage> loadCouponPage(ProviderContainer &container, CompanionCouponPageKey key)
{
    auto reading = container.future(companionSelectableCouponsProvider(std::move(key)));
    const CompanionPage<CompanionSelectableCoupon> page = co_await std::move(reading);
    PagedPage erased;
    erased.items.reserve(page.items.size());
    // Each row carries the coupon itself in a QVariant, so a reader must take it out as the same
    // type.
    for (const CompanionSelectableCoupon &coupon : page.items)
        erased.items.append(PagedItem { coupon.item.id, QVariant::fromValue(coupon) });
    co_return erased;
}

} // namespace

std::optional<QString> CompanionCouponPickerView::nextCursor() const
{
    // A former value may still be held during a reload or after a failure; its cursor is not
    // offered, so paging forward waits for a settled page.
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
    PagedStore::Options options;
    ProviderContainer *providers = &m_container;
    QPointer<CompanionCouponPickerState> self(this);
    // The loader ignores the list's own request and follows the stack. If the holder is gone it
    // falls back to the first page's key instead of touching freed state.
    options.load = [providers, self](PageRequest) {
        return loadCouponPage(*providers, CompanionCouponPageKey { self ? self->state().cursors.last() : std::nullopt });
    };
    m_list = std::make_shared<PagedStore>(std::move(options));
    m_identity = bindPagedStore(*m_list, m_container);
    watchTop();
}

CompanionCouponPickerState::~CompanionCouponPickerState() = default;

void CompanionCouponPickerState::watchTop()
{
    const CompanionCouponPageKey key { state().cursors.last() };
    m_page = m_container.listen(companionSelectableCouponsProvider(key),
        [this](const AsyncValue<CompanionPage<CompanionSelectableCoupon>> &) { recompute(); });
    // Shows the new page's present state at once, without waiting for the provider to change.
    recompute();
}

void CompanionCouponPickerState::recompute()
{
    CompanionCouponPickerView view = state();
    view.page = m_container.read(companionSelectableCouponsProvider(CompanionCouponPageKey { view.cursors.last() }));
    view.now = m_clock.now();
    const bool settled = view.page.hasValue() && !view.page.isLoading() && !view.page.hasError();
    std::optional<CompanionPage<CompanionSelectableCoupon>> shown;
    if (settled)
        shown = view.page.value();
    setState(view);
    // The rows follow the page once its value is in; the same value read again leaves them be.
    if (settled && shown != m_listed) {
        // Remembered before the reload, so a recompute during it finds nothing new and does not
        // start another.
        m_listed = shown;
        m_list->reloadFirstPage();
    }
}

void CompanionCouponPickerState::nextPage()
{
    const std::optional<QString> next = state().nextCursor();
    if (!next)
        return;
    CompanionCouponPickerView view = state();
    // From the first page with next cursor "a", the stack becomes [none, "a"] and the page text
    // counts 2.
    view.cursors.append(*next);
    setState(view);
    watchTop();
}

void CompanionCouponPickerState::previousPage()
{
    if (!state().canGoBack())
        return;
    CompanionCouponPickerView view = state();
    // canGoBack() asked for two entries, so one is left for last().
    view.cursors.removeLast();
    setState(view);
    watchTop();
}

void CompanionCouponPickerState::reload()
{
    m_container.invalidate(companionSelectableCouponsProvider(CompanionCouponPageKey { state().cursors.last() }));
}
