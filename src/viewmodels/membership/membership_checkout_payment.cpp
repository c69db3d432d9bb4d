// The checkout's payment runs and existing-order handling.
#include "viewmodels/membership/membership_checkout_payment.h"

#include "constants/routes/app_routes.h"
#include "services/payment/purchase_coordinator.h"
#include "services/payment/purchase_orders_section.h"
#include "viewmodels/membership/membership_checkout_context.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_preflight.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_order_view_texts.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <QPointer>

namespace {

using Action = MembershipCheckoutDialogAction;

// Text and title, in that order, of the dialogs that end a run whose confirmation no longer holds.
// The text also stands in when the store or the controller's availability has no message of its
// own.
constexpr QStringView kPaymentChanged = u"购买信息已变化，请重新核对后再确认";
constexpr QStringView kPaymentReconfirm = u"请重新确认购买";

// A secondary button built here only closes the dialog. A missing text becomes empty, which
// showPaymentDialog() fills from the controller's availability message or, if that is blank too,
// takes as a reason to show nothing.
MembershipCheckoutDialog paymentDialog(QString title, std::optional<QString> text, QString primary = QStringLiteral("我知道了"),
    Action primaryAction = Action::none, std::optional<QString> secondary = std::nullopt)
{
    return { std::move(title), text.value_or(QString()), std::move(primary), primaryAction, std::move(secondary), Action::none };
}

// Two absent quotes do not count as the same, so a new purchase without a quote cannot pass
// confirmationStillCurrent(). Price, expiry, revision and channel are compared beside the id, so a
// quote that keeps its id but changes its price is a different one.
bool sameQuote(const std::optional<PurchaseQuote> &a, const std::optional<PurchaseQuote> &b)
{
    return a && b && a->quoteId == b->quoteId && a->expiresAt == b->expiresAt && a->productId == b->productId
        && a->catalogRevision == b->catalogRevision && a->price == b->price && a->channel == b->channel;
}

// Both orders must exist and carry a confirmation price: two orders without one are unequal even
// when all their ids match. An original order that has no confirmed price therefore cannot be
// continued.
bool sameConfirmedOrder(const std::optional<MembershipPurchaseOrder> &a, const std::optional<MembershipPurchaseOrder> &b)
{
    return a && b && a->confirmationPrice && b->confirmationPrice && a->orderId == b->orderId && a->intentId == b->intentId
        && a->productId == b->productId && a->channel == b->channel && a->confirmationRevision == b->confirmationRevision
        && a->confirmationCatalogRevision == b->confirmationCatalogRevision && a->confirmationPrice == b->confirmationPrice;
}

// The key of the purchase a dialog belongs to.
QString purchaseKey(const MembershipPurchaseController &controller)
{
    // Absent parts stay as empty slots, so each value keeps its position. Operation "A" with order
    // "9" but no intent or attempt gives "A|||9", while no record and no order gives "|||".
    // showPaymentDialog() compares the key from before and after the user's answer.
    const PurchaseSnapshot &state = controller.coordinator().state();
    const std::optional<PurchaseJournalRecord> &record = state.record;
    return QStringList { record ? record->command.operationId() : QString(), record ? record->intentId.value_or(QString()) : QString(),
        record ? record->attemptId.value_or(QString()) : QString(), state.order ? state.order->orderId : QString() }
        .join(u'|');
}

// The dialog of a refused preflight: a price or currency mismatch or a read failure offers to check again.
MembershipCheckoutDialog preflightDialog(const MembershipCheckoutPreflightFeedback &feedback)
{
    using Kind = MembershipCheckoutPreflightFailureKind;
    // An unavailable check gets a single button that only closes. The other kinds get a primary
    // button that runs refreshForCheckout(), and a secondary one that closes: an acknowledgement
    // after a read failure, "not now" after a price mismatch or a changed confirmation.
    const bool alone = feedback.kind == Kind::unavailable;
    const QString primary = feedback.kind == Kind::priceMismatch ? QStringLiteral("重新核对价格")
        : alone                                                  ? QStringLiteral("我知道了")
                                                                 : QStringLiteral("重新核对");
    std::optional<QString> secondary;
    if (feedback.kind == Kind::readUnavailable)
        secondary = QStringLiteral("我知道了");
    else if (!alone)
        secondary = QStringLiteral("暂不购买");
    return MembershipCheckoutDialog { feedback.title, feedback.text, primary, alone ? Action::none : Action::refreshForCheckout,
        secondary, Action::none };
}

} // namespace

