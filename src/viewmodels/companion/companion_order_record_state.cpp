/*
 * Follows one order record and the shared command runner, and lets the buyer have a payment
 * checked. Both subscriptions call recompute(), which copies the state and replaces only the
 * record and the runner's fields, so a notice or a running query is kept. refreshDetail() is the
 * common way to read again, used by reload() and twice by queryPayment(): once to verify the
 * record and once to show the outcome. The query tests after every await that the holder and the
 * account are still the same.
 */
#include "viewmodels/companion/companion_order_record_state.h"

#include "api/client/api_exception.h"
#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_order_record_providers.h"
#include "stores/companion/companion_read_providers.h"

#include <QPointer>

namespace {

// Also receives the exception that queryPayment() throws itself when the record does not fit.
QString orderRecordCheckFailure(const std::exception_ptr &error)
{
    if (companionRecordIsUnavailable(error))
        return CompanionOrderRecordState::kUnavailableNotice;
    return failureText(error, FailureTextDomain::companion);
}

} // namespace

CompanionOrderRecordState::CompanionOrderRecordState(ProviderContainer &container, CompanionOrderRecordKey key)
    : ScreenStateHolder(CompanionOrderRecordView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
{
    CompanionOrderRecordView view;
    view.key = std::move(key);
    setState(view);
    m_record = m_container.listen(companionOrderRecordProvider(state().key),
        [this](const AsyncValue<CompanionOrderRecord> &) { recompute(); });
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionOrderRecordState::~CompanionOrderRecordState() = default;

void CompanionOrderRecordState::recompute()
{
    CompanionOrderRecordView view = state();
    view.record = m_container.read(companionOrderRecordProvider(view.key));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

QCoro::Task<CompanionOrderRecord> CompanionOrderRecordState::refreshDetail()
{
    const CompanionOrderRecordKey key = state().key;
    // A dispute record leaves the booking's entry alone; the other kinds have it read again
    // together with the record.
    if (key.kind != CompanionRecordKind::dispute)
        m_container.invalidate(companionBookingProvider(key.bookingId));
    m_container.invalidate(companionOrderRecordProvider(key));
    // Asked for after the invalidation, so the task stands for the new read and not for the value
    // held before.
    return m_container.future(companionOrderRecordProvider(key));
}

QCoro::Task<void> CompanionOrderRecordState::reload()
{
    auto reading = refreshDetail();
    try {
        (void)co_await std::move(reading);
    } catch (...) {
    }
}

void CompanionOrderRecordState::notify(const QString &text)
{
    CompanionOrderRecordView view = state();
    view.notice = text;
    // The same text can be reported twice in a row; the serial still makes the second notice
    // differ from the first.
    ++view.noticeSerial;
    setState(view);
}

QCoro::Task<void> CompanionOrderRecordState::queryPayment()
{
    if (state().querying)
        co_return;
    QPointer<CompanionOrderRecordState> self(this);
    // Taken as a local because the lambda below may run after the holder is gone, when m_container
    // can no longer be reached. The container outlives both.
    ProviderContainer &container = m_container;
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    const QString recordId = state().key.recordId;
    const auto sameSession = [&container, identity] { return container.read(sessionIdentityProvider) == identity; };
    CompanionOrderRecordView view = state();
    view.querying = true;
    setState(view);

    // Each stage checks the screen and the account again: after a change of account nothing more is shown.
    std::exception_ptr failure;
    bool dropped = false;
    try {
        auto reading = refreshDetail();
        const CompanionOrderRecord record = co_await std::move(reading);
        dropped = !self || !sameSession();
        // The payment is queried only for the buyer and only if the record carries that very
        // payment: a record id "p1" against a payment "p2" throws. The handler below catches it,
        // so it ends as a notice like a failed request.
        if (!dropped && (record.booking.viewerRole != QLatin1String("buyer") || !record.payment || record.payment->id != recordId))
            throw companionRecordUnavailable();
        // A booking under another workflow gets a notice, and no payment request is made.
        if (!dropped && record.booking.workflow != QLatin1String("scheduled_service_v1")) {
            notify(kOtherWorkflow);
        } else if (!dropped) {
            const std::shared_ptr<CompanionRepository> repository = container.read(companionRepositoryProvider);
            auto checking = repository->payment(recordId);
            (void)co_await std::move(checking);
            // The answer of the payment request is not used directly; the record is read once more
            // so that the view shows its effect, and success is announced only after that.
            dropped = !self || !sameSession();
            if (!dropped) {
                auto again = self->refreshDetail();
                (void)co_await std::move(again);
                dropped = !self || !sameSession();
                if (!dropped)
                    self->notify(kChecked);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure is told only to the account that asked. The flag below is cleared in either case,
    // or every later query would return at once.
    if (failure && sameSession())
        self->notify(orderRecordCheckFailure(failure));
    CompanionOrderRecordView done = self->state();
    done.querying = false;
    self->setState(done);
}

void CompanionOrderRecordState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
