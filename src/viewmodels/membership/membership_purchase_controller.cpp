// The purchase controller's construction, its snapshot, its lifecycle and end.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "platform/lifecycle/app_foreground.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/clock.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"
#include "viewmodels/membership/membership_purchase_controller_restore.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// Moves most dependencies into the context the sections share. The membership callback, the
// preflight, the operation id source and the proof loader stay behind in the struct, because the
// constructor hands each of them to a single section.
std::unique_ptr<MembershipPurchaseControllerContext> purchaseControllerContext(
    MembershipPurchaseController::Dependencies &dependencies, Clock &clock, const MembershipPurchaseController *holder)
{
    auto context = std::make_unique<MembershipPurchaseControllerContext>();
    context->clock = &clock;
    context->holder = holder;
    context->repository = std::move(dependencies.repository);
    context->coordinator = std::move(dependencies.coordinator);
    context->platform = dependencies.platform;
    context->signedIn = dependencies.signedIn;
    context->scope = std::move(dependencies.scope);
    context->currentScope = std::move(dependencies.currentScope);
    context->purchaseEnabled = std::move(dependencies.purchaseEnabled);
    context->store = std::move(dependencies.membershipStore);
    context->readableLegalVersions = std::move(dependencies.readableLegalVersions);
    // The channel selected at the start: Apple's in-app purchase on iOS, the WeChat app elsewhere.
    context->selectedChannel
        = context->platform == MembershipPlatform::ios ? PaymentChannel::appleIap : PaymentChannel::wechatApp;
    return context;
}

} // namespace

// The order of the steps matters: the context exists before the sections that refer to it, the
// links are set before the first snapshot is published, and the outside listeners are connected
// last, when a signal can already be answered.
MembershipPurchaseController::MembershipPurchaseController(Dependencies dependencies, Clock &clock)
    : StateHolder<MembershipPurchaseSnapshot>()
    , m_context(purchaseControllerContext(dependencies, clock, this))
{
    MembershipPurchaseControllerContext &context = *m_context;
    m_availability = std::make_unique<MembershipPurchaseControllerAvailability>(context);
    // A plain pointer without ownership, set before the other sections are built so that they find
    // the availability answers through the context.
    context.availabilityAnswers = m_availability.get();
    m_observation = std::make_unique<MembershipPurchaseControllerObservation>(context);
    m_reads = std::make_unique<MembershipPurchaseControllerReads>(context, std::move(dependencies.onMembershipChanged));
    m_checkout = std::make_unique<MembershipPurchaseControllerCheckout>(context, std::move(dependencies.preflight));
    m_original = std::make_unique<MembershipPurchaseControllerOriginal>(context);
    m_actions = std::make_unique<MembershipPurchaseControllerActions>(context, std::move(dependencies.newOperationId));
    m_restore = std::make_unique<MembershipPurchaseControllerRestore>(
        context, std::move(dependencies.environmentProofLoader));
    context.publishChange = [this] { changed(); };
    linkSections();
    // The first snapshot: what the screens read before any change.
    setState(context.snapshot());

    if (context.store) {
        // The sync's callbacks hold this guarded pointer instead of the controller itself. Once
        // the controller is gone, the first callback answers false and the second ends at once
        // with true.
        const QPointer<MembershipPurchaseController> self(this);
        context.transactionSync
            = std::make_unique<MembershipTransactionSync>([self] { return self && self->m_context->current(); },
                [self](QString orderId, std::function<bool()> isCurrent) -> QCoro::Task<bool> {
                    if (!self)
                        return []() -> QCoro::Task<bool> { co_return true; }();
                    // The section's task is passed on and not awaited here, so this lambda is no
                    // coroutine and its capture is not needed after the call returns.
                    return self->m_original->syncOriginalRead(std::move(orderId), std::move(isCurrent));
                },
                clock, kTransactionSyncWindow, MembershipTransactionSync::defaultBackoff());
        // Without a GUI application there is no foreground to follow, so neither signal is
        // connected.
        if (qGuiApp) {
            AppForeground &foreground = AppForeground::instance();
            m_resumed = connect(&foreground, &AppForeground::resumed, this, [this] { didChangeAppLifecycleState(true); });
            m_wentToBackground
                = connect(&foreground, &AppForeground::wentToBackground, this, [this] { didChangeAppLifecycleState(false); });
            // The signals report later changes; the present state has to be passed once by hand.
            context.transactionSync->setForeground(foreground.isInForeground());
        }
    }
    // Recorded before the listener below is connected, so the starting epoch is known when the
    // first coordinator change arrives.
    m_seenPrivateEpoch = context.privateEpoch();
    m_coordinatorListener = connect(&context.coordinator->store(), &StateHolderBase::stateChanged, this,
        &MembershipPurchaseController::coordinatorChanged);
    if (context.store)
        m_storeListener = connect(
            context.store.get(), &StateHolderBase::stateChanged, this, [this] { m_reads->sharedMembershipChanged(); });
}

MembershipPurchaseController::~MembershipPurchaseController()
{
    // Does nothing if the owner has disposed already. It runs here while the sections still exist,
    // since it calls into the observation section.
    dispose();
    // Nothing the sections still wait for may resume into them while they end.
    m_context->alive.renew();
}

// Hands back the section's own task, or one that is already finished when the scope is no longer
// current or nobody is signed in, so the caller can await the result either way.
QCoro::Task<void> MembershipPurchaseController::initializeOriginal()
{
    if (m_context->current() && m_context->signedIn)
        return m_reads->recoverOriginal();
    return []() -> QCoro::Task<void> { co_return; }();
}

void MembershipPurchaseController::didChangeAppLifecycleState(bool resumed)
{
    // The sync exists only when a membership store was supplied.
    if (m_context->transactionSync)
        m_context->transactionSync->setForeground(resumed);
}

// Ends the work in an order that keeps late signals out: the observation and the countdown stop
// first, then the listeners are cut, and the coordinator ends last, so a change it signals while
// ending no longer reaches coordinatorChanged.
void MembershipPurchaseController::dispose()
{
    if (m_context->disposed)
        return;
    // Set before the steps below, so a call made from within one of them returns at once.
    m_context->disposed = true;
    m_observation->stopMembershipObservation();
    m_observation->stopCountdown();
    QObject::disconnect(m_storeListener);
    if (m_context->transactionSync) {
        QObject::disconnect(m_resumed);
        QObject::disconnect(m_wentToBackground);
        m_context->transactionSync->dispose();
    }
    QObject::disconnect(m_coordinatorListener);
    m_context->coordinator->dispose();
}

void MembershipPurchaseController::notifyPurchaseSwitchChanged()
{
    changed();
}

void MembershipPurchaseController::traceCheckoutStage(const QString &stage, const std::exception_ptr &error) const
{
    traceMembershipCheckoutStage(m_context->original(), stage, error);
}

QString MembershipPurchaseController::checkoutStageLine(const QString &stage, const std::exception_ptr &error) const
{
    return membershipCheckoutStageLine(m_context->original(), stage, error);
}