// What the screen keeps showing while a payment runs.
struct MembershipCheckoutPayment::Frozen {
    // frozen() compares the epoch, the identity and the controller with the live ones, and a
    // difference in one of them makes the screen show live values again even though the payment
    // still runs.
    qint64 epoch = 0;
    SessionIdentity identity;
    // Used only to compare addresses and never dereferenced, so it does not keep the controller
    // alive.
    const MembershipPurchaseController *controller = nullptr;
    // Only one of the two is filled: the order when an original order is continued, the quote when
    // a new purchase runs.
    std::optional<MembershipPurchaseOrder> order;
    std::optional<PurchaseQuote> quote;
};

// One payment: what the user confirmed when it began, and the checks every later step repeats.
struct MembershipCheckoutPayment::Run {
    // Turns null when the payment object is destroyed, which can happen while a step of the run is
    // suspended.
    QPointer<MembershipCheckoutPayment> self;
    // A plain pointer without ownership. ownsContext() tests self before touching it, and the
    // other checks call ownsContext() before they read it.
    MembershipCheckoutContext *context = nullptr;
    // Shared ownership keeps the controller and the store alive across suspensions, even when the
    // screen has moved on to others. The captured confirmation can thus still be given back to the
    // controller it came from.
    std::shared_ptr<MembershipPurchaseController> controller;
    std::shared_ptr<MembershipDisplayCatalogStore> store;
    bool continuing = false;
    SessionIdentity identity;
    qint64 epoch = 0;
    // Starts as the quote on screen and is replaced once, by quoteStep(), when a new quote had to
    // be fetched for the same confirmation.
    std::optional<PurchaseQuote> quote;
    std::optional<MembershipPurchaseOrder> order;
    std::optional<QString> operationId;
    PaymentChannel channel = PaymentChannel::appleIap;
    // The plan chosen on screen, which must stay selected for the whole run, also when an original
    // order for another plan is being continued.
    QString selectedPlan;
    // The plan whose price is checked: that of the original order when continuing, otherwise the
    // selected one.
    QString checkedPlan;
    std::optional<MembershipCheckoutPriceSignature> signature;
    // Null when continuing an original order, since only a new purchase captures a confirmation.
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation;
    // A latch: once false it stays false, because checkoutStillCurrent() starts from its old value
    // and the store watch in pay() only ever clears it.
    bool matching = true;
    bool released = false;
    QMetaObject::Connection watch;
    // The dialog the run ends with, when it stops before the purchase.
    std::optional<MembershipCheckoutDialog> finalDialog;

    // The screen still owns the route, follows this controller and store, and the account and epoch are unchanged.
    [[nodiscard]] bool ownsContext() const
    {
        // The order matters: self comes first so that a destroyed payment ends the test before
        // context is dereferenced. The captured confirmation plays no part here, so the test still
        // works after release().
        return self && context->ownsVisibleRoute() && controller == context->controller && store == context->store
            && context->identityNow() == identity && controller->coordinator().state().privateEpoch == epoch;
    }
    // The display price and the captured confirmation still hold; once not, never again.
    bool checkoutStillCurrent()
    {
        // Short-circuits on the latch, so a price that went from one value to another and back
        // still fails once the change has been noticed.
        matching = matching && ownsContext() && context->priceSignature(checkedPlan) == signature && !store->state().error
            && controller->checkout().isCheckoutConfirmationCurrent(confirmation);
        return matching;
    }
    // Everything the user confirmed still holds: account, plan, channel, agreement, and the quote or original order.
    bool confirmationStillCurrent()
    {
        // Plan, channel and agreement are read live from the controller, so a change of selection
        // or a withdrawn agreement during a wait stops the run at its next check.
        if (!ownsContext() || controller->context().selectedCycle != selectedPlan
            || controller->context().selectedChannel != channel || !controller->context().agreementsAccepted)
            return false;
        // Continuing compares the order and the operation id instead of a quote. Two absent
        // records count as equal, but a record that appeared, vanished or changed its operation
        // since the run began does not.
        if (continuing) {
            const std::optional<PurchaseJournalRecord> &now = controller->coordinator().state().record;
            return sameConfirmedOrder(controller->coordinator().state().order, order)
                && (now ? std::optional(now->command.operationId()) : std::nullopt) == operationId
                && context->displayReadyForOriginal();
        }
        return checkoutStillCurrent() && sameQuote(controller->context().quote, quote) && context->displayReadyForPurchase();
    }
    // Gives the captured confirmation back (once).
    void release()
    {
        // runPayment() calls this twice on the normal path, right after the purchase and again
        // during cleanup. The flag makes the second call do nothing, so the confirmation is not
        // handed back twice.
        if (released)
            return;
        released = true;
        QObject::disconnect(watch);
        if (confirmation)
            controller->checkout().releaseCheckoutConfirmation(confirmation);
    }
};

