/*
 * Computes what the checkout screen shows from the purchase controller, its coordinator and the
 * display catalog store, without keeping a second copy of their data. Their change signals end in
 * changed(), which raises a counter so the screen reads the getters again. Store changes pass
 * through storeChanged() first, where a changed price withdraws the display confirmation.
 * refresh() runs both reads and then applies the route's cycle if the same controller is still
 * followed. While frozen() holds, the order and quote come from the snapshot, and the feedback and
 * mismatch notices stay silent.
 */
#include "viewmodels/membership/membership_checkout_page_state.h"

#include "api/membership/membership_display_catalog.h"
#include "services/payment/purchase_coordinator.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_order_view_texts.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace {

// The order matters: cycleCards() pairs these codes with its labels by index, so index 1 must stay
// the quarter plan in both arrays.
const char *const kCheckoutPageCycleCodes[] = { kMembershipMonthPlan, kMembershipQuarterPlan, kMembershipYearPlan };

} // namespace

// The base is initialised before the members, so it receives a copy of identity and the later move
// into m_identity leaves nothing empty. The state counter starts at 0.
MembershipCheckoutPageState::MembershipCheckoutPageState(std::optional<QString> cycle, ScreenAction::IdentityReader identity)
    : ScreenStateHolder<quint64>(0, identity)
    , m_cycle(std::move(cycle))
    , m_identity(std::move(identity))
{
}

MembershipCheckoutPageState::~MembershipCheckoutPageState() = default;

// Deliberately empty, so a failed action adds no second message beside those from
// controllerFeedback() and catalogFeedback().
void MembershipCheckoutPageState::showActionError(const QString &)
{
    // The controller's and the store's messages are the screen's only failure texts.
}

void MembershipCheckoutPageState::changed()
{
    // Runs before the counter is raised, so that whoever reacts to the new state already sees a
    // withdrawn agreement as withdrawn.
    gateWebAgreement();
    setState(state() + 1);
}

void MembershipCheckoutPageState::setController(std::shared_ptr<MembershipPurchaseController> controller)
{
    // A null or unchanged controller is ignored, so repeated calls neither connect twice nor reset
    // m_purchaseChecked. Once set, a controller can be replaced but not cleared.
    if (!controller || controller == m_controller)
        return;
    // A new controller starts over: its refresh applies the route's cycle again.
    disconnect(m_controllerChanged);
    disconnect(m_coordinatorChanged);
    m_controller = std::move(controller);
    // The count tells controllers apart even when a new one is allocated at the address of an old
    // one, which a pointer comparison would miss.
    ++m_controllerCount;
    m_purchaseChecked = false;
    m_controllerChanged = connect(m_controller.get(), &StateHolderBase::stateChanged, this, &MembershipCheckoutPageState::changed);
    // The coordinator's store has its own signal. Order and record changes made there must reach
    // the screen even when the controller's own state stays the same.
    m_coordinatorChanged
        = connect(&m_controller->coordinator().store(), &StateHolderBase::stateChanged, this, &MembershipCheckoutPageState::changed);
    changed();
}

void MembershipCheckoutPageState::setStore(std::shared_ptr<MembershipDisplayCatalogStore> store)
{
    if (!store || store == m_store)
        return;
    disconnect(m_storeChanged);
    m_store = std::move(store);
    m_storeChanged = connect(m_store.get(), &StateHolderBase::stateChanged, this, &MembershipCheckoutPageState::storeChanged);
    // Goes through storeChanged() rather than changed(), because a different store may carry
    // another price for the selected plan.
    storeChanged();
}

void MembershipCheckoutPageState::setAccountLabel(std::optional<QString> label)
{
    if (label == m_accountLabel)
        return;
    m_accountLabel = std::move(label);
    changed();
}

void MembershipCheckoutPageState::storeChanged()
{
    // A new display price of the selected plan (or, on iOS, a failed read) withdraws the display confirmation.
    if (m_controller) {
        // Compares revision, plan, amount and currency together. If the amount goes from 3000 to
        // 2500 minor units under the same revision, the signatures differ and the confirmation is
        // withdrawn. A plan chosen since the last store change also counts as a difference here.
        const std::optional<MembershipCheckoutPriceSignature> signature = priceSignature(m_controller->context().selectedCycle);
        if (signature != m_lastPriceSignature || (isIos() && m_store->state().error))
            m_controller->checkout().invalidateDisplayConfirmation();
        m_lastPriceSignature = signature;
    }
    changed();
}

