/*
 * Shows a booking's cancellation requests and lets the buyer file one or the staff member decide
 * one. The view joins the booking handed in by the page with the request list, the booking's
 * loading flag and the command runner's state, which recompute reads from their providers. Both
 * writes follow one path: check the view, set a flag, run the command, and touch the holder again
 * only if it still lives. A request whose outcome is unknown leaves its body in the view, and the
 * next request sends that body unchanged. A decision is checked twice, before and after the
 * confirmation, because the list may change in between.
 */
#include "viewmodels/companion/companion_cancellation_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"

#include <QPointer>

namespace {

// Gives the runner a bool in place of the repository's result; a failure leaves through the
// co_await as an exception. The parameters are taken by value so that the coroutine owns them
// while the call runs.
QCoro::Task<bool> sendCancellationRequest(
    std::shared_ptr<CompanionRepository> repository, QString bookingId, Json body, QString key)
{
    auto sending = repository->requestCancellation(std::move(bookingId), std::move(body), std::move(key));
    (void)co_await std::move(sending);
    co_return true;
}

QCoro::Task<bool> sendCancellationDecision(
    std::shared_ptr<CompanionRepository> repository, QString requestId, Json body, QString key)
{
    auto sending = repository->decideCancellation(std::move(requestId), std::move(body), std::move(key));
    (void)co_await std::move(sending);
    co_return true;
}

} // namespace

bool CompanionCancellationView::applies() const
{
    return booking.sourceKind == QLatin1String("direct_demand_v1") && (buyer() || staff());
}

// True when the loaded list holds a request of another booking; request() then refuses to send. A
// list without a value counts as not foreign.
bool CompanionCancellationView::foreign() const
{
    if (!requests.hasValue())
        return false;
    for (const CompanionCancellationRequest &request : requests.value().items)
        if (request.bookingId != booking.id)
            return true;
    return false;
}

bool CompanionCancellationView::canRequest() const
{
    if (!buyer() || !inService())
        return false;
    // One pending request blocks another. Without a loaded list this still answers true, so
    // request() checks separately that the list has settled.
    if (requests.hasValue())
        for (const CompanionCancellationRequest &request : requests.value().items)
            if (request.status == QLatin1String("pending"))
                return false;
    return true;
}

QString CompanionCancellationView::keptReason() const
{
    return keptBody ? QString::fromStdString(keptBody->value("reason", std::string())) : QString();
}

QString CompanionCancellationView::statusText(const QString &status) const
{
    if (status == QLatin1String("pending"))
        return QStringLiteral("等待接单人员处理，服务继续");
    // The wording depends on the booking as well: that the service continues is said only while it
    // is in service.
    if (status == QLatin1String("rejected"))
        return inService() ? QStringLiteral("接单人员未同意取消，服务继续") : QStringLiteral("本次取消申请未获同意");
    if (status == QLatin1String("accepted"))
        return QStringLiteral("双方已同意取消，服务已结束");
    if (status == QLatin1String("expired"))
        return QStringLiteral("订单状态已变化，原取消申请已失效");
    // A status not known here asks the user to refresh instead of claiming an outcome.
    return QStringLiteral("取消申请状态待确认，请刷新查看");
}

bool CompanionCancellationView::offersDecision(const CompanionCancellationRequest &request, const QString &decision) const
{
    return staff() && inService() && request.status == QLatin1String("pending") && request.can(decision);
}