// Keeps a reference to the context, which must therefore outlive this object.
MembershipCheckoutPayment::MembershipCheckoutPayment(MembershipCheckoutContext &context, std::function<void()> changed)
    : m_context(context)
    , m_changed(std::move(changed))
{
}

MembershipCheckoutPayment::~MembershipCheckoutPayment() = default;

// False during checkExistingOrder(), which sets the working flag without taking a snapshot. It
// also turns false in mid-payment when the controller, the epoch or the account changes.
bool MembershipCheckoutPayment::frozen() const
{
    const std::shared_ptr<MembershipPurchaseController> &controller = m_context.controller;
    return m_working && m_frozen && controller && m_frozen->controller == controller.get()
        && m_frozen->epoch == controller->coordinator().state().privateEpoch && m_frozen->identity == m_context.identityNow();
}

// Dereferences the snapshot without a test, so call this only while frozen() is true. It is empty
// when the run is a new purchase.
const std::optional<MembershipPurchaseOrder> &MembershipCheckoutPayment::frozenOrder() const
{
    return m_frozen->order;
}

// Has the same precondition as frozenOrder(), and is empty when an original order is being
// continued.
const std::optional<PurchaseQuote> &MembershipCheckoutPayment::frozenQuote() const
{
    return m_frozen->quote;
}

// An empty label keeps the previous one, so ending work leaves the last label in place. The
// snapshot is dropped with the working flag, and the screen is told last so that it reads the
// finished state.
void MembershipCheckoutPayment::setWorking(bool working, QString label)
{
    m_working = working;
    if (!label.isEmpty())
        m_workingLabel = std::move(label);
    if (!working)
        m_frozen.reset();
    m_changed();
}

