/*
 * Shows one replacement offer and carries out its three writes: the decision, the handover and the
 * request for a handover code. Each write takes the offer as the view had it, sends its version
 * along, and runs inside a screen action through the shared command runner, whose progress and
 * failure come back by recompute(). Afterwards the affected reads are invalidated so that the
 * listeners bring in the new state. Short notices are kept in the view and cleared later by a
 * serial number.
 */
#include "viewmodels/companion/companion_replacement_detail_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/companion/companion_replacement_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "viewmodels/companion/companion_staff_refresh.h"

#include <QPointer>

CompanionReplacementDetailState::CompanionReplacementDetailState(
    ProviderContainer &container, QString replacementId, Clock &clock)
    : ScreenStateHolder(CompanionReplacementDetailView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_clock(clock)
{
    // Gives screen actions a time in milliseconds from the monotonic clock, so a change of the
    // wall clock does not disturb it.
    setActionTime([&clock] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count());
    });
    CompanionReplacementDetailView view;
    view.replacementId = std::move(replacementId);
    // The id must be in the state before the lines below: both the listener and recompute() take
    // the provider's key from there.
    setState(view);
    m_detail = m_container.listen(companionReplacementDetailProvider(state().replacementId),
        [this](const AsyncValue<CompanionReplacement> &) { recompute(); });
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionReplacementDetailState::~CompanionReplacementDetailState() = default;

