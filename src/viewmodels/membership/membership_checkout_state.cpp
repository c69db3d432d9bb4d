/*
 * Builds the checkout screen's view from the purchase controller, its coordinator, the display
 * catalog store and the payment run. Change signals and setters lead to changed(), which first
 * lets the web agreement lapse if needed and then publishes a view computed afresh by shown(). The
 * screen state and the payment share one context, so a running payment or page refresh shows up in
 * the labels, feedback and enabled flags computed here. A payment can also be frozen; the order
 * and quote shown then come from the payment instead of the live controller. The controller and
 * store must be set before refresh() does anything, and its waits are followed by checks that the
 * result still belongs to this screen, controller and account.
 */
#include "viewmodels/membership/membership_checkout_state.h"

#include "api/membership/membership_display_catalog.h"
#include "services/payment/purchase_coordinator.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_payment.h"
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

// The order is shared with the label array in cycleCards(), which pairs the two by index; its loop
// runs to 3, so an added plan needs a label and a new bound there as well.
const char *const kCheckoutPageCycleCodes[] = { kMembershipMonthPlan, kMembershipQuarterPlan, kMembershipYearPlan };

} // namespace

// m_payment is built from a reference to m_context, so m_context must stay declared before it in
// the class. The callback lets a payment run republish the screen when its own state moves.
MembershipCheckoutState::MembershipCheckoutState(std::optional<QString> cycle, ScreenAction::IdentityReader identity)
    : ScreenStateHolder<MembershipCheckoutView>(MembershipCheckoutView {}, identity)
    , m_cycle(std::move(cycle))
    , m_context(identity)
    , m_payment(std::make_unique<MembershipCheckoutPayment>(m_context, [this] { changed(); }))
{
    // The base class got an empty view because shown() reads m_payment, which does not exist until
    // the initialisers have run.
    setState(shown());
}

// Defined here, where MembershipCheckoutPayment is a complete type; the header only
// forward-declares it, and the unique_ptr needs the full type to delete it.
MembershipCheckoutState::~MembershipCheckoutState() = default;

void MembershipCheckoutState::showActionError(const QString &)
{
    // The controller's and the store's messages are the screen's only failure texts.
}

void MembershipCheckoutState::changed()
{
    // Must come before shown(), or the published view could still show an agreement that the same
    // change has just withdrawn.
    gateWebAgreement();
    setState(shown());
}

// Starts from a default view each time, so a value that no longer applies drops out without being
// reset. Orders and quotes are copied in, because the helpers return pointers into state that can
// change after publication.
MembershipCheckoutView MembershipCheckoutState::shown() const
{
    MembershipCheckoutView next;
    next.isIos = m_context.isIos();
    next.isWeb = m_context.isWeb();
    next.showsServiceEntries = m_context.controller && m_context.controller->availability().showAppleServiceEntries();
    next.pageRefreshing = m_context.pageRefreshing();
    next.title = next.isIos ? QStringLiteral("确认订阅") : QStringLiteral("会员周期与说明");
    next.accountTitle
        = m_accountLabel ? QStringLiteral("购买归属账号：") + *m_accountLabel : QStringLiteral("请先登录购买归属账号");
    next.controllerFeedback = controllerFeedback();
    next.catalogFeedback = catalogFeedback();
    next.cycleCards = cycleCards();
    if (const MembershipPurchaseOrder *order = originalOrder())
        next.originalOrder = *order;
    next.originalWindowLine = originalWindowLine();
    // A mismatch is reported only once the store has finished loading and no payment is frozen;
    // during a read the prices are not settled enough to compare.
    next.showsOriginalMismatch = !m_payment->frozen() && m_context.store && !m_context.store->state().loading
        && originalOrder() && !m_context.displayReadyForOriginal();
    if (const PurchaseQuote *quote = shownQuote())
        next.shownQuote = *quote;
    next.showsQuoteMismatch = !m_payment->frozen() && shownQuote() && m_context.store
        && !m_context.store->state().loading && !m_context.displayReadyForPurchase();
    next.unavailableLine = unavailableLine();
    next.footerLine = next.isIos
        ? QStringLiteral("确认后由 Apple 展示订阅确认。订阅自动续订，可在订阅管理中取消后续续订。")
        : QStringLiteral("当前平台仅支持查看会员信息，会员购买仅支持 iOS 客户端。");
    if (m_context.controller) {
        // Read straight from the coordinator and not through originalOrder(), so the review row
        // keeps its order id when nothing is unresolved or a payment is frozen.
        const std::optional<MembershipPurchaseOrder> &order = m_context.controller->coordinator().state().order;
        next.reviewOrderId = order ? std::optional(order->orderId) : std::nullopt;
    }
    next.helpLocation = helpLocation();
    next.showsAgreement = next.isIos || next.isWeb;
    next.agreementChecked = agreementChecked();
    next.agreementEnabled = agreementEnabled();
    next.mainActionEnabled = mainActionEnabled();
    // mainLabel() dereferences the controller, so the label stays empty until one is set.
    next.mainLabel = m_context.controller ? mainLabel() : QString();
    next.working = m_payment->working();
    next.workingLabel = m_payment->workingLabel();
    next.dialogOpen = m_payment->dialogOpen();
    next.requiresRecovery = m_context.requiresRecovery();
    next.existingOrderMode = m_context.existingOrderMode();
    next.termsReason = termsReason();
    next.canCheckPurchase = m_context.controller && m_context.controller->availability().canCheckPurchase();
    next.webAgreementSignature = webAgreementSignature();
    return next;
}