// Captures what the user confirmed, freezes the screen and hands over to runPayment(). Nothing is
// awaited between reading the confirmed values and storing them in the run, so they all describe
// the same moment.
QCoro::Task<void> MembershipCheckoutPayment::pay(bool continuing)
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    const std::shared_ptr<MembershipDisplayCatalogStore> store = m_context.store;
    if (m_working || !controller || !store || controller->context().platform != MembershipPlatform::ios)
        co_return;
    const QPointer<MembershipCheckoutPayment> self(this);
    const QString selectedPlan = controller->context().selectedCycle;
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation;
    // A new purchase needs a confirmation tied to the catalog revision and price now on screen.
    // While the catalog is missing, loading or in error, or has no price for the plan, none is
    // captured and the test below ends in the reconfirm dialog.
    if (!continuing) {
        const MembershipDisplayCatalogState &shown = store->state();
        const std::optional<MembershipMoney> price = shown.catalog ? shown.catalog->priceFor(selectedPlan) : std::nullopt;
        if (price && !shown.error && !shown.loading)
            confirmation = controller->checkout().captureCheckoutConfirmation(shown.catalog->catalogRevision, *price);
    }
    // Continuing needs no captured confirmation, but the original order must be continuable and
    // its display ready. This refusal comes before the working flag is set, so there is nothing to
    // undo.
    if ((!continuing && !confirmation)
        || (continuing && (!controller->availability().canContinueOriginal() || !m_context.displayReadyForOriginal()))) {
        (void)co_await showPaymentDialog(paymentDialog(kPaymentReconfirm.toString(), kPaymentChanged.toString()));
        co_return;
    }

    // The context of this run.
    auto run = std::make_shared<Run>();
    // The steps share this object through shared_ptr, so its values survive each suspension and
    // are also reachable from the predicates handed to other classes.
    run->self = self;
    run->context = &m_context;
    run->controller = controller;
    run->store = store;
    run->continuing = continuing;
    run->identity = m_context.identityNow();
    run->epoch = controller->coordinator().state().privateEpoch;
    run->quote = controller->context().quote;
    run->order = controller->coordinator().state().order;
    const std::optional<PurchaseJournalRecord> &record = controller->coordinator().state().record;
    run->operationId = record ? std::optional(record->command.operationId()) : std::nullopt;
    run->channel = controller->context().selectedChannel;
    run->selectedPlan = selectedPlan;
    // With an order for a quarterly plan and the monthly plan selected, continuing checks the
    // quarterly price, while selectedPlan still demands that the monthly selection stays as it is.
    run->checkedPlan = continuing && run->order ? run->order->productId : selectedPlan;
    run->signature = m_context.priceSignature(run->checkedPlan);
    run->confirmation = confirmation;

    // The working flag is set before the first co_await, so a second pay() or checkExistingOrder()
    // that arrives during a wait returns at once.
    setWorking(true, QStringLiteral("正在核对购买信息"));
    m_context.planApplied = controller.get();
    // setWorking() has already notified the screen, but without a snapshot. Hence the second
    // notification below, after which frozen() can hold.
    m_frozen = std::make_shared<Frozen>(Frozen { run->epoch, run->identity, controller.get(),
        continuing ? run->order : std::nullopt, continuing ? std::nullopt : run->quote });
    m_changed();
    // Comparing signatures only at the checks would miss a price that changes and changes back
    // between two of them. The watch looks at each store change and clears the latch.
    if (!continuing) {
        // The run owns the store, and the connection lives as long as the store or until
        // release(). A strong pointer in the slot would tie the two into a cycle.
        const std::weak_ptr<Run> watched = run;
        run->watch = connect(store.get(), &StateHolderBase::stateChanged, this, [this, watched] {
            const std::shared_ptr<Run> current = watched.lock();
            if (current && (m_context.priceSignature(current->checkedPlan) != current->signature || current->store->state().error))
                current->matching = false;
        });
    }
    co_await runPayment(run);
}

// Runs quote, preflight and purchase in that order, then cleans up on every path before a dialog
// appears or an exception goes on to the caller.
QCoro::Task<void> MembershipCheckoutPayment::runPayment(std::shared_ptr<Run> run)
{
    const QPointer<MembershipCheckoutPayment> self(this);
    std::exception_ptr failure;
    std::optional<MembershipPurchaseActionResult> result;
    try {
        run->controller->traceCheckoutStage(QStringLiteral("confirmation_started"));
        // The && skips the preflight when the quote step has ended the run. A step that returns
        // false has either left a finalDialog or wants the run to end silently.
        if (co_await quoteStep(run) && co_await preflightStep(run)) {
            run->controller->traceCheckoutStage(QStringLiteral("purchase_requested"));
            // Lets the controller's actions repeat the full confirmation check themselves. The
            // lambda holds the run, so it stays valid for as long as they keep it.
            std::function<bool()> confirmed = [run] { return run->confirmationStillCurrent(); };
            if (run->continuing) {
                auto continuation = run->controller->actions().continueOriginal(std::move(confirmed));
                result = co_await std::move(continuation);
            } else {
                auto buying = run->controller->actions().purchase(std::move(confirmed));
                result = co_await std::move(buying);
            }
            run->release();
            run->controller->traceCheckoutStage(QStringLiteral("purchase_result"));
            // If the route, controller, store, account or epoch changed during the purchase, the
            // result belongs to a context no longer on screen, and no outcome dialog is shown for
            // it.
            if (!run->ownsContext())
                result.reset();
        }
    } catch (...) {
        // The failure is kept rather than passed on at once, so that the confirmation is released
        // and the working flag cleared before the caller sees it.
        failure = std::current_exception();
    }
    run->release();
    // Must come before the dialogs below: their buttons can lead to checkExistingOrder(), which
    // returns without doing anything while the working flag is set.
    if (self)
        setWorking(false);
    if (failure)
        std::rethrow_exception(failure);
    if (!self)
        co_return;
    if (run->finalDialog) {
        (void)co_await showPaymentDialog(*run->finalDialog);
        co_return;
    }
    if (result)
        co_await showPaymentOutcome(run, *result);
}