void CompanionReplacementDetailState::recompute()
{
    CompanionReplacementDetailView view = state();
    view.detail = m_container.read(companionReplacementDetailProvider(view.replacementId));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // No failure is shown while a command runs, so an earlier error disappears as soon as a new
    // attempt starts. The runner is shared, so its state may come from a command started
    // elsewhere.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

void CompanionReplacementDetailState::refresh()
{
    m_container.invalidate(companionReplacementDetailProvider(state().replacementId));
}

QCoro::Task<void> CompanionReplacementDetailState::pullRefresh()
{
    // The invalidation comes first so that the future stands for the new read, not for the value
    // already held.
    refresh();
    auto reading = m_container.future(companionReplacementDetailProvider(state().replacementId));
    // A failed read simply ends the pull; the error reaches the view through the detail it listens
    // to.
    try {
        (void)co_await std::move(reading);
    } catch (...) {
    }
}

// Renews the offer, the replacement lists and the booking whether or not the write succeeded,
// since a refusal can mean that the data on screen is outdated. The written flag matters to the
// staff schedule alone.
void CompanionReplacementDetailState::refreshRelated(const QString &bookingId, bool written)
{
    m_container.invalidate(companionReplacementDetailProvider(state().replacementId));
    m_container.invalidate(companionReplacementsProvider);
    m_container.invalidate(companionBookingProvider(bookingId));
    companionInvalidateStaffSchedule(m_container, written);
}

QCoro::Task<bool> CompanionReplacementDetailState::decide(CompanionReplacement offer, QString decision)
{
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // The version is that of the offer the user decided on, not one read again at this point.
    const Json body { { "expected_version", offer.version }, { "decision", JsonRead::toStd(decision) } };
    // The lambda writes to this local by reference. That works because decide() waits for the
    // action to finish before it returns the value.
    bool decided = false;
    auto run = [this, repository, commands, body, offer, &decided](ScreenAction &action) -> QCoro::Task<void> {
        const QString path = companionReplacementDecisionsPath(offer.id);
        // The runner supplies the key for the request. The server's reply is not used; getting
        // this far without an exception counts as success.
        CompanionCommands::Action<bool> post = [repository, body, path](QString key) -> QCoro::Task<bool> {
            auto posting = repository->command(path, body, std::move(key));
            co_await std::move(posting);
            co_return true;
        };
        // The name joins a prefix with the offer's id, so a decision, a handover and a code
        // request for the same offer stay distinct commands.
        auto executing = commands->execute<bool>(QStringLiteral("replace-") + offer.id, body, std::move(post));
        // An empty result means that the command did not complete; value_or(false) below turns it
        // into "not written" and "not decided".
        const std::optional<bool> done = co_await action.wait(std::move(executing));
        refreshRelated(offer.bookingId, done.value_or(false));
        decided = done.value_or(false);
    };
    auto running = runAction(std::move(run));
    (void)co_await std::move(running);
    co_return decided;
}

QCoro::Task<bool> CompanionReplacementDetailState::handover(CompanionReplacement offer, QString code)
{
    // A malformed code stops here with a notice: no action starts and no request is sent.
    if (!companionHandoverCodeValid(code)) {
        showNotice(kCodeInvalid);
        co_return false;
    }
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const Json body { { "expected_version", offer.version }, { "code", JsonRead::toStd(code) } };
    bool handed = false;
    auto run = [this, repository, commands, body, offer, &handed](ScreenAction &action) -> QCoro::Task<void> {
        const QString path = companionReplacementHandoverPath(offer.id);
        CompanionCommands::Action<bool> post = [repository, body, path](QString key) -> QCoro::Task<bool> {
            auto posting = repository->command(path, body, std::move(key));
            co_await std::move(posting);
            co_return true;
        };
        auto executing = commands->execute<bool>(QStringLiteral("handover-") + offer.id, body, std::move(post));
        // Same pattern as in decide(): the reads are renewed on either outcome, but the confirming
        // notice appears only after a success.
        const std::optional<bool> done = co_await action.wait(std::move(executing));
        refreshRelated(offer.bookingId, done.value_or(false));
        handed = done.value_or(false);
        if (handed)
            showNotice(kHandedOver);
    };
    auto running = runAction(std::move(run));
    (void)co_await std::move(running);
    co_return handed;
}

QCoro::Task<std::optional<CompanionCode>> CompanionReplacementDetailState::handoverCode(CompanionReplacement offer)
{
    // Without a booking version there is nothing to send as the expected version, so the caller
    // gets an empty result and no command starts.
    if (!offer.bookingVersion)
        co_return std::nullopt;
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // The request goes to the booking's path, so it carries the booking's version, unlike the two
    // writes above, which send the offer's own. The offer is named by replacement_id.
    const Json body { { "expected_version", *offer.bookingVersion }, { "action", "handover" },
        { "replacement_id", JsonRead::toStd(offer.id) } };
    std::optional<CompanionCode> shown;
    auto run = [this, repository, commands, body, offer, &shown](ScreenAction &action) -> QCoro::Task<void> {
        const QString path = companionReplacementCodePath(offer.bookingId);
        CompanionCommands::Action<CompanionCode> post = [repository, body, path](QString key) -> QCoro::Task<CompanionCode> {
            // The reply matters here: it is parsed into the code that the caller displays.
            auto posting = repository->write<CompanionCode>(path, body, std::move(key), &CompanionCode::fromJson);
            CompanionCode code = co_await std::move(posting);
            co_return code;
        };
        auto executing
            = commands->execute<CompanionCode>(QStringLiteral("handover-code-") + offer.id, body, std::move(post));
        shown = co_await action.wait(std::move(executing));
        // Just the detail is renewed, and only when no code came back, because the booking version
        // in it may be outdated. A code that arrives leaves the reads as they are.
        if (!shown)
            m_container.invalidate(companionReplacementDetailProvider(state().replacementId));
    };
    auto running = runAction(std::move(run));
    (void)co_await std::move(running);
    co_return shown;
}

void CompanionReplacementDetailState::showNotice(const QString &text)
{
    CompanionReplacementDetailView view = state();
    view.notice = text;
    // The serial rises even when the text is the same as before, so a repeated notice still counts
    // as new and gets its full time.
    ++view.noticeSerial;
    const quint64 serial = view.noticeSerial;
    setState(view);
    // The timer is not awaited, so the notice appears at once and showNotice() returns.
    fireAndForget(clearNoticeLater(serial));
}

QCoro::Task<void> CompanionReplacementDetailState::clearNoticeLater(quint64 serial)
{
    QPointer<CompanionReplacementDetailState> self(this);
    co_await sleepFor(m_clock, kNoticeDuration);
    // Clears just the notice this timer was started for. If notice 2 replaces notice 1 before the
    // first timer ends, that timer finds serial 2 instead of 1 and leaves the text alone; the
    // second timer removes it.
    if (!self || self->state().noticeSerial != serial)
        co_return;
    CompanionReplacementDetailView view = self->state();
    // The serial is left as it is, so the next notice gets a number not used before.
    view.notice.clear();
    self->setState(view);
}

void CompanionReplacementDetailState::dismissError()
{
    // Clears the error in the shared runner, not in this view; commandFailure follows through the
    // listener.
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
