/*
 * Shows one change of a booking and sends the viewer's decision on it. recompute folds the change,
 * the booking and the command runner's state into the view, and body picks from it what can be
 * shown, checking that both records carry the ids the page was opened with. decide takes its
 * permission from body and companionChangeDecisions, sends through the command runner and then has
 * the affected records read again. Decisions that cost money are refused by decide and have to be
 * carried out elsewhere, with reloadAfterDecision called afterwards.
 */
#include "viewmodels/companion/companion_change_detail_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_change_providers.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"

#include <QPointer>

namespace {

const QList<CompanionChangeDecision> &changeDecisionOrder()
{
    // The order of the entries is the order of the buttons, however the change lists its allowed
    // actions. An allowed action without an entry here is not offered.
    static const QList<CompanionChangeDecision> order {
        { QStringLiteral("accept"), QStringLiteral("同意变更") },
        { QStringLiteral("reject"), QStringLiteral("拒绝变更") },
        { QStringLiteral("confirm"), QStringLiteral("确认变更生效") },
        { QStringLiteral("pay"), QStringLiteral("确认并支付差额") },
    };
    return order;
}

// The parameters are taken by value and live in the coroutine's frame until the command ends, so
// the sending needs neither the page nor the lambda that started it. The command's own result is
// dropped: true means that it ended without an exception.
QCoro::Task<bool> sendCompanionChangeDecision(
    std::shared_ptr<CompanionRepository> repository, QString path, Json body, QString key)
{
    auto sending = repository->command(std::move(path), std::move(body), std::move(key));
    co_await std::move(sending);
    co_return true;
}

} // namespace

QList<CompanionChangeDecision> companionChangeDecisions(const CompanionChange &change, const CompanionBooking &booking)
{
    QList<CompanionChangeDecision> offered;
    if (booking.workflow != QStringLiteral("scheduled_service_v1"))
        return offered;
    const bool buyer = booking.viewerRole == QLatin1String("buyer");
    for (const CompanionChangeDecision &decision : changeDecisionOrder()) {
        if (!change.allowedActions.contains(decision.key))
            continue;
        // With accept, reject and pay allowed, the buyer is offered all three and any other viewer
        // only accept and reject.
        if (!buyer && decision.key != QLatin1String("accept") && decision.key != QLatin1String("reject"))
            continue;
        offered.append(decision);
    }
    return offered;
}

bool companionChangeDecisionPays(const CompanionChange &change, const QString &decision)
{
    // A confirm with a difference of 0 or less is sent as a plain command; from 1 minor unit on it
    // has to be paid.
    return decision == QLatin1String("pay") || (decision == QLatin1String("confirm") && change.differenceMinor > 0);
}

CompanionChangeDetailState::CompanionChangeDetailState(ProviderContainer &container, QString bookingId, QString changeId)
    : ScreenStateHolder(CompanionChangeDetailView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_bookingId(std::move(bookingId))
    , m_changeId(std::move(changeId))
{
    m_change = m_container.listen(
        companionChangeDetailProvider(m_changeId), [this](const AsyncValue<CompanionChange> &) { recompute(); });
    m_booking = m_container.listen(
        companionBookingProvider(m_bookingId), [this](const AsyncValue<CompanionBooking> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionChangeDetailState::~CompanionChangeDetailState() = default;

void CompanionChangeDetailState::recompute()
{
    CompanionChangeDetailView view = state();
    view.change = m_container.read(companionChangeDetailProvider(m_changeId));
    view.booking = m_container.read(companionBookingProvider(m_bookingId));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

CompanionChangeDetailView::Body CompanionChangeDetailState::body() const
{
    using Body = CompanionChangeDetailView::Body;
    const CompanionChangeDetailView &view = state();
    // The change is judged before the booking, so if both reads fail, the change's failure is the
    // one shown. A value still held during a reload or beside an error does not count as read,
    // which also keeps decide from acting on it.
    if (view.change.isLoading() || view.change.hasError() || !view.change.hasValue())
        return Body::changeRead;
    const CompanionChange &change = view.change.value();
    // The change is read by its own id alone, so a change of another booking would load just as
    // well; comparing its booking id keeps it off this page.
    if (change.id != m_changeId || change.bookingId != m_bookingId)
        return Body::mismatch;
    if (view.booking.isLoading() || view.booking.hasError() || !view.booking.hasValue())
        return Body::bookingRead;
    const CompanionBooking &booking = view.booking.value();
    if (booking.id != m_bookingId)
        return Body::mismatch;
    // With other roles turned away here, the viewer who is not the buyer in
    // companionChangeDecisions can only be the provider when decide asks.
    if (booking.viewerRole != QLatin1String("buyer") && booking.viewerRole != QLatin1String("provider"))
        return Body::viewerRefused;
    return Body::content;
}

void CompanionChangeDetailState::refresh()
{
    m_container.invalidate(companionChangeDetailProvider(m_changeId));
    m_container.invalidate(companionBookingProvider(m_bookingId));
}

void CompanionChangeDetailState::retryChange()
{
    m_container.invalidate(companionChangeDetailProvider(m_changeId));
}

void CompanionChangeDetailState::retryBooking()
{
    m_container.invalidate(companionBookingProvider(m_bookingId));
}

void CompanionChangeDetailState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

void CompanionChangeDetailState::reloadAfterDecision()
{
    m_container.invalidate(companionChangeDetailProvider(m_changeId));
    m_container.invalidate(companionChangesProvider(m_bookingId));
    m_container.invalidate(companionBookingProvider(m_bookingId));
}

QCoro::Task<bool> CompanionChangeDetailState::decide(QString decision)
{
    const CompanionChangeDetailView &view = state();
    if (view.commandRunning || body() != CompanionChangeDetailView::Body::content)
        co_return false;
    // Copied before the coroutine suspends: view refers to the holder's state, which recompute
    // replaces while the command runs.
    const CompanionChange change = view.change.value();
    bool offered = false;
    for (const CompanionChangeDecision &one : companionChangeDecisions(change, view.booking.value()))
        offered = offered || one.key == decision;
    // The offer is worked out again from the current reads, so a press on a button that no longer
    // applies sends nothing.
    if (!offered || companionChangeDecisionPays(change, decision))
        co_return false;

    const bool confirming = decision == QLatin1String("confirm");
    // The version is that of the change the viewer saw. A confirm has a path of its own and needs
    // no further field, while accept and reject share one path and are told apart by "decision":
    // accepting change c1 posts to "/changes/c1/decisions" with "accept".
    Json body { { "expected_version", change.version } };
    if (!confirming)
        body["decision"] = decision.toStdString();
    const QString path = QStringLiteral("/changes/") + companionPathSegment(change.id)
        + (confirming ? QStringLiteral("/confirm") : QStringLiteral("/decisions"));
    // The page may be destroyed while the command runs, so what is used after the wait is held in
    // locals; the container outlives the holder.
    ProviderContainer *container = &m_container;
    const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = container->read(companionCommandsProvider.notifier());
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    QPointer<CompanionChangeDetailState> self(this);
    auto action = [repository, path, body](QString key) { return sendCompanionChangeDecision(repository, path, body, std::move(key)); };
    auto deciding = commands->execute<bool>(QStringLiteral("change-") + change.id + QStringLiteral("-") + decision, body, action);
    const std::optional<bool> sent = co_await std::move(deciding);
    // If the page is gone or the session now has another identity, the outcome no longer concerns
    // this viewer and nothing is read again.
    if (!self || container->read(sessionIdentityProvider) != identity)
        co_return false;
    self->reloadAfterDecision();
    co_return sent.value_or(false);
}