// Makes sure a usable quote exists. Returns true at once when continuing or when the current quote
// is ready. Otherwise it refreshes the display price and has the controller prepare a quote for
// the same confirmation.
QCoro::Task<bool> MembershipCheckoutPayment::quoteStep(std::shared_ptr<Run> run)
{
    const std::shared_ptr<MembershipPurchaseController> &controller = run->controller;
    if (run->continuing || (controller->availability().canPurchase() && m_context.displayReadyForPurchase()))
        co_return true;
    co_await run->store->refresh();
    // No dialog here: the screen that started the payment is no longer the one shown, or its
    // account has changed.
    if (!run->ownsContext())
        co_return false;
    // The refresh may have brought another price or an error. The test leaves the quote out on
    // purpose, since this step is about to replace it and confirmationStillCurrent() would reject
    // the new one.
    if (!run->checkoutStillCurrent()) {
        run->finalDialog
            = paymentDialog(kPaymentReconfirm.toString(), run->store->message().value_or(kPaymentChanged.toString()));
        co_return false;
    }
    controller->traceCheckoutStage(QStringLiteral("checking_quote"));
    std::function<bool()> stillCurrent = [run] { return run->checkoutStillCurrent(); };
    co_await controller->checkout().prepareConfirmedCheckout(run->confirmation, std::move(stillCurrent));
    if (!run->ownsContext())
        co_return false;
    if (run->checkoutStillCurrent() && controller->availability().canPurchase() && m_context.displayReadyForPurchase()) {
        // From here on the later checks compare against this quote. The snapshot gets it too, so
        // the frozen screen shows the quote that is being paid.
        run->quote = controller->context().quote;
        if (m_frozen)
            m_frozen->quote = run->quote;
        m_changed();
        co_return true;
    }
    // The most specific text wins: the availability message, then the reason why buying is
    // unavailable, then the general notice.
    QString text = controller->availability().message().value_or(QString());
    if (text.isEmpty())
        text = controller->availability().purchaseUnavailableReason().value_or(kPaymentChanged.toString());
    run->finalDialog = paymentDialog(QStringLiteral("暂时无法购买"), text);
    co_return false;
}

// Has the preflight compare the display price and the App Store product with what was agreed. A
// refusal becomes the final dialog of the run.
QCoro::Task<bool> MembershipCheckoutPayment::preflightStep(std::shared_ptr<Run> run)
{
    const std::shared_ptr<MembershipPurchaseController> controller = run->controller;
    controller->traceCheckoutStage(QStringLiteral("checking_apple_product"));
    // The confirmed order price when continuing, otherwise the quote price. Only its currency is
    // used, to word a refusal.
    const std::optional<MembershipMoney> paid = run->continuing ? (run->order ? run->order->confirmationPrice : std::nullopt)
                                                                : (run->quote ? run->quote->price : std::nullopt);
    const std::optional<QString> currency = paid ? std::optional(paid->currency) : std::nullopt;
    const bool continuing = run->continuing;
    // Adds the controller's own permission to the confirmation check, because an order or quote
    // can stay the same while the controller stops allowing the action.
    const std::function<bool()> preflightCurrent = [run, controller, continuing] {
        return run->confirmationStillCurrent()
            && (continuing ? controller->availability().canReviewOriginal() && controller->context().agreementsAccepted
                           : controller->availability().canPurchase());
    };
    // Starts as a refusal, so that a context without a preflight blocks the purchase instead of
    // skipping the check.
    std::optional<QString> refused = QStringLiteral("Apple 商品价格暂不可用，请稍后重试，本次未发起购买。");
    if (m_context.preflight) {
        auto checking = m_context.preflight->check(preflightCurrent, run->checkedPlan, run->store);
        refused = co_await std::move(checking);
    }
    if (!run->ownsContext())
        co_return false;
    if (refused) {
        run->finalDialog = preflightDialog(
            MembershipCheckoutPreflight::feedbackFor(*refused, currency, run->store->state().error != nullptr));
        co_return false;
    }
    // A passed preflight does not settle this: it waited for the store and for Apple, and the
    // selection, agreement or quote may have changed meanwhile.
    if (!run->confirmationStillCurrent()) {
        run->finalDialog = paymentDialog(kPaymentReconfirm.toString(), kPaymentChanged.toString());
        co_return false;
    }
    co_return true;
}

