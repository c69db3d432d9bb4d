/*
 * Keeps the view of one calendar month in step with its providers and runs the two write flows,
 * add and remove. The view is rebuilt from the month provider and the command runner whenever
 * either reports a change, while the month, the selected day and the busy flag are set here. Each
 * flow marks the page busy, asks through the prompts, sends one command through the shared runner,
 * and then either shows the runner's failure or invalidates what the write may have changed. A
 * change of month must reach the state before watchMonth is called, because the subscription takes
 * its month from there.
 */
#include "viewmodels/companion/companion_calendar_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/companion/companion_staff_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace {

// The view's month is kept as a first day, so months compare with plain equality and one month
// maps to one provider argument.
QDate calendarMonthOf(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// A whole-day entry is named by its date range; one without a label gets the general sentence
// about declared periods.
QString calendarRemovalText(const CompanionCalendarEntry &entry, const std::optional<QString> &label)
{
    QString text = label ? QStringLiteral("将移除") + *label + QStringLiteral("的整段可接日期，已有预约不受影响。")
                         : QStringLiteral("只会移除你设置的可接时段，已有预约不受影响。");
    if (companionCalendarAvailable(entry))
        text += QStringLiteral("全部可接时段移除后，恢复全天可接。");
    return text;
}

} // namespace

