// The purchase controller's construction, session checks, reaction to the coordinator and end.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/lifecycle/app_foreground.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <QGuiApplication>

MembershipPurchaseController::MembershipPurchaseController(Dependencies dependencies, Clock &clock)
    : StateHolder<quint64>(0)
    , m_clock(&clock)
    , m_repository(std::move(dependencies.repository))
    , m_coordinator(std::move(dependencies.coordinator))
    , m_platform(dependencies.platform)
    , m_signedIn(dependencies.signedIn)
    , m_scope(std::move(dependencies.scope))
    , m_currentScope(std::move(dependencies.currentScope))
    , m_newOperationId(std::move(dependencies.newOperationId))
    , m_onMembershipChanged(std::move(dependencies.onMembershipChanged))
    , m_purchaseEnabled(std::move(dependencies.purchaseEnabled))
    , m_store(std::move(dependencies.membershipStore))
    , m_preflight(std::move(dependencies.preflight))
    , m_readableLegalVersions(std::move(dependencies.readableLegalVersions))
    , m_selectedChannel(m_platform == MembershipPlatform::ios ? PaymentChannel::appleIap : PaymentChannel::wechatApp)
    , m_environmentProofLoader(std::move(dependencies.environmentProofLoader))
{
    if (m_store) {
        const QPointer<MembershipPurchaseController> self(this);
        m_transactionSync = std::make_unique<MembershipTransactionSync>(
            [self] { return self && self->current(); },
            [self](QString orderId, std::function<bool()> isCurrent) -> QCoro::Task<bool> {
                if (!self)
                    return []() -> QCoro::Task<bool> { co_return true; }();
                return self->syncOriginalRead(std::move(orderId), std::move(isCurrent));
            },
            clock, kTransactionSyncWindow, MembershipTransactionSync::defaultBackoff());
        if (qGuiApp) {
            AppForeground &foreground = AppForeground::instance();
            m_resumed = connect(&foreground, &AppForeground::resumed, this, [this] { didChangeAppLifecycleState(true); });
            m_wentToBackground
                = connect(&foreground, &AppForeground::wentToBackground, this, [this] { didChangeAppLifecycleState(false); });
            m_transactionSync->setForeground(foreground.isInForeground());
        }
    }
    m_seenPrivateEpoch = privateEpoch();
    m_coordinatorListener
        = connect(m_coordinator.get(), &StateHolderBase::stateChanged, this, &MembershipPurchaseController::coordinatorChanged);
    if (m_store)
        m_storeListener = connect(
            m_store.get(), &StateHolderBase::stateChanged, this, &MembershipPurchaseController::sharedMembershipChanged);
}

MembershipPurchaseController::~MembershipPurchaseController()
{
    dispose();
}

QCoro::Task<void> MembershipPurchaseController::initializeOriginal()
{
    if (current() && m_signedIn)
        return recoverOriginal();
    return []() -> QCoro::Task<void> { co_return; }();
}

void MembershipPurchaseController::didChangeAppLifecycleState(bool resumed)
{
    if (m_transactionSync)
        m_transactionSync->setForeground(resumed);
}

void MembershipPurchaseController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    stopMembershipObservation();
    if (m_countdownTimer)
        m_countdownTimer->stop();
    QObject::disconnect(m_storeListener);
    if (m_transactionSync) {
        QObject::disconnect(m_resumed);
        QObject::disconnect(m_wentToBackground);
        m_transactionSync->dispose();
    }
    QObject::disconnect(m_coordinatorListener);
    m_coordinator->dispose();
}

bool MembershipPurchaseController::current() const
{
    return !m_disposed && m_currentScope && m_currentScope() == m_scope;
}

qint64 MembershipPurchaseController::privateEpoch() const
{
    return original().privateEpoch;
}

bool MembershipPurchaseController::isCurrentPrivateEpoch(qint64 epoch) const
{
    return current() && epoch == privateEpoch();
}

void MembershipPurchaseController::changed()
{
    if (!current())
        return;
    schedulePaymentCountdown();
    setState(state() + 1);
}

void MembershipPurchaseController::coordinatorChanged()
{
    if (privateEpoch() != m_seenPrivateEpoch) {
        m_seenPrivateEpoch = privateEpoch();
        forgetPurchaseState();
    }
    clearResolvedPurchaseActionMessage();
    changed();
    startOriginalSync();
}