// Picks one of three endings: a resumable original order, an existing order or unresolved
// purchase, or a plain result with no order behind it.
QCoro::Task<void> MembershipCheckoutPayment::showPaymentOutcome(std::shared_ptr<Run> run, MembershipPurchaseActionResult result)
{
    const QPointer<MembershipCheckoutPayment> self(this);
    const std::shared_ptr<MembershipPurchaseController> controller = run->controller;
    // An attempt that ended while the order still awaits payment can be resumed, so the text gives
    // the time left if it is known. With a known cancellation this branch is skipped and the later
    // ones decide.
    if (result.attemptOutcome && !controller->coordinator().store().hasKnownCancellation()
        && controller->availability().purchaseState() == MembershipOrderState::awaitingPayment) {
        const std::optional<std::chrono::milliseconds> remaining = controller->availability().originalPaymentRemaining();
        const QString text = remaining ? QStringLiteral("原订单仍可在剩余 ") + MembershipOrderTexts::remainingTime(*remaining)
                + QStringLiteral(" 内继续付款，超过时间需重新购买。")
                                       : QStringLiteral("本次未继续付款，请核对原订单后继续。");
        const QString outcomeTitle = *result.attemptOutcome == PurchaseAttemptOutcome::cancelled
            ? QStringLiteral("本次付款已取消")
            : QStringLiteral("本次未发起付款");
        (void)co_await showPaymentDialog(
            paymentDialog(outcomeTitle, text, QStringLiteral("查看购买确认"), Action::none, QStringLiteral("我知道了")));
        co_return;
    }
    // Anything unresolved, or a purchase state of any kind, leads to the dialog of the existing
    // order rather than to a result that suggests starting again.
    if (controller->coordinator().store().hasUnresolved() || controller->availability().purchaseState()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    const QString title = membershipPurchaseResultTitle(MembershipCheckoutOrderFacts::of(*controller));
    const std::optional<QString> resultMessage = result.message ? result.message : controller->availability().message();
    const bool shown = co_await showPaymentDialog(paymentDialog(title, resultMessage));
    // shown is false when neither the result nor the availability had any text. If nothing was
    // started either, the user would get no answer at all, so a second dialog gives the reason or
    // a general text.
    if (!self || result.started || shown || !run->ownsContext())
        co_return;
    (void)co_await showPaymentDialog(paymentDialog(
        title, controller->availability().purchaseUnavailableReason().value_or(QStringLiteral("本次购买未发起，请重新核对购买信息后重试"))));
}

// The captured identity, epoch and purchase key guard the time during which the user is deciding.
// An answer that arrives after one of them has changed still counts as shown, but its action is
// dropped.
QCoro::Task<bool> MembershipCheckoutPayment::showPaymentDialog(MembershipCheckoutDialog dialog)
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    if (dialog.text.isEmpty() && controller)
        dialog.text = controller->availability().message().value_or(QString());
    if (!controller || !m_context.ownsVisibleRoute() || dialog.text.trimmed().isEmpty() || !m_context.presentDialog)
        co_return false;
    // Dialogs do not stack. The request counts as shown, so callers such as showPaymentOutcome()
    // do not follow up with another one.
    if (m_dialogOpen)
        co_return true;
    const QPointer<MembershipCheckoutPayment> self(this);
    const SessionIdentity identity = m_context.identityNow();
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    const QString key = purchaseKey(*controller);
    m_dialogOpen = true;
    std::optional<QString> answer;
    try {
        // A copy held in the coroutine frame, so the callable and its captures outlive the wait
        // even if the context replaces its own.
        const auto presentDialog = m_context.presentDialog;
        answer = co_await presentDialog(dialog);
    } catch (...) {
        if (self)
            m_dialogOpen = false;
        throw;
    }
    if (!self)
        co_return true;
    // Cleared before the action runs, because actions such as checkOrder open a dialog of their
    // own, which would otherwise be swallowed by the test above.
    m_dialogOpen = false;
    // No answer means the dialog was closed without a choice. Every answer other than "primary"
    // selects the secondary action.
    if (!answer || !m_context.ownsVisibleRoute() || controller != m_context.controller
        || !(m_context.identityNow() == identity) || controller->coordinator().state().privateEpoch != epoch
        || purchaseKey(*controller) != key)
        co_return true;
    const int action = static_cast<int>(*answer == QLatin1String("primary") ? dialog.primary : dialog.secondary);
    co_await runDialogAction(action);
    co_return true;
}