// Accepts the short route words and full plan codes. "quarter" gives kMembershipQuarterPlan, a
// plan code comes back unchanged, and an absent or unknown value gives none. Matching is case
// sensitive, so "Month" gives none.
std::optional<QString> MembershipCheckoutPageState::planCodeForCycle(const std::optional<QString> &cycle)
{
    if (!cycle)
        return std::nullopt;
    if (*cycle == QLatin1String("month"))
        return QString::fromLatin1(kMembershipMonthPlan);
    if (*cycle == QLatin1String("quarter"))
        return QString::fromLatin1(kMembershipQuarterPlan);
    if (*cycle == QLatin1String("year"))
        return QString::fromLatin1(kMembershipYearPlan);
    for (const char *code : kCheckoutPageCycleCodes) {
        if (*cycle == QLatin1String(code))
            return *cycle;
    }
    return std::nullopt;
}

QString MembershipCheckoutPageState::remainingLabel(std::chrono::milliseconds remaining)
{
    return MembershipOrderTexts::remainingTime(remaining);
}

std::optional<MembershipMoney> MembershipCheckoutPageState::price(const QString &planCode) const
{
    if (!m_store || !m_store->state().catalog)
        return std::nullopt;
    return m_store->state().catalog->priceFor(planCode);
}

std::optional<MembershipCheckoutPriceSignature> MembershipCheckoutPageState::priceSignature(const QString &planCode) const
{
    if (!m_store || !m_store->state().catalog)
        return std::nullopt;
    const MembershipDisplayCatalog &catalog = *m_store->state().catalog;
    const std::optional<MembershipMoney> money = catalog.priceFor(planCode);
    // A catalog without a price for the plan still yields a signature, with empty amount and
    // currency. That differs from the none returned without a catalog, so the arrival or loss of a
    // price is noticed.
    return MembershipCheckoutPriceSignature { catalog.catalogRevision, planCode,
        money ? std::optional(money->minorUnits) : std::nullopt, money ? std::optional(money->currency) : std::nullopt };
}

QCoro::Task<void> MembershipCheckoutPageState::refreshPrices()
{
    // The local shared pointer keeps the store alive during the wait, even if setStore() replaces
    // m_store meanwhile.
    if (const std::shared_ptr<MembershipDisplayCatalogStore> store = m_store)
        co_await store->refresh();
}

// Reads prices and purchase state, then applies the route's cycle once. Everything compared after
// the waits is captured before them, since the screen, controller, session or epoch may change
// while it is suspended.
QCoro::Task<void> MembershipCheckoutPageState::refresh()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (!controller || !m_store || !ownsVisibleRoute())
        co_return;
    const bool ios = isIos();
    // On iOS one page refresh runs at a time, and none starts while an action is working.
    // Elsewhere refreshes may overlap.
    if (ios && (m_working || pageRefreshing()))
        co_return;
    QPointer<MembershipCheckoutPageState> self(this);
    const SessionIdentity identity = m_identity ? m_identity() : SessionIdentity {};
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    if (ios) {
        m_refreshingController = controller.get();
        changed();
    }
    // A failed step still clears the refreshing mark; the failure is passed on.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<MembershipDisplayCatalogStore> store = m_store;
        // QCoro tasks start when called, so both reads are under way before the first wait and
        // their delays overlap.
        QCoro::Task<void> prices = store->refresh();
        QCoro::Task<void> reads = ios ? controller->reads().refreshForPurchase() : controller->reads().refreshForDisplay();
        co_await std::move(prices);
        co_await std::move(reads);
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have been destroyed during the waits. No member may be touched before this
    // check, and a failure is then dropped as well.
    if (!self)
        co_return;
    // Clears only this refresh's own mark. If a refresh for another controller has set the mark
    // since, it must stay.
    if (m_refreshingController == controller.get()) {
        m_refreshingController = nullptr;
        changed();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!ownsVisibleRoute() || controller != m_controller)
        co_return;
    if (ios && ((m_identity && !(m_identity() == identity)) || controller->coordinator().state().privateEpoch != epoch))
        co_return;
    // With a read or action still running the cycle is not applied yet. m_planApplied stays unset,
    // so a later refresh can do it.
    if (controller->context().refreshing || controller->availability().busy())
        co_return;
    if (m_planApplied != controller.get()) {
        // Set before selectPlan(), and also when the route names no usable cycle, so later
        // refreshes of this controller leave the selection alone.
        m_planApplied = controller.get();
        if (const std::optional<QString> code = planCodeForCycle(m_cycle))
            controller->checkout().selectPlan(*code);
        changed();
    }
}