void MembershipCheckoutState::setController(std::shared_ptr<MembershipPurchaseController> controller)
{
    // Null is ignored, so a controller once set can be replaced but not cleared. Setting the same
    // one again keeps its connections and the purchaseChecked mark.
    if (!controller || controller == m_context.controller)
        return;
    // A new controller starts over: its refresh applies the route's cycle again.
    disconnect(m_controllerChanged);
    disconnect(m_coordinatorChanged);
    m_context.controller = std::move(controller);
    ++m_controllerCount;
    // controllerFeedback() shows the controller's general message only after a check or with an
    // unresolved purchase; a check made on the former controller must not count for this one.
    m_context.purchaseChecked = false;
    m_controllerChanged
        = connect(m_context.controller.get(), &StateHolderBase::stateChanged, this, &MembershipCheckoutState::changed);
    // The coordinator's store signals separately from the controller, and the view reads both, so
    // both are followed.
    m_coordinatorChanged = connect(&m_context.controller->coordinator().store(), &StateHolderBase::stateChanged, this,
        &MembershipCheckoutState::changed);
    changed();
}

void MembershipCheckoutState::setStore(std::shared_ptr<MembershipDisplayCatalogStore> store)
{
    if (!store || store == m_context.store)
        return;
    disconnect(m_storeChanged);
    m_context.store = std::move(store);
    m_storeChanged
        = connect(m_context.store.get(), &StateHolderBase::stateChanged, this, &MembershipCheckoutState::storeChanged);
    // Goes through storeChanged() and not changed(), so the new store's price is compared with the
    // last one seen and a confirmation given for another price is withdrawn.
    storeChanged();
}

void MembershipCheckoutState::setAccountLabel(std::optional<QString> label)
{
    if (label == m_accountLabel)
        return;
    m_accountLabel = std::move(label);
    changed();
}

// The last signature is updated only here. If the user picks another plan between two store
// changes, the next one compares the new plan's price with the former plan's. The first signature
// also counts as a change, since it is compared with none.
void MembershipCheckoutState::storeChanged()
{
    // A new display price of the selected plan (or, on iOS, a failed read) withdraws the display confirmation.
    if (m_context.controller) {
        const std::optional<MembershipCheckoutPriceSignature> signature
            = m_context.priceSignature(m_context.controller->context().selectedCycle);
        // On iOS an error withdraws the confirmation at each store change while it lasts, even if
        // the price signature stayed the same.
        if (signature != m_lastPriceSignature || (m_context.isIos() && m_context.store->state().error))
            m_context.controller->checkout().invalidateDisplayConfirmation();
        m_lastPriceSignature = signature;
    }
    changed();
}

// Matching is exact and case-sensitive. "quarter" gives kMembershipQuarterPlan, a plan code gives
// itself, and "week" or a missing cycle gives none, which leaves the selection alone.
std::optional<QString> MembershipCheckoutState::planCodeForCycle(const std::optional<QString> &cycle)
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

QString MembershipCheckoutState::remainingLabel(std::chrono::milliseconds remaining)
{
    return MembershipOrderTexts::remainingTime(remaining);
}

QCoro::Task<void> MembershipCheckoutState::refreshPrices()
{
    // The local shared_ptr keeps the store alive through the wait, even if setStore() replaces it
    // meanwhile.
    if (const std::shared_ptr<MembershipDisplayCatalogStore> store = m_context.store)
        co_await store->refresh();
}

