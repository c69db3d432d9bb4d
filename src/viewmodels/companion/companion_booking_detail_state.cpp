/*
 * Keeps one booking's page current and turns provider changes into the view it draws. Changes of
 * the booking and of the command runner come in through subscriptions; recompute folds them into
 * one view, after which bookingChanged may query an open payment attempt and commandsChanged may
 * ask for an error dialog. The poll and the return to the foreground both go through refresh,
 * which runs loadLatest. Reloads work by invalidating a provider, so fresh data arrives through
 * the same subscriptions. Both payment paths record their attempts in m_queried, which stops the
 * automatic one from repeating them.
 */
#include "viewmodels/companion/companion_booking_detail_state.h"

#include "api/companion/companion_labels.h"
#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "async/fire_and_forget.h"
#include "viewmodels/companion/companion_order_state.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_pending_payments.h"
#include "stores/companion/companion_read_providers.h"
#include "utils/clock.h"

#include <QPointer>
#include <QTimer>

namespace {

bool detailAttemptOpen(const QString &status)
{
    return status == QLatin1String("CREATED") || status == QLatin1String("PENDING") || status == QLatin1String("UNKNOWN");
}

// Upper and lower case spellings both count, each compared exactly. With any other status
// loadLatest leaves the booking's pending payment entry in place.
bool detailAttemptSettled(const QString &status)
{
    for (const char *code : { "SUCCEEDED", "CLOSED", "FAILED", "succeeded", "closed", "failed" })
        if (status == QLatin1String(code))
            return true;
    return false;
}

bool detailBuyerOnSchedule(const std::optional<CompanionBooking> &booking)
{
    return booking && booking->viewerRole == QLatin1String("buyer") && booking->workflow == QLatin1String("scheduled_service_v1");
}

bool detailListsChanges(const CompanionBooking &booking)
{
    return booking.can(QStringLiteral("view_changes")) || booking.can(QStringLiteral("change"));
}

} // namespace

AsyncValue<CompanionBooking> CompanionBookingDetailView::shown() const
{
    // Repacked as plain data so that the body sees no loading state. A failed reload is no longer
    // loading, so it passes through below with its error.
    if (booking.isLoading() && booking.hasValue() && booking.value().isDirectDemand())
        return AsyncValue<CompanionBooking>::data(booking.value());
    return booking;
}

QString CompanionBookingDetailView::title() const
{
    // settled() is false during a reload, so the general title returns until the read ends, even
    // with a record at hand.
    return settled() ? companionOrderDetailTitle(booking.value()) : QStringLiteral("订单详情");
}

bool CompanionBookingDetailView::showsBanner() const
{
    // Tests the record alone, so a direct demand keeps the banner off while it reloads too.
    // Without a record the banner stays on, matching commandsChanged, which opens no dialog then.
    return !(booking.hasValue() && booking.value().isDirectDemand());
}