CompanionCancellationState::CompanionCancellationState(ProviderContainer &container, CompanionBooking booking)
    : ScreenStateHolder(CompanionCancellationView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_bookingId(booking.id)
{
    CompanionCancellationView view;
    view.booking = std::move(booking);
    // Comes before the listeners and recompute, which copies the state and would otherwise work on
    // an empty booking.
    setState(view);
    m_requests = m_container.listen(companionCancellationRequestsProvider(m_bookingId),
        [this](const AsyncValue<CompanionPage<CompanionCancellationRequest>> &) { recompute(); });
    m_booking = m_container.listen(
        companionBookingProvider(m_bookingId), [this](const AsyncValue<CompanionBooking> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionCancellationState::~CompanionCancellationState() = default;

void CompanionCancellationState::recompute()
{
    CompanionCancellationView view = state();
    view.requests = m_container.read(companionCancellationRequestsProvider(m_bookingId));
    // Only the loading flag is taken from the booking provider; the booking itself changes through
    // setBooking.
    view.bookingLoading = m_container.read(companionBookingProvider(m_bookingId)).isLoading();
    view.commandRunning = m_container.read(companionCommandsProvider).isLoading();
    setState(view);
}

void CompanionCancellationState::setBooking(const CompanionBooking &booking)
{
    // The subscriptions are bound to the id given at construction, so another booking would be
    // shown with the wrong requests.
    if (booking.id != m_bookingId)
        return;
    CompanionCancellationView view = state();
    view.booking = booking;
    setState(view);
}

void CompanionCancellationState::refresh()
{
    m_container.invalidate(companionBookingProvider(m_bookingId));
    m_container.invalidate(companionCancellationRequestsProvider(m_bookingId));
}

std::optional<CompanionCancellationRequest> CompanionCancellationState::loadedRequest(const QString &requestId) const
{
    const AsyncValue<CompanionPage<CompanionCancellationRequest>> requests
        = m_container.read(companionCancellationRequestsProvider(m_bookingId));
    // A list being read again counts as absent even if it still has its old value, so no decision
    // rests on an outdated version.
    if (requests.isLoading() || requests.hasError() || !requests.hasValue())
        return std::nullopt;
    for (const CompanionCancellationRequest &request : requests.value().items)
        if (request.id == requestId)
            return request;
    return std::nullopt;
}

QCoro::Task<bool> CompanionCancellationState::request(QString reason)
{
    CompanionCancellationView view = state();
    if (view.requesting || view.commandRunning)
        co_return false;
    const QString trimmed = reason.trimmed();
    // An empty reason is accepted when a body is kept, because that body brings its own reason.
    if (!view.keptBody && trimmed.isEmpty()) {
        view.reasonError = CompanionCancellationView::kReasonRequired;
        setState(view);
        co_return false;
    }
    view.reasonError.clear();
    setState(view);
    if (!view.buyer() || !view.inService())
        co_return false;
    // This holds for a kept body too: if the list now shows a pending request, canRequest is false
    // and nothing is sent again.
    if (view.requests.isLoading() || view.requests.hasError() || !view.requests.hasValue() || view.foreign() || !view.canRequest())
        co_return false;

    // Remembered before keptBody is set below, so the end can tell a body kept from an earlier try
    // from one made for this try.
    const bool wasKept = view.keptBody.has_value();
    // A kept body wins over new input. If version 4 with reason A was kept and the user now types
    // B, version 4 with A is sent.
    const Json body = view.keptBody.value_or(Json { { "expected_version", view.booking.version }, { "reason", trimmed.toStdString() } });
    // The flag and the body are in the state before the wait, so a second tap returns at the first
    // check.
    view.requesting = true;
    view.keptBody = body;
    setState(view);

    ProviderContainer *container = &m_container;
    const QString bookingId = m_bookingId;
    const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = container->read(companionCommandsProvider.notifier());
    const std::weak_ptr<CompanionCommands> runner = commands;
    // The holder may be destroyed while the command runs; self is tested before any member is used
    // again.
    QPointer<CompanionCancellationState> self(this);
    auto action = [repository, bookingId, body](QString key) { return sendCancellationRequest(repository, bookingId, body, std::move(key)); };
    auto requesting = commands->execute<bool>(QStringLiteral("request-cancellation-") + bookingId, body, action);
    const std::optional<bool> sent = co_await std::move(requesting);
    if (!self)
        co_return false;
    // Taken afresh because recompute may have updated the view during the wait; writing back the
    // earlier copy would undo that.
    CompanionCancellationView after = self->state();
    after.requesting = false;
    const std::shared_ptr<CompanionCommands> used = runner.lock();
    // An empty result, from a command that failed or did not start, counts as not sent.
    if (sent.value_or(false)) {
        after.keptBody.reset();
        self->setState(after);
        self->refresh();
        co_return true;
    }
    const AsyncValue<std::monostate> outcome = used ? used->state() : AsyncValue<std::monostate>::data({});
    // A failure with a known outcome ends this try. The body is dropped, so the next request is
    // built from the reason and version of that moment, and the lists are read again.
    if (outcome.hasError() && !companionCommandOutcomeUnknown(outcome.error())) {
        after.keptBody.reset();
        self->setState(after);
        self->refresh();
        co_return false;
    }
    // The service may have taken it: the next tap sends this body again under the same key. A write the runner
    // did not start leaves the body as it was.
    if (!outcome.hasError() && !wasKept)
        after.keptBody.reset();
    self->setState(after);
    co_return false;
}

QCoro::Task<void> CompanionCancellationState::decide(QString requestId, QString decision, Confirm confirm)
{
    CompanionCancellationView view = state();
    if (view.deciding || view.requesting || view.commandRunning)
        co_return;
    const std::optional<CompanionCancellationRequest> shown = loadedRequest(requestId);
    // Checks the loaded request and the booking again, whatever the page offered.
    if (!shown || !shown->can(decision) || !view.staff() || !view.inService() || shown->bookingId != m_bookingId)
        co_return;
    ProviderContainer *container = &m_container;
    // Noted before the question is asked, so a change of session while the dialog is open can be
    // noticed.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    // Set before the dialog opens, so a second tap cannot ask again while the first question is
    // open.
    view.deciding = true;
    setState(view);
    QPointer<CompanionCancellationState> self(this);
    const auto finish = [&self] {
        if (!self)
            return;
        CompanionCancellationView done = self->state();
        done.deciding = false;
        self->setState(done);
    };

    auto asking = confirm(decision);
    const bool yes = co_await std::move(asking);
    // Tested before the container is used, as the container is only sure to live as long as the
    // holder.
    if (!self)
        co_return;
    if (!yes || container->read(sessionIdentityProvider) != identity) {
        finish();
        co_return;
    }
    const std::optional<CompanionCancellationRequest> current = self->loadedRequest(requestId);
    // The answer counts only for the request as it was shown. If version 3 was on screen and the
    // list now holds version 4, nothing is sent and the user has to decide again. A list that is
    // loading at this moment ends the flow the same way.
    if (!current || current->version != shown->version || !current->can(decision) || current->bookingId != m_bookingId) {
        finish();
        co_return;
    }
    const Json body { { "expected_version", current->version }, { "decision", decision.toStdString() } };
    const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = container->read(companionCommandsProvider.notifier());
    auto action = [repository, requestId, body](QString key) { return sendCancellationDecision(repository, requestId, body, std::move(key)); };
    // The key carries the request's id, not the booking's, so each request is decided under its
    // own key.
    auto deciding = commands->execute<bool>(QStringLiteral("decide-cancellation-") + requestId, body, action);
    const std::optional<bool> sent = co_await std::move(deciding);
    if (!self)
        co_return;
    // On success the bookings lists read themselves again on the runner's change.
    if (sent.value_or(false))
        self->refresh();
    // Runs whether or not the decision went through, so the buttons do not stay blocked after a
    // failure.
    finish();
}