// Reads prices and purchase state together, then applies the route's cycle if this controller has
// not had it yet. Does nothing without a controller, a store or the visible route.
QCoro::Task<void> MembershipCheckoutState::refresh()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    if (!controller || !m_context.store || !m_context.ownsVisibleRoute())
        co_return;
    const bool ios = m_context.isIos();
    // On iOS a second refresh, or one during a payment, is dropped; other platforms have no such
    // guard, so runs there may overlap.
    if (ios && (m_payment->working() || m_context.pageRefreshing()))
        co_return;
    // The screen can be destroyed during the waits below, so members may be touched afterwards
    // only if this pointer is still set.
    QPointer<MembershipCheckoutState> self(this);
    // Identity and epoch are taken before the waits, to detect at the end that the account or the
    // private state changed in between.
    const SessionIdentity identity = m_context.identityNow();
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    if (ios) {
        m_context.refreshingController = controller.get();
        changed();
    }
    // A failed step still clears the refreshing mark; the failure is passed on.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<MembershipDisplayCatalogStore> store = m_context.store;
        // QCoro tasks start when called, so both reads are already under way before the first one
        // is awaited.
        QCoro::Task<void> prices = store->refresh();
        QCoro::Task<void> reads
            = ios ? controller->reads().refreshForPurchase() : controller->reads().refreshForDisplay();
        co_await std::move(prices);
        co_await std::move(reads);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the screen gone there is no mark to clear and nobody to tell, so a caught failure is
    // dropped here too.
    if (!self)
        co_return;
    // Cleared only if the mark still names this run's controller, so a refresh begun for a newer
    // controller keeps its own mark.
    if (m_context.refreshingController == controller.get()) {
        m_context.refreshingController = nullptr;
        changed();
    }
    if (failure)
        std::rethrow_exception(failure);
    // A run that lost the route or whose controller was replaced must not preselect a plan; the
    // mark above is cleared before this exit so the page does not stay in its refreshing state.
    if (!m_context.ownsVisibleRoute() || controller != m_context.controller)
        co_return;
    if (ios && (!(m_context.identityNow() == identity) || controller->coordinator().state().privateEpoch != epoch))
        co_return;
    // The plan is left unapplied while the controller is still at work, and a later refresh can
    // then apply it.
    if (controller->context().refreshing || controller->availability().busy())
        co_return;
    // Marked as applied even when the route's cycle names no plan, so the preset is tried once per
    // controller.
    if (m_context.planApplied != controller.get()) {
        m_context.planApplied = controller.get();
        if (const std::optional<QString> code = planCodeForCycle(m_cycle))
            controller->checkout().selectPlan(*code);
        changed();
    }
}

void MembershipCheckoutState::choosePlan(const QString &code)
{
    if (!m_context.controller)
        return;
    // Counts the user's tap as the applied preset. With the route cycle "year" and a tap on the
    // month card during a refresh, the end of that refresh finds the mark set and leaves month
    // selected.
    m_context.planApplied = m_context.controller.get();
    m_context.controller->checkout().selectPlan(code);
    changed();
}

// Gives a reason only when things are settled: none off iOS, with an unresolved purchase, or
// during a refresh or other work, when the reason could be passing.
std::optional<QString> MembershipCheckoutState::entryReason() const
{
    if (!m_context.isIos() || m_context.controller->coordinator().store().hasUnresolved() || m_context.pageRefreshing()
        || m_context.controller->context().refreshing || m_context.controller->availability().busy())
        return std::nullopt;
    return m_context.controller->availability().purchaseEntryUnavailableReason();
}

// The first message found wins: a read error, then the entry reason, then the controller's general
// message. A pending restore silences the loading mark and the general message, but not the first
// two.
MembershipCheckoutFeedback MembershipCheckoutState::controllerFeedback() const
{
    if (!m_context.controller)
        return {};
    if (m_payment->frozen())
        return {};
    MembershipCheckoutFeedback feedback;
    const bool restorePending = m_context.hasPendingRestore();
    feedback.loading = (m_context.controller->context().refreshing || m_context.pageRefreshing()) && !restorePending;
    feedback.message = m_context.controller->availability().purchaseReadErrorMessage();
    if (!feedback.message)
        feedback.message = entryReason();
    if (!feedback.message && !restorePending
        && (m_context.purchaseChecked || m_context.controller->coordinator().store().hasUnresolved()))
        feedback.message = m_context.controller->availability().message();
    feedback.retry
        = !(m_context.isIos() && (m_context.pageRefreshing() || m_context.controller->availability().busy()));
    return feedback;
}