CompanionBookingDetailState::CompanionBookingDetailState(
    ProviderContainer &container, QString bookingId, Clock &clock, std::function<bool()> onTop, bool foreground)
    : ScreenStateHolder(CompanionBookingDetailView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_bookingId(std::move(bookingId))
    , m_clock(clock)
    , m_onTop(std::move(onTop))
    , m_foreground(foreground)
{
    m_booking = m_container.listen(companionBookingProvider(m_bookingId), [this](const AsyncValue<CompanionBooking> &) { bookingChanged(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { commandsChanged(); });
    recompute();
    // A failure the runner already holds when the page opens counts as seen and opens no dialog.
    m_lastFailure = state().commandFailure;
    m_poll = m_clock.createTimer();
    connect(m_poll.get(), &ClockTimer::timeout, this, &CompanionBookingDetailState::tick);
    m_poll->start(std::chrono::duration_cast<std::chrono::milliseconds>(kPollInterval), false);
}

CompanionBookingDetailState::~CompanionBookingDetailState() = default;

Instant CompanionBookingDetailState::now() const
{
    return m_clock.now();
}

void CompanionBookingDetailState::recompute()
{
    // Starts from the current view, so fields not read again here keep their values.
    CompanionBookingDetailView view = state();
    view.booking = m_container.read(companionBookingProvider(m_bookingId));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    if (m_listensChanges)
        view.changes = m_container.read(companionChangesProvider(m_bookingId));
    setState(view);
}

void CompanionBookingDetailState::bookingChanged()
{
    const AsyncValue<CompanionBooking> booking = m_container.read(companionBookingProvider(m_bookingId));
    // Subscribes once, at the first record that lists changes, and stays subscribed even if a
    // later record no longer does. The flag is set before the recompute below, which therefore
    // already reads the changes.
    if (!m_listensChanges && booking.hasValue() && detailListsChanges(booking.value())) {
        m_listensChanges = true;
        m_changes = m_container.listen(
            companionChangesProvider(m_bookingId), [this](const AsyncValue<CompanionPage<CompanionChange>> &) { recompute(); });
    }
    recompute();
    // During a reload the value is still the earlier record, so only a finished read may start a
    // query.
    if (!booking.isLoading() && !booking.hasError() && booking.hasValue())
        queryOpenAttempt(booking.value());
}

void CompanionBookingDetailState::queryOpenAttempt(const CompanionBooking &booking)
{
    if (!detailBuyerOnSchedule(booking))
        return;
    // Takes one attempt per change. With A "CLOSED", B "PENDING" and C "CREATED", the first read
    // queues B; checkAttempt then invalidates the booking, and the record that follows queues C if
    // it is still open.
    for (const CompanionPayment &attempt : booking.paymentAttempts) {
        if (!detailAttemptOpen(attempt.status) || m_queried.contains(attempt.id))
            continue;
        // Marked before the query is queued, so a second notification that comes before the timer
        // fires does not queue it again.
        m_queried.insert(attempt.id);
        const QString id = attempt.id;
        // Right after the change that brought the attempt, not inside the provider's notification.
        QTimer::singleShot(0, this, [this, id] { fireAndForget(checkAttempt(id)); });
        return;
    }
}

void CompanionBookingDetailState::commandsChanged()
{
    recompute();
    const std::exception_ptr failure = state().commandFailure;
    // Compares exception objects, not their texts: a notification that repeats the same failure
    // opens nothing, while a new exception with the same text does.
    const bool turnedFailed = failure && failure != m_lastFailure;
    // Stored before the early returns, so a failure that got no dialog is not taken for a new one
    // at the next notification.
    m_lastFailure = failure;
    if (!turnedFailed || m_dialogOpen)
        return;
    const std::optional<CompanionBooking> &record = state().booking.maybeValue();
    if (!record || !record->isDirectDemand())
        return;
    m_dialogOpen = true;
    m_dialogFailure = failure;
    Q_EMIT errorDialogRequested(failureText(failure, FailureTextDomain::companion));
}

void CompanionBookingDetailState::errorDialogClosed()
{
    if (!m_dialogOpen)
        return;
    m_dialogOpen = false;
    // Flag and stored failure are cleared before the runner is touched, so a commandsChanged set
    // off by dismissError finds the dialog closed.
    const std::exception_ptr opened = std::exchange(m_dialogFailure, nullptr);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const AsyncValue<std::monostate> now = commands->state();
    // A command started or failed since the dialog opened has its own state, which must not be
    // wiped here.
    if (!now.isLoading() && now.error() == opened)
        commands->dismissError();
}

void CompanionBookingDetailState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

void CompanionBookingDetailState::retry()
{
    m_container.invalidate(companionBookingProvider(m_bookingId));
}

void CompanionBookingDetailState::retryChanges()
{
    m_container.invalidate(companionChangesProvider(m_bookingId));
}

void CompanionBookingDetailState::setForeground(bool foreground)
{
    m_foreground = foreground;
    // Skips the tests of tick, so a finished booking or one whose read failed is read again as
    // well.
    if (foreground)
        fireAndForget(refresh());
}

void CompanionBookingDetailState::tick()
{
    // Without an onTop callback the page counts as top-most.
    if (!m_foreground || (m_onTop && !m_onTop()))
        return;
    const CompanionBookingDetailView &view = state();
    // After a failed read the poll stays idle until another path, such as retry or a return to the
    // foreground, brings a good record.
    if (view.booking.isLoading() || view.booking.hasError() || m_container.read(companionCommandsProvider).isLoading()
        || !view.booking.hasValue() || companionOrderIsTerminal(view.booking.value()))
        return;
    fireAndForget(refresh());
}

QCoro::Task<void> CompanionBookingDetailState::refresh()
{
    QPointer<CompanionBookingDetailState> self(this);
    return m_refresh.run([self]() -> QCoro::Task<void> {
        // The page may be gone when the flight starts, so a task that ends at once stands in. Its
        // lambda captures nothing, because a coroutine would read captures from a closure that is
        // already destroyed.
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->loadLatest();
    });
}

QCoro::Task<void> CompanionBookingDetailState::loadLatest()
{
    // Runs to its end even when the page goes away meanwhile; every step that needs the page checks self.
    QPointer<CompanionBookingDetailState> self(this);
    // Local copies, because the members go away with the page while this coroutine may still be
    // suspended.
    ProviderContainer *container = &m_container;
    const QString id = m_bookingId;
    // Read before the invalidation below, since the choice of the attempt rests on the record the
    // page already had. Without one no payment is queried and only the booking is reloaded.
    const std::optional<CompanionBooking> prior = container->read(companionBookingProvider(id)).maybeValue();
    // The same viewers as for the cancellation block of companionBookingRows; its requests have a
    // provider of their own, which a reload of the booking does not cover.
    if (prior && prior->isDirectDemand()
        && (prior->viewerRole == QLatin1String("buyer") || prior->viewerRole == QLatin1String("provider")))
        container->invalidate(companionCancellationRequestsProvider(id));
    const bool buyerOnSchedule = detailBuyerOnSchedule(prior);
    std::optional<QString> attempt;
    if (buyerOnSchedule) {
        const QMap<QString, QString> pending = container->read(companionPendingPaymentsProvider);
        if (pending.contains(id))
            attempt = pending.value(id);
    }
    container->invalidate(companionBookingProvider(id));
    bool queried = false;
    std::exception_ptr failure;
    try {
        // A pending payment noted for this booking wins; otherwise the first open attempt of the
        // earlier record is taken.
        if (buyerOnSchedule && !attempt) {
            for (const CompanionPayment &open : prior->paymentAttempts)
                if (detailAttemptOpen(open.status)) {
                    attempt = open.id;
                    break;
                }
        }
        if (buyerOnSchedule && attempt) {
            // Keeps queryOpenAttempt from asking again when the reloaded booking arrives. This
            // path does not consult the set itself, so an attempt that stays open is queried at
            // each refresh.
            self->m_queried.insert(*attempt);
            queried = true;
            const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
            auto reading = repository->payment(*attempt);
            const CompanionPayment payment = co_await std::move(reading);
            if (!self)
                co_return;
            if (detailAttemptSettled(payment.status))
                container->read(companionPendingPaymentsProvider.notifier())->forget(id);
        }
    } catch (...) {
        // Kept rather than rethrown: a failed payment query becomes a notice, and the booking is
        // still read again.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        Q_EMIT self->notice(failureText(failure, FailureTextDomain::companion));
    // The reload above began before the payment's answer, so its record may still show the old
    // payment state.
    if (queried)
        container->invalidate(companionBookingProvider(id));
    // Waiting here keeps the refresh running until the booking has arrived, so calls made
    // meanwhile join it.
    try {
        auto next = container->future(companionBookingProvider(id));
        co_await std::move(next);
    } catch (...) {
        // A failed read shows in the page's error view.
    }
}

// Queries one attempt through the command runner, unlike loadLatest, which asks the repository
// directly. The id is taken by value because the coroutine outlives the caller's string.
QCoro::Task<void> CompanionBookingDetailState::checkAttempt(QString attemptId)
{
    QPointer<CompanionBookingDetailState> self(this);
    ProviderContainer *container = &m_container;
    const QString id = m_bookingId;
    const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = container->read(companionCommandsProvider.notifier());
    // The runner's idempotency key is not sent with this read.
    auto querying = commands->execute<CompanionPayment>(QStringLiteral("payment-query-") + attemptId, Json::object(),
        [repository, attemptId](QString) { return repository->payment(attemptId); });
    const std::optional<CompanionPayment> payment = co_await std::move(querying);
    if (!self)
        co_return;
    // Without a payment there is no notice, but the booking is invalidated either way, which also
    // lets the next open attempt have its turn.
    if (payment)
        Q_EMIT self->notice(companionPaymentStatus(payment->status));
    container->invalidate(companionBookingProvider(id));
}