void MembershipPurchaseController::forgetPurchaseState()
{
    m_originalSyncPending = false;
    m_purchaseMessage.reset();
    m_restoreAccessError = nullptr;
    m_restoreAccessOperationId.reset();
    m_actionMessage.reset();
    m_actionOperationId.reset();
    m_quote.reset();
    m_agreementsAccepted = false;
    ++m_confirmationGeneration;
    m_checkoutConfirmation.reset();
    ++m_readGeneration;
    clearPurchaseMembership();
    m_membershipVerified = false;
    setMembershipAbsent();
    setMembershipVerified(false);
    if (m_store && !m_store->readDenied())
        m_store->deny(std::make_exception_ptr(ApiException(ApiExceptionType::business,
            QStringLiteral("当前账号无法读取会员与原购买记录，请重新核对账号与访问权限"))));
}

std::shared_ptr<const MembershipStatus> MembershipPurchaseController::membership() const
{
    if (m_store)
        return m_store->membership().value();
    return m_membership;
}

bool MembershipPurchaseController::membershipVerified() const
{
    if (m_store)
        return m_store->membership().valid();
    return m_membershipVerified;
}

void MembershipPurchaseController::setMembershipAbsent()
{
    if (m_store)
        m_store->membership().dropValueQuietly();
    else
        m_membership.reset();
}

void MembershipPurchaseController::setMembershipVerified(bool verified)
{
    m_membershipVerified = verified;
    // The store's flag is only ever cleared from here; clearing a cleared flag would only notify again.
    if (m_store && !verified && m_store->membership().valid())
        m_store->membership().markStale();
}

bool MembershipPurchaseController::membershipLoading() const
{
    return m_membershipReadRunning || (m_store && m_store->membership().reading());
}

std::exception_ptr MembershipPurchaseController::membershipReadError() const
{
    if (m_store && m_store->membership().error())
        return m_store->membership().error();
    return m_membershipError;
}

bool MembershipPurchaseController::purchaseMembershipVerified() const
{
    return current() && m_purchaseMembershipVerified;
}

bool MembershipPurchaseController::ownsOrderDisplay(const QString &orderId) const
{
    const std::optional<PurchaseJournalRecord> &record = original().record;
    return !record || record->orderId == orderId;
}

// What the coordinator offers through one call each.

void MembershipPurchaseController::hidePrivateState()
{
    m_coordinator->hidePrivateState();
    forgetPurchaseState();
}

bool MembershipPurchaseController::hasConfirmedPurchaseDelivery() const
{
    return m_coordinator->hasConfirmedPurchaseDelivery();
}

bool MembershipPurchaseController::hasKnownCancellation() const
{
    return m_coordinator->hasKnownCancellation();
}

bool MembershipPurchaseController::hasLaunchAuthorization() const
{
    return m_coordinator->hasLaunchAuthorization();
}

bool MembershipPurchaseController::hasApplePendingRequest() const
{
    return m_coordinator->hasApplePendingRequest();
}

bool MembershipPurchaseController::hasUnconfirmedPurchaseDelivery() const
{
    return m_coordinator->hasUnconfirmedPurchaseDelivery();
}

bool MembershipPurchaseController::hasUnmatchedPurchaseDelivery() const
{
    return m_coordinator->hasUnmatchedPurchaseDelivery();
}

bool MembershipPurchaseController::coordinatorCanRetryOriginal() const
{
    return m_coordinator->canRetryOriginal();
}

bool MembershipPurchaseController::coordinatorCanAdoptOriginalOrder(const MembershipPurchaseOrder &order) const
{
    return m_coordinator->canAdoptOriginalOrder(order);
}

QString membershipTransitionKey(const MembershipStatus &membership)
{
    return membership.entitlementRevision + QLatin1Char('|') + membership.serverTime.toIsoUtc() + QLatin1Char('|')
        + (membership.nextTransitionAt ? membership.nextTransitionAt->toIsoUtc() : QStringLiteral("null"));
}

bool MembershipPurchaseController::orderObservationVisible() const
{
    return m_coordinator->orderObservationVisible();
}