MembershipCheckoutFeedback MembershipCheckoutState::catalogFeedback() const
{
    if (!m_context.store)
        return {};
    const bool busy = m_context.controller && m_context.isIos()
        && (m_context.pageRefreshing() || m_context.controller->availability().busy());
    if (m_payment->frozen())
        return {};
    // Loading shows only while there is no catalog at all; rereading prices already on screen
    // raises no loading line.
    return { m_context.store->state().loading && !m_context.store->state().catalog, m_context.store->message(),
        !(busy || (m_context.isIos() && m_payment->working())) };
}

QList<MembershipCheckoutCycleCard> MembershipCheckoutState::cycleCards() const
{
    const QString labels[] = { m_context.isIos() ? QStringLiteral("月订阅") : QStringLiteral("1 个自然月"),
        m_context.isIos() ? QStringLiteral("季订阅") : QStringLiteral("3 个自然月"),
        m_context.isIos() ? QStringLiteral("年订阅") : QStringLiteral("12 个自然月") };
    // Plans are locked during a payment, other controller work or an unresolved purchase, so the
    // selection cannot move away from what is being paid. Without a controller no card is enabled
    // or selected.
    const bool enabled = m_context.controller && !m_payment->working() && !m_context.controller->availability().busy()
        && !m_context.controller->coordinator().store().hasUnresolved();
    QList<MembershipCheckoutCycleCard> cards;
    for (int index = 0; index < 3; ++index) {
        const QString code = QString::fromLatin1(kCheckoutPageCycleCodes[index]);
        cards.append({ code, labels[index], m_context.price(code),
            m_context.controller && m_context.controller->context().selectedCycle == code, enabled });
    }
    return cards;
}

// The pointer is borrowed from the payment or the coordinator, so use or copy it before either can
// change. While a payment is frozen only its own order counts, even if that is none.
const MembershipPurchaseOrder *MembershipCheckoutState::originalOrder() const
{
    if (m_payment->frozen())
        return m_payment->frozenOrder() ? &*m_payment->frozenOrder() : nullptr;
    // An order in the coordinator is treated as the original only while a purchase is unresolved.
    // shownQuote() tests the opposite, so outside a frozen payment the screen shows an original
    // order or a quote, not both.
    if (!m_context.controller || !m_context.controller->coordinator().store().hasUnresolved())
        return nullptr;
    const std::optional<MembershipPurchaseOrder> &order = m_context.controller->coordinator().state().order;
    return order ? &*order : nullptr;
}

QString MembershipCheckoutState::originalWindowLine() const
{
    const std::optional<std::chrono::milliseconds> remaining
        = m_context.controller ? m_context.controller->availability().originalPaymentRemaining() : std::nullopt;
    if (!remaining)
        return QStringLiteral("同一原订单只有在确认没有未决系统尝试后才能继续。");
    // Tested before the countdown is formatted, so an ended window tells the user to check the
    // earlier payment and not to pay again.
    if (m_context.controller->availability().originalPaymentWindowExpired())
        return QStringLiteral("原订单续付时间已结束，请核对原付款结果，不要重复付款。");
    return QStringLiteral("原订单可在剩余 ") + remainingLabel(*remaining)
        + QStringLiteral(" 内继续付款。超过时间需重新购买。");
}

const PurchaseQuote *MembershipCheckoutState::shownQuote() const
{
    if (m_payment->frozen())
        return m_payment->frozenQuote() ? &*m_payment->frozenQuote() : nullptr;
    if (!m_context.controller || m_context.controller->coordinator().store().hasUnresolved()
        || !m_context.controller->context().quote)
        return nullptr;
    return &*m_context.controller->context().quote;
}

std::optional<QString> MembershipCheckoutState::unavailableLine() const
{
    if (m_payment->frozen() || !m_context.controller || !m_context.controller->context().quote)
        return std::nullopt;
    // On iOS the entry reason already appears through controllerFeedback() unless a read error
    // takes its place, so a second line about it is held back.
    if (m_context.isIos() && entryReason())
        return std::nullopt;
    return m_context.controller->availability().purchaseUnavailableReason();
}

