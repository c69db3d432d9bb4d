/*
 * Combines the session's purchase controller, the display catalog store and two entry switches
 * into one view, rebuilt whole by update() on a change of any of them. followController and
 * followStore swap in the current objects and move the change signal over, and nothing is
 * published until both are held. Opening the checkout takes one of two paths: off iOS it reads the
 * prices again and repeats its checks after the wait, on iOS it pushes the route directly.
 * m_opening locks the plan and checkout buttons for the length of either path.
 */
#include "viewmodels/membership/membership_center_state.h"

#include "api/membership/membership_display_catalog.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/payment/purchase_store.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace {

constexpr QLatin1StringView kPlanPrefix("membership_");

// A free coroutine with shared pointers passed by value, so its frame keeps this store and
// controller alive even when the holder follows others or is destroyed during the reads.
QCoro::Task<void> membershipCenterReadDisplay(
    std::shared_ptr<MembershipDisplayCatalogStore> store, std::shared_ptr<MembershipPurchaseController> controller)
{
    // QCoro tasks start when they are called, so both reads are already running before the first
    // wait and the slower one sets the total time.
    auto prices = store->refresh();
    auto membership = controller->reads().refreshForDisplay();
    std::exception_ptr failure;
    try {
        co_await std::move(prices);
    } catch (...) {
        failure = std::current_exception();
    }
    // The membership read is awaited even after a failed price read, and only then is the price
    // error passed on. If this wait throws as well, its error leaves the function instead and the
    // stored one is dropped.
    co_await std::move(membership);
    if (failure)
        std::rethrow_exception(failure);
}

// Ends a checkout opening however its steps end (done, refused, or by an error), while its holder lives.
struct MembershipCenterOpeningEnd final {
    // Becomes null when the holder is destroyed, so the destructor below does not call end on a
    // holder that is gone.
    QPointer<QObject> holder;
    std::function<void()> end;

    ~MembershipCenterOpeningEnd()
    {
        if (holder)
            end();
    }
};

} // namespace