QCoro::Task<void> MembershipCheckoutPayment::refreshPrices()
{
    if (const std::shared_ptr<MembershipDisplayCatalogStore> store = m_context.store)
        co_await store->refresh();
}

// Both reads are started before either is awaited, so they overlap instead of running one after
// the other.
QCoro::Task<void> MembershipCheckoutPayment::refreshForCheckout()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    const std::shared_ptr<MembershipDisplayCatalogStore> store = m_context.store;
    QCoro::Task<void> prices = store->refresh();
    QCoro::Task<void> reads = controller->reads().refreshForPurchase();
    co_await std::move(prices);
    co_await std::move(reads);
}

QCoro::Task<void> MembershipCheckoutPayment::runDialogAction(int chosen)
{
    switch (static_cast<Action>(chosen)) {
    case Action::none:
        co_return;
    case Action::openRestore:
        if (m_context.open)
            m_context.open(QStringLiteral("/membership/restore"));
        co_return;
    case Action::openCenter:
        if (m_context.open)
            m_context.open(QStringLiteral("/membership"));
        co_return;
    case Action::openOrders:
        if (m_context.open)
            m_context.open(QStringLiteral("/membership/orders"));
        co_return;
    case Action::openProgress:
        openOriginalProgress();
        co_return;
    case Action::checkOrder:
        co_await checkExistingOrder();
        co_return;
    case Action::repurchase:
        co_await repurchase();
        co_return;
    case Action::refreshPrices:
        co_await refreshPrices();
        co_return;
    case Action::refreshForCheckout:
        co_await refreshForCheckout();
        co_return;
    }
}

void MembershipCheckoutPayment::openOriginalProgress()
{
    if (!m_context.ownsVisibleRoute() || !m_context.open || !m_context.controller)
        return;
    // Without a record, or before the record has an order id, the general progress page is opened
    // instead of the page of one order.
    const std::optional<PurchaseJournalRecord> &record = m_context.controller->coordinator().state().record;
    m_context.open(record && record->orderId ? AppRoutes::membershipProgressPath(*record->orderId)
                                             : QStringLiteral("/membership/purchase-progress"));
}

// Only clears the way for a new purchase and refreshes the prices. It does not pay: the user still
// has to confirm, which goes through pay().
QCoro::Task<void> MembershipCheckoutPayment::repurchase()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    const QPointer<MembershipCheckoutPayment> self(this);
    const bool ready = co_await controller->actions().prepareRepurchase();
    if (!self)
        co_return;
    if (ready) {
        if (m_context.ownsVisibleRoute())
            co_await refreshPrices();
        co_return;
    }
    (void)co_await showPaymentDialog(paymentDialog(QStringLiteral("当前暂时无法购买"),
        controller->availability().purchaseUnavailableReason().value_or(QStringLiteral("购买条件尚未核对完成，请先更新购买信息后再试。"))));
}

QCoro::Task<bool> MembershipCheckoutPayment::showExistingOrder()
{
    if (!m_context.controller)
        co_return false;
    co_return co_await showPaymentDialog(membershipExistingOrderDialog(MembershipCheckoutOrderFacts::of(*m_context.controller)));
}