void MembershipCheckoutPageState::choosePlan(const QString &code)
{
    if (!m_controller)
        return;
    // Marking the plan as applied keeps a refresh that finishes after the tap from replacing the
    // user's choice with the route's cycle.
    m_planApplied = m_controller.get();
    m_controller->checkout().selectPlan(code);
    changed();
}

bool MembershipCheckoutPageState::isIos() const
{
    return m_controller && m_controller->context().platform == MembershipPlatform::ios;
}

bool MembershipCheckoutPageState::showsServiceEntries() const
{
    return m_controller && m_controller->availability().showAppleServiceEntries();
}

bool MembershipCheckoutPageState::isWeb() const
{
    return m_controller && m_controller->context().platform == MembershipPlatform::web;
}

bool MembershipCheckoutPageState::pageRefreshing() const
{
    return m_controller && m_refreshingController == m_controller.get();
}

// Needs a controller: callers must check m_controller first, as controllerFeedback() does.
bool MembershipCheckoutPageState::hasPendingRestore() const
{
    return m_controller->availability().hasPendingRestore();
}

// The quote counts as ready only if the store confirms its product, catalog revision and price
// together. It needs a controller; without a quote or store the answer is false.
bool MembershipCheckoutPageState::displayReadyForPurchase() const
{
    const std::optional<PurchaseQuote> &quote = m_controller->context().quote;
    return quote && m_store && m_store->matchesPrice(quote->productId, quote->catalogRevision, quote->price);
}

bool MembershipCheckoutPageState::displayReadyForOriginal() const
{
    const std::optional<MembershipPurchaseOrder> &order = m_controller->coordinator().state().order;
    // An order that recorded no confirmation revision cannot be matched to the display, so it
    // counts as not ready.
    return order && order->confirmationCatalogRevision && m_store
        && m_store->matchesPrice(order->productId, *order->confirmationCatalogRevision, order->confirmationPrice);
}

std::optional<QString> MembershipCheckoutPageState::entryReason() const
{
    // isIos() comes first because it is false without a controller, which protects the
    // dereferences after it. While a read or action runs, no reason is given, as the answer may
    // still change.
    if (!isIos() || m_controller->coordinator().store().hasUnresolved() || pageRefreshing() || m_controller->context().refreshing
        || m_controller->availability().busy())
        return std::nullopt;
    return m_controller->availability().purchaseEntryUnavailableReason();
}

QString MembershipCheckoutPageState::title() const
{
    return isIos() ? QStringLiteral("确认订阅") : QStringLiteral("会员周期与说明");
}

QString MembershipCheckoutPageState::accountTitle() const
{
    return m_accountLabel ? QStringLiteral("购买归属账号：") + *m_accountLabel : QStringLiteral("请先登录购买归属账号");
}

// Picks one message in order: a purchase read error, then the entry reason, then the controller's
// general message. The last one waits until a purchase was checked or an unresolved order exists,
// and is held back during a pending restore. During an iOS page refresh without a restore, loading
// is true and retry false.
MembershipCheckoutFeedback MembershipCheckoutPageState::controllerFeedback() const
{
    if (!m_controller)
        return {};
    if (frozen())
        return {};
    MembershipCheckoutFeedback feedback;
    const bool restorePending = hasPendingRestore();
    feedback.loading = (m_controller->context().refreshing || pageRefreshing()) && !restorePending;
    feedback.message = m_controller->availability().purchaseReadErrorMessage();
    if (!feedback.message)
        feedback.message = entryReason();
    if (!feedback.message && !restorePending && (m_purchaseChecked || m_controller->coordinator().store().hasUnresolved()))
        feedback.message = m_controller->availability().message();
    feedback.retry = !(isIos() && (pageRefreshing() || m_controller->availability().busy()));
    return feedback;
}

MembershipCheckoutFeedback MembershipCheckoutPageState::catalogFeedback() const
{
    if (!m_store)
        return {};
    const bool busy = m_controller && isIos() && (pageRefreshing() || m_controller->availability().busy());
    if (frozen())
        return {};
    // Loading shows only while there is no catalog at all, so reloading over existing prices does
    // not bring the loading line back.
    return { m_store->state().loading && !m_store->state().catalog, m_store->message(), !(busy || (isIos() && m_working)) };
}