QString MembershipCheckoutState::helpLocation() const
{
    const QString help = QStringLiteral("/membership/help");
    if (!m_context.isIos() || !m_context.controller->coordinator().store().hasApplePendingRequest())
        return help;
    const std::optional<PurchaseJournalRecord> &record = m_context.controller->coordinator().state().record;
    if (!record || !record->orderId)
        return help;
    // The id is percent-encoded so that its characters cannot break the query: "A&1" becomes
    // "?order_id=A%261". The encoded bytes are ASCII, so fromLatin1 loses nothing.
    return help + QStringLiteral("?order_id=") + QString::fromLatin1(QUrl::toPercentEncoding(*record->orderId));
}

std::optional<QString> MembershipCheckoutState::termsReason() const
{
    return m_context.isIos() && m_context.controller
        ? m_context.controller->availability().purchaseTermsUnavailableReason()
        : std::nullopt;
}

// The accepted agreement is deliberately not tested here: the button stays enabled and
// runMainAction() answers a tap with the reminder dialog.
bool MembershipCheckoutState::mainActionEnabled() const
{
    const std::shared_ptr<MembershipPurchaseController> &controller = m_context.controller;
    if (!m_context.isIos() || m_payment->working() || m_context.pageRefreshing() || controller->context().refreshing
        || controller->availability().busy() || (m_context.store && m_context.store->state().loading))
        return false;
    // Comes before the terms test, so an existing order can still be checked when the terms for a
    // new purchase are unavailable.
    if (m_context.existingOrderMode())
        return true;
    if (termsReason())
        return false;
    // Continuing an original order needs it to be reviewable and the displayed price to agree with
    // it; a new purchase depends on canCheckPurchase() alone.
    if (controller->coordinator().store().hasUnresolved())
        return controller->availability().canReviewOriginal() && m_context.displayReadyForOriginal();
    return controller->availability().canCheckPurchase();
}

// Tests run in the same order as in mainActionEnabled(), so the wording matches what a tap would
// do. A payment run comes first because it supplies its own progress text.
QString MembershipCheckoutState::mainLabel() const
{
    const std::shared_ptr<MembershipPurchaseController> &controller = m_context.controller;
    if (m_payment->working())
        return m_payment->workingLabel();
    if (m_context.pageRefreshing() || controller->context().refreshing || controller->availability().busy()
        || (m_context.store && m_context.store->state().loading))
        return QStringLiteral("正在核对购买信息");
    if (m_context.existingOrderMode())
        return membershipExistingActionLabel(MembershipCheckoutOrderFacts::of(*controller));
    if (controller->coordinator().store().hasUnresolved())
        return QStringLiteral("继续原单付款");
    return QStringLiteral("确认订阅");
}

QCoro::Task<void> MembershipCheckoutState::runMainAction()
{
    // Tested again at the tap, since the state may have moved on since the button was last drawn.
    if (!mainActionEnabled())
        co_return;
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    if (m_context.existingOrderMode()) {
        // An order closed unpaid with nothing unresolved goes straight to its dialog; otherwise
        // the order is checked first.
        if (controller->availability().purchaseState() == MembershipOrderState::closedUnpaid
            && !controller->coordinator().store().hasUnresolved())
            (void)co_await m_payment->showExistingOrder();
        else
            co_await m_payment->checkExistingOrder();
        co_return;
    }
    // The dialog has a single button with no action, so closing it does not resume the purchase;
    // the user accepts the terms and taps again.
    if (!controller->context().agreementsAccepted) {
        MembershipCheckoutDialog dialog { QStringLiteral("请先阅读协议"),
            QStringLiteral("请先阅读并同意会员协议、购买说明与隐私政策，再继续购买。"), QStringLiteral("我知道了"),
            MembershipCheckoutDialogAction::none, std::nullopt, MembershipCheckoutDialogAction::none };
        (void)co_await m_payment->showPaymentDialog(std::move(dialog));
        co_return;
    }
    // True continues the original order, false starts a new purchase; it is read at this moment,
    // not taken from the published view.
    co_await m_payment->pay(controller->coordinator().store().hasUnresolved());
}

// Hands back the payment's own task without a coroutine around it, as do the three methods below;
// progress reaches the screen through the callback given in the constructor.
QCoro::Task<void> MembershipCheckoutState::pay(bool continuing)
{
    return m_payment->pay(continuing);
}

QCoro::Task<bool> MembershipCheckoutState::showExistingOrder()
{
    return m_payment->showExistingOrder();
}

QCoro::Task<void> MembershipCheckoutState::checkPurchase()
{
    return m_payment->checkPurchase();
}

QCoro::Task<void> MembershipCheckoutState::checkExistingOrder()
{
    return m_payment->checkExistingOrder();
}