// One flow at a time, and the next may start as soon as the last ended: the flows' own busy flag is the guard.
CompanionCalendarState::CompanionCalendarState(
    ProviderContainer &container, Clock &clock, CompanionCalendarPrompts prompts)
    : ScreenStateHolder(CompanionCalendarView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_clock(clock)
    , m_prompts(std::move(prompts))
{
    CompanionCalendarView view;
    view.selected = today();
    view.month = calendarMonthOf(view.selected);
    // The month has to be in the state before watchMonth below reads it.
    setState(view);
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    watchMonth();
}

CompanionCalendarState::~CompanionCalendarState() = default;

QDate CompanionCalendarState::today() const
{
    return companionCalendarDate(m_clock.now());
}

void CompanionCalendarState::watchMonth()
{
    // The month no longer shown loses its last watcher here and is dropped.
    m_month = m_container.listen(companionProviderMonthProvider(state().month),
        [this](const AsyncValue<CompanionPage<CompanionCalendarEntry>> &) { recompute(); });
    // Called directly so that the view takes up the new month's entries without waiting for that
    // provider to change.
    recompute();
}

void CompanionCalendarState::recompute()
{
    // Starts from a copy of the current state, so the month, the selected day and the busy flag
    // survive a provider change.
    CompanionCalendarView view = state();
    view.entries = m_container.read(companionProviderMonthProvider(view.month));
    view.commandRunning = m_container.read(companionCommandsProvider).isLoading();
    setState(view);
}

void CompanionCalendarState::setBusy(bool busy)
{
    CompanionCalendarView view = state();
    view.busy = busy;
    setState(view);
}

void CompanionCalendarState::moveMonth(int delta)
{
    CompanionCalendarView view = state();
    // Adding months to a first day gives a first day again: 2027-01-01 plus 1 is 2027-02-01.
    view.month = view.month.addMonths(delta);
    view.selected = view.month;
    setState(view);
    watchMonth();
}

void CompanionCalendarState::select(QDate date)
{
    // The grid also holds cells of the neighbouring months; choosing one of those changes nothing.
    if (calendarMonthOf(date) != state().month)
        return;
    CompanionCalendarView view = state();
    view.selected = date;
    setState(view);
}

void CompanionCalendarState::refresh()
{
    m_container.invalidate(companionProviderMonthProvider(state().month));
}

void CompanionCalendarState::dismissCommandError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

void CompanionCalendarState::invalidateAfterWrite()
{
    // Given without a month, so that the other months are read again too: a declared range can
    // cross a month's end.
    m_container.invalidate(companionProviderMonthProvider);
    m_container.invalidate(companionCalendarProvider);
    m_container.invalidate(companionProviderOrdersProvider);
}

std::optional<QString> CompanionCalendarState::takeCommandError()
{
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    // While a command is loading there is no settled failure to take.
    if (commands.isLoading() || !commands.hasError())
        return std::nullopt;
    // The text is taken before the dismissal, which clears the error it is made from; taking it
    // here also keeps the same failure from being shown twice.
    const QString message = failureText(commands.error(), FailureTextDomain::companion);
    dismissCommandError();
    return message;
}

QCoro::Task<bool> CompanionCalendarState::add()
{
    if (state().busy)
        co_return false;
    // Shared between this coroutine and the body, so the result can still be read after the wait,
    // when the holder may be gone. It stays false on every early exit.
    auto declared = std::make_shared<bool>(false);
    auto body = [this, declared](ScreenAction &action) -> QCoro::Task<void> {
        // Set before the first wait, so a second add or remove sees it and returns false.
        setBusy(true);
        const QPointer<CompanionCalendarState> self(this);
        // Clears busy on every way out: a cancelled sheet, an inverted range, a failed command or
        // success. The QPointer is needed because the holder may be destroyed during a wait.
        const auto settled = qScopeGuard([self] {
            if (self)
                self->setBusy(false);
        });
        const QDate first = today();
        const QDate last = first.addDays(kDaysAhead);
        // The selected day can lie outside the allowed range. With today 2027-03-05 and 2027-02-01
        // selected, the sheet opens on 2027-03-05.
        const QDate initial = std::clamp(state().selected, first, last);
        // A local copy keeps the callable alive while its task runs, even if setPrompts replaces
        // the prompts meanwhile.
        const auto pickRange = m_prompts.pickRange;
        auto picking = pickRange(first, initial, last);
        const std::optional<CompanionDateRange> range = co_await action.wait(std::move(picking));
        if (!range)
            co_return;
        const Instant startAt = companionCalendarDayStart(range->start);
        // The range includes its last day, so it ends where the following day starts: 1 to 1
        // January is 24 hours. From 3 to 2 January both instants are equal, which is why the check
        // below is strict.
        const Instant endAt = companionCalendarDayStart(range->end.addDays(1));
        if (!(endAt > startAt)) {
            const auto showError = m_prompts.showError;
            auto telling = showError(kInvertedRange);
            co_await action.wait(std::move(telling));
            co_return;
        }
        const QString startDate = range->start.toString(QStringLiteral("yyyy-MM-dd"));
        const QString endDate = range->end.toString(QStringLiteral("yyyy-MM-dd"));
        // Carries the same two dates the repository call sends; the key for that call comes from
        // the runner.
        const Json payload { { "start_date", JsonRead::toStd(startDate) }, { "end_date", JsonRead::toStd(endDate) } };
        const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
        const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
        auto declare = [repository, startDate, endDate](QString key) {
            return repository->addAvailableDateRange(startDate, endDate, std::move(key));
        };
        auto running = commands->run(kAddKey, payload, std::move(declare));
        const bool done = co_await action.wait(std::move(running));
        if (!done) {
            // Without a failure to report, the flow ends silently.
            if (const std::optional<QString> message = takeCommandError()) {
                const auto showError = m_prompts.showError;
                auto telling = showError(*message);
                co_await action.wait(std::move(telling));
            }
            co_return;
        }
        // Read afresh, since the state may have changed during the waits. The page then moves to
        // the start of the new range, so the user sees what was declared.
        CompanionCalendarView view = state();
        view.month = calendarMonthOf(range->start);
        view.selected = range->start;
        setState(view);
        watchMonth();
        invalidateAfterWrite();
        *declared = true;
    };
    // Nothing after this wait touches the holder; only the shared flag is read.
    auto running = runAction(std::move(body));
    (void)co_await std::move(running);
    co_return *declared;
}

QCoro::Task<bool> CompanionCalendarState::remove(CompanionCalendarEntry entry)
{
    // Reservations are turned away here, before any question is asked.
    if (state().busy || !companionCalendarAvailable(entry))
        co_return false;
    auto removed = std::make_shared<bool>(false);
    auto body = [this, removed, entry](ScreenAction &action) -> QCoro::Task<void> {
        setBusy(true);
        const QPointer<CompanionCalendarState> self(this);
        const auto settled = qScopeGuard([self] {
            if (self)
                self->setBusy(false);
        });
        const std::optional<QString> label = companionCalendarWholeDayLabel(entry);
        const QString title = label ? QStringLiteral("移除此日期范围？") : QStringLiteral("移除此时段声明？");
        const auto confirm = m_prompts.confirm;
        auto asking = confirm(title, calendarRemovalText(entry, label));
        const bool confirmed = co_await action.wait(std::move(asking));
        if (!confirmed)
            co_return;
        // The version the user saw goes along as the expected one, both in this payload and in the
        // call below.
        const Json payload { { "expected_version", entry.version } };
        const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
        const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
        auto removal = [repository, id = entry.id, version = entry.version](QString key) {
            return repository->removeCalendar(id, version, std::move(key));
        };
        // The entry's id is part of the command key, so removals of different entries do not share
        // one.
        auto running = commands->run(kRemoveKeyPrefix + entry.id, payload, std::move(removal));
        const bool done = co_await action.wait(std::move(running));
        if (!done) {
            if (const std::optional<QString> message = takeCommandError()) {
                const auto showError = m_prompts.showError;
                auto telling = showError(*message);
                co_await action.wait(std::move(telling));
            }
            co_return;
        }
        // The month and the selected day stay as they are, unlike after add.
        invalidateAfterWrite();
        *removed = true;
    };
    auto running = runAction(std::move(body));
    (void)co_await std::move(running);
    co_return *removed;
}
