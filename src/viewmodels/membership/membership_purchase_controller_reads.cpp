// The purchase controller's reads of the membership and the catalog: the single-flight refresh with merged
// follow-ups, the eligibility read and the hiding of private state after a read denial.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/same_membership.h"
#include "utils/clock.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <QPointer>

namespace {

QCoro::Task<void> purchaseControllerDone()
{
    co_return;
}

// Waits for the read and gives its failure, or none.
QCoro::Task<MembershipReadOutcome> purchaseReadFailure(QCoro::Task<void> reading)
{
    MembershipReadOutcome outcome;
    try {
        co_await std::move(reading);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

QCoro::Task<void> MembershipPurchaseController::refresh()
{
    return refreshWith(false, false, true);
}

QCoro::Task<void> MembershipPurchaseController::refreshForDisplay()
{
    return refreshWith(false, false, !m_catalog.has_value());
}

QCoro::Task<void> MembershipPurchaseController::refreshForPurchase()
{
    if (!current() || !m_signedIn)
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    auto refreshing = refreshWith(true, false, true);
    auto eligibility = readPurchaseMembership();
    std::exception_ptr failure;
    try {
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    (void)co_await std::move(eligibility);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MembershipPurchaseController::refreshWith(bool recover, bool afterEvent, bool readCatalog)
{
    if (!current() || !m_signedIn)
        return purchaseControllerDone();
    if (!m_refreshRun) {
        m_pendingAfterEvent = afterEvent;
        m_pendingRecover = recover;
        m_pendingReadCatalog = readCatalog;
        Completer<void> run;
        m_refreshRun = run;
        m_refreshing = true;
        auto ended = run.future();
        fireAndForget(drainRefresh(QPointer(this), run));
        return ended;
    }
    if (afterEvent) {
        m_afterEventRequested = true;
        m_pendingAfterEvent = true;
    }
    if (recover && (afterEvent || !m_runningRecover))
        m_pendingRecover = true;
    if (readCatalog && !m_runningReadCatalog)
        m_pendingReadCatalog = true;
    if (afterEvent) {
        if (m_store && m_store->membership().reading()) {
            Completer<MembershipReadOutcome> joined;
            joined.completeFrom(purchaseReadFailure(m_store->refresh(true, true)));
            m_eventStoreRead = joined;
        } else {
            m_eventStoreRead.reset();
        }
    }
    return m_refreshRun->future();
}

QCoro::Task<void> MembershipPurchaseController::drainRefresh(QPointer<MembershipPurchaseController> self, Completer<void> run)
{
    std::exception_ptr failure;
    for (;;) {
        self->m_afterEventRequested = false;
        const bool afterEvent = std::exchange(self->m_pendingAfterEvent, false);
        const bool readCatalog = std::exchange(self->m_pendingReadCatalog, false);
        const bool recover = std::exchange(self->m_pendingRecover, false);
        self->m_runningReadCatalog = readCatalog;
        self->m_runningRecover = recover;
        try {
            co_await self->refreshOnce(afterEvent, readCatalog, recover);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            run.complete();
            co_return;
        }
        const bool more = self->m_afterEventRequested || self->m_pendingReadCatalog || self->m_pendingRecover;
        if (failure || self->m_disposed || !self->m_currentScope || self->m_currentScope() != self->m_scope || !more)
            break;
    }
    self->m_afterEventRequested = false;
    self->m_pendingRecover = false;
    self->m_pendingReadCatalog = false;
    self->m_runningRecover = false;
    self->m_runningReadCatalog = false;
    self->m_refreshRun.reset();
    self->m_refreshing = false;
    self->changed();
    if (failure)
        run.fail(failure);
    else
        run.complete();
}

QCoro::Task<void> MembershipPurchaseController::refreshOnce(bool afterEvent, bool readCatalog, bool recover)
{
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 generation = ++m_readGeneration;
    const int recoverCount = m_recoverCount;
    m_purchaseMessage.reset();
    if (!m_store)
        setMembershipVerified(false);
    changed();
    auto catalogRead = readCatalog ? readCatalogPass(generation) : purchaseControllerDone();
    auto membershipRead = readMembershipPass(generation, afterEvent, readCatalog);
    co_await std::move(catalogRead);
    co_await std::move(membershipRead);
    if (!self || !recover || !current() || m_recoverCount != recoverCount)
        co_return;
    if (isMembershipAccessDenial(m_membershipError))
        co_return;
    co_await recoverOriginal();
}

QCoro::Task<void> MembershipPurchaseController::readCatalogPass(qint64 generation)
{
    const QPointer<MembershipPurchaseController> self(this);
    const MembershipTextMap kept = m_readableLegalVersions;
    const bool ios = m_platform == MembershipPlatform::ios;
    std::optional<MembershipTextMap> sent;
    if (ios && !kept.isEmpty())
        sent = kept;
    const auto stillCurrent = [&] {
        return self && current() && m_readGeneration == generation && (!ios || sameMembershipTextMap(m_readableLegalVersions, kept));
    };
    std::optional<PurchaseCatalog> read;
    std::exception_ptr failure;
    try {
        auto reading = m_repository->loadCatalog(sent);
        read = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent())
        co_return;
    if (failure) {
        m_catalogCurrent = false;
        m_catalogError = failure;
        clearConfirmation();
        co_return;
    }
    const bool legalChanged = !m_catalog || !sameMembershipTextMap(m_catalog->legalVersions, read->legalVersions);
    if (m_checkoutConfirmation) {
        if (checkoutCatalogMatches(*m_checkoutConfirmation, read))
            m_checkoutConfirmation->catalogConfirmed = true;
        else
            clearConfirmation();
    }
    m_catalog = std::move(read);
    m_catalogCurrent = true;
    m_catalogError = nullptr;
    if (legalChanged) {
        clearConfirmation();
    } else if (m_quote) {
        const std::optional<MembershipPlan> plan = selectedPlan();
        if (!quoteMatchesCatalog() || !m_catalog->salesEnabled || !plan || !plan->sellable)
            clearConfirmation();
    }
}

QCoro::Task<void> MembershipPurchaseController::readMembershipPass(qint64 generation, bool afterEvent, bool readCatalog)
{
    if (!current() || m_readGeneration != generation)
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const std::shared_ptr<const MembershipStatus> previous = membership();
    m_membershipReadRunning = true;
    changed();
    std::exception_ptr failure;
    if (m_store) {
        const std::shared_ptr<CurrentUserMembershipStore> store = m_store;
        if (afterEvent && m_eventStoreRead) {
            auto joined = std::exchange(m_eventStoreRead, std::nullopt)->future();
            const std::exception_ptr joinedFailure = (co_await std::move(joined)).failure;
            if (joinedFailure && !store->membership().valid())
                failure = joinedFailure;
        } else {
            auto reading = purchaseReadFailure(store->refresh(readCatalog || afterEvent || !previous, afterEvent));
            failure = (co_await std::move(reading)).failure;
        }
    } else {
        setMembershipVerified(false);
        const std::chrono::microseconds startedAt = m_clock->monotonic();
        try {
            auto reading = m_repository->loadMembership();
            MembershipStatus read = co_await std::move(reading);
            if (self && current() && m_readGeneration == generation && !m_afterEventRequested) {
                m_membership = std::make_shared<const MembershipStatus>(std::move(read));
                m_membershipReadAt = startedAt;
                m_membershipVerified = m_reachedTransitionKey != membershipTransitionKey(*m_membership);
                scheduleTransition();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (current() && m_readGeneration == generation) {
        if (!failure) {
            m_membershipError = nullptr;
            const std::shared_ptr<const MembershipStatus> now = membership();
            if (!(previous && now && sameMembership(*previous, *now)) && m_onMembershipChanged)
                m_onMembershipChanged();
        } else {
            setMembershipVerified(false);
            m_membershipError = failure;
            if (isMembershipAccessDenial(failure)) {
                clearConfirmation();
                hideMembershipPrivateState();
            }
        }
    }
    m_membershipReadRunning = false;
    changed();
}

void MembershipPurchaseController::sharedMembershipChanged()
{
    if (!current())
        return;
    MembershipRefreshTask<MembershipStatus> &task = m_store->membership();
    if (task.valid() && !task.error()) {
        m_membershipError = nullptr;
    } else if (m_store->readDenied()) {
        m_membershipError = task.error();
        clearConfirmation();
        hideMembershipPrivateState();
    }
    changed();
}

void MembershipPurchaseController::hideMembershipPrivateState()
{
    if (m_hidingPrivateState)
        return;
    m_hidingPrivateState = true;
    ++m_readGeneration;
    clearPurchaseMembership();
    setMembershipAbsent();
    setMembershipVerified(false);
    if (m_transactionSync)
        m_transactionSync->stop();
    hidePrivateState();
    m_hidingPrivateState = false;
}

void MembershipPurchaseController::clearPurchaseMembership()
{
    ++m_purchaseReadGeneration;
    m_purchaseMembership.reset();
    m_purchaseMembershipVerified = false;
    m_purchaseMembershipError = nullptr;
    m_purchaseDisplayEnvironment.reset();
    m_purchaseOperationId.reset();
}

void MembershipPurchaseController::clearConfirmation()
{
    ++m_confirmationGeneration;
    m_checkoutConfirmation.reset();
    m_actionMessage.reset();
    m_quote.reset();
    m_agreementsAccepted = false;
    changed();
}

QCoro::Task<bool> MembershipPurchaseController::readPurchaseMembership()
{
    if (!current() || !m_signedIn)
        co_return false;
    if (!m_purchaseMembershipRead) {
        Completer<bool> read;
        m_purchaseMembershipRead = read;
        const quint64 run = ++m_purchaseMembershipReadRun;
        fireAndForget(settlePurchaseMembershipRead(QPointer(this), loadPurchaseMembership(), read, run));
    }
    auto waiting = m_purchaseMembershipRead->future();
    co_return co_await std::move(waiting);
}

QCoro::Task<void> MembershipPurchaseController::settlePurchaseMembershipRead(
    QPointer<MembershipPurchaseController> self, QCoro::Task<bool> loading, Completer<bool> read, quint64 run)
{
    bool answer = false;
    std::exception_ptr failure;
    try {
        answer = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->m_purchaseMembershipReadRun == run)
        self->m_purchaseMembershipRead.reset();
    if (failure)
        read.fail(failure);
    else
        read.complete(answer);
}

QCoro::Task<bool> MembershipPurchaseController::loadPurchaseMembership()
{
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 generation = ++m_purchaseReadGeneration;
    const qint64 epoch = privateEpoch();
    m_purchaseMembershipVerified = false;
    m_purchaseMembershipError = nullptr;
    changed();
    std::exception_ptr failure;
    try {
        auto reading = m_repository->loadMembership();
        MembershipStatus read = co_await std::move(reading);
        if (!self)
            co_return false;
        if (isCurrentPrivateEpoch(epoch) && m_purchaseReadGeneration == generation) {
            m_purchaseMembership = std::make_shared<const MembershipStatus>(std::move(read));
            m_purchaseMembershipVerified = true;
            changed();
            co_return true;
        }
        changed();
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (isCurrentPrivateEpoch(epoch) && m_purchaseReadGeneration == generation) {
        if (m_checkoutConfirmation)
            traceCheckoutStage(QStringLiteral("eligibility_failed"), failure);
        clearConfirmation();
        m_purchaseMembershipError = failure;
        m_purchaseMessage = membershipPurchaseErrorText(failure, "购买资格暂时无法核实，请重试");
        if (isMembershipAccessDenial(failure)) {
            if (m_store)
                m_store->deny(failure);
            if (isCurrentPrivateEpoch(epoch))
                hideMembershipPrivateState();
            m_purchaseMembershipError = failure;
        }
    }
    changed();
    co_return false;
}