// Listens for replacements first and then follows the current objects. An object delivered twice
// does no harm, because the follow methods ignore the one already held. The first of the two calls
// at the end cannot publish yet, since update() returns until controller and store are both set.
MembershipCenterState::MembershipCenterState(ProviderContainer &container, QObject *parent)
    : ScreenStateHolder(
        MembershipCenterView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
{
    container.listen(this, membershipPurchaseControllerProvider.notifier(),
        [this](const auto &, const std::shared_ptr<MembershipPurchaseController> &next) { followController(next); });
    container.listen(this, membershipDisplayCatalogStoreProvider.notifier(),
        [this](const auto &, const std::shared_ptr<MembershipDisplayCatalogStore> &next) { followStore(next); });
    container.listen(this, membershipBenefitsEntryEnabledProvider, [this](const auto &, const auto &) { update(); });
    container.listen(this, membershipPurchaseEntryEnabledProvider, [this](const auto &, const auto &) { update(); });
    followController(container.read(membershipPurchaseControllerProvider.notifier()));
    followStore(container.read(membershipDisplayCatalogStoreProvider.notifier()));
}

MembershipCenterState::~MembershipCenterState() = default;

QList<std::pair<QString, QString>> MembershipCenterState::plans()
{
    return { { QLatin1String(kMembershipMonthPlan), QStringLiteral("月订阅") },
        { QLatin1String(kMembershipQuarterPlan), QStringLiteral("季订阅") },
        { QLatin1String(kMembershipYearPlan), QStringLiteral("年订阅") } };
}

QString MembershipCenterState::checkoutLocation(const QString &plan)
{
    // "membership_month" gives "month"; a code without the prefix goes into the location
    // unchanged.
    const QString cycle = plan.startsWith(kPlanPrefix) ? plan.mid(kPlanPrefix.size()) : plan;
    return QStringLiteral("/membership/purchase?cycle=") + cycle;
}

// Null is ignored, so the last controller stays in place and m_controller is not reset to null
// once it has been set.
void MembershipCenterState::followController(std::shared_ptr<MembershipPurchaseController> controller)
{
    if (!controller || controller == m_controller)
        return;
    // Another controller (another account): the plan pressed with the old one no longer holds.
    m_controller = std::move(controller);
    m_pendingPlan.reset();
    // Raised before update() publishes, so a screen that reacts to the new view already reads the
    // new generation.
    ++m_controllerGeneration;
    // The old controller may live on in a running coroutine's copy; without this its changes would
    // still rebuild the view.
    disconnect(m_controllerChanged);
    m_controllerChanged = connect(m_controller.get(), &StateHolderBase::stateChanged, this, [this] { update(); });
    update();
}

// Same steps as followController, but neither the pending plan nor the generation is touched: new
// prices do not undo the user's choice.
void MembershipCenterState::followStore(std::shared_ptr<MembershipDisplayCatalogStore> store)
{
    if (!store || store == m_store)
        return;
    m_store = std::move(store);
    disconnect(m_storeChanged);
    m_storeChanged = connect(m_store.get(), &StateHolderBase::stateChanged, this, [this] { update(); });
    update();
}

// On iOS a pressed plan wins over the controller's cycle, so the mark follows the press even when
// the controller was not told of it. Needs m_controller to be set.
QString MembershipCenterState::selectedPlan() const
{
    if (m_controller->context().platform == MembershipPlatform::ios && m_pendingPlan)
        return *m_pendingPlan;
    return m_controller->context().selectedCycle;
}

// Starts from an empty view on each call, so no field carries over from the previous state. A new
// input of the view needs a signal or listener that leads here, or the page will show it late.
void MembershipCenterState::update()
{
    if (!m_controller || !m_store)
        return;
    const MembershipPurchaseController &controller = *m_controller;
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const bool ios = controller.context().platform == MembershipPlatform::ios;
    const bool unresolved = coordinator.store().hasUnresolved();
    MembershipCenterView next;
    if (const std::shared_ptr<const MembershipStatus> membership = controller.availability().membership())
        next.status = *membership;
    next.statusVerified = controller.availability().membershipVerified();
    // No status and no read error also counts as loading, which covers the time before the first
    // read has answered. After a failed read the flag drops, unless another read is running.
    next.statusLoading = controller.availability().membershipLoading()
        || (!next.status && !controller.availability().membershipReadError());
    next.refreshing = controller.context().refreshing;
    next.message = controller.availability().membershipCenterMessage();
    // A pending restore takes the single progress row, even when a purchase is unresolved too.
    if (controller.availability().hasPendingRestore()) {
        next.progressRow = MembershipCenterProgressRow { QStringLiteral("有一项恢复购买待核对"), std::nullopt,
            QStringLiteral("/membership/restore") };
    } else if (unresolved || coordinator.state().order) {
        // With an order id in the record the row leads to that order's progress; without one it
        // uses the general progress path.
        const std::optional<PurchaseJournalRecord> &record = coordinator.state().record;
        const QString path = record && record->orderId ? AppRoutes::membershipProgressPath(*record->orderId)
                                                       : QStringLiteral("/membership/purchase-progress");
        next.progressRow = MembershipCenterProgressRow { QStringLiteral("核对原购买进度"),
            QStringLiteral("继续查看同一原购买，不会新建订单"), path };
    }
    next.benefitRows = m_container.read(membershipBenefitsEntryEnabledProvider);

    const MembershipDisplayCatalogState &prices = m_store->state();
    // Loading is reported only while there is no catalog, so a later refresh leaves the earlier
    // prices on the page.
    next.catalogLoading = prices.loading && !prices.catalog;
    next.catalogMessage = m_store->message();
    const QString selected = selectedPlan();
    // On iOS being signed in is enough to press a plan, even with a busy controller, because
    // selectPlan handles that case itself. Elsewhere a busy controller or an unresolved purchase
    // closes the plan buttons.
    const bool plansOpen
        = !m_opening && (ios ? controller.context().signedIn : !controller.availability().busy() && !unresolved);
    for (const auto &[code, label] : plans()) {
        // A plan missing from the catalog keeps its button and simply carries no price.
        const std::optional<MembershipMoney> price = prices.catalog ? prices.catalog->priceFor(code) : std::nullopt;
        next.plans.append({ code, label, price, code == selected, plansOpen });
    }
    if (m_opening)
        next.checkoutLabel = ios ? QStringLiteral("正在打开…") : QStringLiteral("正在核对价格…");
    else
        next.checkoutLabel = QStringLiteral("前往购买确认");
    // Off iOS the button also needs a catalog at rest with a price for the controller's selected
    // cycle. That is the plan openCheckoutOffIos will compare, so the button and the opening agree
    // on what is being bought.
    if (m_opening)
        next.checkoutEnabled = false;
    else if (ios)
        next.checkoutEnabled = controller.context().signedIn;
    else
        next.checkoutEnabled = controller.availability().canOpenCheckout() && !prices.loading && prices.catalog
            && prices.catalog->priceFor(controller.context().selectedCycle).has_value();

    next.ordersRow = controller.context().catalog && controller.context().catalog->queryEnabled;
    next.purchaseEntryNotice = m_container.read(membershipPurchaseEntryEnabledProvider);
    next.opening = m_opening;
    setState(std::move(next));
}

// Publishes at once, so the buttons are locked before a coroutine reaches its first wait.
void MembershipCenterState::setOpening(bool opening)
{
    m_opening = opening;
    update();
}

// Not a coroutine itself: the pointers are copied into the task's frame during the call, so the
// running task does not use this holder.
QCoro::Task<void> MembershipCenterState::refresh()
{
    return membershipCenterReadDisplay(m_store, m_controller);
}

void MembershipCenterState::retryMembership()
{
    fireAndForget(m_controller->reads().refresh());
}

void MembershipCenterState::retryCatalog()
{
    fireAndForget(m_store->refresh());
}

// The token belongs to the controller followed at the time of this call and is what
// stopObservation takes to end the observation.
quint64 MembershipCenterState::startObservation(std::function<bool()> visible)
{
    return m_controller->observation().startMembershipObservation(std::move(visible));
}

void MembershipCenterState::stopObservation(quint64 token)
{
    m_controller->observation().stopMembershipObservation(token);
}

// On iOS the press is kept and shown first, and the controller hears of it only when it is neither
// busy nor holding an unresolved purchase. Off iOS the press goes straight to the controller, and
// the mark moves when its selected cycle does.
void MembershipCenterState::selectPlan(const QString &code)
{
    MembershipPurchaseController &controller = *m_controller;
    if (controller.context().platform == MembershipPlatform::ios) {
        m_pendingPlan = code;
        update();
        if (controller.availability().busy() || controller.coordinator().store().hasUnresolved())
            return;
    }
    controller.checkout().selectPlan(code);
}

QCoro::Task<void> MembershipCenterState::openCheckout()
{
    if (m_controller->context().platform == MembershipPlatform::ios)
        return openCheckoutOnIos();
    return openCheckoutOffIos();
}

// Remembers what the user saw when pressing, reads the prices again and goes on only if the
// situation and the price still hold. A change of account, controller, store or plan during the
// read ends it without a message; a failed read or a changed price is told to the user.
QCoro::Task<void> MembershipCenterState::openCheckoutOffIos()
{
    const QPointer<MembershipCenterState> self(this);
    if (m_opening || !routeShown())
        co_return;
    // Local copies keep the objects the press was made with alive, and let the later check tell
    // them from replacements.
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (!controller->availability().canOpenCheckout())
        co_return;
    const std::shared_ptr<MembershipDisplayCatalogStore> store = m_store;
    // The plan and catalog are copied before the refresh, because afterwards the store may hold
    // new prices and there would be nothing left to compare with.
    const QString plan = controller->context().selectedCycle;
    const std::optional<MembershipDisplayCatalog> catalog = store->state().catalog;
    const std::optional<MembershipMoney> price = catalog ? catalog->priceFor(plan) : std::nullopt;
    if (!catalog || !price)
        co_return;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    setOpening(true);
    // Lives in the coroutine's frame, so the buttons stay locked through the price read and also
    // while the checkout or the problem dialog is open.
    const MembershipCenterOpeningEnd opened { this, [this] { setOpening(false); } };
    controller->checkout().invalidateDisplayConfirmation();

    // The opening still belongs to this screen, account, controller, store and plan.
    const auto stillCurrent = [&] {
        // self has to be tested first: the following checks read members through this, which is no
        // longer valid if the holder was destroyed during the wait.
        return self && routeShown()
            && m_container.read(sessionIdentityProvider) == identity
            && m_container.read(membershipPurchaseControllerProvider.notifier()) == controller
            && m_container.read(membershipDisplayCatalogStoreProvider.notifier()) == store
            && controller->coordinator().state().privateEpoch == epoch && controller->context().selectedCycle == plan
            && controller->availability().canOpenCheckout();
    };
    co_await store->refresh();
    if (!stillCurrent())
        co_return;
    std::optional<QString> problem;
    // A failed read is reported with the store's own message before prices are compared, so old
    // prices are not taken for confirmed ones.
    if (store->state().error)
        problem = store->message();
    else if (!store->matchesPrice(plan, catalog->catalogRevision, price))
        problem = QStringLiteral("会员价格已更新，请核对最新价格后重新继续");
    if (!problem) {
        co_await pushCheckout(checkoutLocation(plan));
    } else if (m_showProblem) {
        // The copy keeps the callback, with whatever it captured, alive until the dialog closes,
        // even if the member is replaced or destroyed meanwhile.
        const auto showProblem = m_showProblem;
        co_await showProblem(*problem);
    }
}

// No price is read or compared here, so there is no wait before the push and no recheck is needed.
QCoro::Task<void> MembershipCenterState::openCheckoutOnIos()
{
    if (m_opening || !routeShown() || !m_controller->context().signedIn)
        co_return;
    setOpening(true);
    const MembershipCenterOpeningEnd opened { this, [this] { setOpening(false); } };
    if (!m_controller->availability().busy())
        m_controller->checkout().invalidateDisplayConfirmation();
    // Uses the plan marked on the page, which may be a press the controller was not told of.
    co_await pushCheckout(checkoutLocation(selectedPlan()));
}

// Navigation and page are held as QPointers and are not owned here. Once the page is destroyed
// while the navigation lives, routeShown answers false and no checkout opens.
void MembershipCenterState::setCheckoutNavigation(
    PageNavigation *navigation, const QWidget *page, std::function<QCoro::Task<void>(QString problem)> showProblem)
{
    m_navigation = navigation;
    m_page = page;
    m_showProblem = std::move(showProblem);
}

bool MembershipCenterState::routeShown() const
{
    return !m_navigation || (m_page && m_navigation->isCurrent(m_page));
}

QCoro::Task<void> MembershipCenterState::pushCheckout(QString location)
{
    // Without a navigation routeShown lets the opening through, but it ends here with no push and
    // the buttons unlock again.
    if (!m_navigation || !m_page)
        co_return;
    auto pushing = GuardedNavigation::pushGuarded(m_navigation->navigatorOf(m_page), std::move(location));
    co_await std::move(pushing);
}
