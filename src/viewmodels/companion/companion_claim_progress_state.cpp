/*
 * Follows a staff member's claim on a booking from the hold to the buyer's payment and lets it be
 * withdrawn during the hold. The booking's status is mapped to a stage, and
 * CompanionClaimProgress::of derives the texts, the step and the flags from it, so a new status
 * needs its place in companionClaimStage first. The holder's view keeps only the booking and the
 * command runner's state. withdraw derives the progress again from that view before it sends, so
 * it obeys the same rule as offersWithdrawal.
 */
#include "viewmodels/companion/companion_claim_progress_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "viewmodels/companion/companion_staff_refresh.h"

#include <QPointer>

// The statuses from BOOKED to COMPLETED share one stage, so the page stays at its last step once
// the service has begun. The comparison is exact and case-sensitive, and a status not named here,
// an empty one included, becomes other.
CompanionClaimStage companionClaimStage(const QString &status)
{
    if (status == QLatin1String("CANDIDATE_HELD"))
        return CompanionClaimStage::held;
    if (status == QLatin1String("AWAITING_PAYMENT"))
        return CompanionClaimStage::awaitingPayment;
    if (status == QLatin1String("BOOKED") || status == QLatin1String("IN_SERVICE")
        || status == QLatin1String("AWAITING_COMPLETION") || status == QLatin1String("COMPLETED"))
        return CompanionClaimStage::effective;
    return CompanionClaimStage::other;
}

CompanionClaimProgress CompanionClaimProgress::of(const CompanionBooking &booking)
{
    CompanionClaimProgress progress;
    progress.stage = companionClaimStage(booking.status);
    // The stage other is neither pending nor effective, which is why the subtitle below has a
    // third, neutral text.
    progress.pending = progress.stage == CompanionClaimStage::held || progress.stage == CompanionClaimStage::awaitingPayment;
    progress.effective = progress.stage == CompanionClaimStage::effective;
    switch (progress.stage) {
    case CompanionClaimStage::held:
        progress.title = QStringLiteral("已抢占，等待用户确认");
        break;
    case CompanionClaimStage::awaitingPayment:
        progress.title = QStringLiteral("用户已确认，等待支付");
        break;
    case CompanionClaimStage::effective:
        progress.title = QStringLiteral("预约已生效");
        break;
    case CompanionClaimStage::other:
        progress.title = booking.statusLabel();
        break;
    }
    progress.subtitle = progress.pending ? QStringLiteral("当前尚未形成已付款预约")
        : progress.effective             ? QStringLiteral("请查看订单，按约定时间提供服务")
                                         : QStringLiteral("请以最新订单状态为准");
    // The step counts from 0: held gives 0, awaitingPayment 1 and effective 2. The stage other
    // gives 0 as well, so the step alone does not tell it from held.
    progress.step = progress.effective ? 2 : progress.stage == CompanionClaimStage::awaitingPayment ? 1 : 0;
    if (progress.stage == CompanionClaimStage::held)
        progress.holdDeadline = booking.holdExpiresAt;
    if (progress.stage == CompanionClaimStage::awaitingPayment)
        progress.paymentNote = QStringLiteral("用户已接受此次抢占。支付完成前不能开始服务，请刷新查看进度。");
    progress.showsOrder = !progress.pending;
    // Both conditions are needed: once the booking awaits payment, the withdrawal is not offered
    // even if the booking still lists the action.
    progress.offersWithdrawal = progress.stage == CompanionClaimStage::held && booking.can(QStringLiteral("withdraw_claim"));
    return progress;
}

CompanionClaimProgressState::CompanionClaimProgressState(ProviderContainer &container, QString bookingId)
    : ScreenStateHolder(CompanionClaimProgressView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_bookingId(std::move(bookingId))
{
    m_booking = m_container.listen(
        companionBookingProvider(m_bookingId), [this](const AsyncValue<CompanionBooking> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionClaimProgressState::~CompanionClaimProgressState() = default;

void CompanionClaimProgressState::recompute()
{
    CompanionClaimProgressView view = state();
    view.booking = m_container.read(companionBookingProvider(m_bookingId));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

void CompanionClaimProgressState::refresh()
{
    m_container.invalidate(companionBookingProvider(m_bookingId));
}

void CompanionClaimProgressState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

QCoro::Task<bool> CompanionClaimProgressState::withdraw()
{
    const CompanionClaimProgressView &view = state();
    // A booking can hold its old value while it is read again, so loading is tested besides
    // hasValue; otherwise an outdated version could be sent.
    if (view.commandRunning || !view.booking.hasValue() || view.booking.isLoading()
        || !CompanionClaimProgress::of(view.booking.value()).offersWithdrawal)
        co_return false;
    const QString id = m_bookingId;
    // The version is copied out of the view now, as the state behind that reference may be
    // replaced during the wait.
    const Json body { { "expected_version", view.booking.value().version } };
    ProviderContainer *container = &m_container;
    const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = container->read(companionCommandsProvider.notifier());
    QPointer<CompanionClaimProgressState> self(this);
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    auto withdrawing = commands->execute<bool>(QStringLiteral("withdraw-claim-") + id, body, [repository, id, body](QString key) {
        // The inner lambda captures nothing and gets its values as parameters, which are copied
        // into the coroutine's frame. Captures would stay in the lambda object, a temporary that
        // is gone by the time the coroutine resumes.
        return [](std::shared_ptr<CompanionRepository> repository, QString id, Json body, QString key) -> QCoro::Task<bool> {
            auto sending = repository->bookingAction(id, QStringLiteral("withdraw-claim"), body, key);
            co_await std::move(sending);
            co_return true;
        }(repository, id, body, std::move(key));
    });
    const std::optional<bool> withdrawn = co_await std::move(withdrawing);
    // After a change of identity the providers serve another session, so they are left alone, and
    // the caller gets false even if the withdrawal went through.
    if (!self || container->read(sessionIdentityProvider) != identity)
        co_return false;
    // Called for both outcomes, with the flag telling whether the claim was withdrawn; a missing
    // result counts as not withdrawn.
    companionInvalidateStaffSchedule(*container, withdrawn.value_or(false));
    if (withdrawn.value_or(false))
        co_return true;
    // Without a confirmed withdrawal the booking is read again, since its status or version may
    // have moved on, for example because the buyer accepted in the meantime.
    container->invalidate(companionBookingProvider(id));
    co_return false;
}
