// The purchase controller's checkout preparation: plan and agreement, the confirmation the checkout screen
// captures, the purchase check (preflight, refresh, subscription sync, quote) and the checkout stage trace.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include <cxxabi.h>

namespace {

constexpr std::array<const char *, 3> kCheckoutPlanCodes { "membership_month", "membership_quarter", "membership_year" };

bool checkoutPlanCode(const QString &code)
{
    return std::any_of(kCheckoutPlanCodes.begin(), kCheckoutPlanCodes.end(),
        [&code](const char *known) { return code == QLatin1String(known); });
}

// Identifiers the trace line carries: letters, digits, "_" and "-", at most 80.
bool traceableIdentifier(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
    return pattern.match(text).hasMatch();
}

QString checkoutPhaseName(PurchaseFlowPhase phase)
{
    switch (phase) {
    case PurchaseFlowPhase::idle:
        return QStringLiteral("idle");
    case PurchaseFlowPhase::creating:
        return QStringLiteral("creating");
    case PurchaseFlowPhase::readyToLaunch:
        return QStringLiteral("readyToLaunch");
    case PurchaseFlowPhase::launchRequested:
        return QStringLiteral("launchRequested");
    case PurchaseFlowPhase::awaitingVerification:
        return QStringLiteral("awaitingVerification");
    case PurchaseFlowPhase::delivered:
        return QStringLiteral("delivered");
    case PurchaseFlowPhase::stopped:
        return QStringLiteral("stopped");
    case PurchaseFlowPhase::unknown:
        return QStringLiteral("unknown");
    case PurchaseFlowPhase::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("unknown");
}

QString checkoutErrorTypeName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

// Runs the check and clears the controller's run when it is still this one; the check's failure reaches the caller.
QCoro::Task<void> settleCheckoutRun(QCoro::Task<void> check, std::function<void()> ended)
{
    std::exception_ptr failure;
    try {
        co_await std::move(check);
    } catch (...) {
        failure = std::current_exception();
    }
    ended();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void MembershipPurchaseController::selectPlan(const QString &code)
{
    if (busy() || m_coordinator->hasUnresolved() || !checkoutPlanCode(code))
        return;
    m_selectedCycle = code;
    clearConfirmation();
}

void MembershipPurchaseController::setAgreements(bool accepted)
{
    if (!current())
        return;
    if (accepted && (busy() || !hasReadablePurchaseTerms()))
        return;
    if (!accepted) {
        ++m_confirmationGeneration;
        m_checkoutConfirmation.reset();
    }
    m_agreementsAccepted = accepted;
    changed();
}

void MembershipPurchaseController::invalidateDisplayConfirmation()
{
    if (!m_coordinator->hasUnresolved() && (m_quote || m_agreementsAccepted))
        clearConfirmation();
}

std::shared_ptr<MembershipCheckoutConfirmation> MembershipPurchaseController::captureCheckoutConfirmation(
    const QString &displayCatalogRevision, const MembershipMoney &displayPrice)
{
    if (!canCheckPurchase() || m_checkPurchaseRun || !m_agreementsAccepted || !hasReadablePurchaseTerms() || !m_catalogCurrent)
        return {};
    auto confirmation = std::make_shared<MembershipCheckoutConfirmation>();
    confirmation->controller = this;
    confirmation->privateEpoch = privateEpoch();
    confirmation->generation = m_confirmationGeneration;
    confirmation->cycle = m_selectedCycle;
    confirmation->channel = m_selectedChannel;
    confirmation->displayCatalogRevision = displayCatalogRevision;
    confirmation->displayPrice = displayPrice;
    confirmation->legalVersions = m_readableLegalVersions;
    confirmation->mode = m_quote ? m_quote->mode : PurchaseMode::paid;
    confirmation->catalogConfirmed = checkoutCatalogMatches(*confirmation, m_catalog);
    m_checkoutConfirmation = confirmation;
    return confirmation;
}

void MembershipPurchaseController::releaseCheckoutConfirmation(const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation)
{
    if (confirmation && confirmation == m_checkoutConfirmation)
        m_checkoutConfirmation.reset();
}

bool MembershipPurchaseController::checkoutCatalogMatches(
    const MembershipCheckoutConfirmation &confirmation, const std::optional<PurchaseCatalog> &catalog) const
{
    if (!catalog || catalog->catalogRevision != confirmation.displayCatalogRevision || !catalog->salesEnabled
        || !sameMembershipTextMap(catalog->legalVersions, confirmation.legalVersions))
        return false;
    return std::any_of(catalog->plans.begin(), catalog->plans.end(), [&confirmation](const MembershipPlan &plan) {
        return plan.code == confirmation.cycle && plan.sellable && plan.price && *plan.price == confirmation.displayPrice;
    });
}

bool MembershipPurchaseController::isCheckoutConfirmationCurrent(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation) const
{
    if (!confirmation || confirmation != m_checkoutConfirmation || confirmation->controller != this)
        return false;
    if (!isCurrentPrivateEpoch(confirmation->privateEpoch) || confirmation->generation != m_confirmationGeneration
        || !m_agreementsAccepted)
        return false;
    if (confirmation->cycle != m_selectedCycle || confirmation->channel != m_selectedChannel)
        return false;
    if (confirmation->catalogConfirmed && !checkoutCatalogMatches(*confirmation, m_catalog))
        return false;
    return sameMembershipTextMap(confirmation->legalVersions, m_readableLegalVersions) && m_catalog
        && sameMembershipTextMap(confirmation->legalVersions, m_catalog->legalVersions);
}

bool MembershipPurchaseController::confirmationHolds(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation, const std::function<bool()> &isCurrent) const
{
    if (!confirmation)
        return true;
    return isCheckoutConfirmationCurrent(confirmation) && (!isCurrent || isCurrent());
}

QCoro::Task<void> MembershipPurchaseController::checkPurchase()
{
    if (m_checkPurchaseRun)
        return m_checkPurchaseRun->future();
    Completer<void> run;
    m_checkPurchaseRun = run;
    const quint64 id = ++m_checkPurchaseRunId;
    const QPointer<MembershipPurchaseController> self(this);
    run.completeFrom(settleCheckoutRun(checkPurchaseWith(), [self, id] {
        if (self && self->m_checkPurchaseRunId == id)
            self->m_checkPurchaseRun.reset();
    }));
    if (run.isCompleted() && m_checkPurchaseRunId == id)
        m_checkPurchaseRun.reset();
    return run.future();
}

QCoro::Task<void> MembershipPurchaseController::prepareConfirmedCheckout(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    if (m_checkPurchaseRun || !isCheckoutConfirmationCurrent(confirmation) || !isCurrent || !isCurrent())
        co_return;
    Completer<void> run;
    m_checkPurchaseRun = run;
    const quint64 id = ++m_checkPurchaseRunId;
    const QPointer<MembershipPurchaseController> self(this);
    run.completeFrom(settleCheckoutRun(checkPurchaseWith(std::move(confirmation), std::move(isCurrent)), [self, id] {
        if (self && self->m_checkPurchaseRunId == id)
            self->m_checkPurchaseRun.reset();
    }));
    if (run.isCompleted() && m_checkPurchaseRunId == id)
        m_checkPurchaseRun.reset();
    co_await run.future();
}

QCoro::Task<void> MembershipPurchaseController::checkPurchaseWith(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    const QPointer<MembershipPurchaseController> self(this);
    m_actionMessage.reset();
    if (!canCheckPurchase()) {
        changed();
        co_return;
    }
    const bool prepared = co_await prepareNewPurchase();
    if (!self || !prepared || !confirmationHolds(confirmation, isCurrent))
        co_return;
    const qint64 epoch = privateEpoch();
    co_await refreshForPurchase();
    if (!self || !isCurrentPrivateEpoch(epoch) || !confirmationHolds(confirmation, isCurrent))
        co_return;
    if (shouldSyncSubscription()) {
        const bool synced = co_await syncSubscriptionForPurchase(epoch, confirmation);
        if (!self || !synced)
            co_return;
    }
    if (!isCurrentPrivateEpoch(epoch) || !confirmationHolds(confirmation, isCurrent))
        co_return;
    if (canQuote()) {
        co_await quoteWith(std::move(confirmation), std::move(isCurrent));
        co_return;
    }
    if (!membershipReadError() && !m_catalogError && !m_purchaseMessage) {
        m_purchaseMessage = purchaseEntryUnavailableReason().value_or(QStringLiteral("购买条件尚未就绪，请稍后重试"));
        changed();
    }
}

QCoro::Task<bool> MembershipPurchaseController::prepareNewPurchase()
{
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    bool answer = true;
    if (m_preflight)
        answer = co_await m_preflight();
    if (!self || !isCurrentPrivateEpoch(epoch))
        co_return false;
    if (!answer) {
        m_purchaseMessage = QStringLiteral("新购能力尚未就绪，请刷新或核对服务端销售配置");
        changed();
    }
    co_return answer;
}

QCoro::Task<bool> MembershipPurchaseController::syncSubscriptionForPurchase(
    qint64 epoch, std::shared_ptr<MembershipCheckoutConfirmation> confirmation)
{
    const QPointer<MembershipPurchaseController> self(this);
    m_actionRunning = true;
    if (!confirmation || !isCheckoutConfirmationCurrent(confirmation))
        clearConfirmation();
    else
        m_quote.reset();
    changed();
    bool answer = false;
    try {
        const auto *sync = purchaseChannelCapability<SubscriptionStatusSynchronizationAdapter>(m_coordinator->adapter());
        if (!sync)
            throw std::logic_error("subscription sync unavailable");
        co_await sync->synchronizeSubscription();
        if (self && isCurrentPrivateEpoch(epoch)) {
            if (m_purchaseMembershipRead) {
                const Completer<bool> reading = *m_purchaseMembershipRead;
                (void)co_await reading.future();
            }
            if (self && m_refreshRun) {
                const Completer<void> refreshing = *m_refreshRun;
                co_await refreshing.future();
            }
            if (self && isCurrentPrivateEpoch(epoch)) {
                co_await refreshForPurchase();
                answer = self && isCurrentPrivateEpoch(epoch);
            }
        }
    } catch (...) {
        if (self && isCurrentPrivateEpoch(epoch))
            m_purchaseMessage = QStringLiteral("订阅状态暂时无法核实，请稍后重新核对；本次未发起购买");
        answer = false;
    }
    if (!self)
        co_return false;
    m_actionRunning = false;
    changed();
    co_return answer;
}

QCoro::Task<void> MembershipPurchaseController::quoteWith(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    if (!current() || busy() || m_refreshing || !canQuote())
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionRunning = true;
    m_purchaseMessage.reset();
    m_actionMessage.reset();
    const qint64 generation = m_readGeneration;
    const QString cycle = m_selectedCycle;
    const PaymentChannel channel = m_selectedChannel;
    const QString revision = m_catalog->catalogRevision;
    const MembershipTextMap legal = m_readableLegalVersions;
    changed();
    try {
        auto asking = m_repository->quote(cycle, channel, revision, legal);
        PurchaseQuote quoted = co_await std::move(asking);
        if (self && isCurrentPrivateEpoch(epoch) && m_readGeneration == generation && !m_refreshing
            && sameMembershipTextMap(m_readableLegalVersions, legal)) {
            const std::optional<MembershipPlan> plan = selectedPlan();
            const bool matches = quoted.productId == cycle && quoted.channel == channel && quoted.catalogRevision == revision
                && plan && plan->code == cycle && quoted.price == plan->price && m_catalog
                && sameMembershipTextMap(quoted.legalVersions, m_catalog->legalVersions);
            if (!matches)
                throw std::logic_error("quote mismatch");
            if (!confirmation) {
                m_quote = std::move(quoted);
                ++m_confirmationGeneration;
                m_checkoutConfirmation.reset();
                m_agreementsAccepted = false;
            } else if (confirmationHolds(confirmation, isCurrent)) {
                if (quoted.mode != confirmation->mode) {
                    clearConfirmation();
                    m_purchaseMessage = QStringLiteral("购买确认已变化，本次未发起购买，请重新核对后确认");
                } else {
                    m_quote = std::move(quoted);
                }
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && isCurrentPrivateEpoch(epoch) && m_readGeneration == generation
            && (!confirmation || confirmationHolds(confirmation, isCurrent))) {
            if (confirmation) {
                traceCheckoutStage(QStringLiteral("quote_failed"), failure);
                clearConfirmation();
            } else {
                m_quote.reset();
            }
            m_purchaseMessage = membershipPurchaseErrorText(failure, "报价或试用资格已变化，请重新确认");
        }
    }
    if (!self)
        co_return;
    m_actionRunning = false;
    changed();
}

QString MembershipPurchaseController::checkoutStageLine(const QString &stage, const std::exception_ptr &error) const
{
    QString line = QStringLiteral("[MembershipPurchase] stage=") + stage + QStringLiteral(" phase=")
        + checkoutPhaseName(original().phase);
    const std::optional<PurchaseJournalRecord> &record = original().record;
    if (record && traceableIdentifier(record->command.operationId()))
        line += QStringLiteral(" operation=") + record->command.operationId();
    if (!error)
        return line;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        line += QStringLiteral(" error_type=ApiException code=")
            + (failure.code() ? QString::number(*failure.code()) : QStringLiteral("null"));
        if (failure.traceId() && traceableIdentifier(*failure.traceId()))
            line += QStringLiteral(" trace=") + *failure.traceId();
    } catch (const std::exception &failure) {
        line += QStringLiteral(" error_type=") + checkoutErrorTypeName(typeid(failure));
    } catch (...) {
        line += QStringLiteral(" error_type=unknown");
    }
    return line;
}

void MembershipPurchaseController::traceCheckoutStage(const QString &stage, const std::exception_ptr &error) const
{
    qDebug().noquote() << checkoutStageLine(stage, error);
}
