// The purchase controller's checkout preparation: plan and agreement, the confirmation the checkout screen
// captures and the purchase check (preflight, refresh, subscription sync, quote).
#include "viewmodels/membership/membership_purchase_controller_checkout.h"

#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// These codes are the values selectedCycle may take through selectPlan, and quoteWith later
// expects the same text back as the quote's productId and as the selected plan's code.
constexpr std::array<const char *, 3> kCheckoutPlanCodes { "membership_month", "membership_quarter", "membership_year" };

bool checkoutPlanCode(const QString &code)
{
    return std::any_of(kCheckoutPlanCodes.begin(), kCheckoutPlanCodes.end(),
        [&code](const char *known) { return code == QLatin1String(known); });
}

// Runs the check and clears the controller's run when it is still this one; the check's failure reaches the caller.
QCoro::Task<void> settleCheckoutRun(QCoro::Task<void> check, std::function<void()> ended)
{
    // The failure is kept and rethrown only after ended has run, so the stored run is forgotten on
    // success and on failure alike. Someone who resumes from a failed check can then start a new
    // one instead of joining the old one.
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

MembershipPurchaseControllerCheckout::MembershipPurchaseControllerCheckout(
    MembershipPurchaseControllerContext &context, std::function<QCoro::Task<bool>()> preflight)
    : m_context(context)
    , m_preflight(std::move(preflight))
{
}

void MembershipPurchaseControllerCheckout::selectPlan(const QString &code)
{
    // A running action, an unresolved original or an unknown code leaves the selection as it was.
    // Choosing the code already selected still goes through and drops the quote and the agreement.
    if (m_context.availability().busy() || m_context.coordinator->store().hasUnresolved() || !checkoutPlanCode(code))
        return;
    m_context.selectedCycle = code;
    m_context.clearConfirmation();
}

void MembershipPurchaseControllerCheckout::setAgreements(bool accepted)
{
    if (!m_context.current())
        return;
    // Only accepting is gated. Withdrawing agreement works while something is running or when the
    // terms cannot be read.
    if (accepted && (m_context.availability().busy() || !m_context.availability().hasReadablePurchaseTerms()))
        return;
    if (!accepted) {
        // The new generation ends a confirmation captured under the old agreement. Captured at
        // generation 4, it stays out of date after a withdrawal moves the count to 5, even if the
        // user accepts again, because accepting does not move the count back.
        ++m_context.confirmationGeneration;
        m_context.checkoutConfirmation.reset();
    }
    m_context.agreementsAccepted = accepted;
    m_context.changed();
}

void MembershipPurchaseControllerCheckout::invalidateDisplayConfirmation()
{
    // Nothing is cleared while an original is unresolved, and nothing is published when there is
    // neither a quote nor an agreement to drop.
    if (!m_context.coordinator->store().hasUnresolved() && (m_context.quote || m_context.agreementsAccepted))
        m_context.clearConfirmation();
}

std::shared_ptr<MembershipCheckoutConfirmation> MembershipPurchaseControllerCheckout::captureCheckoutConfirmation(
    const QString &displayCatalogRevision, const MembershipMoney &displayPrice)
{
    // Returns an empty pointer when refused. A running check refuses the capture because a check
    // without a confirmation ends in a quote that withdraws the agreement and raises the
    // generation, which would end the new confirmation at once.
    if (!m_context.availability().canCheckPurchase() || m_checkPurchaseRun || !m_context.agreementsAccepted
        || !m_context.availability().hasReadablePurchaseTerms() || !m_context.catalogCurrent)
        return {};
    auto confirmation = std::make_shared<MembershipCheckoutConfirmation>();
    confirmation->controller = m_context.holder;
    confirmation->privateEpoch = m_context.privateEpoch();
    confirmation->generation = m_context.confirmationGeneration;
    confirmation->cycle = m_context.selectedCycle;
    confirmation->channel = m_context.selectedChannel;
    confirmation->displayCatalogRevision = displayCatalogRevision;
    confirmation->displayPrice = displayPrice;
    confirmation->legalVersions = m_context.readableLegalVersions;
    // Without a quote the user is taken to have confirmed a paid purchase. If quoteWith then
    // receives another mode, it clears the confirmation instead of keeping the quote.
    confirmation->mode = m_context.quote ? m_context.quote->mode : PurchaseMode::paid;
    // A display that does not match the purchase catalog is still captured, with false here.
    // isCheckoutConfirmationCurrent compares plan and price with the catalog only when this is
    // true.
    confirmation->catalogConfirmed = checkoutCatalogMatches(*confirmation, m_context.catalog);
    // The context holds one confirmation at a time and compares it by pointer, so a second capture
    // ends the first even when all their fields are equal.
    m_context.checkoutConfirmation = confirmation;
    return confirmation;
}

void MembershipPurchaseControllerCheckout::releaseCheckoutConfirmation(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation)
{
    // A screen that releases late must not drop the confirmation a newer capture has put in its
    // place. The quote and the agreement stay.
    if (confirmation && confirmation == m_context.checkoutConfirmation)
        m_context.checkoutConfirmation.reset();
}

bool MembershipPurchaseControllerCheckout::isCheckoutConfirmationCurrent(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation) const
{
    if (!confirmation || confirmation != m_context.checkoutConfirmation || confirmation->controller != m_context.holder)
        return false;
    // The epoch covers a change of session or private state, the generation a cleared or withdrawn
    // confirmation within the same epoch.
    if (!m_context.isCurrentPrivateEpoch(confirmation->privateEpoch)
        || confirmation->generation != m_context.confirmationGeneration || !m_context.agreementsAccepted)
        return false;
    if (confirmation->cycle != m_context.selectedCycle || confirmation->channel != m_context.selectedChannel)
        return false;
    if (confirmation->catalogConfirmed && !checkoutCatalogMatches(*confirmation, m_context.catalog))
        return false;
    // The legal revisions must agree three ways: as confirmed, as readable now and as the catalog
    // states them. Without a catalog the confirmation is not current.
    return sameMembershipTextMap(confirmation->legalVersions, m_context.readableLegalVersions) && m_context.catalog
        && sameMembershipTextMap(confirmation->legalVersions, m_context.catalog->legalVersions);
}

bool MembershipPurchaseControllerCheckout::confirmationHolds(
    const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation, const std::function<bool()> &isCurrent) const
{
    // No confirmation means a plain check, which has nothing to hold. With one, the caller's
    // isCurrent is asked as well, if it was given.
    if (!confirmation)
        return true;
    return isCheckoutConfirmationCurrent(confirmation) && (!isCurrent || isCurrent());
}

QCoro::Task<void> MembershipPurchaseControllerCheckout::checkPurchase()
{
    // A second caller joins the running check and gets its outcome, including its failure.
    if (m_checkPurchaseRun)
        return m_checkPurchaseRun->future();
    Completer<void> run;
    // The run is stored before the check begins, because a QCoro task starts executing as soon as
    // it is called. A call made from inside that first stretch then joins this run rather than
    // starting another.
    m_checkPurchaseRun = run;
    const quint64 id = ++m_checkPurchaseRunId;
    const AliveFlag self = m_context.alive.flag();
    // The flag is tested before any member is touched, since the check may end after this object
    // is gone. The id keeps an older run from clearing a newer one.
    run.completeFrom(settleCheckoutRun(checkPurchaseWith(), [this, self, id] {
        if (self && m_checkPurchaseRunId == id)
            m_checkPurchaseRun.reset();
    }));
    // A check that ended without suspending must not stay stored, or later calls would join a
    // finished run.
    if (run.isCompleted() && m_checkPurchaseRunId == id)
        m_checkPurchaseRun.reset();
    // The future comes from the local run because the member may already be empty here.
    return run.future();
}

QCoro::Task<void> MembershipPurchaseControllerCheckout::prepareConfirmedCheckout(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    // Unlike checkPurchase, this does not join a running check, which may not be for this
    // confirmation. It returns without a message, so a normal return does not prove that a quote
    // was obtained.
    if (m_checkPurchaseRun || !isCheckoutConfirmationCurrent(confirmation) || !isCurrent || !isCurrent())
        co_return;
    Completer<void> run;
    m_checkPurchaseRun = run;
    const quint64 id = ++m_checkPurchaseRunId;
    const AliveFlag self = m_context.alive.flag();
    run.completeFrom(
        settleCheckoutRun(checkPurchaseWith(std::move(confirmation), std::move(isCurrent)), [this, self, id] {
            if (self && m_checkPurchaseRunId == id)
                m_checkPurchaseRun.reset();
        }));
    if (run.isCompleted() && m_checkPurchaseRunId == id)
        m_checkPurchaseRun.reset();
    co_await run.future();
}

// Goes through preflight, refresh, an optional subscription sync and the quote in that order.
// After each wait it tests the alive flag first, then the epoch and the confirmation, since any of
// them may have changed meanwhile, and it stops quietly when one has.
QCoro::Task<void> MembershipPurchaseControllerCheckout::checkPurchaseWith(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    const AliveFlag self = m_context.alive.flag();
    m_context.actionMessage.reset();
    if (!m_context.availability().canCheckPurchase()) {
        m_context.changed();
        co_return;
    }
    const bool prepared = co_await prepareNewPurchase();
    if (!self || !prepared || !confirmationHolds(confirmation, isCurrent))
        co_return;
    // Taken after the preflight, which has checked its own epoch. The later steps all compare with
    // this value.
    const qint64 epoch = m_context.privateEpoch();
    // The callable is copied to a local so that it outlives the wait even if this object and its
    // links are destroyed meanwhile. The preflight is copied for the same reason.
    const auto refreshForPurchaseLink = m_links.refreshForPurchase;
    co_await refreshForPurchaseLink();
    if (!self || !m_context.isCurrentPrivateEpoch(epoch) || !confirmationHolds(confirmation, isCurrent))
        co_return;
    if (m_context.availability().shouldSyncSubscription()) {
        const bool synced = co_await syncSubscriptionForPurchase(epoch, confirmation);
        if (!self || !synced)
            co_return;
    }
    // Asked again because the sync reports only on the epoch, not on whether the confirmation
    // still holds.
    if (!m_context.isCurrentPrivateEpoch(epoch) || !confirmationHolds(confirmation, isCurrent))
        co_return;
    if (m_context.availability().canQuote()) {
        co_await quoteWith(std::move(confirmation), std::move(isCurrent));
        co_return;
    }
    // The general reason is set only when no read error or earlier message already explains why no
    // quote was asked for.
    if (!m_context.membershipReadError() && !m_context.catalogError && !m_context.purchaseMessage) {
        m_context.purchaseMessage
            = m_context.availability().purchaseEntryUnavailableReason().value_or(QStringLiteral("购买条件尚未就绪，请稍后重试"));
        m_context.changed();
    }
}

QCoro::Task<bool> MembershipPurchaseControllerCheckout::prepareNewPurchase()
{
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    bool answer = true;
    const auto preflight = m_preflight;
    if (preflight)
        answer = co_await preflight();
    // An answer that arrives for another epoch counts as false and sets no message, as it says
    // nothing about the current session.
    if (!self || !m_context.isCurrentPrivateEpoch(epoch))
        co_return false;
    if (!answer) {
        m_context.purchaseMessage = QStringLiteral("新购能力尚未就绪，请刷新或核对服务端销售配置");
        m_context.changed();
    }
    co_return answer;
}

QCoro::Task<bool> MembershipPurchaseControllerCheckout::syncSubscriptionForPurchase(
    qint64 epoch, std::shared_ptr<MembershipCheckoutConfirmation> confirmation)
{
    const AliveFlag self = m_context.alive.flag();
    m_context.actionRunning = true;
    // clearConfirmation would raise the generation and end the very confirmation being prepared,
    // so a current one loses only its quote.
    if (!confirmation || !isCheckoutConfirmationCurrent(confirmation))
        m_context.clearConfirmation();
    else
        m_context.quote.reset();
    m_context.changed();
    bool answer = false;
    try {
        const auto *sync
            = purchaseChannelCapability<SubscriptionStatusSynchronizationAdapter>(m_context.coordinator->adapter());
        // Thrown inside the try on purpose: a channel without this capability ends with the same
        // message as a failed sync.
        if (!sync)
            throw std::logic_error("subscription sync unavailable");
        co_await sync->synchronizeSubscription();
        if (self && m_context.isCurrentPrivateEpoch(epoch)) {
            // Reads already in flight may have begun before the sync finished, so they are waited
            // out first and a new refresh follows. A failure of any of them ends in the catch
            // below.
            if (const std::optional<Completer<bool>> reading = m_links.purchaseMembershipRead()) {
                auto waiting = reading->future();
                (void)co_await std::move(waiting);
            }
            if (self) {
                if (const std::optional<Completer<void>> refreshing = m_links.refreshRun()) {
                    auto waiting = refreshing->future();
                    co_await std::move(waiting);
                }
            }
            if (self && m_context.isCurrentPrivateEpoch(epoch)) {
                const auto refreshForPurchaseLink = m_links.refreshForPurchase;
                co_await refreshForPurchaseLink();
                answer = self && m_context.isCurrentPrivateEpoch(epoch);
            }
        }
    } catch (...) {
        if (self && m_context.isCurrentPrivateEpoch(epoch))
            m_context.purchaseMessage = QStringLiteral("订阅状态暂时无法核实，请稍后重新核对；本次未发起购买");
        answer = false;
    }
    if (!self)
        co_return false;
    // Reached on success, failure and a changed epoch alike, so the running flag does not stay set
    // while the object lives.
    m_context.actionRunning = false;
    m_context.changed();
    co_return answer;
}

QCoro::Task<void> MembershipPurchaseControllerCheckout::quoteWith(
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent)
{
    if (!m_context.current() || m_context.availability().busy() || m_context.refreshing || !m_context.availability().canQuote())
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionRunning = true;
    m_context.purchaseMessage.reset();
    m_context.actionMessage.reset();
    // The inputs are copied before the wait, because the fields may change while the quote is
    // being asked for.
    const qint64 generation = m_context.readGeneration;
    const QString cycle = m_context.selectedCycle;
    const PaymentChannel channel = m_context.selectedChannel;
    const QString revision = m_context.catalog->catalogRevision;
    const MembershipTextMap legal = m_context.readableLegalVersions;
    m_context.changed();
    try {
        auto asking = m_context.repository->quote(cycle, channel, revision, legal);
        PurchaseQuote quoted = co_await std::move(asking);
        // An answer overtaken by a new epoch, a later read, a running refresh or new legal
        // revisions is dropped without a message.
        if (self && m_context.isCurrentPrivateEpoch(epoch) && m_context.readGeneration == generation
            && !m_context.refreshing && sameMembershipTextMap(m_context.readableLegalVersions, legal)) {
            const std::optional<MembershipPlan> plan = m_context.availability().selectedPlan();
            // The answer must repeat what was asked and the price of the plan shown now. If the
            // yearly plan was asked for and its catalog price differs from the quoted one, this is
            // false and the throw below treats it as a failed quote.
            const bool matches = quoted.productId == cycle && quoted.channel == channel
                && quoted.catalogRevision == revision && plan && plan->code == cycle && quoted.price == plan->price
                && m_context.catalog && sameMembershipTextMap(quoted.legalVersions, m_context.catalog->legalVersions);
            if (!matches)
                throw std::logic_error("quote mismatch");
            if (!confirmation) {
                m_context.quote = std::move(quoted);
                // A quote obtained without a confirmation is new to the user, so the agreement
                // must be given again for it.
                ++m_context.confirmationGeneration;
                m_context.checkoutConfirmation.reset();
                m_context.agreementsAccepted = false;
            } else if (confirmationHolds(confirmation, isCurrent)) {
                if (quoted.mode != confirmation->mode) {
                    m_context.clearConfirmation();
                    m_context.purchaseMessage = QStringLiteral("购买确认已变化，本次未发起购买，请重新核对后确认");
                } else {
                    // The generation and the agreement stay as they are, so the confirmation
                    // remains current with its quote.
                    m_context.quote = std::move(quoted);
                }
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && m_context.isCurrentPrivateEpoch(epoch) && m_context.readGeneration == generation
            && (!confirmation || confirmationHolds(confirmation, isCurrent))) {
            // A confirmed checkout loses confirmation and agreement on failure, while a plain
            // check loses only the quote.
            if (confirmation) {
                traceMembershipCheckoutStage(m_context.original(), QStringLiteral("quote_failed"), failure);
                m_context.clearConfirmation();
            } else {
                m_context.quote.reset();
            }
            m_context.purchaseMessage = ScreenActionRunner::messageOf(failure, QStringLiteral("报价或试用资格已变化，请重新确认"));
        }
    }
    if (!self)
        co_return;
    m_context.actionRunning = false;
    m_context.changed();
}