// Reads the existing order again by the route that fits its state, then shows the dialog for
// whatever it has become. That dialog may offer the same check again.
QCoro::Task<void> MembershipCheckoutPayment::checkExistingOrder()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    if (!controller || m_working || !m_context.ownsVisibleRoute())
        co_return;
    // A pending restore is only shown, without reading the order again.
    if (controller->availability().hasPendingRestore()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    const QPointer<MembershipCheckoutPayment> self(this);
    const SessionIdentity identity = m_context.identityNow();
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    // Taken before the first wait, so the label and the branch below rest on the same state.
    const std::optional<MembershipOrderState> state = controller->availability().purchaseState();
    setWorking(true,
        controller->coordinator().store().hasKnownCancellation() ? QStringLiteral("正在同步取消结果")
            : state == MembershipOrderState::entitlementProcessing || state == MembershipOrderState::succeeded
            ? QStringLiteral("正在核对开通结果")
            : QStringLiteral("正在核对支付结果"));
    // Captures by reference, which holds because the lambda is used only inside this coroutine,
    // whose frame keeps the locals across suspensions.
    const auto stillOwned = [&] {
        return self && m_context.ownsVisibleRoute() && controller == m_context.controller && m_context.identityNow() == identity
            && controller->coordinator().state().privateEpoch == epoch;
    };
    std::exception_ptr failure;
    bool show = false;
    try {
        const std::optional<PurchaseJournalRecord> &record = controller->coordinator().state().record;
        const QString stage = record ? record->stage : QString();
        // An order closed without payment and with nothing unresolved has no payment result left
        // to check. The order and then the purchase conditions are read again, so that the dialog
        // can judge whether buying anew is possible.
        if (state == MembershipOrderState::closedUnpaid && !controller->coordinator().store().hasUnresolved()) {
            const std::optional<MembershipPurchaseOrder> &order = controller->coordinator().state().order;
            if (order)
                co_await controller->coordinator().orders().refreshOrder(order->orderId);
            if (stillOwned()) {
                co_await controller->reads().refreshForPurchase();
                show = stillOwned();
            }
        } else {
            // Only the two early stages are retried, and only if the controller allows it. In all
            // other cases the payment result is queried, without repeating the original step.
            if (controller->availability().canRetryOriginal()
                && (stage == QLatin1String("intent_creating") || stage == QLatin1String("launch_preparing")))
                co_await controller->actions().retryOriginal();
            else
                co_await controller->actions().checkPaymentResult();
            show = stillOwned();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setWorking(false);
    if (failure)
        std::rethrow_exception(failure);
    // Shown after the working flag is cleared, since the check button of this dialog calls back
    // into this method.
    if (show && self)
        (void)co_await showExistingOrder();
}

// Recovery is tested before the first read and again after each one, because a read can reveal an
// existing order. Such an order takes precedence over every price or quote message.
QCoro::Task<void> MembershipCheckoutPayment::checkPurchase()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_context.controller;
    if (!controller)
        co_return;
    if (m_context.requiresRecovery()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    const QPointer<MembershipCheckoutPayment> self(this);
    m_context.purchaseChecked = true;
    m_changed();
    co_await refreshPrices();
    if (!self || !m_context.ownsVisibleRoute() || controller != m_context.controller)
        co_return;
    if (m_context.requiresRecovery()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    const MembershipDisplayCatalogState &shown = m_context.store->state();
    // Without a price for the selected plan there is nothing to check a purchase against, so the
    // controller is not asked.
    if (shown.error || !shown.catalog || !shown.catalog->priceFor(controller->context().selectedCycle)) {
        (void)co_await showPaymentDialog(paymentDialog(
            QStringLiteral("支付暂未完成"), m_context.store->message().value_or(QStringLiteral("会员价格暂不可用，请重新获取"))));
        co_return;
    }
    co_await controller->checkout().checkPurchase();
    if (!self)
        co_return;
    if (m_context.requiresRecovery()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    (void)co_await showPaymentDialog(paymentDialog(QStringLiteral("支付暂未完成"), controller->availability().message()));
}