QList<MembershipCheckoutCycleCard> MembershipCheckoutPageState::cycleCards() const
{
    const QString labels[] = { isIos() ? QStringLiteral("月订阅") : QStringLiteral("1 个自然月"),
        isIos() ? QStringLiteral("季订阅") : QStringLiteral("3 个自然月"),
        isIos() ? QStringLiteral("年订阅") : QStringLiteral("12 个自然月") };
    // One flag serves all three cards. An unresolved order locks them, so the selected plan cannot
    // change under it.
    const bool enabled = m_controller && !m_working && !m_controller->availability().busy() && !m_controller->coordinator().store().hasUnresolved();
    QList<MembershipCheckoutCycleCard> cards;
    for (int index = 0; index < 3; ++index) {
        const QString code = QString::fromLatin1(kCheckoutPageCycleCodes[index]);
        cards.append({ code, labels[index], price(code), m_controller && m_controller->context().selectedCycle == code, enabled });
    }
    return cards;
}

// The returned pointer refers into the snapshot or the coordinator's state, so use it at once and
// do not keep it across a change or a wait. The frozen branch relies on m_snapshot being set
// whenever frozen() is true.
const MembershipPurchaseOrder *MembershipCheckoutPageState::originalOrder() const
{
    if (frozen())
        return m_snapshot->order ? &*m_snapshot->order : nullptr;
    if (!m_controller || !m_controller->coordinator().store().hasUnresolved())
        return nullptr;
    const std::optional<MembershipPurchaseOrder> &order = m_controller->coordinator().state().order;
    return order ? &*order : nullptr;
}

QString MembershipCheckoutPageState::originalWindowLine() const
{
    const std::optional<std::chrono::milliseconds> remaining = m_controller ? m_controller->availability().originalPaymentRemaining() : std::nullopt;
    // A remaining time implies a controller, so the calls below need no further null check.
    if (!remaining)
        return QStringLiteral("同一原订单只有在确认没有未决系统尝试后才能继续。");
    if (m_controller->availability().originalPaymentWindowExpired())
        return QStringLiteral("原订单续付时间已结束，请核对原付款结果，不要重复付款。");
    return QStringLiteral("原订单可在剩余 ") + remainingLabel(*remaining) + QStringLiteral(" 内继续付款。超过时间需重新购买。");
}

bool MembershipCheckoutPageState::showsOriginalMismatch() const
{
    // While the catalog loads, no mismatch is reported, because the prices to compare with may be
    // about to change.
    return !frozen() && m_store && !m_store->state().loading && originalOrder() && !displayReadyForOriginal();
}

const PurchaseQuote *MembershipCheckoutPageState::shownQuote() const
{
    if (frozen())
        return m_snapshot->quote ? &*m_snapshot->quote : nullptr;
    // An unresolved order hides the new quote, so the screen shows either the original order or a
    // quote, not both.
    if (!m_controller || m_controller->coordinator().store().hasUnresolved() || !m_controller->context().quote)
        return nullptr;
    return &*m_controller->context().quote;
}

bool MembershipCheckoutPageState::showsQuoteMismatch() const
{
    return !frozen() && shownQuote() && m_store && !m_store->state().loading && !displayReadyForPurchase();
}

std::optional<QString> MembershipCheckoutPageState::unavailableLine() const
{
    if (frozen() || !m_controller || !m_controller->context().quote)
        return std::nullopt;
    // controllerFeedback() already takes up the entry reason, so this line stays empty rather than
    // giving a second explanation.
    if (isIos() && entryReason())
        return std::nullopt;
    return m_controller->availability().purchaseUnavailableReason();
}

QString MembershipCheckoutPageState::footerLine() const
{
    return isIos() ? QStringLiteral("确认后由 Apple 展示订阅确认。订阅自动续订，可在订阅管理中取消后续续订。")
                   : QStringLiteral("当前平台仅支持查看会员信息，会员购买仅支持 iOS 客户端。");
}

std::optional<QString> MembershipCheckoutPageState::reviewOrderId() const
{
    if (!m_controller)
        return std::nullopt;
    const std::optional<MembershipPurchaseOrder> &order = m_controller->coordinator().state().order;
    return order ? std::optional(order->orderId) : std::nullopt;
}

QString MembershipCheckoutPageState::helpLocation() const
{
    const QString help = QStringLiteral("/membership/help");
    if (!isIos() || !m_controller->coordinator().store().hasApplePendingRequest())
        return help;
    const std::optional<PurchaseJournalRecord> &record = m_controller->coordinator().state().record;
    if (!record || !record->orderId)
        return help;
    // The order id is percent-encoded so that reserved characters cannot break the query: "a/b"
    // becomes "a%2Fb".
    return help + QStringLiteral("?order_id=") + QString::fromLatin1(QUrl::toPercentEncoding(*record->orderId));
}
