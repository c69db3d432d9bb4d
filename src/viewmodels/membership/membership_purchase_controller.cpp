// The purchase controller's construction, reaction to the coordinator and the store, end, and the answers it gives
// for its collaborators.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "async/fire_and_forget.h"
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

void ignoreTransitionRefreshFailure(std::exception_ptr) { }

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
    context->selectedChannel
        = context->platform == MembershipPlatform::ios ? PaymentChannel::appleIap : PaymentChannel::wechatApp;
    return context;
}

} // namespace

MembershipPurchaseController::MembershipPurchaseController(Dependencies dependencies, Clock &clock)
    : StateHolder<quint64>(0)
    , m_context(purchaseControllerContext(dependencies, clock, this))
{
    MembershipPurchaseControllerContext &context = *m_context;
    m_availability = std::make_unique<MembershipPurchaseControllerAvailability>(context);
    m_observation = std::make_unique<MembershipPurchaseControllerObservation>(
        context, [this] { setState(state() + 1); },
        [this] { fireAndForget(m_reads->refresh(), &ignoreTransitionRefreshFailure); });
    m_reads = std::make_unique<MembershipPurchaseControllerReads>(
        context, *m_availability, *m_observation, std::move(dependencies.onMembershipChanged));
    m_checkout = std::make_unique<MembershipPurchaseControllerCheckout>(
        context, *m_availability, *m_reads, std::move(dependencies.preflight));
    m_original
        = std::make_unique<MembershipPurchaseControllerOriginal>(context, *m_availability, *m_reads, *m_checkout);
    m_actions = std::make_unique<MembershipPurchaseControllerActions>(context, *m_availability, *m_observation,
        *m_reads, *m_checkout, *m_original, std::move(dependencies.newOperationId));
    m_restore = std::make_unique<MembershipPurchaseControllerRestore>(
        context, *m_availability, *m_reads, *m_original, std::move(dependencies.environmentProofLoader));
    context.publishChange = [this] { changed(); };

    if (context.store) {
        const QPointer<MembershipPurchaseController> self(this);
        context.transactionSync
            = std::make_unique<MembershipTransactionSync>([self] { return self && self->m_context->current(); },
                [self](QString orderId, std::function<bool()> isCurrent) -> QCoro::Task<bool> {
                    if (!self)
                        return []() -> QCoro::Task<bool> { co_return true; }();
                    return self->m_original->syncOriginalRead(std::move(orderId), std::move(isCurrent));
                },
                clock, kTransactionSyncWindow, MembershipTransactionSync::defaultBackoff());
        if (qGuiApp) {
            AppForeground &foreground = AppForeground::instance();
            m_resumed = connect(&foreground, &AppForeground::resumed, this, [this] { didChangeAppLifecycleState(true); });
            m_wentToBackground
                = connect(&foreground, &AppForeground::wentToBackground, this, [this] { didChangeAppLifecycleState(false); });
            context.transactionSync->setForeground(foreground.isInForeground());
        }
    }
    m_seenPrivateEpoch = context.privateEpoch();
    m_coordinatorListener = connect(&context.coordinator->store(), &StateHolderBase::stateChanged, this,
        &MembershipPurchaseController::coordinatorChanged);
    if (context.store)
        m_storeListener = connect(
            context.store.get(), &StateHolderBase::stateChanged, this, [this] { m_reads->sharedMembershipChanged(); });
}

MembershipPurchaseController::~MembershipPurchaseController()
{
    dispose();
    // Nothing the collaborators still wait for may resume into them while they end.
    m_context->alive.renew();
}

QCoro::Task<void> MembershipPurchaseController::initializeOriginal()
{
    if (m_context->current() && m_context->signedIn)
        return m_reads->recoverOriginal();
    return []() -> QCoro::Task<void> { co_return; }();
}

void MembershipPurchaseController::didChangeAppLifecycleState(bool resumed)
{
    if (m_context->transactionSync)
        m_context->transactionSync->setForeground(resumed);
}

void MembershipPurchaseController::dispose()
{
    if (m_context->disposed)
        return;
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

void MembershipPurchaseController::changed()
{
    if (!m_context->current())
        return;
    m_observation->schedulePaymentCountdown();
    setState(state() + 1);
}

void MembershipPurchaseController::coordinatorChanged()
{
    if (m_context->privateEpoch() != m_seenPrivateEpoch) {
        m_seenPrivateEpoch = m_context->privateEpoch();
        m_context->forgetPurchaseState();
    }
    m_actions->clearResolvedPurchaseActionMessage();
    changed();
    m_original->startOriginalSync();
}

// Reads.

QCoro::Task<void> MembershipPurchaseController::refresh()
{
    return m_reads->refresh();
}

QCoro::Task<void> MembershipPurchaseController::refreshForDisplay()
{
    return m_reads->refreshForDisplay();
}

QCoro::Task<void> MembershipPurchaseController::refreshForPurchase()
{
    return m_reads->refreshForPurchase();
}

QCoro::Task<void> MembershipPurchaseController::refreshAfterTransaction()
{
    return m_original->refreshAfterTransaction();
}

QCoro::Task<void> MembershipPurchaseController::queryOriginal()
{
    return m_original->queryOriginal();
}

void MembershipPurchaseController::updateReadablePurchaseLegalVersions(const MembershipTextMap &versions)
{
    m_original->updateReadablePurchaseLegalVersions(versions);
}

quint64 MembershipPurchaseController::startMembershipObservation(std::function<bool()> isVisible)
{
    return m_observation->startMembershipObservation(std::move(isVisible));
}

void MembershipPurchaseController::stopMembershipObservation(std::optional<quint64> token)
{
    m_observation->stopMembershipObservation(token);
}

bool MembershipPurchaseController::ownsOrderDisplay(const QString &orderId) const
{
    return m_context->ownsOrderDisplay(orderId);
}

std::shared_ptr<const MembershipStatus> MembershipPurchaseController::membership() const
{
    return m_context->currentMembership();
}

bool MembershipPurchaseController::membershipVerified() const
{
    return m_context->currentMembershipVerified();
}

bool MembershipPurchaseController::membershipLoading() const
{
    return m_context->membershipLoading();
}

std::exception_ptr MembershipPurchaseController::membershipReadError() const
{
    return m_context->membershipReadError();
}

bool MembershipPurchaseController::purchaseMembershipVerified() const
{
    return m_context->purchaseMembershipVerifiedNow();
}

// Availability: computed by its collaborator.

std::optional<MembershipPlan> MembershipPurchaseController::selectedPlan() const
{
    return m_availability->selectedPlan();
}

std::optional<QString> MembershipPurchaseController::purchaseEntryUnavailableReason() const
{
    return m_availability->purchaseEntryUnavailableReason();
}

std::optional<QString> MembershipPurchaseController::purchaseTermsUnavailableReason() const
{
    return m_availability->purchaseTermsUnavailableReason();
}

std::optional<QString> MembershipPurchaseController::purchaseUnavailableReason() const
{
    return m_availability->purchaseUnavailableReason();
}

bool MembershipPurchaseController::busy() const
{
    return m_availability->busy();
}

bool MembershipPurchaseController::hasPendingOperation() const
{
    return m_availability->hasPendingOperation();
}

bool MembershipPurchaseController::hasReadablePurchaseTerms() const
{
    return m_availability->hasReadablePurchaseTerms();
}

bool MembershipPurchaseController::canSelectChannel(PaymentChannel channel) const
{
    return m_availability->canSelectChannel(channel);
}

bool MembershipPurchaseController::canOpenCheckout() const
{
    return m_availability->canOpenCheckout();
}

bool MembershipPurchaseController::canCheckPurchase() const
{
    return m_availability->canCheckPurchase();
}

bool MembershipPurchaseController::canPurchase() const
{
    return m_availability->canPurchase();
}

bool MembershipPurchaseController::originalPaymentWindowExpired() const
{
    return m_availability->originalPaymentWindowExpired();
}

bool MembershipPurchaseController::hasPendingApplePurchase() const
{
    return m_availability->hasPendingApplePurchase();
}

bool MembershipPurchaseController::cancellationNeedsSynchronization() const
{
    return m_availability->cancellationNeedsSynchronization();
}

bool MembershipPurchaseController::canRetryOriginal() const
{
    return m_availability->canRetryOriginal();
}

bool MembershipPurchaseController::canStartNewPurchaseAfterClosed() const
{
    return m_availability->canStartNewPurchaseAfterClosed();
}

bool MembershipPurchaseController::canReviewOriginal() const
{
    return m_availability->canReviewOriginal();
}

bool MembershipPurchaseController::canContinueOriginal() const
{
    return m_availability->canContinueOriginal();
}

bool MembershipPurchaseController::canCheckPaymentResult() const
{
    return m_availability->canCheckPaymentResult();
}

bool MembershipPurchaseController::purchaseAssociationUnconfirmed() const
{
    return m_availability->purchaseAssociationUnconfirmed();
}

bool MembershipPurchaseController::purchaseAssociationRejected() const
{
    return m_availability->purchaseAssociationRejected();
}

bool MembershipPurchaseController::purchaseRecordNeedsReview() const
{
    return m_availability->purchaseRecordNeedsReview();
}

bool MembershipPurchaseController::hasConfirmedActivePurchase() const
{
    return m_availability->hasConfirmedActivePurchase();
}

bool MembershipPurchaseController::hasPendingRestore() const
{
    return m_availability->hasPendingRestore();
}

bool MembershipPurchaseController::canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const
{
    return m_availability->canAdoptOriginalOrder(order);
}

std::optional<MembershipOrderState> MembershipPurchaseController::purchaseState() const
{
    return m_availability->purchaseState();
}

std::optional<std::chrono::milliseconds> MembershipPurchaseController::originalPaymentRemaining() const
{
    return m_availability->originalPaymentRemaining();
}

std::optional<QString> MembershipPurchaseController::message() const
{
    return m_availability->message();
}

std::optional<QString> MembershipPurchaseController::membershipCenterMessage() const
{
    return m_availability->membershipCenterMessage();
}

std::optional<QString> MembershipPurchaseController::purchaseReadErrorMessage() const
{
    return m_availability->purchaseReadErrorMessage();
}

// Checkout.

void MembershipPurchaseController::selectPlan(const QString &code)
{
    m_checkout->selectPlan(code);
}

void MembershipPurchaseController::setAgreements(bool accepted)
{
    m_checkout->setAgreements(accepted);
}

std::shared_ptr<MembershipCheckoutConfirmation> MembershipPurchaseController::captureCheckoutConfirmation(
    const QString &displayCatalogRevision, const MembershipMoney &displayPrice)
{
    return m_checkout->captureCheckoutConfirmation(displayCatalogRevision, displayPrice);
}

void MembershipPurchaseController::releaseCheckoutConfirmation(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation)
{
    m_checkout->releaseCheckoutConfirmation(confirmation);
}

bool MembershipPurchaseController::isCheckoutConfirmationCurrent(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation) const
{
    return m_checkout->isCheckoutConfirmationCurrent(confirmation);
}

void MembershipPurchaseController::invalidateDisplayConfirmation()
{
    m_checkout->invalidateDisplayConfirmation();
}

QCoro::Task<void> MembershipPurchaseController::checkPurchase()
{
    return m_checkout->checkPurchase();
}

QCoro::Task<void> MembershipPurchaseController::prepareConfirmedCheckout(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    return m_checkout->prepareConfirmedCheckout(std::move(confirmation), std::move(isCurrent));
}

void MembershipPurchaseController::traceCheckoutStage(const QString &stage, const std::exception_ptr &error) const
{
    traceMembershipCheckoutStage(m_context->original(), stage, error);
}

QString MembershipPurchaseController::checkoutStageLine(const QString &stage, const std::exception_ptr &error) const
{
    return membershipCheckoutStageLine(m_context->original(), stage, error);
}

// Purchase, continuation and order actions.

QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseController::purchase(std::function<bool()> isCurrent)
{
    return m_actions->purchase(std::move(isCurrent));
}

QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseController::continueOriginal(
    std::function<bool()> isCurrent)
{
    return m_actions->continueOriginal(std::move(isCurrent));
}

QCoro::Task<void> MembershipPurchaseController::retryOriginal()
{
    return m_actions->retryOriginal();
}

QCoro::Task<void> MembershipPurchaseController::checkPaymentResult()
{
    return m_actions->checkPaymentResult();
}

QCoro::Task<bool> MembershipPurchaseController::prepareRepurchase()
{
    return m_actions->prepareRepurchase();
}

QCoro::Task<bool> MembershipPurchaseController::adoptOriginalOrder(MembershipPurchaseOrder order)
{
    return m_actions->adoptOriginalOrder(std::move(order));
}

QCoro::Task<void> MembershipPurchaseController::refreshOrder(QString orderId)
{
    return m_actions->refreshOrder(std::move(orderId));
}

QCoro::Task<void> MembershipPurchaseController::reconcileOrder(QString orderId)
{
    return m_actions->reconcileOrder(std::move(orderId));
}

std::optional<quint64> MembershipPurchaseController::startObserving(
    const QString &orderId, std::function<bool()> isVisible)
{
    return m_actions->startObserving(orderId, std::move(isVisible));
}

void MembershipPurchaseController::stopObserving(std::optional<quint64> token)
{
    m_actions->stopObserving(token);
}

Json MembershipPurchaseController::purchasePayload(const PurchaseQuote &quote) const
{
    return m_actions->purchasePayload(quote);
}

// Restore.

bool MembershipPurchaseController::canRestore() const
{
    return m_restore->canRestore();
}

bool MembershipPurchaseController::canContinueRestore() const
{
    return m_restore->canContinueRestore();
}

bool MembershipPurchaseController::canRetryRestoreRegistration() const
{
    return m_restore->canRetryRestoreRegistration();
}

bool MembershipPurchaseController::canRecoverRestoreReadAccess() const
{
    return m_restore->canRecoverRestoreReadAccess();
}

std::exception_ptr MembershipPurchaseController::restoreReadError() const
{
    return m_restore->restoreReadError();
}

std::optional<QString> MembershipPurchaseController::restoreReadErrorMessage() const
{
    return m_restore->restoreReadErrorMessage();
}

std::optional<QString> MembershipPurchaseController::restoreRecoveryMessage() const
{
    return m_restore->restoreRecoveryMessage();
}

std::optional<QString> MembershipPurchaseController::restoreResultMessage() const
{
    return m_restore->restoreResultMessage();
}

QCoro::Task<void> MembershipPurchaseController::restore()
{
    return m_restore->restore();
}

QCoro::Task<void> MembershipPurchaseController::continueRestore(QString operationId)
{
    return m_restore->continueRestore(std::move(operationId));
}

QCoro::Task<void> MembershipPurchaseController::retryRestoreRegistration(QString operationId)
{
    return m_restore->retryRestoreRegistration(std::move(operationId));
}

QCoro::Task<void> MembershipPurchaseController::refreshRestoreStatus()
{
    return m_restore->refreshRestoreStatus();
}

QCoro::Task<void> MembershipPurchaseController::recoverRestoreReadAccess(std::function<bool()> isCurrent)
{
    return m_restore->recoverRestoreReadAccess(std::move(isCurrent));
}
